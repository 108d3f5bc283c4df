// The life of the stock books: their start from the posted opening stock,
// and the deletion of old bills and ledgers to shrink an account set.
#include "StockCalls.h"
#include "StockCommon.h"
#include "StockLedger.h"
#include "StockProcedures.h"

#include "database/BillKinds.h"
#include "database/PostingRefusals.h"
#include "database/ProcedureRegistry.h"
#include "platform/SqlConnection.h"

#include <QDate>
#include <QSet>
#include <QSqlRecord>

namespace Stock {
namespace {

// SM_Data_START: starts the books in a period. The posted opening stock
// becomes the opening balance of that period. @IsSuccess 1 when done.
void startBooks(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    lockPeriod(conn, PeriodLock::Exclusive);
    c.setOutput(QStringLiteral("@IsSuccess"), 0);
    const QString start = c.text(QStringLiteral("@START_YYYYMM")).trimmed();
    const QString opening = BillKinds::onlyOf(BillKind::Posting::Opening).master;
    const bool unposted =
        conn.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE COALESCE(FLAGPOST, 0) <> 1 LIMIT 1").arg(opening)).isValid();
    if (booksStarted(conn) || !isPeriod(start) || unposted)
        return;
    conn.execCommand(QStringLiteral("UPDATE DETAILBILLFLOW SET YYYYMM = ? WHERE BILLTYPE = ?"), {start, OpeningBillType});
    conn.execCommand(QStringLiteral("UPDATE %1 SET YYYYMM = ?").arg(opening), {start});
    conn.execCommand(QStringLiteral("DELETE FROM GOODSINIT"));
    // The opening stock's rows are receipts of the start period too.
    conn.exec(QStringLiteral("INSERT INTO GOODSINIT (YYYYMM, GOODSID, STOREID, BMQTY, BQTY, BAMOUNT, EMQTY, EQTY, EAMOUNT, "
                             "RCVQTY, RCVQTYAMOUNT, RCVMQTY, RCVMQTYAMOUNT) "
                             "SELECT ?, GOODSID, STOREID, ROUND(SUM(MQTY), 6), ROUND(SUM(QTY), 6), ROUND(SUM(AMOUNT), 4), "
                             "ROUND(SUM(MQTY), 6), ROUND(SUM(QTY), 6), ROUND(SUM(AMOUNT), 4), "
                             "ROUND(SUM(CASE WHEN INOUTFLAG = 1 AND QTY > 0 THEN QTY ELSE 0 END), 6), "
                             "ROUND(SUM(CASE WHEN INOUTFLAG = 1 AND QTY > 0 THEN AMOUNT ELSE 0 END), 4), "
                             "ROUND(SUM(CASE WHEN INOUTFLAG = 1 AND MQTY > 0 THEN MQTY ELSE 0 END), 6), "
                             "ROUND(SUM(CASE WHEN INOUTFLAG = 1 AND MQTY > 0 THEN AMOUNT ELSE 0 END), 4) FROM DETAILBILLFLOW "
                             "WHERE BILLTYPE = ? GROUP BY GOODSID, STOREID"),
              {start, OpeningBillType});
    QDate startDate = c.value(QStringLiteral("@START_YYYYMMDD")).toDate();
    if (!startDate.isValid())
        startDate = QDate::fromString(start + QStringLiteral("01"), QStringLiteral("yyyyMMdd"));
    conn.execCommand(QStringLiteral("UPDATE ACCINFO SET STATUS = 1, STARTDATE = ? WHERE GUID = '0001'"),
                     {conn.toDb(startDate)});
    setCurrentPeriod(conn, start);
    c.setOutput(QStringLiteral("@IsSuccess"), 1);
}

// What a deletion removes.
enum DeleteWhat { DeleteBills = 1, DeleteLedgers = 2, DeleteBoth = 3 };

// The kinds a deletion up to a period takes: with the bills, or (the
// valuation receipts) only with the ledgers too.
QList<const BillKind *> cutOffKinds(bool withLedgers)
{
    QList<const BillKind *> kinds;
    for (const BillKind &k : BillKinds::all())
        if (k.cutOff == BillKind::CutOff::WithBills || (withLedgers && k.cutOff == BillKind::CutOff::WithLedgers))
            kinds.append(&k);
    return kinds;
}

// The money ledgers with the columns a party's carried balance is kept by.
struct MoneyTable
{
    const char *table;
    const char *partyColumns;
};

constexpr MoneyTable MoneyTables[] = {
    {"VENDORBILLFLOW", "VENDORID, VendorFlag"},
    {"CLIENTBILLFLOW", "CLIENTID, ClientFlag"},
    {"YunShuDWBILLFLOW", "YunShuDWID"},
    {"BANKBILLFLOW", "BANKID"},
};

class Deletion
{
public:
    Deletion(SqlConnection &conn, const QString &upTo) : m_conn(conn), m_upTo(upTo)
    {
        for (const QString &t : conn.database().tables())
            m_tables.insert(t.toUpper());
    }

    void bills(bool withLedgers)
    {
        for (const BillKind *kind : cutOffKinds(withLedgers)) {
            const QString &master = kind->master;
            if (!exists(master))
                continue;
            // Lines go with their bills.
            for (const QString &lines : {kind->detail, kind->subDetail})
                if (!lines.isEmpty() && exists(lines))
                    m_conn.execCommand(QStringLiteral("DELETE FROM %1 WHERE BILLID IN (SELECT BILLID FROM %2 WHERE YYYYMM <= ?)")
                                           .arg(lines, master),
                                       {m_upTo});
            m_conn.execCommand(QStringLiteral("DELETE FROM %1 WHERE YYYYMM <= ?").arg(master), {m_upTo});
        }
    }

    void ledgers()
    {
        m_conn.execCommand(QStringLiteral("DELETE FROM DETAILBILLFLOW WHERE YYYYMM <= ?"), {m_upTo});
        for (const MoneyTable &t : MoneyTables)
            carryForward(t);
        m_conn.execCommand(QStringLiteral("DELETE FROM GOODSINIT WHERE YYYYMM <= ?"), {m_upTo});
        // The layers the period after the cut-off opens with are kept.
        m_conn.execCommand(QStringLiteral("DELETE FROM STOCKLAYER WHERE YYYYMM < ?"), {m_upTo});
    }

private:
    bool exists(const QString &table) const { return m_tables.contains(table.toUpper()); }

    // A party's balance lives in its ledger rows: the deleted rows leave
    // one row per party behind with their totals.
    void carryForward(const MoneyTable &t)
    {
        const QString table = QString::fromLatin1(t.table);
        const QString columns = QString::fromLatin1(t.partyColumns);
        QSqlQuery sums = m_conn.exec(QStringLiteral("SELECT %1, ROUND(SUM(INAMOUNT), 4), ROUND(SUM(OUTAMOUNT), 4) FROM %2 "
                                                    "WHERE YYYYMM <= ? GROUP BY %1")
                                         .arg(columns, table),
                                     {m_upTo});
        QList<QVariantList> carried;
        while (sums.next()) {
            QVariantList row;
            for (int i = 0; i < sums.record().count(); ++i)
                row << sums.value(i);
            carried << row;
        }
        m_conn.execCommand(QStringLiteral("DELETE FROM %1 WHERE YYYYMM <= ?").arg(table), {m_upTo});
        const QString next = nextPeriod(m_upTo);
        const QDate firstDay = QDate::fromString(next + QStringLiteral("01"), QStringLiteral("yyyyMMdd"));
        const int partyCount = int(columns.count(QLatin1Char(',')) + 1);
        for (const QVariantList &row : std::as_const(carried)) {
            const qint64 id = reserveNumbers(m_conn, table.toUpper(), 1);
            QVariantList values{id, next, m_conn.toDb(firstDay), QStringLiteral(""), 0};
            values += row;
            m_conn.exec(QStringLiteral("INSERT INTO %1 (ID, YYYYMM, BILLDATE, BILLID, BILLTYPE, %2, INAMOUNT, OUTAMOUNT) "
                                       "VALUES (%3)")
                            .arg(table, columns, QStringList(5 + partyCount + 2, QStringLiteral("?")).join(QStringLiteral(", "))),
                        values);
        }
    }

    SqlConnection &m_conn;
    QString m_upTo;
    QSet<QString> m_tables;
};

// SM_Data_DEL: deletes bills (1), ledgers (2) or both (3) up to and
// including a closed period, in one transaction. @IsSuccess 1 when done,
// else the reason in @RETURNSTRING.
void deleteData(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const QString current = lockPeriod(conn, PeriodLock::Exclusive);
    const QString upTo = c.text(QStringLiteral("@END_YYYYMM")).trimmed().left(6);
    const int what = c.integer(QStringLiteral("@DELFLAG"));
    const auto refuse = [&c](PostingRefusals::Delete reason) {
        c.setOutput(QStringLiteral("@RETURNSTRING"), PostingRefusals::deletion().text(reason));
        c.setOutput(QStringLiteral("@IsSuccess"), 0);
    };
    if (!isPeriod(upTo))
        return refuse(PostingRefusals::NoEndPeriod);
    if (upTo >= current)
        return refuse(PostingRefusals::EndAtCurrentPeriod);
    if (what < DeleteBills || what > DeleteBoth)
        return refuse(PostingRefusals::NoDeleteOption);
    Deletion deletion(conn, upTo);
    if (what != DeleteLedgers)
        deletion.bills(what == DeleteBoth);
    if (what != DeleteBills)
        deletion.ledgers();
    c.setOutput(QStringLiteral("@RETURNSTRING"), QString());
    c.setOutput(QStringLiteral("@IsSuccess"), 1);
}

// SM_Data_CLEAR: deletes every bill and ledger row and sets the stock books
// back to not started at period 199912, all in one transaction.
void clearAll(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    lockPeriod(conn, PeriodLock::Exclusive);
    QSet<QString> existing;
    for (const QString &t : conn.database().tables())
        existing.insert(t.toUpper());
    const auto clear = [&](const QString &table) {
        if (existing.contains(table.toUpper()))
            conn.execCommand(QStringLiteral("DELETE FROM %1").arg(table));
    };
    // The bills of every kind the stock books keep, with their lines and
    // sub-lines: nothing of the bills stays.
    for (const BillKind &kind : BillKinds::all()) {
        if (!kind.stockBooks || kind.master.isEmpty())
            continue;
        for (const QString &table : {kind.subDetail, kind.detail, kind.master})
            if (!table.isEmpty())
                clear(table);
    }
    // Purchase-batch prices, the ledgers and what the costing keeps beside them.
    for (const char *table : {"CGRKGoodsPrice", "DETAILBILLFLOW", "VENDORBILLFLOW", "CLIENTBILLFLOW",
                              "YunShuDWBILLFLOW", "BANKBILLFLOW", "GOODSINIT", "STOCKLAYER", "STOCKCLOSE",
                              "Store_GoodsID_YUE"})
        clear(QString::fromLatin1(table));
    conn.execCommand(QStringLiteral("UPDATE GOODS SET APRICE = 0"));
    for (const char *table : {"VENDOR", "CLIENT", "BANK"})
        conn.execCommand(QStringLiteral("UPDATE %1 SET BEGINAMOUNT = 0").arg(QString::fromLatin1(table)));
    conn.execCommand(QStringLiteral("UPDATE ACCINFO SET STARTDATE = NULL, STATUS = 0 WHERE GUID = '0001'"));
    setCurrentPeriod(conn, QStringLiteral("199912"));
    c.setOutput(QStringLiteral("@IsSuccess"), 1);
}

} // namespace
} // namespace Stock

void registerStockBooksProcedures(ProcedureRegistry &registry)
{
    using namespace Stock;
    registry.add(StockCall::StartBooks.procedure(startBooks, true));
    registry.add(StockCall::DeleteData.procedure(deleteData, true));
    registry.add(StockCall::ClearData.procedure(clearAll, true));
}
