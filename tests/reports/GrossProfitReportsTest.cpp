// The gross-profit reports over the shared sales fixture. Cost prices: G1
// 3000 and G2 150 a tonne (the opening stock; the return comes back at the
// cost on hand). Per line, by hand: D1a cost 2574.00 profit 847.40, D1b 525.00
// / 45.00, D2 7200.00 / 2641.20, R1 −1500.00 / −968.14.
#include "SalesReportFixture.h"

#include "support/DecimalLiteral.h"

#include "core/FormRegistry.h"
#include "platform/DataGrid.h"
#include "reports/ConditionPanel.h"
#include "reports/GrossProfitReports.h"
#include "reports/ReportForms.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

class GrossProfit : public SalesReportTest
{
protected:
    static QStringList rows(SalesReportBase &f, std::initializer_list<const char *> fields)
    {
        QStringList out;
        DataSet *d = f.dataSet();
        for (d->first(); !d->eof(); d->next()) {
            QStringList values;
            for (const char *field : fields) {
                Field *value = d->fieldByName(QLatin1String(field));
                values << (value->dataType() == FieldType::Float ? value->asDecimal().toString() : value->asString());
            }
            out << values.join(QLatin1Char(' '));
        }
        return out;
    }
    static double margin(SalesReportBase &f, int row)
    {
        DataSet *d = f.dataSet();
        d->first();
        for (int i = 0; i < row; ++i)
            d->next();
        return d->fieldByName(QStringLiteral("MLV"))->asFloat();
    }
};

TEST_P(GrossProfit, PerClientWithLossAndNothingSold)
{
    // C2 takes all it bought back: nothing sold, no margin.
    StockBillOptions o;
    o.partner = QStringLiteral("C2");
    o.date = QDate(2026, 3, 26);
    postNew(SalesReturn, {{.unitQty = 4, .qty = 2.4, .price = 4100.5}}, o);

    TFormCLIENTXSCKMLR f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("销售毛利汇总表(按客户、不含税价)"));
    f.print();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("请先进行汇总！"));
    f.query();
    EXPECT_EQ(rows(f, {"CLIENTID", "XSAMT", "XSCBAMT", "MLRAMT", "CLIENTNAME"}),
              (QStringList{"C1 1523.26 1599 -75.74 Client", "C2 0 0 0 二号客户"}));
    EXPECT_NEAR(margin(f, 0), -75.74 / 1523.26 * 100, 1e-9);
    f.dataSet()->last();
    EXPECT_TRUE(f.dataSet()->fieldByName(QStringLiteral("MLV"))->isNull());
    EXPECT_EQ(f.grid()->footer(QStringLiteral("XSAMT")), QStringLiteral("1,523.26"));
    EXPECT_EQ(f.grid()->footer(QStringLiteral("XSCBAMT")), QStringLiteral("1,599.00"));
    // The gross profit is totalled too: 1523.26 − 1599.00 by hand.
    EXPECT_EQ(f.grid()->footer(QStringLiteral("MLRAMT")), QStringLiteral("-75.74"));
    EXPECT_EQ(f.shownVariables().value(QStringLiteral("销售成本合计")).toString(), QStringLiteral("1,599.00"));
    EXPECT_EQ(f.shownVariables().value(QStringLiteral("销售毛利合计")).toString(), QStringLiteral("-75.74"));
}

TEST_P(GrossProfit, PerBillRoundsEachLinesProfit)
{
    // Cost price 10.125: the cost 10.13 and the profit 89.88, a cent above
    // the amount less the cost.
    StockBillOptions o;
    o.date = QDate(2026, 3, 28);
    const QString id = postNew(Delivery, {{.unitQty = 1, .qty = 1, .price = 100, .taxRate = 0}}, o);
    exec("UPDATE STOREXSCKD SET APRICE = 10.125 WHERE BILLID = ?", {id});
    exec("UPDATE STOREXSCKM SET MEMO = '急单' WHERE BILLID = ?", {d1});

    TFormXSCKBILLMLR f;
    f.query();
    // One row per bill, however many lines.
    EXPECT_EQ(rows(f, {"CODE", "XSAMT", "XSCBAMT", "MLRAMT", "EMPNAME", "BuMenName", "Memo"}),
              (QStringList{d1 + " 3991.4 3099 892.4 张三 销售部 急单", d2 + " 9841.2 7200 2641.2 李四  ",
                           r1 + " -2468.14 -1500 -968.14 张三 销售部 ", id + " 100 10.13 89.88   "}));
    EXPECT_EQ(f.grid()->footer(QStringLiteral("XSAMT")), QStringLiteral("11,464.46"));
    EXPECT_EQ(f.grid()->footer(QStringLiteral("XSCBAMT")), QStringLiteral("8,809.13"));

    f.department()->box()->setChecked(true);
    f.department()->setKey(QStringLiteral("D1"));
    f.query();
    EXPECT_EQ(rows(f, {"CODE"}), (QStringList{d1, r1}));
    EXPECT_EQ(f.shownVariables().value(QStringLiteral("部门")).toString(), QStringLiteral("销售部"));
}

// Read a bill at a time, the bills' footers are the whole result's before
// its rows are: from the sales totals kept per day, which leave out the
// unposted U1 (9999.00) and take the return off. By hand from the lines
// above: D1 3991.40 / 3099.00 / 892.40, D2 9841.20 / 7200.00 / 2641.20,
// R1 −2468.14 / −1500.00 / −968.14.
TEST_P(GrossProfit, PerBillFootersBeforeItsRows)
{
    TFormReportBase::setRowsInParts(1, 1);
    const auto whole = qScopeGuard([] { TFormReportBase::setRowsInParts(1000, 20000); });
    const struct
    {
        const char *condition;
        const char *key;
        const char *amount, *cost, *profit;
        QStringList bills;
    } cases[] = {
        {"", "", "11,364.46", "8,799.00", "2,565.46", {d1, d2, r1}},
        {"client", "C1", "1,523.26", "1,599.00", "-75.74", {d1, r1}},
        {"department", "D1", "1,523.26", "1,599.00", "-75.74", {d1, r1}},
        {"employee", "E2", "9,841.20", "7,200.00", "2,641.20", {d2}},
        {"client", "C3", "0.00", "0.00", "0.00", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " " + c.key);
        TFormXSCKBILLMLR f;
        const QString condition = QLatin1String(c.condition);
        PickedFilter *picked = condition == QLatin1String("client")       ? f.client()
                               : condition == QLatin1String("department") ? f.department()
                               : condition == QLatin1String("employee")   ? f.employee()
                                                                          : nullptr;
        if (picked) {
            picked->box()->setChecked(true);
            picked->setKey(QLatin1String(c.key));
        }
        f.query();
        if (c.bills.size() > 1)
            EXPECT_FALSE(f.allRead());
        EXPECT_EQ(f.grid()->footer(QStringLiteral("XSAMT")), QString::fromUtf8(c.amount));
        EXPECT_EQ(f.grid()->footer(QStringLiteral("XSCBAMT")), QString::fromUtf8(c.cost));
        EXPECT_EQ(f.grid()->footer(QStringLiteral("MLRAMT")), QString::fromUtf8(c.profit));
        EXPECT_EQ(f.shownVariables().value(QStringLiteral("销售毛利合计")).toString(), QString::fromUtf8(c.profit));
        f.readAll();
        EXPECT_EQ(rows(f, {"CODE"}), c.bills);
    }
}

// The return moved to the delivery D1's day under D1's number, for another
// client: its kept sums follow it to the new day, and read a bill at a time
// (on PostgreSQL the rest from a reading planned for all rows, past those
// read) each of the two bills of that day and number comes once. Figures
// by hand as above.
TEST_P(GrossProfit, PerBillReadInPartsKeepsBillsOfOneDayAndNumberApart)
{
    exec("UPDATE STOREXSTHM SET BILLDATE = (SELECT BILLDATE FROM STOREXSCKM WHERE BILLID = ?), CODE = ?, "
         "CLIENTID = 'C2' WHERE BILLID = ?",
         {d1, d1, r1});
    TFormReportBase::setRowsInParts(1, 1);
    const auto whole = qScopeGuard([] { TFormReportBase::setRowsInParts(1000, 20000); });
    TFormXSCKBILLMLR f;
    f.query();
    EXPECT_FALSE(f.allRead());
    f.readAll();
    QStringList read = rows(f, {"CODE", "XSAMT", "XSCBAMT", "MLRAMT"});
    read.sort();
    QStringList expected{d1 + " 3991.4 3099 892.4", d1 + " -2468.14 -1500 -968.14", d2 + " 9841.2 7200 2641.2"};
    expected.sort();
    EXPECT_EQ(read, expected);
    EXPECT_EQ(f.grid()->footer(QStringLiteral("XSAMT")), QStringLiteral("11,364.46"));
}

TEST_P(GrossProfit, PerGoodsAndPerLine)
{
    TFormXSCKBILLMLRHZB goods;
    goods.query();
    EXPECT_EQ(rows(goods, {"GOODSCODE", "XSAMT", "XSCBAMT", "MLRAMT", "GOODSNAME"}),
              (QStringList{"G1 10794.46 8274 2520.46 Steel G1", "G2 570 525 45 Steel G2"}));
    EXPECT_NEAR(margin(goods, 1), 45.0 / 570 * 100, 1e-9);
    EXPECT_EQ(goods.grid()->footer(QStringLiteral("GOODSNAME")), ReportTotalLabel);
    EXPECT_EQ(goods.grid()->footer(QStringLiteral("XSCBAMT")), QStringLiteral("8,799.00"));
    // 2520.46 + 45 by hand.
    EXPECT_EQ(goods.grid()->footer(QStringLiteral("MLRAMT")), QStringLiteral("2,565.46"));
    goods.store()->box()->setChecked(true);
    goods.store()->setKey(QStringLiteral("S2"));
    goods.query();
    EXPECT_EQ(rows(goods, {"GOODSCODE"}), (QStringList{"G2"}));

    TFormGOODSXSCKMLRMXB lines;
    lines.query();
    EXPECT_EQ(rows(lines, {"BILLCODE", "QUANTITY", "PRICE", "APRICE", "AMT", "XSCBAMT", "MLRAMT", "UNIT"}),
              (QStringList{d1 + " 0.858 3987.65 3000 3421.4 2574 847.4 件", d1 + " 3.5 200 150 570 525 45 支",
                           d2 + " 2.4 4100.5 3000 9841.2 7200 2641.2 件", r1 + " -0.5 4936.274 3000 -2468.14 -1500 -968.14 件"}));
    EXPECT_NEAR(margin(lines, 2), 2641.2 / 9841.2 * 100, 1e-9);
    EXPECT_EQ(lines.grid()->footer(QStringLiteral("AMT")), QString());
    // Conditions: the store, then a quoted key that finds nothing.
    lines.store()->box()->setChecked(true);
    lines.store()->setKey(QStringLiteral("S2"));
    lines.query();
    EXPECT_EQ(rows(lines, {"BILLCODE", "AMT"}), (QStringList{d1 + " 570"}));
    lines.store()->setKey(QStringLiteral("S2' OR '1'='1"));
    lines.query();
    EXPECT_TRUE(rows(lines, {"BILLCODE"}).isEmpty());
}

// Two pieces taken back without a weight: their cost is what the ledger
// took them back at, not nothing, so the margin is not 100 %.
TEST_P(GrossProfit, AWeightlessLineIsCostedAtItsLedgerCost)
{
    StockBillOptions o;
    o.date = QDate(2026, 3, 27);
    const QString id = postNew(SalesReturn, {{.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .unitQty = 2,
                                              .qty = 0, .price = 20, .priceType = 0, .taxRate = 0}},
                               o);
    const Decimal cost = exact("SELECT l.AMOUNT FROM STOREXSTHD d JOIN DETAILBILLFLOW l "
                               "ON l.DETAILBILLFLOWID = d.DETAILBILLFLOWID WHERE d.BILLID = ?",
                               {id});
    // By hand: S2 held 20 pieces of G2 at 1500.00, the delivery took 3 at
    // 525.00; the two come back at 975.00 / 17 each.
    ASSERT_EQ(cost, 114.71_d);
    TFormGOODSXSCKMLRMXB lines;
    lines.query();
    DataSet *d = lines.dataSet();
    ASSERT_TRUE(d->locate(QStringLiteral("BILLCODE"), id));
    EXPECT_EQ(d->fieldByName(QStringLiteral("AMT"))->asDecimal(), -40_d);
    EXPECT_EQ(d->fieldByName(QStringLiteral("XSCBAMT"))->asDecimal(), -cost);
    EXPECT_EQ(d->fieldByName(QStringLiteral("MLRAMT"))->asDecimal(), cost - 40_d);
    // The margin is a ratio, no amount: a percentage to the double's digits.
    EXPECT_NEAR(d->fieldByName(QStringLiteral("MLV"))->asFloat(), (cost - 40_d).toDouble() / -40 * 100, 1e-6);

    // The summaries cost it the same way: per bill, per goods and per client.
    TFormXSCKBILLMLR bills;
    bills.query();
    ASSERT_TRUE(bills.dataSet()->locate(QStringLiteral("CODE"), id));
    EXPECT_EQ(rows(bills, {"CODE", "XSAMT", "XSCBAMT", "MLRAMT"}).filter(id),
              QStringList{id + " -40 " + (-cost).toString() + " " + (cost - 40_d).toString()});
    EXPECT_NEAR(bills.dataSet()->fieldByName(QStringLiteral("MLV"))->asFloat(), (cost - 40_d).toDouble() / -40 * 100, 1e-6);

    // G2: the delivery's 570 / 525 less the return's 40 / cost.
    TFormXSCKBILLMLRHZB goods;
    goods.query();
    EXPECT_EQ(rows(goods, {"GOODSCODE", "XSAMT", "XSCBAMT", "MLRAMT"}).filter(QStringLiteral("G2")),
              QStringList{"G2 530 " + (525_d - cost).toString() + " " + (5_d + cost).toString()});

    // C1: 1523.26 / 1599.00 by hand before the return.
    TFormCLIENTXSCKMLR clients;
    clients.query();
    EXPECT_EQ(rows(clients, {"CLIENTID", "XSAMT", "XSCBAMT", "MLRAMT"}).filter(QStringLiteral("C1")),
              QStringList{"C1 1483.26 " + (1599_d - cost).toString() + " " + (cost - 115.74_d).toString()});
}

// Lines whose figures end in half a cent, worked out by hand (python3
// decimal): the database's ROUND, half away from zero, of the exact cost
// (weight × cost price; a weightless line's ledger cost as it stands) and
// of the amount less that unrounded cost. A return's line shows its
// weight, amount and ledger cost negative. SQLite's doubles made A's
// 142.025 and C's −815.525 a cent short (142.02, −815.52), in the lines
// and in the totals the summaries keep. Each is read whole and with all
// but the first line read on behind the first.
TEST_P(GrossProfit, LineFiguresEndingInHalfACent)
{
    const struct
    {
        const char *name;
        const char *kind;
        double weight;          // as posted, positive
        const char *amount;     // the ledger's amount, positive
        const char *costPrice;
        const char *ledgerCost; // a weightless line's, positive
        const char *cost;
        const char *profit;
        std::optional<double> margin;
    } lines[] = {
        // 2982.45 − 2840.425 = 142.025; 142.03 × 100 / 2982.45.
        {"half a cent of profit", Delivery, 1, "2982.45", "2840.425", nullptr, "2840.43", "142.03", 4.762192157454442},
        // 1 × 10.125; 100 − 10.125 = 89.875.
        {"half a cent of cost", Delivery, 1, "100", "10.125", nullptr, "10.13", "89.88", 89.88},
        // −79.37 × 68.5 = −5436.845; −6252.37 + 5436.845 = −815.525.
        {"a return's halves away from zero", SalesReturn, 79.37, "6252.37", "68.5", nullptr, "-5436.85", "-815.53",
         13.043533891948174},
        // 200 − 114.715 = 85.285; the cost as the ledger holds it.
        {"weightless, a ledger cost of four decimals", Delivery, 0, "200", "0", "114.715", "114.715", "85.29", 42.645},
        // −40 + 114.715 = 74.715.
        {"weightless return", SalesReturn, 0, "40", "0", "114.715", "-114.715", "74.72", -186.8},
        // 1.5 × 3000.333 = 4500.4995; nothing sold, no margin.
        {"nothing sold", Delivery, 1.5, "0", "3000.333", nullptr, "4500.5", "-4500.5", std::nullopt},
    };
    const auto decimal = [](const char *text) { return *Decimal::parse(QString::fromLatin1(text)); };
    QStringList codes;
    for (const auto &line : lines) {
        StockBillOptions o;
        o.date = QDate(2026, 3, 29);
        const bool weightless = line.weight == 0;
        const QString id = postNew(line.kind, {{.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .unitQty = 1,
                                                .qty = line.weight, .price = 1, .priceType = weightless ? 0 : 1,
                                                .taxRate = 0}},
                                   o);
        const QString table = line.kind == Delivery ? QStringLiteral("STOREXSCKD") : QStringLiteral("STOREXSTHD");
        const QString ledger = QStringLiteral("UPDATE DETAILBILLFLOW SET %1 = ? WHERE DETAILBILLFLOWID IN "
                                              "(SELECT DETAILBILLFLOWID FROM %2 WHERE BILLID = ?)");
        exec(QStringLiteral("UPDATE %1 SET APRICE = ? WHERE BILLID = ?").arg(table).toUtf8().constData(),
             {decimal(line.costPrice).toVariant(), id});
        exec(ledger.arg(QStringLiteral("SALEAMT"), table).toUtf8().constData(), {decimal(line.amount).toVariant(), id});
        if (line.ledgerCost)
            exec(ledger.arg(QStringLiteral("AMOUNT"), table).toUtf8().constData(),
                 {decimal(line.ledgerCost).toVariant(), id});
        codes << id;
    }
    TFormGOODSXSCKMLRMXB report;
    for (const bool inParts : {false, true}) {
        SCOPED_TRACE(inParts ? "in parts" : "whole");
        TFormReportBase::setRowsInParts(inParts ? 1 : 1000, inParts ? 1 : 20000);
        const auto whole = qScopeGuard([] { TFormReportBase::setRowsInParts(1000, 20000); });
        report.query();
        DataSet *d = report.dataSet();
        if (inParts) {
            ASSERT_EQ(d->rowsRead(), 1);
            ASSERT_TRUE(d->fetchMore(1));
        }
        for (qsizetype i = 0; i < codes.size(); ++i) {
            const auto &line = lines[i];
            SCOPED_TRACE(line.name);
            ASSERT_TRUE(d->locate(QStringLiteral("BILLCODE"), codes[i]));
            EXPECT_EQ(d->fieldByName(QStringLiteral("XSCBAMT"))->asDecimal().toString(), QLatin1String(line.cost));
            EXPECT_EQ(d->fieldByName(QStringLiteral("MLRAMT"))->asDecimal().toString(), QLatin1String(line.profit));
            Field *margin = d->fieldByName(QStringLiteral("MLV"));
            if (line.margin)
                EXPECT_DOUBLE_EQ(margin->asFloat(), *line.margin);
            else
                EXPECT_TRUE(margin->isNull());
        }
    }

    // The summaries keep each line's figures as the lines show them: a row
    // per bill holds its one line's, and the sums per goods and per client
    // add the rounded lines (amount less cost would be a half cent off).
    TFormXSCKBILLMLR bills;
    bills.query();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(lines[i].name);
        EXPECT_EQ(rows(bills, {"CODE", "XSCBAMT", "MLRAMT"}).filter(codes[i]),
                  QStringList{codes[i] + QLatin1Char(' ') + QLatin1String(lines[i].cost) + QLatin1Char(' ') +
                              QLatin1String(lines[i].profit)});
    }
    // The six lines add up to −3009.92 / 1914.21 / −4924.11; G2 had
    // 570 / 525 / 45 and C1 1523.26 / 1599 / −75.74 before them.
    TFormXSCKBILLMLRHZB goods;
    goods.query();
    EXPECT_EQ(rows(goods, {"GOODSCODE", "XSAMT", "XSCBAMT", "MLRAMT"}).filter(QStringLiteral("G2")),
              QStringList{"G2 -2439.92 2439.21 -4879.11"});
    TFormCLIENTXSCKMLR clients;
    clients.query();
    EXPECT_EQ(rows(clients, {"CLIENTID", "XSAMT", "XSCBAMT", "MLRAMT"}).filter(QStringLiteral("C1")),
              QStringList{"C1 -1486.66 3513.21 -4999.85"});
}

TEST_P(GrossProfit, PrintExportAndMenu)
{
    registerReportForms();
    QTemporaryDir dir;
    const struct
    {
        const char *className, *exportTitle;
    } forms[] = {{"TFormCLIENTXSCKMLR", "销售毛利汇总表(按客户、不含税价)"},
                 {"TFormXSCKBILLMLR", "销售按单毛利计算(不含税价)"},
                 {"TFormXSCKBILLMLRHZB", "销售毛利汇总表(按商品、不含税价)"},
                 {"TFormGOODSXSCKMLRMXB", "销售毛利明细表(不含税价)"}};
    for (const auto &expected : forms) {
        SCOPED_TRACE(expected.className);
        std::unique_ptr<SalesReportBase> form(
            qobject_cast<SalesReportBase *>(FormRegistry::create(QLatin1String(expected.className))));
        ASSERT_NE(form, nullptr);
        const QString name = form->definition().formName;
        ASSERT_TRUE(QFileInfo::exists(form->templatePath())) << form->templatePath().toStdString();
        form->query();
        ASSERT_NO_FATAL_FAILURE(printAndExport(*form, dialogs, dir.path(),
                                               {.exportTitle = QString::fromUtf8(expected.exportTitle), .exportStart = {}, .suffix = QStringLiteral(".slk"), .picture = {1000, 380}}));
        EXPECT_EQ(form->action(QStringLiteral("单据")), nullptr);
    }
    EXPECT_EQ(presented.size(), 4);
}

NORVIK_ENGINE_TESTS(GrossProfit);

} // namespace
