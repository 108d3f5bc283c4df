#pragma once

// Two stock periods with a month-end between: other stock-in and stock-out,
// transfers and counts, posted, and one stock-in left unposted. Costs are
// kept over all stores (moving average). Figures worked out by hand
// (python3 decimal, amounts half up to cents):
//
//  bill date  kind        type / stores  emp dept line goods store pcs  tonnes  priced     price    AMT
//  (opening)                                       G1    S1    10   10      tonne      1000
//                                                  G2    S2     5    2      tonne      2000
//  QR1  03-05 stock-in    赠送入库        E1  D1   a  G1    S1     4    4.005   tonne      1100.5   4407.50
//                                                b  G2    S2     3    1.2     piece       800.505 2401.52
//  QC1  03-12 stock-out   领用出库        E2       a  G1    S1     3    3       tonne      1200     3600.00
//  DB1  03-20 transfer    S1 -> S2        E1       a  G1          2    2       tonne         0        0.00
//  PD1  03-25 count                                a  G2    S2     7    3      (book 8 / 3.2: -1 / -0.2)
//  ---- month-end 202603 -> 202604 ----
//  QR2  04-03 stock-in    其他入库        E2       a  G2    S1     2    0.8     tonne      2500     2000.00
//  DB2  04-08 transfer    S2 -> S1 typed  E2       a  G1          1    1       piece      1050     1050.00
//  QC2  04-15 stock-out   报废出库 typed  E1  D1   a  G2    S2     1    0.5     tonne      1800      900.00
//  PD2  04-20 count                                a  G1    S1     8    8.1    (book 10 / 10.005: -2 / -1.905)
//                                                b  G2    S1     2    0.9    (book 2 / 0.8: 0 / +0.1)
//                                                c  G1    S2     1    1      (book 1 / 1: none)
//  QR3  04-25 stock-in, not posted                 a  G1    S1     5    5       tonne      1000
//
// Stock at the end: G1 S1 8 / 8.1 t, G1 S2 1 / 1 t, G2 S1 2 / 0.9 t,
// G2 S2 6 / 2.5 t. G1 has code "G1", category "01", grade "Q235", 2 pieces
// a bundle; G2 "G2", category "02", grade "Q345".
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

class WarehouseReportTest : public ReportFormsTest
{
protected:
    struct WLine
    {
        QString goods;
        QString store;
        double unitQty;
        double qty;
        int priceType;
        double price;
    };
    struct WBill
    {
        const char *table;
        int day;
        const char *type = "";      // CLIENTID: stock type or the store moved from
        const char *to = "";        // VENDORID: the store moved to
        const char *employee = "";
        const char *department = "";
        int typedPrice = 0;         // SFLAG
    };

    void SetUp() override
    {
        StockFixture::SetUp();
        exec("UPDATE GOODS SET LCODE = '01', modelNAME = 'Q235', UNIT = '件', SPECNAME = '12*1500', UNIT1 = '捆', Rate1 = 2 "
             "WHERE GOODSID = 'G1'");
        exec("UPDATE GOODS SET LCODE = '02', modelNAME = 'Q345', UNIT = '支', SPECNAME = 'Φ20' WHERE GOODSID = 'G2'");
        exec("INSERT INTO EMPLOY (EMPID, CODE, NAME) VALUES ('E1', 'E1', '张三')");
        exec("INSERT INTO EMPLOY (EMPID, CODE, NAME) VALUES ('E2', 'E2', '李四')");
        exec("INSERT INTO BUMEN (BUMENID, CODE, BUMENNAME) VALUES ('D1', 'D1', '仓储部')");
        exec("INSERT INTO RUKUTYPE (RUKUTYPEID, CODE, NAME) VALUES ('R1', 'R1', '赠送入库')");
        exec("INSERT INTO RUKUTYPE (RUKUTYPEID, CODE, NAME) VALUES ('R2', 'R2', '其他入库')");
        exec("INSERT INTO chUKUTYPE (CHUKUTYPEID, CODE, NAME) VALUES ('C1', 'C1', '领用出库')");
        exec("INSERT INTO chUKUTYPE (CHUKUTYPEID, CODE, NAME) VALUES ('C2', 'C2', '报废出库')");
        startBooks({{.unitQty = 10, .qty = 10, .price = 1000},
                    {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .unitQty = 5, .qty = 2, .price = 2000}});

        qr1 = warehouse({"STOREQTRKM", 5, "R1", "", "E1", "D1"},
                        {{QStringLiteral("G1"), QStringLiteral("S1"), 4, 4.005, 1, 1100.5},
                         {QStringLiteral("G2"), QStringLiteral("S2"), 3, 1.2, 0, 800.505}});
        exec("UPDATE STOREQTRKM SET OLDBILLCODE = 'Y-01' WHERE BILLID = ?", {qr1});
        qc1 = warehouse({"STOREQTCKM", 12, "C1", "", "E2"}, {{QStringLiteral("G1"), QStringLiteral("S1"), 3, 3, 1, 1200}});
        db1 = warehouse({"STORECKDBM", 20, "S1", "S2", "E1"},
                        {{QStringLiteral("G1"), QStringLiteral("000000"), 2, 2, 1, 0}});
        pd1 = warehouse({"STORECKPDM", 25}, {{QStringLiteral("G2"), QStringLiteral("S2"), 7, 3, 1, 0}});
        const QVariantMap closed = call(QStringLiteral("SM_DataToNext"), {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202603")},
                                                                          {QStringLiteral("@IsSuccess"), 0}});
        ASSERT_EQ(closed.value(QStringLiteral("@IsSuccess")).toInt(), 1);
        ASSERT_EQ(period(), QStringLiteral("202604"));
        qr2 = warehouse({"STOREQTRKM", 3, "R2", "", "E2"}, {{QStringLiteral("G2"), QStringLiteral("S1"), 2, 0.8, 1, 2500}});
        db2 = warehouse({"STORECKDBM", 8, "S2", "S1", "E2", "", 1},
                        {{QStringLiteral("G1"), QStringLiteral("000000"), 1, 1, 0, 1050}});
        qc2 = warehouse({"STOREQTCKM", 15, "C2", "", "E1", "D1", 1},
                        {{QStringLiteral("G2"), QStringLiteral("S2"), 1, 0.5, 1, 1800}});
        pd2 = warehouse({"STORECKPDM", 20}, {{QStringLiteral("G1"), QStringLiteral("S1"), 8, 8.1, 1, 0},
                                             {QStringLiteral("G2"), QStringLiteral("S1"), 2, 0.9, 1, 0},
                                             {QStringLiteral("G1"), QStringLiteral("S2"), 1, 1, 1, 0}});
        warehouse({"STOREQTRKM", 25, "R1", "", "E1"}, {{QStringLiteral("G1"), QStringLiteral("S1"), 5, 5, 1, 1000}}, false);

        openSession();
    }

    // A warehouse bill of the current period, posted unless asked not to.
    QString warehouse(const WBill &b, const QList<WLine> &lines, bool posted = true)
    {
        const QString master = QString::fromLatin1(b.table);
        const QString id = newBillId();
        {
            TransactionScope scope(*conn);
            conn->exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, VENDORID, EMPID, BUMENID, "
                                      "SFLAG) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                           .arg(master),
                       {id, id, conn->toDb(QDate(2026, period().right(2).toInt(), b.day)), period(),
                        QString::fromUtf8(b.type), QString::fromUtf8(b.to), QString::fromUtf8(b.employee),
                        QString::fromUtf8(b.department), b.typedPrice});
            int n = 0;
            for (const WLine &l : lines)
                conn->exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, "
                                          "PRICETYPE, UNITPRICE, PRICE, ChanDi, CaiZhi, FuZhuQTY) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)")
                               .arg(master.chopped(1) + QLatin1Char('D')),
                           {id + QStringLiteral("-%1").arg(++n), id, l.goods, l.store, l.unitQty, l.qty, l.priceType,
                            l.price, QStringLiteral("鞍钢"), QStringLiteral("Q235B"), QStringLiteral("%1件").arg(l.unitQty)});
            if (master == QLatin1String("STORECKPDM"))
                takeCountBooks(id);
            scope.commit();
        }
        if (posted) {
            const TallyResult r = post(b.table, id);
            EXPECT_EQ(r.flag, 2) << r.reason.toStdString();
        }
        return id;
    }

    QString qr1, qc1, db1, pd1, qr2, db2, qc2, pd2;
    GlobalScope global;
    ScriptedDialogs dialogs;
};
