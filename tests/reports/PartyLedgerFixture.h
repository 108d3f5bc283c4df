#pragma once

// Two stock periods of an account set whose money ledgers are worked out by
// hand (python3 decimal; amounts with tax RoundHalfUp(price × t × 113) / 100).
//
//  opening balances: client C1 1000.00, vendor V1 2000.00, account B1 5000.00
//
//  date        bill                                   C1        C2       V1        Y1      B1        B2
//  2026-03-05  D1 delivery C1 1 t × 3987.65, dept D1  +4506.04                      +20.00
//              (forklift 20 a tonne to Y1)
//  2026-03-10  D2 cash delivery C2 0.5 t × 4000                 ±2260.00                    +2260.00
//  2026-03-12  R1 purchase receipt V1 2 t × 2900                          +6554.00
//  2026-03-20  SK1 receipt C1 (D1 3000, opening 500)  -3500.00                                +3500.00
//  2026-03-25  MV1 transfer B1 -> B2                                                          -1000.00  +1000.00
//  2026-03-28  YF1 freight payment Y1 15 + 5 off                                   -20.00     -15.00
//  2026-03-30  FY1 expense from B1                                                            -120.50
//  2026-03-30  QS1 other income into B2                                                                 +80.25
//  -- month-end: April 2026 --
//  2026-04-03  D3 delivery C1 1.2 t × 4100.5          +5560.28                      +24.00
//              (forklift 20 a tonne to Y1)
//  2026-04-08  TH1 sales return C1 0.2 t × 4100.5     -926.71
//  2026-04-10  FK1 payment V1 (R1 5000)                                   -5000.00            -5000.00
//  2026-04-15  SK2 advance receipt C2                           -300.00                       +300.00
//  2026-04-20  CT1 purchase return V1 0.1 t × 2900                        -327.70
//
// Closing balances: C1 6639.61, C2 -300.00, V1 3226.30, Y1 24.00,
// B1 4924.50, B2 1080.25.
#include "ReportFormsFixture.h"
#include "support/ScriptedDialogs.h"

#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "platform/Report.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <memory>

// One party's figures over a range: opening, increase, settlement, closing.
struct PartyFigures
{
    const char *opening;
    const char *in;
    const char *out;
    const char *closing;
};

class PartyLedgerTest : public ReportFormsTest
{
protected:
    static constexpr const char *SalesReceipt = "STOREXSSKM";
    static constexpr const char *Payment = "STORECGFKM";
    static constexpr const char *Transfer = "STOREMOVEM";
    static constexpr const char *FreightPayment = "STOREYunFeiFKM";
    static constexpr const char *Expense = "STOREFYKZM";
    static constexpr const char *Income = "STOREQTSRM";

    void SetUp() override
    {
        StockFixture::SetUp();
        exec("INSERT INTO CLIENT (CLIENTID, CODE, NAME) VALUES ('C2', 'C2', '二号客户')");
        exec("INSERT INTO BANK (BANKID, CODE, BANKNAME) VALUES ('B2', 'B2', '工商银行')");
        exec("INSERT INTO BUMEN (BUMENID, CODE, BUMENNAME) VALUES ('D1', 'D1', '销售部')");
        exec("INSERT INTO OUTTYPE (LCODE, NAME, Prevno) VALUES ('01', '管理费用', '0000')");
        exec("INSERT INTO INTYPE (LCODE, NAME, Prevno) VALUES ('01', '其他收入', '0000')");
        exec("UPDATE CLIENT SET BEGINAMOUNT = 1000 WHERE CLIENTID = 'C1'");
        exec("UPDATE VENDOR SET BEGINAMOUNT = 2000 WHERE VENDORID = 'V1'");
        exec("UPDATE BANK SET BEGINAMOUNT = 5000 WHERE BANKID = 'B1'");
        startBooks({{.goods = QStringLiteral("G1"), .store = QStringLiteral("S1"), .unitQty = 20, .qty = 10, .price = 3000}});

        StockBillOptions o;
        o.date = QDate(2026, 3, 5);
        o.forkliftPrice = 20;
        o.forklift = QStringLiteral("Y1");
        d1 = bill(Delivery, {{.unitQty = 1, .qty = 1, .price = 3987.65}}, o);
        exec("UPDATE STOREXSCKM SET BUMENID = 'D1' WHERE BILLID = ?", {d1});
        posted(Delivery, d1);
        o = {};
        o.date = QDate(2026, 3, 10);
        o.partner = QStringLiteral("C2");
        o.cash = true;
        d2 = postNew(Delivery, {{.qty = 0.5, .price = 4000}}, o);
        o = {};
        o.date = QDate(2026, 3, 12);
        r1 = postNew(Receipt, {{.qty = 2, .price = 2900}}, o);
        sk1 = settlement(SalesReceipt, QDate(2026, 3, 20), "C1", 4, "3500", {{d1, 2, "3000"}, {"C1", -3, "500"}});
        mv1 = cashBill(Transfer, QDate(2026, 3, 25), "B1", "B1", "B2", "1000");
        yf1 = cashBill(FreightPayment, QDate(2026, 3, 28), "Y1", "B1", QString(), "15", "5");
        fy1 = cashBill(Expense, QDate(2026, 3, 30), "B1", QString(), QString(), {}, {}, "120.50");
        qs1 = cashBill(Income, QDate(2026, 3, 30), "B2", QString(), QString(), {}, {}, "80.25");
        const QVariantMap closed = call(QStringLiteral("SM_DataToNext"),
                                        {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202603")},
                                         {QStringLiteral("@IsSuccess"), 0}});
        ASSERT_EQ(closed.value(QStringLiteral("@IsSuccess")).toInt(), 1);
        ASSERT_EQ(period(), QStringLiteral("202604"));

        o = {};
        o.date = QDate(2026, 4, 3);
        o.forkliftPrice = 20;
        o.forklift = QStringLiteral("Y1");
        d3 = postNew(Delivery, {{.qty = 1.2, .price = 4100.5}}, o);
        o = {};
        o.date = QDate(2026, 4, 8);
        th1 = postNew(SalesReturn, {{.qty = 0.2, .price = 4100.5}}, o);
        fk1 = settlement(Payment, QDate(2026, 4, 10), "V1", 1, "5000", {{r1, 1, "5000"}});
        sk2 = settlement(SalesReceipt, QDate(2026, 4, 15), "C2", 5, "300", {});
        o = {};
        o.date = QDate(2026, 4, 20);
        ct1 = postNew(PurchaseReturn, {{.qty = 0.1, .price = 2900}}, o);

        openSession();
    }

    void posted(const char *table, const QString &id)
    {
        const TallyResult r = post(table, id);
        ASSERT_EQ(r.flag, 2) << table << ": " << r.reason.toStdString();
    }

    struct Allocation
    {
        QString bill;
        int type;
        const char *amount;
    };

    // A posted receipt or payment of the kind (SFKTYPE) through account B1.
    QString settlement(const char *table, const QDate &date, const char *party, int kind, const char *amount,
                       const QList<Allocation> &lines)
    {
        const QString master = QString::fromLatin1(table);
        const QString id = newBillId();
        {
            TransactionScope scope(*conn);
            conn->exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, VENDOR_CLIENT_ID, SFKTYPE, AMT, "
                                      "MianAMT, bankid) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 'B1')")
                           .arg(master),
                       {id, id, conn->toDb(date), period(), QLatin1String(party), kind, dec(QString::fromLatin1(amount))});
            int n = 0;
            for (const Allocation &a : lines)
                conn->exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, REBILLID, REBILLTYPE, REBILLCODE, AMT) "
                                          "VALUES (?, ?, ?, ?, ?, ?)")
                               .arg(master.chopped(1) + QLatin1Char('D')),
                           {id + QStringLiteral("-%1").arg(++n), id, a.bill, a.type, a.bill, dec(QString::fromLatin1(a.amount))});
            scope.commit();
        }
        posted(table, id);
        return id;
    }

    // A posted cash or bank bill: VENDORID, BUMENID, BANKID and the amounts
    // as the forms save them; an expense or income has one line of type 01.
    QString cashBill(const char *table, const QDate &date, const QString &vendorId, const QString &bankOrFrom,
                     const QString &into, const QString &amount, const QString &writtenOff = QString(),
                     const QString &line = QString())
    {
        const QString master = QString::fromLatin1(table);
        const QString id = newBillId();
        {
            TransactionScope scope(*conn);
            if (line.isEmpty()) {
                // The transfer's accounts are VENDORID and BUMENID; the
                // freight payment's carrier VENDORID and account BANKID.
                const bool transfer = master == QLatin1String(Transfer);
                conn->exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, VENDORID, BUMENID, BANKID, "
                                          "DISCAMT, SUMAMT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                               .arg(master),
                           {id, id, conn->toDb(date), period(), vendorId, transfer ? into : QString(),
                            transfer ? QString() : bankOrFrom, dec(amount), dec(writtenOff.isEmpty() ? QStringLiteral("0") : writtenOff)});
            } else {
                conn->exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, VENDORID) VALUES (?, ?, ?, ?, ?)")
                               .arg(master),
                           {id, id, conn->toDb(date), period(), vendorId});
                conn->exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, STOREID, QUANTITY) VALUES (?, ?, '01', ?)")
                               .arg(master.chopped(1) + QLatin1Char('D')),
                           {id + QStringLiteral("-1"), id, dec(line)});
            }
            scope.commit();
        }
        posted(table, id);
        return id;
    }

    // A procedure's result set, called as the forms call it.
    std::unique_ptr<StoredProc> open(const QString &procedure, const QVariantList &values)
    {
        auto proc = std::make_unique<StoredProc>(conn.get(), procedure);
        const Procedure *declared = registry.find(procedure);
        EXPECT_NE(declared, nullptr);
        for (int i = 0; i < declared->params.size(); ++i) {
            const ProcedureParam &p = declared->params[i];
            proc->addParam(p.name, p.direction, p.type, p.size, values.value(i));
        }
        proc->open();
        return proc;
    }

    // An amount bound exactly on both engines.
    static QVariant dec(const QString &text) { return QVariant::fromValue(*Decimal::parse(text)); }

    static QString cents(const Field *field) { return Money::round(field->asDecimal(), 2).toString(2); }

    QString d1, d2, r1, sk1, mv1, yf1, fy1, qs1, d3, th1, fk1, sk2, ct1;
    GlobalScope global;
    ScriptedDialogs dialogs;
};
