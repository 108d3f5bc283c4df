// The write-off report, the freight list and the income and expense
// reports on the two-period fixture: rows, names, totals, conditions,
// print, export and drill-down, each figure worked out by hand.
#include "CashFreightReportFixture.h"

#include "core/BillDispatcher.h"
#include "core/FormRegistry.h"
#include "core/ProgressWindow.h"
#include "platform/DataGrid.h"
#include "reports/ConditionPanel.h"
#include "reports/IncomeExpenseReports.h"
#include "reports/ReportForms.h"
#include "reports/ReportTree.h"
#include "reports/UFormTPHZB.h"
#include "reports/UFormYunShuQingDan.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

// Texts in failure messages as the user reads them.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using CashFreightReports = CashFreightReportTest;

// Each row's fields joined by "|", the rows by new lines.
std::string lines(const QStringList &rows)
{
    // Whole lists are compared as one text, so a failed check prints them line by line and a
    // missing or moved row is easy to spot.
    return rows.join(QLatin1Char('\n')).toStdString();
}

// Reads the display text and not the stored value, so the expected rows also pin the number
// format: 2.5 t must read 2.500. An empty field leaves nothing between its bars. The data set ends
// past its last row.
QStringList rows(DataSet *ds, const QStringList &fields)
{
    QStringList out;
    for (ds->first(); !ds->eof(); ds->next()) {
        QStringList values;
        for (const QString &f : fields)
            values << ds->fieldByName(f)->displayText();
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// The same, sorted, for lists whose order within a bill is not fixed.
QStringList sortedRows(DataSet *ds, const QStringList &fields)
{
    // The sort compares the joined text from its first field on, so an expected list has to be
    // written in that order too: Client before 二号客户, 一号运输 before 二号运输.
    QStringList out = rows(ds, fields);
    out.sort();
    return out;
}

// Flattens the tree depth first, each parent before its children and two spaces deeper per level.
// An item with an empty name keeps both separators, as in "09  7.20".
QStringList treeItems(QTreeWidget *view)
{
    QStringList items;
    // The lambda calls itself, which needs a named std::function captured by reference; an auto
    // variable could not be used inside its own initialiser.
    std::function<void(QTreeWidgetItem *, const QString &)> walk = [&](QTreeWidgetItem *item, const QString &indent) {
        items << indent + item->text(0) + QLatin1Char(' ') + item->text(1) + QLatin1Char(' ') + item->text(2);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), indent + QStringLiteral("  "));
    };
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        walk(view->topLevelItem(i), QString());
    return items;
}

// The master SQL seen when a bill form was last created. It keeps its value between openings, so a
// check has to look for something the previous opening did not leave there.
QString g_openedMaster;
// Takes the place of the real bill forms in the registry. It copies the global SQL while the form
// is being created, when the caller has already set it, and returns a bare widget to be shown as
// the bill.
QWidget *recordingBill()
{
    g_openedMaster = Global->OpenMasterSQL;
    return new QWidget;
}

// --- freight list ---

TEST_P(CashFreightReports, FreightListRowsAmountsAndTotals)
{
    TFormYunShuQingDan form;
    form.print();   // before a query
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("请先进行汇总！"));

    form.query();
    // Drafts and bills without a carrier are not listed; every carrier of a
    // line has its row; a delivery to a vendor acting as client names the
    // vendor, not the client of the same key.
    EXPECT_EQ(lines(rows(form.dataSet(), {QStringLiteral("CODE"), QStringLiteral("YunShuDWName"), QStringLiteral("CarNO"),
                                    QStringLiteral("GoodsCode"), QStringLiteral("QUANTITY"), QStringLiteral("YunFeiPrice"),
                                    QStringLiteral("AMT"), QStringLiteral("BILLTYPEName"), QStringLiteral("ClientName"),
                                    QStringLiteral("VendorName")})), lines((QStringList{r1 + "|一号运输|鲁A1|G1|12.345|35.50|438.25|采购入库单||Vendor",
                           r1 + "|二号运输|鲁B2|G1|12.345|12.80|158.02|采购入库单||Vendor",
                           r1 + "|一号运输|鲁A1|G1|2.500|35.50|88.75|采购入库单||Vendor",
                           r1 + "|二号运输|鲁B2|G1|2.500|12.80|32.00|采购入库单||Vendor",
                           d1 + "|一号运输|鲁A1|G1|3.200|20.00|64.00|销售出库单|Client|",
                           d2 + "|二号运输|鲁B2|G2|1.111|15.75|17.50|销售出库单|二号供应商|",
                           d3 + "|一号运输|鲁A1|G1|1.500|35.50|53.25|销售出库单|二号客户|",
                           d3 + "|二号运输|鲁B9|G1|1.500|12.80|19.20|销售出库单|二号客户|"})));
    EXPECT_TRUE(form.grid()->footer(QStringLiteral("CarNO")).isEmpty());    // no total label
    // A line counts once for each of its carriers: 2 × 12.345 + 2 × 2.5 + 3.2 + 1.111 + 2 × 1.5 =
    // 37.001.
    EXPECT_EQ(form.grid()->footer(QStringLiteral("QUANTITY")), QStringLiteral("37.001"));
    // The total adds the amounts already rounded per row. Adding the unrounded products would give
    // 870.96175 and so 870.96, one cent less.
    EXPECT_EQ(form.grid()->footer(QStringLiteral("AMT")), QStringLiteral("870.97"));
    // The printed totals must read the same as the footers on the screen.
    EXPECT_EQ(form.shownVariables().value(QStringLiteral("运输数量合计")), QStringLiteral("37.001"));
    EXPECT_EQ(form.shownVariables().value(QStringLiteral("运输金额合计")), QStringLiteral("870.97"));
}

// 取消 while a long list is laid out for print: no preview opens, and the
// user is told so; printed again, the preview opens as before.
TEST_P(CashFreightReports, ACancelledPrintOpensNoPreviewAndSaysSo)
{
    TFormYunShuQingDan form;
    // Checked first so that a missing preview below can be put down to the cancelling and not to a
    // missing template.
    ASSERT_TRUE(QFileInfo::exists(form.templatePath()));
    form.query();
    int steps = 0;
    // Eight rows are laid out quickly, so the wait before the progress window appears is set to
    // nothing; otherwise the hook might not be reached.
    ProgressWhenLong::showAfterMs = 0;
    // Cancels at each step, as a user pressing 取消 would, and counts the calls to show that the
    // window was really stepped.
    ProgressWindow::stepHook = [&steps](ProgressWindow &window, int) {
        ++steps;
        window.cancel();
    };
    // Both settings are static and outlive the test, and the hook refers to the local counter. The
    // guard puts them back even when an ASSERT leaves the function early.
    const auto restore = qScopeGuard([] {
        ProgressWindow::stepHook = nullptr;
        ProgressWhenLong::showAfterMs = 500;
    });
    // Counts are taken just before printing, so the checks below measure what this print() adds.
    const qsizetype shown = presented.size();
    const int boxes = dialogs.count();
    form.print();
    EXPECT_GE(steps, 1);
    EXPECT_EQ(presented.size(), shown);
    ASSERT_EQ(dialogs.count(), boxes + 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("打印已取消。"));

    // The waiting time stays at 0, so the second print is made under the same conditions except
    // that nothing cancels it.
    ProgressWindow::stepHook = nullptr;
    form.print();
    EXPECT_EQ(presented.size(), shown + 1);
    EXPECT_EQ(dialogs.count(), boxes + 1);
}

// One form serves all the conditions. Each box is unticked before the next is tried, so a figure
// reflects a single condition; a box left ticked would narrow the later counts.
TEST_P(CashFreightReports, FreightListConditions)
{
    TFormYunShuQingDan form;
    form.dates()->box()->setChecked(true);
    form.dates()->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
    form.query();
    // The two rows of D3, dated 3 April, drop out: 8 − 2 = 6 rows, 37.001 − 3.000 = 34.001 t and
    // 870.97 − 72.45 = 798.52.
    EXPECT_EQ(form.dataSet()->recordCount(), 6);
    EXPECT_EQ(form.grid()->footer(QStringLiteral("QUANTITY")), QStringLiteral("34.001"));
    EXPECT_EQ(form.grid()->footer(QStringLiteral("AMT")), QStringLiteral("798.52"));
    EXPECT_EQ(form.shownVariables().value(QStringLiteral("开始日期")), QStringLiteral("2026-03-01"));

    // A carrier box ticked without a carrier lists them all and prints an
    // empty name; then one carrier.
    form.dates()->box()->setChecked(false);
    form.carrier()->box()->setChecked(true);
    form.query();
    EXPECT_EQ(form.dataSet()->recordCount(), 8);
    EXPECT_EQ(form.shownVariables().value(QStringLiteral("运输单位")), QString());
    // Y1 has R1's two lines, D1 and D3: 12.345 + 2.5 + 3.2 + 1.5 = 19.545 t, and 438.25 + 88.75 +
    // 64.00 + 53.25 = 644.25.
    form.carrier()->setKey(QStringLiteral("Y1"));
    form.query();
    EXPECT_EQ(form.grid()->footer(QStringLiteral("QUANTITY")), QStringLiteral("19.545"));
    EXPECT_EQ(form.grid()->footer(QStringLiteral("AMT")), QStringLiteral("644.25"));
    EXPECT_EQ(form.shownVariables().value(QStringLiteral("运输单位")), QStringLiteral("一号运输"));

    // The goods code anywhere in the code; the grade likewise.
    form.carrier()->box()->setChecked(false);
    form.goodsCode()->box()->setChecked(true);
    // The 2 is the second character of G2, so a match from the start of the code alone would find
    // nothing. G1 has no 2, which leaves D2's one row.
    form.goodsCode()->edit()->setText(QStringLiteral("2"));
    form.query();
    EXPECT_EQ(lines(rows(form.dataSet(), {QStringLiteral("CODE")})), lines(QStringList{d2}));
    form.goodsCode()->box()->setChecked(false);
    form.material()->box()->setChecked(true);
    // 235 is found inside Q235, the grade of G1. Just D2's row, of grade Q345, is dropped from the
    // eight.
    form.material()->edit()->setText(QStringLiteral("235"));
    form.query();
    EXPECT_EQ(form.dataSet()->recordCount(), 7);
    EXPECT_EQ(form.shownVariables().value(QStringLiteral("钢材材质")), QStringLiteral("235"));
}

// A list read in parts has its footers from the totals kept per day and
// carrier, or with a goods condition from one aggregate of its lines; any
// write to a posted receipt or delivery, whatever makes it, shows in the
// next query. The kept totals of the same conditions hold the same
// figures, and so do the rows once read.
TEST_P(CashFreightReports, FootersOfAListReadInPartsFollowEveryWriteToItsBills)
{
    // With two rows a part, query() stops short of the whole list in every case below, so a right
    // footer cannot have come from adding up the rows read.
    TFormReportBase::setRowsInParts(2, 2);
    const auto restore = qScopeGuard([] { TFormReportBase::setRowsInParts(1000, 20000); });
    // The cases run in order on one database and their writes add up. A changed or inserted write
    // therefore shifts the expected figures of all cases after it.
    const struct
    {
        // Null means that nothing is written and the query is made on the state left by the cases
        // before.
        const char *write;      // :r1, :d1 ... the bills
        bool march;
        const char *carrier;
        const char *material;
        // Rows of the whole list, not of the part read first.
        int rows;
        // Weight and amount are kept as text: it is compared as it stands with the footer and
        // parsed to a Decimal for the exact checks.
        const char *weight;
        const char *amount;
    } cases[] = {
        {nullptr, false, nullptr, nullptr, 8, "37.001", "870.97"},
        {nullptr, true, nullptr, nullptr, 6, "34.001", "798.52"},
        {nullptr, false, "Y1", nullptr, 4, "19.545", "644.25"},
        {nullptr, false, nullptr, "235", 7, "35.890", "853.47"},
        // R1's forklift at 36 a tonne: 444.42 and 90.00 for 438.25 and 88.75.
        {"UPDATE STORECGRKM SET ChaChePrice = 36 WHERE BILLID = :r1", false, nullptr, nullptr, 8, "37.001", "878.39"},
        // D2 unposted: 1.111 t and 17.50 go.
        {"UPDATE STOREXSCKM SET FLAGPOST = 0 WHERE BILLID = :d2", false, nullptr, nullptr, 7, "35.890", "860.89"},
        // D1's line at 4 t: 80.00 for 64.00; Y1 444.42 + 90.00 + 80.00 + 53.25.
        {"UPDATE STOREXSCKD SET QUANTITY = 4 WHERE BILLID = :d1", false, "Y1", nullptr, 4, "20.345", "667.67"},
        {nullptr, false, nullptr, nullptr, 7, "36.690", "876.89"},
        // D3 moved to March: March holds every row.
        {"UPDATE STOREXSCKM SET BILLDATE = '2026-03-31' WHERE BILLID = :d3", true, nullptr, nullptr, 7, "36.690",
         "876.89"},
        // R1's 2.5 t line gone, with its 90.00 and 32.00.
        {"DELETE FROM STORECGRKD WHERE BILLID = :r1 AND QUANTITY = 2.5", false, nullptr, nullptr, 5, "31.690", "754.89"},
        {nullptr, false, nullptr, "235", 5, "31.690", "754.89"},
    };
    // Each round makes its write, queries with a new form and compares three sources: the footers,
    // the kept totals and the rows themselves.
    for (const auto &c : cases) {
        QString write = QString::fromLatin1(c.write ? c.write : "");
        // The loop shares its checks among all cases, so the trace says which write and conditions
        // a failure belongs to.
        SCOPED_TRACE(write.toStdString() + " / " + (c.march ? "March " : "") + (c.carrier ? c.carrier : "")
                     + (c.material ? c.material : ""));
        if (!write.isEmpty()) {
            // The bill numbers are not known until the fixture has run, so the table holds marks.
            // Here :r1 becomes the quoted number of R1.
            for (const auto &[name, id] : {std::pair{":r1", r1}, std::pair{":d1", d1}, std::pair{":d2", d2}, std::pair{":d3", d3}})
                write.replace(QLatin1String(name), QLatin1Char('\'') + id + QLatin1Char('\''));
            // The write goes straight to the tables and past the posting code, so the totals have
            // to follow the data itself.
            exec(write.toUtf8().constData());
        }
        // A new form each time, so no footer or row can be carried over from the case before.
        TFormYunShuQingDan form;
        form.dates()->box()->setChecked(c.march);
        // Range, key and text are set whether or not they are wanted; the tick in the box decides
        // if a condition counts.
        form.dates()->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
        form.carrier()->box()->setChecked(c.carrier != nullptr);
        form.carrier()->setKey(QLatin1String(c.carrier ? c.carrier : ""));
        form.material()->box()->setChecked(c.material != nullptr);
        form.material()->edit()->setText(QLatin1String(c.material ? c.material : ""));
        form.query();
        // Proves that the list was still unfinished when its footers were checked. Reading more
        // rows before this line would defeat the test.
        EXPECT_EQ(form.dataSet()->rowsRead(), 2);
        EXPECT_EQ(form.grid()->footer(QStringLiteral("QUANTITY")), QLatin1String(c.weight));
        EXPECT_EQ(form.grid()->footer(QStringLiteral("AMT")), QLatin1String(c.amount));
        // The kept totals are per day and carrier and know no grade, so cases with a material
        // condition have nothing to compare here.
        if (!c.material) {
            // The form's own WHERE text is applied to the totals table, which works as long as its
            // conditions use column names that this table has too.
            QSqlQuery kept = conn->exec(QStringLiteral("SELECT SUM(ROWSCOUNT), SUM(QUANTITY), SUM(AMT) FROM FREIGHTDAYTOTAL ")
                                        + form.lastWhereText());
            ASSERT_TRUE(kept.next());
            EXPECT_EQ(kept.value(0).toInt(), c.rows);
            EXPECT_EQ(Decimal::fromVariant(kept.value(1)), *Decimal::parse(QString::fromLatin1(c.weight)));
            EXPECT_EQ(Decimal::fromVariant(kept.value(2)), *Decimal::parse(QString::fromLatin1(c.amount)));
        }
        DataSet *ds = form.dataSet();
        // rowsRead() gave 2 above; recordCount() has to give the full number, past the part read
        // first.
        EXPECT_EQ(ds->recordCount(), c.rows);
        // An exact decimal sum over the rows, so the footer's figure is confirmed without any
        // display rounding.
        EXPECT_EQ(ds->exactSum(ds->fieldByName(QStringLiteral("AMT"))->index()), *Decimal::parse(QString::fromLatin1(c.amount)));
    }
}

// A day's receipts and deliveries come merged by bill number, a receipt
// and a delivery of one number by line, each with its own lines though
// their keys are alike (each kind keys its bills apart); a blank carrier
// slot and a line without goods give no row. Read a row a part, as the rest of a long
// list is read behind its first screen.
TEST_P(CashFreightReports, FreightListMergesBothKindsByNumberAndLine)
{
    // One row a part puts a part boundary between any two rows, including the places where the
    // merge changes from one kind of bill to the other.
    TFormReportBase::setRowsInParts(1, 1);
    const auto restore = qScopeGuard([] { TFormReportBase::setRowsInParts(1000, 20000); });
    // Entered as posted by direct SQL, with the same key and number as the delivery below. The
    // forklift slot holds two spaces along with a car and a price; if it were taken for a carrier,
    // extra rows at 9 a tonne would appear.
    exec("INSERT INTO STORECGRKM (BILLID, CODE, BILLDATE, YYYYMM, VENDORID, FLAGPOST, ChaCheSID, ChaCheSCarNO, "
         "ChaChePrice, PanYunSID, PanYunSCarNO, PanYunPrice) "
         "VALUES ('B7', 'X100', '2026-04-20', '202604', 'V1', 1, '  ', '鲁A5', 9, 'Y2', '鲁B7', 10.5)");
    // RX-2 is stored before RX-1, so the expected order, 1.010 t before 2.000 t, cannot come from
    // the order of entry.
    exec("INSERT INTO STORECGRKD (ITEMNO, BILLID, STOREID, GOODSID, QUANTITY) VALUES ('RX-2', 'B7', 'S2', 'G2', 2)");
    exec("INSERT INTO STORECGRKD (ITEMNO, BILLID, STOREID, GOODSID, QUANTITY) VALUES ('RX-1', 'B7', 'S1', 'G1', 1.01)");
    // Its 5 t have a haulage carrier and a price but no goods. If the line were counted, the
    // weight would be 13.510 instead of 8.510.
    exec("INSERT INTO STORECGRKD (ITEMNO, BILLID, STOREID, GOODSID, QUANTITY) VALUES ('RX-3', 'B7', 'S1', '', 5)");
    // Shares B7 and X100 with the receipt. Joining lines by key alone would mix the two bills; its
    // line DX-1 sorts before RX-1, so the delivery comes first within X100.
    exec("INSERT INTO STOREXSCKM (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, FLAGPOST, ChaCheSID, ChaCheSCarNO, "
         "ChaChePrice) VALUES ('B7', 'X100', '2026-04-20', '202604', 'C1', 1, 'Y1', '鲁A9', 3)");
    exec("INSERT INTO STOREXSCKD (ITEMNO, BILLID, STOREID, GOODSID, QUANTITY) VALUES ('DX-1', 'B7', 'S1', 'G1', 4)");
    // Entered last and with the later key, yet expected first because X099 comes before X100. Its
    // line DZ-1 sorts after DX-1, which shows that the bill number goes before the line.
    exec("INSERT INTO STOREXSCKM (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, FLAGPOST, PanYunSID, PanYunSCarNO, "
         "PanYunPrice) VALUES ('B8', 'X099', '2026-04-20', '202604', 'C2', 1, 'Y1', '鲁A8', 1)");
    exec("INSERT INTO STOREXSCKD (ITEMNO, BILLID, STOREID, GOODSID, QUANTITY) VALUES ('DZ-1', 'B8', 'S2', 'G2', 1.5)");

    TFormYunShuQingDan form;
    form.dates()->box()->setChecked(true);
    // Both ends are the same day, so the range has to include its limits. The fixture has no bill
    // on this date.
    form.dates()->setRange(QDate(2026, 4, 20), QDate(2026, 4, 20));
    form.query();
    // The footers below are checked while three of the four rows are still unread.
    EXPECT_EQ(form.dataSet()->rowsRead(), 1);
    // 1.5 × 1 = 1.50, 4 × 3 = 12.00, 1.01 × 10.5 = 10.605 → 10.61 (half
    // up), 2 × 10.5 = 21.00: 8.51 t and 45.11.
    EXPECT_EQ(form.grid()->footer(QStringLiteral("QUANTITY")), QStringLiteral("8.510"));
    EXPECT_EQ(form.grid()->footer(QStringLiteral("AMT")), QStringLiteral("45.11"));
    // Brings in the remaining parts before the rows are compared; this is where the order across
    // part boundaries is tested.
    form.readAll();
    EXPECT_EQ(lines(rows(form.dataSet(), {QStringLiteral("CODE"), QStringLiteral("YunShuDWName"), QStringLiteral("CarNO"),
                                          QStringLiteral("GoodsCode"), QStringLiteral("QUANTITY"),
                                          QStringLiteral("YunFeiPrice"), QStringLiteral("AMT"),
                                          QStringLiteral("BILLTYPEName"), QStringLiteral("ClientName"),
                                          QStringLiteral("VendorName")})),
              lines(QStringList{QStringLiteral("X099|一号运输|鲁A8|G2|1.500|1.00|1.50|销售出库单|二号客户|"),
                                QStringLiteral("X100|一号运输|鲁A9|G1|4.000|3.00|12.00|销售出库单|Client|"),
                                QStringLiteral("X100|二号运输|鲁B7|G1|1.010|10.50|10.61|采购入库单||Vendor"),
                                QStringLiteral("X100|二号运输|鲁B7|G2|2.000|10.50|21.00|采购入库单||Vendor")}));
}

// Opens a receipt by the button and a delivery by a double click, and reads from the recorded SQL
// which table and bill were asked for.
TEST_P(CashFreightReports, FreightRowsOpenTheirBill)
{
    // Both form classes go to the recorder, so whichever of them a row opens is caught.
    for (const char *name : {"TFormXSCKBILL", "TFormStoreDouble"})
        FormRegistry::registerForm(QLatin1String(name), recordingBill);
    TFormYunShuQingDan form;
    ASSERT_NE(form.action(QStringLiteral("单据")), nullptr);
    ASSERT_NE(form.action(QStringLiteral("设置列")), nullptr);
    form.query();
    // The button works on the current row, so the data set is put on the first one, which belongs
    // to R1.
    form.dataSet()->first();
    form.action(QStringLiteral("单据"))->trigger();
    EXPECT_TRUE(g_openedMaster.contains(QStringLiteral("STORECGRKM"))) << g_openedMaster.toStdString();
    EXPECT_TRUE(g_openedMaster.contains(r1));
    form.dataSet()->last();
    // The signal is sent directly, without a mouse. Index 7 is the last of the eight rows and
    // agrees with last() above: the second row of D3.
    emit form.grid()->view()->doubleClicked(form.grid()->view()->model()->index(7, 0));
    EXPECT_TRUE(g_openedMaster.contains(QStringLiteral("STOREXSCKM"))) << g_openedMaster.toStdString();
    EXPECT_TRUE(g_openedMaster.contains(d3));
    // The registry and the open windows outlive this test. The class is registered with a leading
    // T while the open form is found without it, and the loop deletes until none of that name is
    // left.
    for (const char *name : {"FormXSCKBILL", "FormStoreDouble"}) {
        FormRegistry::unregisterForm(QLatin1Char('T') + QLatin1String(name));
        while (QWidget *open = FindOpenForm(QLatin1String(name)))
            delete open;
    }
}

// --- write-offs ---

TEST_P(CashFreightReports, WriteOffPagesQueryAndTotalApart)
{
    TFormTPHZB form;
    QStringList tools;
    for (QAction *a : form.toolBar()->actions())
        tools << a->text();
    // Closing is the one tool on the bar; querying and exporting belong to the pages.
    EXPECT_EQ(tools, QStringList{QStringLiteral("关闭")});
    // The enum values used below also serve as tab positions, so the number and order of the tabs
    // matter.
    ASSERT_EQ(form.tabs()->count(), 3);
    EXPECT_EQ(form.tabs()->tabText(0), QStringLiteral("采购付款单"));
    EXPECT_EQ(form.tabs()->tabText(1), QStringLiteral("销售收款单"));
    EXPECT_EQ(form.tabs()->tabText(2), QStringLiteral("运费结算单"));

    // Without the date box every period; a zero, a draft and an advance
    // without write-off are not listed, a negative write-off is.
    form.query(TFormTPHZB::Receipts);
    // K1 and K3 remain: K2 has written off nothing, and the draft's 5.00 is not posted. K3 is an
    // April receipt and shows that no period limits the list.
    EXPECT_EQ(lines(sortedRows(form.dataSet(TFormTPHZB::Receipts),
                   {QStringLiteral("CLIENTNAME"), QStringLiteral("CODE"), QStringLiteral("SUMAMT")})), lines((QStringList{"Client|" + k1 + "|0.35", "二号客户|" + k3 + "|-0.20"})));
    // The negative write-off lowers the total: 0.35 − 0.20 = 0.15.
    EXPECT_EQ(form.grid(TFormTPHZB::Receipts)->footer(QStringLiteral("SUMAMT")), QStringLiteral("0.15"));
    // Each page has its own data set, and querying one must not open the others.
    EXPECT_FALSE(form.dataSet(TFormTPHZB::Payments)->isActive());
    EXPECT_FALSE(form.dataSet(TFormTPHZB::Freight)->isActive());

    form.query(TFormTPHZB::Payments);
    EXPECT_EQ(lines(rows(form.dataSet(TFormTPHZB::Payments),
                   {QStringLiteral("VendorName"), QStringLiteral("CODE"), QStringLiteral("SUMAMT")})), lines(QStringList{"Vendor|" + p1 + "|2.04"}));
    EXPECT_EQ(form.grid(TFormTPHZB::Payments)->footer(QStringLiteral("SUMAMT")), QStringLiteral("2.04"));

    // A freight payment with its whole written-off amount.
    form.query(TFormTPHZB::Freight);
    EXPECT_EQ(lines(sortedRows(form.dataSet(TFormTPHZB::Freight),
                   {QStringLiteral("VendorName"), QStringLiteral("CODE"), QStringLiteral("SUMAMT")})), lines((QStringList{"一号运输|" + t1 + "|0.75", "二号运输|" + t3 + "|-1.10"})));
    // 0.75 − 1.10 = −0.35. T2 with nothing written off and the draft's 9.99 are left out.
    EXPECT_EQ(form.grid(TFormTPHZB::Freight)->footer(QStringLiteral("SUMAMT")), QStringLiteral("-0.35"));

    // One page's dates leave the others as they were.
    form.dates(TFormTPHZB::Receipts)->box()->setChecked(true);
    // K3 of 10 April drops out and K1's 0.35 remains. The freight page, not queried again, must
    // still hold both its rows, T3 of April among them.
    form.dates(TFormTPHZB::Receipts)->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
    form.query(TFormTPHZB::Receipts);
    EXPECT_EQ(form.dataSet(TFormTPHZB::Receipts)->recordCount(), 1);
    EXPECT_EQ(form.grid(TFormTPHZB::Receipts)->footer(QStringLiteral("SUMAMT")), QStringLiteral("0.35"));
    EXPECT_EQ(form.dataSet(TFormTPHZB::Freight)->recordCount(), 2);

    QTemporaryDir dir;
    // The answer has to be waiting before exportData() asks for a file name.
    dialogs.answerSaveFile(dir.filePath(QStringLiteral("freight.slk")));
    EXPECT_TRUE(form.exportData(TFormTPHZB::Freight));
    EXPECT_TRUE(dialogs.saveRequests.last().fileName.startsWith(QStringLiteral("调平金额汇总表")));
    QFile file(dir.filePath(QStringLiteral("freight.slk")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray sheet = file.readAll();
    // "ID;" opens the first record of a SYLK file, the format that the .slk name stands for.
    EXPECT_TRUE(sheet.startsWith("ID;"));
    // A bill of the freight page is in the file and one of the receipts page is not, so one page
    // alone was exported.
    EXPECT_TRUE(sheet.contains(t3.toUtf8()));
    EXPECT_FALSE(sheet.contains(k1.toUtf8()));
}

// --- income and expense ---

TEST_P(CashFreightReports, MoneyListsNameEveryColumn)
{
    TFormFYKZMXB expense;
    expense.print();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("请先进行汇总！"));
    expense.dates()->box()->setChecked(true);
    expense.dates()->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // The column names do not tell what they hold here: CLIENTNAME carries the payment type, such
    // as 现金支付, and VENDORNAME the account, such as 现金. F1 gives two rows and F2 two of its three
    // lines.
    expense.query();
    // The line without a type was never booked; 09 is no category. By bill,
    // then a bill's lines as entered.
    EXPECT_EQ(lines(rows(expense.dataSet(), {QStringLiteral("CODE"), QStringLiteral("STORENAME"), QStringLiteral("ZHAIYAO"),
                                       QStringLiteral("QUANTITY"), QStringLiteral("CLIENTNAME"),
                                       QStringLiteral("VENDORNAME"), QStringLiteral("EMPNAME")})), lines((QStringList{f1 + "|文具|打印纸|120.50|现金支付|现金|张三", f1 + "|差旅费|出差|880.00|现金支付|现金|张三",
                           f2 + "|财务费用|手续费|15.30|银行转帐|工商银行|李四", f2 + "||杂项|7.20|银行转帐|工商银行|李四"})));
    // The expense list prints its start date as 制单日期, the income list
    // as 开始日期.
    EXPECT_EQ(expense.shownVariables().value(QStringLiteral("制单日期")), QStringLiteral("2026-03-01"));
    EXPECT_FALSE(expense.shownVariables().contains(QStringLiteral("开始日期")));

    TFormQTSRMXB income;
    income.dates()->box()->setChecked(true);
    income.dates()->setRange(QDate(2026, 3, 1), QDate(2026, 4, 30));
    // I1 lies within the dates too but belongs to E1, so the employee condition is what leaves I2
    // alone.
    income.employee()->box()->setChecked(true);
    income.employee()->setKey(QStringLiteral("E2"));
    income.query();
    EXPECT_EQ(lines(rows(income.dataSet(), {QStringLiteral("CODE"), QStringLiteral("STORENAME"), QStringLiteral("QUANTITY"),
                                      QStringLiteral("CLIENTNAME"), QStringLiteral("VENDORNAME")})), lines(QStringList{i2 + "|其他收入|88.88|现金支付|现金"}));
    EXPECT_EQ(income.shownVariables().value(QStringLiteral("开始日期")), QStringLiteral("2026-03-01"));
    EXPECT_EQ(income.shownVariables().value(QStringLiteral("经手人")), QStringLiteral("李四"));
    // These lists have no button to open a bill or set columns, unlike the freight list; action()
    // gives null for a name it does not have.
    EXPECT_EQ(income.action(QStringLiteral("单据")), nullptr);
    EXPECT_EQ(income.action(QStringLiteral("设置列")), nullptr);
}

TEST_P(CashFreightReports, CategoryTreesSumEveryLevelOnce)
{
    TFormFYKZBILLTREE expense;
    expense.query();
    // With no box ticked there must be no WHERE text at all, so bills of both periods are summed.
    EXPECT_EQ(expense.lastWhereText(), QString());
    // A parent shows the sum of what lies below it: 0102 is 880.00 + 1234.56 = 2,114.56, 010101 is
    // 120.50 + 300.00 = 420.50, and 01 is both together, 2,535.06. The deleted 09 keeps its amount
    // at the top level without a name. Siblings are not expected in code order.
    EXPECT_EQ(lines(treeItems(expense.tree()->view())), lines((QStringList{QStringLiteral("02 财务费用 15.30"), QStringLiteral("01 管理费用 2,535.06"),
                           QStringLiteral("  0102 差旅费 2,114.56"), QStringLiteral("  0101 办公费 420.50"),
                           QStringLiteral("    010101 文具 420.50"), QStringLiteral("09  7.20")})));
    // Top-level items alone make up the footer: 15.30 + 2,535.06 + 7.20 = 2,557.56. Adding the
    // children as well would count their amounts again.
    EXPECT_EQ(expense.tree()->footer(), QStringLiteral("2,557.56"));
    // What the expense bills took out of the accounts.
    EXPECT_EQ(Money::footerText(Decimal::fromVariant(conn->scalar(
                                    QStringLiteral("SELECT SUM(OUTAMOUNT) FROM BANKBILLFLOW WHERE BILLTYPE = 13"))),
                                2),
              expense.tree()->footer());

    expense.dates()->box()->setChecked(true);
    expense.dates()->setRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
    expense.query();
    // F1 and F2 without the line that has no type: 120.50 + 880.00 + 15.30 + 7.20 = 1,023.00.
    EXPECT_EQ(expense.tree()->footer(), QStringLiteral("1,023.00"));
    EXPECT_EQ(expense.shownVariables().value(QStringLiteral("制单日期")), QStringLiteral("2026-03-01"));
    expense.dates()->box()->setChecked(false);
    expense.employee()->box()->setChecked(true);
    expense.employee()->setKey(QStringLiteral("E1"));
    expense.query();
    // E1 made F1 and F3, 1,000.50 + 1,534.56 = 2,535.06. Both lie under 01, so a category without
    // any amount is expected to be absent and not to show a zero.
    EXPECT_EQ(expense.tree()->footer(), QStringLiteral("2,535.06"));
    EXPECT_EQ(expense.tree()->view()->topLevelItemCount(), 1);

    TFormQTSRBILLTREE income;
    income.query();
    // 45.67 + 200.00 = 245.67 under 01, and with I2's 88.88 the footer is 334.55.
    EXPECT_EQ(lines(treeItems(income.tree()->view())), lines((QStringList{QStringLiteral("01 营业外收入 245.67"), QStringLiteral("  0102 罚款收入 200.00"),
                           QStringLiteral("  0101 利息收入 45.67"), QStringLiteral("02 其他收入 88.88")})));
    EXPECT_EQ(income.tree()->footer(), QStringLiteral("334.55"));
    // A second source for the same figure: what the income bills brought into the accounts,
    // formatted like the footer so that the texts can be compared.
    EXPECT_EQ(Money::footerText(Decimal::fromVariant(conn->scalar(
                                    QStringLiteral("SELECT SUM(INAMOUNT) FROM BANKBILLFLOW WHERE BILLTYPE = 3"))),
                                2),
              income.tree()->footer());
}

// Every form from the menu's name: template, print, export in its format.
TEST_P(CashFreightReports, PrintExportAndScreens)
{
    // The forms are created by class name below, which needs them registered first.
    registerReportForms();
    const QString folder = pictureFolder();
    QTemporaryDir dir;
    // The title is the one expected for the export and is not derived from the class name, so each
    // pair has to be given.
    const struct
    {
        const char *className, *exportTitle;
    } forms[] = {{"TFormYunShuQingDan", "入库管理明细表"},
                 {"TFormQTSRMXB", "其他收入明细表"},
                 {"TFormFYKZMXB", "费用开支明细表"},
                 {"TFormQTSRBILLTREE", "其他收入汇总表"},
                 {"TFormFYKZBILLTREE", "费用开支汇总表"}};
    for (const auto &expected : forms) {
        SCOPED_TRACE(expected.className);
        // The registry hands back a general widget. A wrong class or an unknown name makes the
        // cast null, which the ASSERT catches before the form is used; the pointer deletes the
        // form at the end of each round.
        std::unique_ptr<TFormReportBase> form(
            qobject_cast<TFormReportBase *>(FormRegistry::create(QLatin1String(expected.className))));
        ASSERT_NE(form, nullptr);
        const QString name = form->definition().formName;
        // The form name is the class name without its leading T.
        EXPECT_EQ(name, QLatin1String(expected.className).mid(1));
        ASSERT_TRUE(QFileInfo::exists(form->templatePath())) << form->templatePath().toStdString();
        form->query();
        // A fatal failure inside the helper ends just the helper. This wrapper ends the test as
        // well, so no later form runs on a half-finished state.
        ASSERT_NO_FATAL_FAILURE(printAndExport(*form, dialogs, dir.path(),
                                               {.exportTitle = QString::fromUtf8(expected.exportTitle)}));
    }
    // One preview for each of the five forms; the exports must add none.
    EXPECT_EQ(presented.size(), 5);

    // The write-off form is checked apart from the table because it has pages to query and no
    // print action.
    std::unique_ptr<TFormTPHZB> writeOffs(qobject_cast<TFormTPHZB *>(FormRegistry::create(QStringLiteral("TFormTPHZB"))));
    ASSERT_NE(writeOffs, nullptr);
    EXPECT_EQ(writeOffs->action(QStringLiteral("打印")), nullptr);
    // Pictures are taken only when a folder is given. The pages are queried one by one since each
    // fills just its own list.
    if (!folder.isEmpty()) {
        for (int page = 0; page < 3; ++page)
            writeOffs->query(page);
        writeOffs->tabs()->setCurrentIndex(TFormTPHZB::Freight);
        writeOffs->resize(900, 400);
        writeOffs->show();
        writeOffs->grab().save(QDir(folder).filePath(QStringLiteral("FormTPHZB.png")));
    }
}

// Tests written with TEST_P do not run until their suite is instantiated, so this line has to name
// the suite used above.
NORVIK_ENGINE_TESTS(CashFreightReports);

} // namespace
