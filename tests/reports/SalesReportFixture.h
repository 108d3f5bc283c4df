#pragma once

// One account set with posted sales deliveries and returns whose figures
// are worked out by hand (python3 decimal, the rounding rule of the bills:
// half up, a negative value cut toward zero), shared by the sales reports.
//
//  bill  date        client     emp dept  line  goods store  pcs  tonnes  price     disc tax priced
//  D1    2026-03-05  C1         E1  D1    a     G1    S1     2    0.858   3987.65   100  13  per tonne
//                                         b     G2    S2     3    3.5     200       95   13  per piece
//  D2    2026-03-20  C2         E2        a     G1    S1     4    2.4     4100.5    100  13  per tonne
//  R1    2026-03-25  C1 return  E1  D1    a     G1    S1     1    0.5     4936.274  100  13  per tonne
//  U1    2026-03-06  C1 not posted                G1    S1     1    1       9999      100  13
//
// Posted amounts (goods / with tax): D1a 3421.40 / 3866.19, D1b 570.00 /
// 644.10, D2 9841.20 / 11120.56, R1 2468.14 / 2788.99 (a return shows them
// negative). G1 has code "G1", category "01", grade "Q235", 2 pieces a
// bundle; G2 "G2", "02", "Q345". The deliveries' goods money (VendorHKSum)
// is D1 4510.29 and D2 11120.56; the return takes off its SUMAMT 2788.99.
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

class SalesReportTest : public ReportFormsTest
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        exec("UPDATE GOODS SET LCODE = '01', modelNAME = 'Q235', UNIT = '件', SPECNAME = '12*1500', UNIT1 = '捆', Rate1 = 2 "
             "WHERE GOODSID = 'G1'");
        exec("UPDATE GOODS SET LCODE = '02', modelNAME = 'Q345', UNIT = '支', SPECNAME = 'Φ20' WHERE GOODSID = 'G2'");
        exec("INSERT INTO CLIENT (CLIENTID, CODE, NAME) VALUES ('C2', 'C2', '二号客户')");
        exec("INSERT INTO EMPLOY (EMPID, CODE, NAME) VALUES ('E1', 'E1', '张三')");
        exec("INSERT INTO EMPLOY (EMPID, CODE, NAME) VALUES ('E2', 'E2', '李四')");
        exec("INSERT INTO BUMEN (BUMENID, CODE, BUMENNAME) VALUES ('D1', 'D1', '销售部')");
        startBooks({{.goods = QStringLiteral("G1"), .store = QStringLiteral("S1"), .unitQty = 20, .qty = 10, .price = 3000},
                    {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .unitQty = 20, .qty = 10, .price = 150}});

        d1 = sale(Delivery, QDate(2026, 3, 5), "C1", "E1", "D1",
                  {{.goods = QStringLiteral("G1"), .unitQty = 2, .qty = 0.858, .price = 3987.65},
                   {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .unitQty = 3, .qty = 3.5, .price = 200,
                    .priceType = 0, .disc = 95}});
        d2 = sale(Delivery, QDate(2026, 3, 20), "C2", "E2", "", {{.unitQty = 4, .qty = 2.4, .price = 4100.5}});
        r1 = sale(SalesReturn, QDate(2026, 3, 25), "C1", "E1", "D1", {{.unitQty = 1, .qty = 0.5, .price = 4936.274}});
        StockBillOptions o;
        o.date = QDate(2026, 3, 6);
        bill(Delivery, {{.unitQty = 1, .qty = 1, .price = 9999}}, o);
        exec("UPDATE STOREXSCKD SET ChanDi = '鞍钢', CaiZhi = 'Q235B', FuZhuQTY = '2件', SpecNameD = '12x1500' "
             "WHERE BILLID = ? AND GOODSID = 'G1'", {d1});
        exec("UPDATE STOREXSCKM SET OLDBILLCODE = 'Y-001' WHERE BILLID = ?", {d1});
        // What the delivery form writes: the amounts with tax plus other fees.
        exec("UPDATE STOREXSCKM SET VendorHKSum = 4510.29 WHERE BILLID = ?", {d1});
        exec("UPDATE STOREXSCKM SET VendorHKSum = 11120.56 WHERE BILLID = ?", {d2});

        openSession();
    }

    // A posted sales bill; the employee and department are on its master.
    QString sale(const char *table, const QDate &date, const char *client, const char *employee, const char *department,
                 const QList<StockLine> &lines)
    {
        StockBillOptions o;
        o.date = date;
        o.partner = QLatin1String(client);
        const QString id = bill(table, lines, o);
        conn->exec(QStringLiteral("UPDATE %1 SET EMPID = ?, BUMENID = ? WHERE BILLID = ?").arg(QLatin1String(table)),
                   {QLatin1String(employee), QLatin1String(department), id});
        const TallyResult r = post(table, id);
        EXPECT_EQ(r.flag, 2) << r.reason.toStdString();
        return id;
    }

    QString d1, d2, r1;
    GlobalScope global;
    ScriptedDialogs dialogs;
};
