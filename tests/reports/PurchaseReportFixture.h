#pragma once

// One account set with posted purchase receipts and purchase returns over
// two periods (March closed, April current), whose figures are worked out
// by hand (python3 decimal, the bills' rounding rule: half up, a negative
// value cut toward zero), shared by the purchase reports.
//
//  bill  date        vendor          emp dept  goods store  pcs  tonnes  price     disc tax priced
//  R1    2026-03-05  V1              E1  D1    G1    S1     2    2.345   3456.78   100  17  per tonne
//                                              G2    S2     3    3.5     200       95   13  per piece
//  R2    2026-03-20  V2              E2        G1    S1     4    2.4     4100.5    100  13  per tonne
//  T1    2026-03-25  V1 return       E1  D1    G1    S1     1    0.5     4936.274  100  13  per tonne
//  --- March closed ---
//  R3    2026-04-08  V1 the client   E2        G2    S2     5    1.2     4321.99   100  13  per tonne
//  T2    2026-04-12  V2 return       E2        G1    S1     2    1       1800.125  100  13  per piece
//  U1    2026-04-10  V1 not posted             G1    S1     1    1       9999      100  13
//
// Posted amounts (goods / with tax): R1a 8106.15 / 9484.19, R1b 570.00 /
// 644.10, R2 9841.20 / 11120.56, T1 2468.14 / 2788.99, R3 5186.39 /
// 5860.62, T2 3600.25 / 4068.28 (returns show them negative). R1 carries
// 50.00 of other fees: what it owes the vendor (VendorHKSum) is 10178.29;
// R2 11120.56, R3 5860.62; the returns take off their SUMAMT. R3's vendor
// is the client "V1" acting as vendor (flag 1), apart from the vendor V1.
// G1: code "G1", category "01", grade "Q235", 2 pieces a bundle; G2: "G2",
// "02", "Q345".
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

class PurchaseReportTest : public ReportFormsTest
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        exec("UPDATE GOODS SET LCODE = '01', modelNAME = 'Q235', UNIT = '件', SPECNAME = '12*1500', UNIT1 = '捆', Rate1 = 2 "
             "WHERE GOODSID = 'G1'");
        exec("UPDATE GOODS SET LCODE = '02', modelNAME = 'Q345', UNIT = '支', SPECNAME = 'Φ20' WHERE GOODSID = 'G2'");
        exec("INSERT INTO GoodsTypeNew (LCODE, NAME, Prevno, FullName) VALUES ('01', '板材', '00', '板材')");
        exec("INSERT INTO VENDOR (VENDORID, CODE, NAME) VALUES ('V2', 'V2', '二号供应商')");
        exec("INSERT INTO CLIENT (CLIENTID, CODE, NAME, HeSuanFlag) VALUES ('V1', 'V1', '客户兼供应商', 1)");
        exec("INSERT INTO EMPLOY (EMPID, CODE, NAME) VALUES ('E1', 'E1', '张三')");
        exec("INSERT INTO EMPLOY (EMPID, CODE, NAME) VALUES ('E2', 'E2', '李四')");
        exec("INSERT INTO BUMEN (BUMENID, CODE, BUMENNAME) VALUES ('D1', 'D1', '采购部')");
        startBooks({{.goods = QStringLiteral("G1"), .store = QStringLiteral("S1"), .unitQty = 20, .qty = 10, .price = 3000},
                    {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .unitQty = 20, .qty = 10, .price = 150}});

        StockBillOptions fees;
        fees.otherFees = 50;
        r1 = purchase(Receipt, QDate(2026, 3, 5), "V1", "E1", "D1",
                      {{.goods = QStringLiteral("G1"), .unitQty = 2, .qty = 2.345, .price = 3456.78, .taxRate = 17},
                       {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .unitQty = 3, .qty = 3.5, .price = 200,
                        .priceType = 0, .disc = 95}},
                      10178.29, fees);
        r2 = purchase(Receipt, QDate(2026, 3, 20), "V2", "E2", "", {{.unitQty = 4, .qty = 2.4, .price = 4100.5}}, 11120.56);
        t1 = purchase(PurchaseReturn, QDate(2026, 3, 25), "V1", "E1", "D1", {{.unitQty = 1, .qty = 0.5, .price = 4936.274}});
        exec("UPDATE STORECGRKD SET ChanDi = '鞍钢', CaiZhi = 'Q235B', FuZhuQTY = '1捆' WHERE BILLID = ? AND GOODSID = 'G1'",
             {r1});
        exec("UPDATE STORECGRKM SET OLDBILLCODE = 'Y-001' WHERE BILLID = ?", {r1});
        const QVariantMap closed = call(QStringLiteral("SM_DataToNext"),
                                        {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202603")},
                                         {QStringLiteral("@IsSuccess"), 0}});
        EXPECT_EQ(closed.value(QStringLiteral("@IsSuccess")).toInt(), 1);

        r3 = purchase(Receipt, QDate(2026, 4, 8), "V1", "E2", "",
                      {{.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .unitQty = 5, .qty = 1.2, .price = 4321.99}},
                      5860.62, {}, 1);
        t2 = purchase(PurchaseReturn, QDate(2026, 4, 12), "V2", "E2", "",
                      {{.unitQty = 2, .qty = 1, .price = 1800.125, .priceType = 0}});
        StockBillOptions open;
        open.date = QDate(2026, 4, 10);
        u1 = bill(Receipt, {{.unitQty = 1, .qty = 1, .price = 9999}}, open);

        openSession();
    }

    // A posted purchase bill; employee, department, the vendor's flag and
    // the goods money the receipt form stores are on its master.
    QString purchase(const char *table, const QDate &date, const char *vendor, const char *employee, const char *department,
                     const QList<StockLine> &lines, double owed = 0, StockBillOptions o = {}, int vendorFlag = 0)
    {
        o.date = date;
        o.partner = QLatin1String(vendor);
        const QString id = bill(table, lines, o);
        conn->exec(QStringLiteral("UPDATE %1 SET EMPID = ?, BUMENID = ?, VendorFlag = ? WHERE BILLID = ?").arg(QLatin1String(table)),
                   {QLatin1String(employee), QLatin1String(department), vendorFlag, id});
        if (QLatin1String(table) == QLatin1String(Receipt))
            conn->exec(QStringLiteral("UPDATE STORECGRKM SET VendorHKSum = ? WHERE BILLID = ?"), {owed, id});
        const TallyResult r = post(table, id);
        EXPECT_EQ(r.flag, 2) << r.reason.toStdString();
        return id;
    }

    QString r1, r2, t1, r3, t2, u1;
    GlobalScope global;
    ScriptedDialogs dialogs;
};
