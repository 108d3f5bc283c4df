#pragma once

// One account set over two periods (March and April 2026) with posted
// expense and other-income bills on their category trees, freight on
// receipts and deliveries, write-offs on receipts, payments and freight
// payments, and drafts that no report may show. The figures the tests
// expect are worked out by hand (python3 decimal, half up to cents).
//
//  Categories  income  01 营业外收入 > 0101 利息收入, 0102 罚款收入; 02 其他收入
//              expense 01 管理费用 > 0101 办公费 > 010101 文具; 0102 差旅费;
//                      02 财务费用; 09 is used on a bill but is no category
//
//  bill  date   kind               details
//  R1    03-05  purchase receipt   V1; G1 12.345 t + 2.5 t at 3100; forklift Y1 鲁A1
//                                  35.5/t, haulage Y2 鲁B2 12.8/t
//  F1    03-08  expense (E1 P1 B1) 010101 打印纸 120.50, 0102 出差 880.00
//  I1    03-15  income (E1 P2 B2)  0101 存款利息 45.67, 0102 罚款 200.00
//  D1    03-18  delivery           C1; G1 3.2 t at 4000; forklift Y1 20/t
//  D2    03-25  delivery           vendor V2 as client (flag 1; client V2 is
//                                  another firm); G2 1.111 t; haulage Y2 15.75/t
//  K1    03-26  sales receipt      C1 on D1, written off 0.35
//  K2    03-26  advance receipt    C2 500.00, nothing written off
//  P1    03-27  purchase payment   V1 on R1, written off 2.04
//  F2    03-28  expense (E2 P2 B2) 02 手续费 15.30, 09 杂项 7.20 (09 deleted since), a line without
//                                  type 99.00 (not booked)
//  T1    03-29  freight payment    Y1 paid 500.00, written off 0.75
//  T2    03-30  freight payment    Y2 paid 300.00, nothing written off
//  -- March closed --
//  D3    04-03  delivery           C2; G1 1.5 t at 4100; forklift Y1 鲁A1 35.5/t,
//                                  haulage Y2 鲁B9 12.8/t
//  F3    04-06  expense (E1 P1 B1) 010101 墨盒 300.00, 0102 出差 1234.56
//  I2    04-09  income (E2 P1 B1)  02 废料 88.88
//  K3    04-10  sales receipt      C2 on D3, written off -0.20
//  T3    04-12  freight payment    Y2 paid 0, written off -1.10
//  drafts 04-15: expense F4 (0102 999.99), receipt K4 (5.00 off), freight
//                payment T4 (9.99 off), delivery D4 with forklift Y1
//
// Freight rows (amount = R2(t × price)): R1 438.25, 158.02, 88.75, 32.00;
// D1 64.00; D2 17.50; D3 53.25, 19.20; all 37.001 t 870.97, March 34.001 t
// 798.52, Y1 19.545 t 644.25.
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

struct MoneyLine
{
    const char *type;
    const char *text;
    const char *amount;
};

class CashFreightReportTest : public ReportFormsTest
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        exec("UPDATE GOODS SET modelNAME = 'Q235' WHERE GOODSID = 'G1'");
        exec("UPDATE GOODS SET modelNAME = 'Q345' WHERE GOODSID = 'G2'");
        exec("UPDATE YunShuDW SET YunShuDWNAME = '一号运输' WHERE YunShuDWID = 'Y1'");
        exec("INSERT INTO YunShuDW (YunShuDWID, CODE, YunShuDWNAME) VALUES ('Y2', 'Y2', '二号运输')");
        exec("INSERT INTO CLIENT (CLIENTID, CODE, NAME) VALUES ('C2', 'C2', '二号客户')");
        exec("INSERT INTO CLIENT (CLIENTID, CODE, NAME) VALUES ('V2', 'V2X', '同号客户')");
        exec("INSERT INTO VENDOR (VENDORID, CODE, NAME, HeSuanFlag) VALUES ('V2', 'V2', '二号供应商', 1)");
        exec("INSERT INTO BANK (BANKID, CODE, BANKNAME) VALUES ('B2', 'B2', '工商银行')");
        exec("UPDATE BANK SET BANKNAME = '现金' WHERE BANKID = 'B1'");
        exec("INSERT INTO PAYTYPE (PAYTYPEID, CODE, PAYTYPENAME) VALUES ('P1', 'P1', '现金支付')");
        exec("INSERT INTO PAYTYPE (PAYTYPEID, CODE, PAYTYPENAME) VALUES ('P2', 'P2', '银行转帐')");
        exec("INSERT INTO EMPLOY (EMPID, CODE, NAME) VALUES ('E1', 'E1', '张三')");
        exec("INSERT INTO EMPLOY (EMPID, CODE, NAME) VALUES ('E2', 'E2', '李四')");
        for (const auto &[code, name, parent] : {std::tuple{"01", "营业外收入", "0000"}, std::tuple{"0101", "利息收入", "01"},
                                                 std::tuple{"0102", "罚款收入", "01"}, std::tuple{"02", "其他收入", "0000"}})
            exec("INSERT INTO INTYPE (LCODE, NAME, Prevno) VALUES (?, ?, ?)",
                 {QLatin1String(code), QString::fromUtf8(name), QLatin1String(parent)});
        for (const auto &[code, name, parent] :
             {std::tuple{"01", "管理费用", "0000"}, std::tuple{"0101", "办公费", "01"}, std::tuple{"010101", "文具", "0101"},
              std::tuple{"0102", "差旅费", "01"}, std::tuple{"02", "财务费用", "0000"}})
            exec("INSERT INTO OUTTYPE (LCODE, NAME, Prevno) VALUES (?, ?, ?)",
                 {QLatin1String(code), QString::fromUtf8(name), QLatin1String(parent)});
        startBooks({{.goods = QStringLiteral("G1"), .store = QStringLiteral("S1"), .unitQty = 20, .qty = 20, .price = 3000},
                    {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .unitQty = 10, .qty = 10, .price = 3500}});

        // March.
        r1 = trade(Receipt, QDate(2026, 3, 5), "V1", 0, {{.qty = 12.345, .price = 3100}, {.qty = 2.5, .price = 3100}},
                   {"Y1", "鲁A1", "35.5"}, {"Y2", "鲁B2", "12.8"});
        f1 = moneyBill(Expense, QDate(2026, 3, 8), "E1", "P1", "B1", {{"010101", "打印纸", "120.50"}, {"0102", "出差", "880.00"}});
        i1 = moneyBill(Income, QDate(2026, 3, 15), "E1", "P2", "B2", {{"0101", "存款利息", "45.67"}, {"0102", "罚款", "200.00"}});
        d1 = trade(Delivery, QDate(2026, 3, 18), "C1", 0, {{.qty = 3.2, .price = 4000}}, {"Y1", "鲁A1", "20"}, {});
        d2 = trade(Delivery, QDate(2026, 3, 25), "V2", 1,
                   {{.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .qty = 1.111, .price = 3600}}, {},
                   {"Y2", "鲁B2", "15.75"});
        k1 = settlement(SalesReceipt, QDate(2026, 3, 26), "C1", 4, d1, "0.35");
        k2 = settlement(SalesReceipt, QDate(2026, 3, 26), "C2", 5, QString(), "0", "500");
        p1 = settlement(Payment, QDate(2026, 3, 27), "V1", 1, r1, "2.04");
        // 09 was a category when F2 posted and is gone since (deleted by
        // hand): its lines stay in the lists under no name.
        exec("INSERT INTO OUTTYPE (LCODE, NAME, Prevno) VALUES ('09', '杂费', '0000')");
        f2 = moneyBill(Expense, QDate(2026, 3, 28), "E2", "P2", "B2",
                       {{"02", "手续费", "15.30"}, {"09", "杂项", "7.20"}, {"", "备注", "99.00"}});
        exec("DELETE FROM OUTTYPE WHERE LCODE = '09'");
        t1 = freightPayment(QDate(2026, 3, 29), "Y1", "500", "0.75");
        t2 = freightPayment(QDate(2026, 3, 30), "Y2", "300", "0");
        ASSERT_EQ(call(QStringLiteral("SM_DataToNext"), {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202603")},
                                                         {QStringLiteral("@IsSuccess"), 0}})
                      .value(QStringLiteral("@IsSuccess"))
                      .toInt(),
                  1);
        ASSERT_EQ(period(), QStringLiteral("202604"));

        // April.
        d3 = trade(Delivery, QDate(2026, 4, 3), "C2", 0, {{.qty = 1.5, .price = 4100}}, {"Y1", "鲁A1", "35.5"},
                   {"Y2", "鲁B9", "12.8"});
        f3 = moneyBill(Expense, QDate(2026, 4, 6), "E1", "P1", "B1", {{"010101", "墨盒", "300.00"}, {"0102", "出差", "1234.56"}});
        i2 = moneyBill(Income, QDate(2026, 4, 9), "E2", "P1", "B1", {{"02", "废料", "88.88"}});
        k3 = settlement(SalesReceipt, QDate(2026, 4, 10), "C2", 4, d3, "-0.20");
        t3 = freightPayment(QDate(2026, 4, 12), "Y2", "0", "-1.10");

        // Drafts.
        const QDate draft(2026, 4, 15);
        moneyBill(Expense, draft, "E1", "P1", "B1", {{"0102", "草稿", "999.99"}}, false);
        settlement(SalesReceipt, draft, "C2", 5, QString(), "5.00", "100", false);
        freightPayment(draft, "Y1", "10", "9.99", false);
        trade(Delivery, draft, "C1", 0, {{.qty = 1, .price = 4000}}, {"Y1", "鲁A1", "30"}, {}, false);

        openSession();
    }

    struct Carrier
    {
        const char *id = nullptr;
        const char *car = nullptr;
        const char *price = nullptr;
    };

    // A receipt or delivery with its carriers, posted unless a draft.
    QString trade(const char *table, const QDate &date, const char *partner, int flag, const QList<StockLine> &lines,
                  const Carrier &forklift, const Carrier &haulage, bool posted = true)
    {
        StockBillOptions o;
        o.date = date;
        o.partner = QLatin1String(partner);
        const QString id = bill(table, lines, o);
        conn->exec(QStringLiteral("UPDATE %1 SET %2 = ?, ChaCheSID = ?, ChaCheSCarNO = ?, ChaChePrice = ?, PanYunSID = ?, "
                                  "PanYunSCarNO = ?, PanYunPrice = ? WHERE BILLID = ?")
                       .arg(QLatin1String(table),
                            QLatin1String(table) == QLatin1String(Receipt) ? QStringLiteral("VendorFlag") : QStringLiteral("ClientFlag")),
                   {flag, QString::fromUtf8(forklift.id), QString::fromUtf8(forklift.car),
                    forklift.price ? QString::fromLatin1(forklift.price).toDouble() : 0.0, QString::fromUtf8(haulage.id),
                    QString::fromUtf8(haulage.car), haulage.price ? QString::fromLatin1(haulage.price).toDouble() : 0.0, id});
        if (posted) {
            EXPECT_EQ(post(table, id).flag, 2);
        }
        return id;
    }

    QString moneyBill(const char *table, const QDate &date, const char *employee, const char *payType, const char *account,
                      const QList<MoneyLine> &lines, bool posted = true)
    {
        const QString id = newBillId();
        conn->exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, VENDORID, PAYTYPEID, EMPID) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)")
                       .arg(QLatin1String(table)),
                   {id, id, conn->toDb(date), period(), QLatin1String(account), QLatin1String(payType),
                    QLatin1String(employee)});
        int n = 0;
        for (const MoneyLine &l : lines)
            conn->exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, STOREID, MEMO, QUANTITY) VALUES (?, ?, ?, ?, ?)")
                           .arg(QLatin1String(table).chopped(1) + QLatin1Char('D')),
                       {id + QStringLiteral("-%1").arg(++n), id, QLatin1String(l.type), QString::fromUtf8(l.text),
                        QVariant::fromValue(dec(l.amount))});
        if (posted) {
            EXPECT_EQ(post(table, id).flag, 2);
        }
        return id;
    }

    // A receipt or payment settling the whole open amount of one bill, of
    // which `waiver` is written off; an advance (kind 5) settles none.
    QString settlement(const char *table, const QDate &date, const char *partner, int kind, const QString &related,
                       const char *waiver, const char *advance = "0", bool posted = true)
    {
        const QString id = newBillId();
        const bool receipt = QLatin1String(table) == QLatin1String(SalesReceipt);
        const Decimal off = dec(waiver);
        Decimal open;
        if (!related.isEmpty())
            open = Decimal::fromVariant(conn->scalar(
                QStringLiteral("SELECT SUMAMT FROM %1 WHERE BILLID = ?").arg(receipt ? QLatin1String(Delivery) : QLatin1String(Receipt)),
                {related}));
        const Decimal amount = related.isEmpty() ? dec(advance) : open - off;
        conn->exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, VENDOR_CLIENT_ID, SFKTYPE, AMT, MianAMT, "
                                  "bankid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'B1')")
                       .arg(QLatin1String(table)),
                   {id, id, conn->toDb(date), period(), QLatin1String(partner), kind, QVariant::fromValue(amount),
                    QVariant::fromValue(off)});
        if (!related.isEmpty())
            conn->exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, REBILLID, REBILLTYPE, REBILLCODE, AMT) "
                                      "VALUES (?, ?, ?, ?, ?, ?)")
                           .arg(QLatin1String(table).chopped(1) + QLatin1Char('D')),
                       {id + QStringLiteral("-1"), id, related, receipt ? 2 : 1, related, QVariant::fromValue(open)});
        if (posted) {
            const TallyResult r = post(table, id);
            EXPECT_EQ(r.flag, 2) << r.reason.toStdString();
        }
        return id;
    }

    QString freightPayment(const QDate &date, const char *carrier, const char *paid, const char *writtenOff,
                           bool posted = true)
    {
        const QString id = newBillId();
        conn->exec(QStringLiteral("INSERT INTO STOREYunFeiFKM (BILLID, CODE, BILLDATE, YYYYMM, VENDORID, BANKID, DISCAMT, "
                                  "SUMAMT) VALUES (?, ?, ?, ?, ?, 'B1', ?, ?)"),
                   {id, id, conn->toDb(date), period(), QLatin1String(carrier),
                    QVariant::fromValue(dec(paid)),
                    QVariant::fromValue(dec(writtenOff))});
        if (posted) {
            EXPECT_EQ(post("STOREYunFeiFKM", id).flag, 2);
        }
        return id;
    }

    static Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

    static constexpr const char *Expense = "STOREFYKZM";
    static constexpr const char *Income = "STOREQTSRM";
    static constexpr const char *SalesReceipt = "STOREXSSKM";
    static constexpr const char *Payment = "STORECGFKM";

    QString r1, d1, d2, d3, f1, f2, f3, i1, i2, k1, k2, k3, p1, t1, t2, t3;
    GlobalScope global;
    ScriptedDialogs dialogs;
};
