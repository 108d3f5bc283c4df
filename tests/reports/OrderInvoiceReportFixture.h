#pragma once

// One account set with orders partly executed, terminated and over-run,
// the deliveries and receipts drawn on them, returns, and invoices
// registered in part; its figures are worked out by hand (python3
// decimal, amounts with tax R2(disc% × price × q × (100 + tax)%), half up).
//
// Sales orders (posted unless said), C1 "Client", C2 "二号客户":
//  order date   client emp line goods store pcs tonnes price      priced    with tax  executed (by)        open
//  XD1   03-02  C1     E1  a    G1    S1    10  5      4100.5 /t  tonne     23167.83  4 / 2 / 9267.13 D1   6 / 3 / 13900.70
//                          b    G2    S2     6  3      200 /pc 95% piece      1288.20  6 / 3 / 1288.20 D1   complete
//  XD2   03-04  C2     E2  a    G1    S1     4  2.4    3987.65 /t tonne     10814.51  1 / 0.6 / 2703.63 D2 terminated:
//                                                                                     3 / 1.8 / 8110.88
//  XD3   03-06  C1     E1  a    G2    S2     2  1      180 /t     tonne       203.40  2 / 1 / 203.40 D3    complete
//  XD5   03-08  C2     E2  a    G1    S1     3  1.5    4000 /t    tonne      6780.00  none, SFLAG NULL     3 / 1.5 / 6780.00
//  XD4   03-09  C1 not posted                G1    S1     1  1      1000
// Purchase orders, V1 "Vendor", V2 "二号供应商":
//  CD1   03-03  V1     E1  a    G1    S1     8  4      3000 /t              13560.00  3 / 1.5 / 5085.00 R1 5 / 2.5 / 8475.00
//                          b    G2    S2     5  2.5    150 /t                 423.75  6 / 3 / 508.50 R1    -1 / -0.5 / -84.75
//  CD2   03-05  V2     E2  a    G1    S1    10  6      3100.5 /t            21021.39  none, terminated     10 / 6 / 21021.39
//
// Bills wanting an invoice (SUMAMT / invoiced / open):
//  D1  03-10 delivery C1   10555.33 / 6000.00 / 4555.33  增值税发票 VAT-001 03-20, status 0
//  D2  03-12 delivery C2    2703.63 / 2703.63 / 0         普通发票 PT-002 03-22, status 1
//  SR1 03-15 return   C1    2316.78 / empty   / 2316.78   收据, no invoice date
//  D3  03-12 delivery C1    203.40, no invoice wanted; U1 an unposted delivery wanting one
//  totals 15575.74 / 8703.63 / 6872.11
//  R1  03-11 receipt  V1    5593.50 / 5593.50 / 0         status 1
//  R2  03-13 receipt  C2 (a client, VendorFlag 1) 169.50 / 0 / 169.50
//  PR1 03-16 return   V1    1695.00 / 0 / 1695.00
//  totals 7458.00 / 5593.50 / 1864.50
#include "ReportFormsFixture.h"
#include "support/ScriptedDialogs.h"

#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "database/stock/OrderPosting.h"
#include "platform/Report.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <memory>

struct OrderLine
{
    const char *itemNo;
    const char *goods;
    const char *store;
    double unitQty;
    double qty;
    double price;
    int priceType = 1;
    double disc = 100;
};

class OrderInvoiceReportTest : public ReportFormsTest
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        exec("UPDATE GOODS SET modelNAME = 'Q235', UNIT = '件', SPECNAME = '12*1500' WHERE GOODSID = 'G1'");
        exec("UPDATE GOODS SET modelNAME = 'Q345', UNIT = '支', SPECNAME = 'Φ20' WHERE GOODSID = 'G2'");
        exec("INSERT INTO CLIENT (CLIENTID, CODE, NAME) VALUES ('C2', 'C2', '二号客户')");
        exec("INSERT INTO VENDOR (VENDORID, CODE, NAME) VALUES ('V2', 'V2', '二号供应商')");
        exec("INSERT INTO EMPLOY (EMPID, CODE, NAME) VALUES ('E1', 'E1', '张三')");
        exec("INSERT INTO EMPLOY (EMPID, CODE, NAME) VALUES ('E2', 'E2', '李四')");
        startBooks({{.goods = QStringLiteral("G1"), .store = QStringLiteral("S1"), .unitQty = 20, .qty = 10, .price = 3000},
                    {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .unitQty = 20, .qty = 10, .price = 150}});

        order(SalesOrder, "XD1", QDate(2026, 3, 2), "C1", "E1",
              {{"XD1-a", "G1", "S1", 10, 5, 4100.5}, {"XD1-b", "G2", "S2", 6, 3, 200, 0, 95}});
        order(SalesOrder, "XD2", QDate(2026, 3, 4), "C2", "E2", {{"XD2-a", "G1", "S1", 4, 2.4, 3987.65}});
        order(SalesOrder, "XD3", QDate(2026, 3, 6), "C1", "E1", {{"XD3-a", "G2", "S2", 2, 1, 180}});
        order(SalesOrder, "XD5", QDate(2026, 3, 8), "C2", "E2", {{"XD5-a", "G1", "S1", 3, 1.5, 4000}});
        order(SalesOrder, "XD4", QDate(2026, 3, 9), "C1", "E1", {{"XD4-a", "G1", "S1", 1, 1, 1000}}, false);
        order(PurchaseOrder, "CD1", QDate(2026, 3, 3), "V1", "E1",
              {{"CD1-a", "G1", "S1", 8, 4, 3000}, {"CD1-b", "G2", "S2", 5, 2.5, 150}});
        order(PurchaseOrder, "CD2", QDate(2026, 3, 5), "V2", "E2", {{"CD2-a", "G1", "S1", 10, 6, 3100.5}});

        d1 = drawn(Delivery, QDate(2026, 3, 10), "C1",
                   {{"XD1", "XD1-a", {.goods = QStringLiteral("G1"), .unitQty = 4, .qty = 2, .price = 4100.5}},
                    {"XD1", "XD1-b",
                     {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .unitQty = 6, .qty = 3, .price = 200,
                      .priceType = 0, .disc = 95}}});
        d2 = drawn(Delivery, QDate(2026, 3, 12), "C2", {{"XD2", "XD2-a", {.unitQty = 1, .qty = 0.6, .price = 3987.65}}});
        d3 = drawn(Delivery, QDate(2026, 3, 12), "C1",
                   {{"XD3", "XD3-a", {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .unitQty = 2, .qty = 1,
                                      .price = 180}}});
        r1 = drawn(Receipt, QDate(2026, 3, 11), "V1",
                   {{"CD1", "CD1-a", {.unitQty = 3, .qty = 1.5, .price = 3000}},
                    {"CD1", "CD1-b", {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .unitQty = 6, .qty = 3,
                                      .price = 150}}});
        r2 = drawn(Receipt, QDate(2026, 3, 13), "C2",
                   {{"", "", {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .unitQty = 2, .qty = 1,
                              .price = 150}}},
                   1);
        sr1 = drawn(SalesReturn, QDate(2026, 3, 15), "C1", {{"", "", {.unitQty = 1, .qty = 0.5, .price = 4100.5}}});
        pr1 = drawn(PurchaseReturn, QDate(2026, 3, 16), "V1", {{"", "", {.unitQty = 1, .qty = 0.5, .price = 3000}}});
        StockBillOptions unposted;
        unposted.date = QDate(2026, 3, 14);
        u1 = bill(Delivery, {{.unitQty = 1, .qty = 1, .price = 9999}}, unposted);

        // XD2 is stopped after its first delivery; CD2 before any receipt.
        terminate(SalesOrder, "XD2");
        terminate(PurchaseOrder, "CD2");
        // An order saved while the column had no default: still running.
        exec("UPDATE STOREXSDDM SET SFLAG = NULL WHERE CODE = 'XD5'");

        // The invoice data the bills carry, and who wants one.
        exec("UPDATE STOREXSCKM SET YaoPiaoFlag = 1, INVOICEFLAG = 3, INVOICECODE = 'VAT-001', INVOICEDATE = ? "
             "WHERE BILLID = ?", {conn->toDb(QDate(2026, 3, 20)), d1});
        exec("UPDATE STOREXSCKM SET YaoPiaoFlag = 1, INVOICEFLAG = 2, INVOICECODE = 'PT-002', INVOICEDATE = ? "
             "WHERE BILLID = ?", {conn->toDb(QDate(2026, 3, 22)), d2});
        exec("UPDATE STOREXSCKM SET YaoPiaoFlag = 1 WHERE BILLID = ?", {u1});
        exec("UPDATE STOREXSTHM SET YaoPiaoFlag = 1, INVOICEFLAG = 1, FaPiaoAMT = NULL WHERE BILLID = ?", {sr1});
        exec("UPDATE STORECGRKM SET YaoPiaoFlag = 1, INVOICEFLAG = 3, INVOICECODE = 'CG-101', INVOICEDATE = ? "
             "WHERE BILLID = ?", {conn->toDb(QDate(2026, 3, 21)), r1});
        exec("UPDATE STORECGRKM SET YaoPiaoFlag = 1 WHERE BILLID = ?", {r2});
        exec("UPDATE STORECGTHM SET YaoPiaoFlag = 1 WHERE BILLID = ?", {pr1});
        invoice("STOREXSFPM", "C1", d1, 2, 6000);
        invoice("STOREXSFPM", "C2", d2, 2, 2703.63);
        invoice("STORECGFPM", "V1", r1, 1, 5593.50);

        openSession();
    }

    static constexpr const char *SalesOrder = "STOREXSDDM";
    static constexpr const char *PurchaseOrder = "STORECGDDM";

    // An order with its lines (tax 13 %), posted unless said.
    void order(const char *table, const char *code, const QDate &date, const char *partner, const char *employee,
               const QList<OrderLine> &lines, bool posted = true)
    {
        const QString master = QLatin1String(table);
        const bool sales = master == QLatin1String(SalesOrder);
        const QString id = QLatin1String(code);
        exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, %2, EMPID) VALUES (?, ?, ?, ?, ?, ?)")
                 .arg(master, sales ? QStringLiteral("CLIENTID") : QStringLiteral("VENDORID"))
                 .toUtf8(),
             {id, id, conn->toDb(date), period(), QLatin1String(partner), QLatin1String(employee)});
        for (const OrderLine &l : lines)
            exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, UNITPRICE, "
                                "DISC, TAXRATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 13)")
                     .arg(master.chopped(1) + QLatin1Char('D'))
                     .toUtf8(),
                 {QLatin1String(l.itemNo), id, QLatin1String(l.goods), QLatin1String(l.store), l.unitQty, l.qty, l.priceType,
                  l.price, l.disc});
        if (posted) {
            const TallyResult r = post(table, id);
            ASSERT_EQ(r.flag, 2) << r.reason.toStdString();
        }
    }

    void terminate(const char *table, const char *code)
    {
        const Orders::Side side =
            QLatin1String(table) == QLatin1String(SalesOrder) ? Orders::Side::Sales : Orders::Side::Purchase;
        ASSERT_TRUE(Orders::terminate(*conn, side, QLatin1String(code)));
    }

    struct Drawn
    {
        const char *orderCode;
        const char *orderItem;
        StockLine line;
    };
    // A posted bill whose lines take over order lines.
    QString drawn(const char *table, const QDate &date, const char *partner, const QList<Drawn> &lines, int partnerFlag = 0)
    {
        StockBillOptions o;
        o.date = date;
        o.partner = QLatin1String(partner);
        o.partnerFlag = partnerFlag;
        QList<StockLine> plain;
        for (const Drawn &d : lines)
            plain << d.line;
        const QString id = bill(table, plain, o);
        const QString detail = QLatin1String(table).chopped(1) + QLatin1Char('D');
        int n = 0;
        for (const Drawn &d : lines) {
            const QString item = id + QStringLiteral("-%1").arg(++n, 2, 10, QLatin1Char('0'));
            if (*d.orderCode)
                exec(QStringLiteral("UPDATE %1 SET RECODE = ?, REITEMNO = ? WHERE ITEMNO = ?").arg(detail).toUtf8(),
                     {QLatin1String(d.orderCode), QLatin1String(d.orderItem), item});
        }
        const TallyResult r = post(table, id);
        EXPECT_EQ(r.flag, 2) << r.reason.toStdString();
        return id;
    }

    // A posted invoice registration of one bill.
    void invoice(const char *table, const char *partner, const QString &billId, int billType, double amount)
    {
        const QString id = newBillId();
        const QString master = QLatin1String(table);
        exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, VENDOR_CLIENT_ID, AMT) VALUES (?, ?, ?, ?, ?, ?)")
                 .arg(master)
                 .toUtf8(),
             {id, id, conn->toDb(QDate(2026, 3, 20)), period(), QLatin1String(partner), amount});
        exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, REBILLID, REBILLTYPE, REBILLCODE, AMT) VALUES (?, ?, ?, ?, ?, ?)")
                 .arg(master.chopped(1) + QLatin1Char('D'))
                 .toUtf8(),
             {id + QStringLiteral("-1"), id, billId, billType, billId, amount});
        const TallyResult r = post(table, id);
        EXPECT_EQ(r.flag, 2) << r.reason.toStdString();
    }

    QString d1, d2, d3, r1, r2, sr1, pr1, u1;
    GlobalScope global;
    ScriptedDialogs dialogs;
};
