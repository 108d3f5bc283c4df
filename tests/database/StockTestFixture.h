/*
 * Seeds an account set whose books begin in March 2026, then turns plain line and option structs
 * into rows of bill tables and runs the stored procedures on them. A bill is saved first and
 * posted second: bill() or transferBill() returns a BILLID, tally() passes it to a procedure, and
 * the expect methods compare the balances in GOODSINIT with the ledger in DETAILBILLFLOW. The
 * methods share one connection, one procedure registry and one bill counter. SetUp has to finish
 * before any of them is used, and startBooks posts the opening stock before it starts the books.
 */
#pragma once

// An account set with a few items, stores and partners, and helpers to
// write, post and inspect the bills that move stock.
#include "platform/Money.h"
#include "database/AccountSet.h"
#include "database/ProcedureRegistry.h"
#include "database/Procedures.h"
#include "platform/StoredProc.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QSqlRecord>

#include <array>
#include <cmath>

// One detail row to be written. The kind of bill decides which fields are used: an opening bill
// leaves out freight, taxRate, disc and batch, a return leaves out freight, and a transfer also
// ignores store.
struct StockLine
{
    QString goods = QStringLiteral("G1");
    QString store = QStringLiteral("S1");
    // Goes to UNITQTY, while qty goes to QUANTITY. The two are written as given, with no
    // conversion between them, so a test has to set both when it needs both.
    double unitQty = 0;
    double qty = 0;
    double price = 0;
    int priceType = 1;
    double freight = 0;
    double taxRate = 13;
    double disc = 100;
    // Zero means no batch: bill() then leaves REDETAILBILLFLOWID out of the INSERT altogether
    // instead of writing a zero.
    qint64 batch = 0;
};

// Header values for bill() and transferBill(). An opening bill takes just the period from here and
// a transfer just the date and the period. Returns do not write the freight direction, the
// forklift fields or otherFees.
struct StockBillOptions
{
    QDate date = QDate(2026, 3, 10);
    QString period{};                   // empty: the current one
    QString partner{};                  // empty: V1 / C1
    bool cash = false;
    QString account = QStringLiteral("B1");
    QString freightDirection = QStringLiteral("我方支付运费");
    double forkliftPrice = 0;
    QString forklift{};
    double otherFees = 0;
    // Changes the flag column and nothing else. The default partner still follows the table, so a
    // sale with flag 1 and an empty partner is written with C1; name the partner whenever the flag
    // is set.
    int partnerFlag = 0;                // ClientFlag / VendorFlag (1: the partner is of the other side)
};

// Outcome of one posting or cancelling call. postNew takes flag 2 as success; reason carries the
// procedure's text and is printed when that check fails.
struct TallyResult
{
    int flag = -1;
    QString reason;
};

class StockFixture : public EngineTest
{
protected:
    // Header tables, named by their master. bill() finds the detail table by swapping the last
    // letter for D, so a name added here for it has to end in M and have such a twin.
    static constexpr const char *Opening = "STORECSHM";
    static constexpr const char *Receipt = "STORECGRKM";
    static constexpr const char *Delivery = "STOREXSCKM";
    static constexpr const char *SalesReturn = "STOREXSTHM";
    static constexpr const char *PurchaseReturn = "STORECGTHM";
    // Written by transferBill() and not by bill(), whose INSERT would put a partner and freight
    // columns where a transfer needs its two stores.
    static constexpr const char *StoreTransfer = "STORECKDBM";

    // The base class goes first, since db and conn are used right after it. The procedures are
    // registered before the connection is given the registry, and the seed rows are committed
    // together before the test body starts.
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSetInfo info;
        info.dbName = QStringLiteral("stock");
        info.startDate = QDate(2026, 3, 1);
        AccountSet::create(db->params(), info);
        registerAllProcedures(registry);
        // The connection is handed a pointer, so the registry member has to stay alive for as long
        // as procedures are run through it.
        conn->setProcedureHost(&registry);
        conn->beginTransaction();
        addGoods(QStringLiteral("G1"), 1);
        addGoods(QStringLiteral("G2"), 1);
        for (const char *store : {"S1", "S2"})
            exec("INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES (?, ?, ?)", {store, store, store});
        exec("INSERT INTO CLIENT (CLIENTID, CODE, NAME) VALUES ('C1', 'C1', 'Client')");
        exec("INSERT INTO VENDOR (VENDORID, CODE, NAME) VALUES ('V1', 'V1', 'Vendor')");
        exec("INSERT INTO BANK (BANKID, CODE, BANKNAME) VALUES ('B1', 'B1', 'Cash')");
        exec("INSERT INTO YunShuDW (YunShuDWID, CODE, YunShuDWNAME) VALUES ('Y1', 'Y1', 'Carrier')");
        conn->commit();
    }

    // The id serves as code as well, and APRICE starts at zero. The costing method is stored as a
    // bare number in INF_COSTINGTYPEID; setMethod can change it later for the same item.
    void addGoods(const QString &id, int method)
    {
        exec("INSERT INTO GOODS (GOODSID, CODE, NAME, INF_COSTINGTYPEID, APRICE) VALUES (?, ?, ?, ?, 0)",
             {id, id, QStringLiteral("Steel ") + id, method});
    }
    void setMethod(const QString &goods, int method)
    {
        exec("UPDATE GOODS SET INF_COSTINGTYPEID = ? WHERE GOODSID = ?", {method, goods});
    }

    QSqlQuery exec(const char *sql, const QVariantList &values = {})
    {
        return conn->exec(QString::fromUtf8(sql), values);
    }
    QVariant scalar(const char *sql, const QVariantList &values = {})
    {
        return conn->scalar(QString::fromUtf8(sql), values);
    }
    // Null reads as zero, so a SUM over no rows gives 0.0. As a double it suits rough checks; use
    // exact() where the last decimal matters.
    double number(const char *sql, const QVariantList &values = {})
    {
        const QVariant v = scalar(sql, values);
        return v.isNull() ? 0.0 : v.toDouble();
    }
    // The value exactly (null: zero): what the column holds, a sum on
    // SQLite to six decimals.
    Decimal exact(const char *sql, const QVariantList &values = {})
    {
        return conn->scalarDecimal(QString::fromUtf8(sql), values);
    }
    // Read from the database at each call and not cached, so bills written after the current
    // period has moved on fall into the new one by default.
    QString period() { return scalar("SELECT optionvalue FROM accoptions WHERE optionname = 'YYYYMM'").toString(); }

    // Calls a procedure as the client does: every declared parameter, the
    // inputs by name; returns every parameter's value afterwards.
    QVariantMap call(const QString &name, const QVariantMap &inputs = {})
    {
        const Procedure *proc = registry.find(name);
        EXPECT_NE(proc, nullptr) << name.toStdString();
        StoredProc sp(conn.get(), name);
        // The loop runs over the declared parameters, not over the inputs. A declared parameter
        // without an input is passed an invalid QVariant, and an input whose name is not declared
        // is dropped silently, so a misspelt key shows up as a missing value.
        for (const ProcedureParam &p : proc->params)
            sp.addParam(p.name, p.direction, p.type, p.size, inputs.value(p.name));
        sp.execProc();
        // Taken after execProc so that outputs are filled in. Inputs are in the map too, under the
        // same names.
        QVariantMap values;
        for (const ProcParam &p : sp.params())
            values.insert(p.name, p.value);
        return values;
    }

    // What the count form does as a line's item and store are entered: its
    // book figures are the stock then.
    void takeCountBooks(const QString &billId)
    {
        // The column names mislead here: UNITPRICE receives the book EMQTY and PRICE the book
        // EQTY. An item and store without a balance row in the current period gets zero. The
        // figures are copied once, so stock moved afterwards does not change them; call this when
        // the balances stand as the count should see them.
        exec("UPDATE STORECKPDD SET "
             "UNITPRICE = COALESCE((SELECT EMQTY FROM GOODSINIT G WHERE G.YYYYMM = ? AND G.GOODSID = STORECKPDD.GOODSID "
             "AND G.STOREID = STORECKPDD.STOREID), 0), "
             "PRICE = COALESCE((SELECT EQTY FROM GOODSINIT G WHERE G.YYYYMM = ? AND G.GOODSID = STORECKPDD.GOODSID "
             "AND G.STOREID = STORECKPDD.STOREID), 0) WHERE BILLID = ?",
             {period(), period(), billId});
    }

    // Gives B000001, then B000002 and so on. Both bill writers draw on the same counter, so ids do
    // not repeat across kinds of bill within a test.
    QString newBillId()
    {
        return QStringLiteral("B%1").arg(++m_bills, 6, 10, QLatin1Char('0'));
    }

    // Writes a saved bill of the kind with its lines; returns its BILLID.
    QString bill(const char *table, const QList<StockLine> &lines, const StockBillOptions &o = {})
    {
        const QString master = QString::fromLatin1(table);
        const QString id = newBillId();
        const QString billPeriod = o.period.isEmpty() ? period() : o.period;
        const bool opening = master == QLatin1String(Opening);
        // Opening bills always carry this fixed date; o.date is ignored for them.
        const QDate date = opening ? QDate(1999, 12, 12) : o.date;
        // Header and lines share one transaction, committed after the last line, so a bill is not
        // committed with some of its lines missing.
        TransactionScope scope(*conn);
        if (opening) {
            conn->exec(QStringLiteral("INSERT INTO STORECSHM (BILLID, CODE, BILLDATE, YYYYMM) VALUES (?, ?, ?, ?)"),
                       {id, id, conn->toDb(date), billPeriod});
        } else {
            // Deliveries and sales returns are the client side. Any other table that reaches this
            // branch is treated as a purchase, with VENDORID and V1.
            const bool sale = master == QLatin1String(Delivery) || master == QLatin1String(SalesReturn);
            const QString partyColumn = sale ? QStringLiteral("CLIENTID") : QStringLiteral("VENDORID");
            const QString party = o.partner.isEmpty() ? (sale ? QStringLiteral("C1") : QStringLiteral("V1")) : o.partner;
            // Returns have their own column list: the partner flag goes straight into the INSERT,
            // and there are no freight or forklift columns.
            if (isReturn(master))
                conn->exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, %2, %3, SFLAG, BANKID) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                               .arg(master, partyColumn, sale ? QStringLiteral("ClientFlag") : QStringLiteral("VendorFlag")),
                           {id, id, conn->toDb(date), billPeriod, party, o.partnerFlag, o.cash ? 1 : 0, o.account});
            else
            conn->exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, %2, SFLAG, BANKID, YunFeiZhiFuFX, "
                                      "ChaChePrice, ChaCheSID, QiTaFeiYong) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                           .arg(master, partyColumn),
                       {id, id, conn->toDb(date), billPeriod, party, o.cash ? 1 : 0, o.account, o.freightDirection,
                        o.forkliftPrice, o.forklift, o.otherFees});
            // For the other bills the flag is set afterwards and only when it is not zero, so an
            // ordinary bill keeps the column's own default.
            if (!isReturn(master) && o.partnerFlag != 0)
                conn->exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE BILLID = ?")
                               .arg(master, sale ? QStringLiteral("ClientFlag") : QStringLiteral("VendorFlag")),
                           {o.partnerFlag, id});
        }
        // STORECGRKM becomes STORECGRKD.
        const QString detail = master.chopped(1) + QLatin1Char('D');
        int n = 0;
        // The INSERT grows with the bill. Ten columns are fixed; YunFeiFT joins them unless it is
        // a return, and REDETAILBILLFLOWID joins when batch is set. A receipt with a batch thus
        // binds twelve values and a return without one binds ten. Column names, placeholders and
        // appended values must keep the same order, freight before batch, or values land in the
        // wrong columns.
        for (const StockLine &l : lines) {
            // Numbered from 01 within the bill, as in B000001-02 for its second line.
            const QString item = id + QStringLiteral("-%1").arg(++n, 2, 10, QLatin1Char('0'));
            if (opening)
                conn->exec(QStringLiteral("INSERT INTO STORECSHD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, "
                                          "PRICETYPE, UNITPRICE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                           {item, id, l.goods, l.store, l.unitQty, l.qty, l.priceType, l.price});
            else
                conn->exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, "
                                          "UNITPRICE, DISC, TAXRATE%2%3) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?%4%5)")
                               .arg(detail, isReturn(master) ? QString() : QStringLiteral(", YunFeiFT"),
                                    l.batch ? QStringLiteral(", REDETAILBILLFLOWID") : QString(),
                                    isReturn(master) ? QString() : QStringLiteral(", ?"),
                                    l.batch ? QStringLiteral(", ?") : QString()),
                           QVariantList{item, id, l.goods, l.store, l.unitQty, l.qty, l.priceType, l.price, l.disc,
                                        l.taxRate}
                               + (isReturn(master) ? QVariantList{} : QVariantList{l.freight})
                               + (l.batch ? QVariantList{l.batch} : QVariantList{}));
        }
        scope.commit();
        return id;
    }

    // A saved transfer of the lines from one store to another (the lines'
    // stores are not read); `typed`: valued at the lines' prices.
    QString transferBill(const QList<StockLine> &lines, const QString &from, const QString &to,
                         const StockBillOptions &o = {}, bool typed = false)
    {
        const QString id = newBillId();
        TransactionScope scope(*conn);
        // A transfer has no partner: CLIENTID holds the store the goods leave and VENDORID the
        // store they enter. SFLAG also differs from bill(), where it marks cash; here it says that
        // the lines' prices count.
        conn->exec(QStringLiteral("INSERT INTO STORECKDBM (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, VENDORID, SFLAG) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {id, id, conn->toDb(o.date), o.period.isEmpty() ? period() : o.period, from, to, typed ? 1 : 0});
        int n = 0;
        // Lines get the fixed store 000000, because the header already names both stores.
        for (const StockLine &l : lines)
            conn->exec(QStringLiteral("INSERT INTO STORECKDBD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, "
                                      "PRICETYPE, UNITPRICE) VALUES (?, ?, ?, '000000', ?, ?, ?, ?)"),
                       {id + QStringLiteral("-%1").arg(++n, 2, 10, QLatin1Char('0')), id, l.goods, l.unitQty, l.qty,
                        l.priceType, l.price});
        scope.commit();
        return id;
    }

    // Decides the column lists of both header and detail in bill(), so a new kind of return has to
    // be added here to get the shorter ones.
    static bool isReturn(const QString &master)
    {
        return master == QLatin1String(SalesReturn) || master == QLatin1String(PurchaseReturn);
    }

    TallyResult tally(const char *procedure, const char *table, const QString &billId)
    {
        const QVariantMap out = call(QString::fromLatin1(procedure),
                                     {{QStringLiteral("@BILLID"), billId}, {QStringLiteral("@TABLENAME"), QString::fromLatin1(table)}});
        // The two procedures name their result differently: STORE_Tally answers in @flagreturn00,
        // the cancelling one in @flagreturn. Reading the wrong name would give 0 rather than an
        // error, since a missing map entry converts to zero.
        const QString flag = QString::fromLatin1(procedure) == QLatin1String("STORE_Tally") ? QStringLiteral("@flagreturn00")
                                                                                              : QStringLiteral("@flagreturn");
        return {out.value(flag).toInt(), out.value(QStringLiteral("@RETURNSTRING00")).toString()};
    }
    TallyResult post(const char *table, const QString &billId) { return tally("STORE_Tally", table, billId); }
    TallyResult cancel(const char *table, const QString &billId) { return tally("STORE_Tally_DEL", table, billId); }

    QString postNew(const char *table, const QList<StockLine> &lines, const StockBillOptions &o = {})
    {
        const QString id = bill(table, lines, o);
        const TallyResult r = post(table, id);
        // A failed posting is reported with its reason but does not stop the test; the id comes
        // back either way.
        EXPECT_EQ(r.flag, 2) << r.reason.toStdString();
        return id;
    }

    // Opening stock posted and the books started in March 2026.
    void startBooks(const QList<StockLine> &opening)
    {
        if (!opening.isEmpty())
            postNew(Opening, opening);
        const QVariantMap r = call(QStringLiteral("SM_Data_START"),
                                   {{QStringLiteral("@START_YYYYMM"), QStringLiteral("202603")},
                                    {QStringLiteral("@START_YYYYMMDD"), QDateTime(QDate(2026, 3, 1), QTime())}});
        // ASSERT leaves this method only, which is why it returns void. The calling test goes on
        // unless it checks HasFatalFailure.
        ASSERT_EQ(r.value(QStringLiteral("@IsSuccess")).toInt(), 1);
    }

    // Runs the cost calculation for period p, given as YYYYMM text such as 202603, and hands back
    // the procedure's flag for the test to judge.
    int recost(const QString &p)
    {
        return call(QStringLiteral("STORE_Calculate_Aprice"), {{QStringLiteral("@Curr_YYYYMM"), p}})
            .value(QStringLiteral("@flagreturn"))
            .toInt();
    }

    // Every row of the tables, in a stable order, as text.
    std::string snapshot(const QStringList &tables)
    {
        QStringList out;
        for (const QString &t : tables) {
            QSqlQuery q = conn->exec(QStringLiteral("SELECT * FROM %1").arg(t));
            QStringList rows;
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i) {
                    const QVariant v = q.value(i);
                    bool isNumber = false;
                    const double d = v.toString().toDouble(&isNumber);
                    // Anything that parses as a number is printed to four decimals, so 2 and 2.0
                    // agree whatever type the driver returns. Text made of digits is treated
                    // alike: 000000 becomes 0.0000. A change smaller than the fourth decimal can
                    // go unseen. Null has its own mark and so differs from zero and from empty
                    // text.
                    values << (v.isNull() ? QStringLiteral("<null>")
                                          : isNumber ? QString::number(d, 'f', 4) : v.toString());
                }
                rows << values.join(QLatin1Char('|'));
            }
            rows.sort();
            out << t + QStringLiteral(":\n") + rows.join(QLatin1Char('\n'));
        }
        return out.join(QLatin1Char('\n')).toStdString();
    }

    // Headers and details of the five kinds that bill() writes, followed by the flows, balances,
    // layers, goods and options. Transfer and count bills are not listed, so a snapshot of this
    // list does not show changes to their rows.
    static QStringList allStockTables()
    {
        return {QStringLiteral("STORECSHM"), QStringLiteral("STORECSHD"), QStringLiteral("STORECGRKM"),
                QStringLiteral("STORECGRKD"), QStringLiteral("STOREXSCKM"), QStringLiteral("STOREXSCKD"),
                QStringLiteral("STOREXSTHM"), QStringLiteral("STOREXSTHD"), QStringLiteral("STORECGTHM"),
                QStringLiteral("STORECGTHD"),
                QStringLiteral("DETAILBILLFLOW"), QStringLiteral("GOODSINIT"), QStringLiteral("CLIENTBILLFLOW"),
                QStringLiteral("VENDORBILLFLOW"), QStringLiteral("YunShuDWBILLFLOW"), QStringLiteral("BANKBILLFLOW"),
                QStringLiteral("STOCKLAYER"), QStringLiteral("STOCKCLOSE"), QStringLiteral("GOODS"),
                QStringLiteral("accoptions")};
    }

    // The balances say what the ledger rows add up to.
    // A value as its column keeps it; SQLite sums doubles, PostgreSQL NUMERIC.
    static std::string atScale(const QVariant &v, int decimals)
    {
        // Figures are compared as text, so both sides need the same rounding first; a zero must
        // come out as plain 0 for the checks below.
        return Money::round(Decimal::fromVariant(v), decimals).toString().toStdString();
    }

    // Checks each balance row of the period twice: its in and out totals against the ledger, and
    // its own sum, where 10 at the start plus 5 in less 3 out must leave 12. Rows with BILLTYPE -1
    // are kept out of the inward sums because opening stock belongs to the starting figures, not
    // to the period's movement.
    void expectBalancesMatchLedger(const QString &p)
    {
        QSqlQuery q = exec(
            "SELECT g.GOODSID, g.STOREID, g.INQTY, g.OUTQTY, g.INMQTY, g.OUTMQTY, g.INAMOUNT, g.OUTAMOUNT, "
            "g.BQTY + g.INQTY - g.OUTQTY - g.EQTY, g.BAMOUNT + g.INAMOUNT - g.OUTAMOUNT - g.EAMOUNT, "
            "(SELECT COALESCE(SUM(QTY), 0) FROM DETAILBILLFLOW d WHERE d.YYYYMM = g.YYYYMM AND d.GOODSID = g.GOODSID "
            " AND d.STOREID = g.STOREID AND d.INOUTFLAG = 1 AND d.BILLTYPE <> -1), "
            "(SELECT COALESCE(SUM(QTY), 0) FROM DETAILBILLFLOW d WHERE d.YYYYMM = g.YYYYMM AND d.GOODSID = g.GOODSID "
            " AND d.STOREID = g.STOREID AND d.INOUTFLAG = -1), "
            "(SELECT COALESCE(SUM(MQTY), 0) FROM DETAILBILLFLOW d WHERE d.YYYYMM = g.YYYYMM AND d.GOODSID = g.GOODSID "
            " AND d.STOREID = g.STOREID AND d.INOUTFLAG = 1 AND d.BILLTYPE <> -1), "
            "(SELECT COALESCE(SUM(MQTY), 0) FROM DETAILBILLFLOW d WHERE d.YYYYMM = g.YYYYMM AND d.GOODSID = g.GOODSID "
            " AND d.STOREID = g.STOREID AND d.INOUTFLAG = -1), "
            "(SELECT COALESCE(SUM(AMOUNT), 0) FROM DETAILBILLFLOW d WHERE d.YYYYMM = g.YYYYMM AND d.GOODSID = g.GOODSID "
            " AND d.STOREID = g.STOREID AND d.INOUTFLAG = 1 AND d.BILLTYPE <> -1), "
            "(SELECT COALESCE(SUM(AMOUNT), 0) FROM DETAILBILLFLOW d WHERE d.YYYYMM = g.YYYYMM AND d.GOODSID = g.GOODSID "
            " AND d.STOREID = g.STOREID AND d.INOUTFLAG = -1) "
            "FROM GOODSINIT g WHERE g.YYYYMM = ?",
            {p});
        int rows = 0;
        while (q.next()) {
            ++rows;
            const std::string key = (q.value(0).toString() + QLatin1Char('/') + q.value(1).toString()).toStdString();
            // Exactly, at the columns' scales: weights 6 decimals, amounts 4.
            for (int i = 0; i < 6; ++i) {
                // Columns 2 to 7 are the stored totals and 10 to 15 the ledger sums in the same
                // order, so a fixed offset of eight pairs them. With i = 4, INAMOUNT in column 6
                // meets column 14 at four decimals. A column added to the SELECT shifts these
                // indexes.
                const int scale = i < 4 ? 6 : 4;
                EXPECT_EQ(atScale(q.value(2 + i), scale), atScale(q.value(10 + i), scale)) << key << " column " << i;
            }
            EXPECT_EQ(atScale(q.value(8), 6), "0") << key << " weight";
            EXPECT_EQ(atScale(q.value(9), 4), "0") << key << " amount";
        }
        // The loop above starts from balance rows and would miss a movement that has none.
        // Counting the distinct item and store pairs in the ledger covers that. More balance rows
        // than pairs is fine, as stock may lie unmoved for a period.
        const int ledgerKeys = scalar("SELECT COUNT(*) FROM (SELECT DISTINCT GOODSID, STOREID FROM DETAILBILLFLOW "
                                      "WHERE YYYYMM = ? AND BILLTYPE <> -1) k", {p}).toInt();
        EXPECT_GE(rows, ledgerKeys);
        expectReceiptsMatchLedger(p);
    }

    // The receipts kept beside each balance row are the period's rows in
    // (the opening stock's too), summed here row by row in decimals: the
    // weight and value of those with weight, the quantity and value of
    // those with quantity.
    void expectReceiptsMatchLedger(const QString &p)
    {
        using Sums = std::array<Decimal, 4>;
        // Prepares through prepareExact so that the values can be read as decimals instead of
        // passing through doubles. Both queries take the period as their single bound value.
        const auto read = [&](const char *sql) {
            QSqlQuery q = conn->prepareExact(QString::fromUtf8(sql));
            q.addBindValue(p);
            EXPECT_TRUE(q.exec()) << sql;
            return q;
        };
        QMap<QString, Sums> ledger;
        QSqlQuery rows = read("SELECT GOODSID, STOREID, MQTY, QTY, AMOUNT FROM DETAILBILLFLOW WHERE YYYYMM = ? AND INOUTFLAG = 1");
        while (rows.next()) {
            Sums &s = ledger[rows.value(0).toString() + QLatin1Char('/') + rows.value(1).toString()];
            const Decimal mqty = SqlConnection::decimalValue(rows, 2), qty = SqlConnection::decimalValue(rows, 3);
            const Decimal amount = SqlConnection::decimalValue(rows, 4);
            // One receipt can count in both pairs, with its full amount in each. A row with QTY
            // 2.5, MQTY 4 and AMOUNT 100 gives 2.5, 100, 4, 100; a second with QTY 1, no MQTY and
            // AMOUNT 40 makes it 3.5, 140, 4, 100. Zero or negative quantities add nothing to
            // their pair.
            if (qty > Decimal()) {
                s[0] += qty;
                s[1] += amount;
            }
            if (mqty > Decimal()) {
                s[2] += mqty;
                s[3] += amount;
            }
        }
        // The columns are selected in the order of Sums, so kept column 2 + i belongs to sum i:
        // quantities at even i with six decimals, amounts at odd i with four.
        QSqlQuery kept = read("SELECT GOODSID, STOREID, RCVQTY, RCVQTYAMOUNT, RCVMQTY, RCVMQTYAMOUNT FROM GOODSINIT WHERE YYYYMM = ?");
        int keys = 0;
        while (kept.next()) {
            const QString key = kept.value(0).toString() + QLatin1Char('/') + kept.value(1).toString();
            // A balance row without receipts finds no entry and gets default sums, so its kept
            // figures have to be zero.
            const Sums expected = ledger.value(key);
            keys += ledger.contains(key);
            // Just the kept side is rounded. The ledger sum is compared as it stands, so decimals
            // beyond the column's scale would show as a difference.
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(atScale(SqlConnection::decimalValue(kept, 2 + i).toVariant(), i % 2 ? 4 : 6),
                          expected[i].toString().toStdString())
                    << key.toStdString() << " receipts column " << i;
        }
        // keys counts the balance rows that had receipts in the ledger. A ledger pair without a
        // balance row leaves it short of the map's size.
        EXPECT_EQ(keys, ledger.size()) << "receipts without a balance row";
    }

    ProcedureRegistry registry;
    // Starts at zero for each test, because GoogleTest builds a new fixture object every time.
    int m_bills = 0;
};
