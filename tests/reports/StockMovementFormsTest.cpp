// The stock movement detail and summary forms on booked stock.
#include "ReportFixture.h"

#include "core/FormRegistry.h"
#include "platform/Money.h"
#include "platform/DataGrid.h"
#include "reports/ConditionPanel.h"
#include "reports/ReportForms.h"
#include "reports/StockMovementReport.h"
#include "reports/StoreList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

QString g_handedOver;

} // namespace

class StockMovementForms : public ReportTest
{
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        bookStock();
        login();
        // The global outlives a test, so text left by an earlier one would make the check that an
        // opening row opens nothing fail.
        g_handedOver.clear();
        FormRegistry::registerForm(QStringLiteral("TFormXSCKBILL"), [] {
            // Read at the moment of creation, so the caller must have set OpenMasterSQL before it
            // asks the registry for the form.
            g_handedOver = Global->OpenMasterSQL;
            return new QWidget;
        });
    }
    void TearDown() override
    {
        FormRegistry::unregisterForm(QStringLiteral("TFormXSCKBILL"));
        // Templates put there by install() must not reach the next test. QFile::remove only
        // returns false for a file that is not there, so tests that installed none pass through
        // here too.
        for (const char *name : {"FormSTOREMXB", "FormSTOREHZB"})
            QFile::remove(Report::templatePath(QLatin1String(name)));
        ReportTest::TearDown();
    }

    // Shows a report form under the given costing setting: 0 costs over all stores, 1 costs per
    // store. The setting is written before the form is built, so the form cannot start from an
    // older one.
    template <typename Form>
    Form *open(int costingMode)
    {
        exec("UPDATE ACCINFO SET STOREHSFS = ?", {costingMode});
        auto *form = new Form;
        form->show();
        // Wide enough to take in all booked bills; the first day also comes back as 开始日期 in the
        // summary's variables.
        form->dates()->setRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
        return form;
    }

    // The parameters by name, with the values they hold now, so call it after the query it is to
    // check. The cast is unchecked: the data set must be a StoredProc. A name that is not there
    // reads as an invalid QVariant, whose toInt() is 0.
    static QVariantMap paramsOf(DataSet *ds)
    {
        QVariantMap values;
        for (const ProcParam &p : static_cast<StoredProc *>(ds)->params())
            values.insert(p.name, p.value);
        return values;
    }

    // Puts a shipped template where the reports look for theirs. A failed ASSERT here leaves only
    // this function, not the calling test.
    static void install(const char *name)
    {
        const QString file = QLatin1String(name) + QStringLiteral(".apt");
        QDir().mkpath(Report::templateDirectory());
        // QFile::copy does not overwrite, so a template already in place would make the copy fail.
        QFile::remove(Report::templatePath(QLatin1String(name)));
        ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(NORVIK_SHIPPED_REPORTS)).filePath(file),
                                Report::templatePath(QLatin1String(name))));
    }
};

// The key is the text before the four blanks, whole characters: a store
// code with Chinese characters is not cut to four bytes.
TEST(StoreListKey, ParsedFromTheItemText)
{
    // The last three rows have no run of four blanks: two blanks after 0000 still give the code,
    // the bare 全部仓库 stands for 0000, and an empty text gives an empty code.
    const struct
    {
        QString text;
        QString code;
    } cases[] = {
        {QStringLiteral("0001    主仓库"), QStringLiteral("0001")},
        {QStringLiteral("A1    外 库"), QStringLiteral("A1")},
        {QStringLiteral("北一库区    北库"), QStringLiteral("北一库区")},
        {QStringLiteral("北1    北库"), QStringLiteral("北1")},
        {QStringLiteral("0000  全部仓库"), QStringLiteral("0000")},
        {QStringLiteral("全部仓库"), QStringLiteral("0000")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StoreListFilter::codeOfItem(c.text), c.code) << c.text.toStdString();
}

TEST_P(StockMovementForms, DetailStoreListFollowsTheCostingSetting)
{
    // Costs over all stores: "全部仓库" alone, fixed, passing all stores.
    auto *all = open<TFormSTOREMXB>(0);
    ASSERT_EQ(all->storeList()->combo()->count(), 1);
    EXPECT_EQ(all->storeList()->text(), QStringLiteral("全部仓库"));
    EXPECT_FALSE(all->storeList()->combo()->isEnabled());
    all->query();
    EXPECT_EQ(paramsOf(all->dataSet()).value(QStringLiteral("@STOREID")), QStringLiteral("0000"));
    EXPECT_GT(all->dataSet()->recordCount(), 0);

    // Costs per store: the stores only; a code unlike its key and with a
    // Chinese character still finds the store.
    exec("UPDATE STORE SET CODE = ? WHERE STOREID = ?", {QStringLiteral("北1"), Second});
    auto *per = open<TFormSTOREMXB>(1);
    // Counted from the table, so an additional entry for all stores would make the list one too
    // long.
    const int stores = scalar("SELECT COUNT(*) FROM STORE").toInt();
    EXPECT_EQ(per->storeList()->combo()->count(), stores);
    EXPECT_TRUE(per->storeList()->combo()->isEnabled());
    // The four blanks belong to the search text: without them a longer code that begins with 北1
    // would match as well.
    const int index = per->storeList()->combo()->findText(QStringLiteral("北1    "), Qt::MatchStartsWith);
    ASSERT_GE(index, 0);
    per->storeList()->combo()->setCurrentIndex(index);
    per->query();
    // The parameter carries the store's key, although the item chosen shows the code 北1.
    EXPECT_EQ(paramsOf(per->dataSet()).value(QStringLiteral("@STOREID")), Second);
    // B: 4 t opened in the second store, 1 t delivered.
    DataSet *ds = per->dataSet();
    // The last row holds the balance after the final movement of the last item, B: 4 - 1 = 3.
    ds->last();
    EXPECT_EQ(ds->fieldByName(QStringLiteral("GOODSID"))->asString(), B);
    EXPECT_EQ(ds->fieldByName(QStringLiteral("EQTY"))->asDecimal(), 3);

    // The summary offers all stores first, changeable only with per-store costs.
    auto *summary = open<TFormSTOREHZB>(0);
    EXPECT_EQ(summary->storeList()->text(), QStringLiteral("0000  全部仓库"));
    EXPECT_FALSE(summary->storeList()->combo()->isEnabled());
    summary->query();
    EXPECT_EQ(paramsOf(summary->dataSet()).value(QStringLiteral("@STOREID")), QStringLiteral("0000"));
}

TEST_P(StockMovementForms, DetailPricesPerUnitAndOpensTheBillOfARow)
{
    auto *form = open<TFormSTOREMXB>(0);
    // The third entry, index 2, is sent as 3, so the list index is not itself the parameter. The
    // first entry is then chosen again, and the checks below use the rows of that second query.
    form->costingList()->combo()->setCurrentIndex(2);
    form->query();
    EXPECT_EQ(paramsOf(form->dataSet()).value(QStringLiteral("@INF_COSTINGTYPEID")).toInt(), 3);
    form->costingList()->combo()->setCurrentIndex(0);
    form->query();
    DataSet *ds = form->dataSet();
    // A: 5 pieces / 10 t opened at 1000 a tonne (10000), so 2000 a piece;
    // its delivery of 3 pieces leaves by the cost on hand.
    ASSERT_TRUE(ds->locate(QStringLiteral("GOODSID"), A));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("BILLTYPENAME"))->asString(), QStringLiteral("期初结存"));
    EXPECT_EQ(ds->fieldByName(QStringLiteral("MEPRICE"))->asDecimal(), 2000);
    EXPECT_FALSE(ds->fieldByName(QStringLiteral("goodsname"))->asString().isEmpty());
    form->openCurrentBill();        // the opening row opens nothing
    EXPECT_TRUE(g_handedOver.isEmpty());
    bool delivered = false;
    // Stops with the cursor on the first delivery of any item. openCurrentBill() works on the
    // current row, so the cursor must not move before it is called.
    for (ds->first(); !ds->eof(); ds->next())
        if (ds->fieldByName(QStringLiteral("BILLTYPE"))->asInteger() == 2) {
            delivered = true;
            break;
        }
    // Without a delivery the cursor would stand past the last row, and there would be no bill to
    // open.
    ASSERT_TRUE(delivered);
    const QString bill = ds->fieldByName(QStringLiteral("BILLID"))->asString();
    form->openCurrentBill();
    // Compared character by character, leading blank included.
    EXPECT_EQ(g_handedOver, QStringLiteral(" select * from STOREXSCKM where BILLID = '%1'").arg(bill));
    // A row whose quantity rounds to nil shows no price per unit.
    for (ds->first(); !ds->eof(); ds->next()) {
        // Rounded to whole pieces: 0.4 counts as nil, 0.5 becomes 1 and does not.
        if (std::round(ds->fieldByName(QStringLiteral("MEQTY"))->asFloat()) == 0) {
            EXPECT_TRUE(ds->fieldByName(QStringLiteral("MEPRICE"))->isNull());
        }
    }
}

TEST_P(StockMovementForms, SummaryFootersEqualTheBooksAndPrintItsConditions)
{
    // Needed by print() at the end of the test.
    install("FormSTOREHZB");
    auto *form = open<TFormSTOREHZB>(0);
    form->query();
    EXPECT_EQ(paramsOf(form->dataSet()).value(QStringLiteral("@DBFLAG")).toInt(), 1);
    // Closing weights and values of all stores are the books'.
    Decimal weight, value;
    // Summed from the fixture's booked balances, not from the report's rows, so the footers are
    // checked against a separate source.
    for (const Booked &b : booked()) {
        weight += b.qty;
        value += b.amount;
    }
    DataGrid *grid = form->grid();
    EXPECT_EQ(grid->footer(QStringLiteral("GOODSNAME")), QStringLiteral("     合       计"));
    EXPECT_EQ(grid->footer(QStringLiteral("EQTY")), Money::footerText(weight, 2));
    EXPECT_EQ(grid->footer(QStringLiteral("EAMOUNT")), Money::footerText(value, 2));
    // Opened 10 + 4 t; in 6 + 2 t; out 7 + 1 t; by count no weight.
    EXPECT_EQ(grid->footer(QStringLiteral("BQTY")), QStringLiteral("14.00"));
    EXPECT_EQ(grid->footer(QStringLiteral("INQTY")), QStringLiteral("8.00"));
    EXPECT_EQ(grid->footer(QStringLiteral("OUTQTY")), QStringLiteral("8.00"));
    // The four weights agree: 14 + 8 - 8 = 14.
    EXPECT_EQ(grid->footer(QStringLiteral("EQTY")), QStringLiteral("14.00"));
    EXPECT_TRUE(grid->footer(QStringLiteral("MBQTY")).isEmpty());
    const QVariantMap &vars = form->shownVariables();
    EXPECT_EQ(vars.value(QStringLiteral("本期结存数量")), grid->footer(QStringLiteral("EQTY")));
    EXPECT_EQ(vars.value(QStringLiteral("上期结存金额")), grid->footer(QStringLiteral("BAMOUNT")));
    EXPECT_EQ(vars.value(QStringLiteral("含同价调拨")), QStringLiteral("√"));
    EXPECT_EQ(vars.value(QStringLiteral("仓库")), QStringLiteral("0000  全部仓库"));
    EXPECT_EQ(vars.value(QStringLiteral("开始日期")), QStringLiteral("2000-01-01"));

    form->sameCostTransfers()->box()->setChecked(false);
    // The box takes effect with the next query, so the parameter and the variable are read again
    // after it.
    form->query();
    EXPECT_EQ(paramsOf(form->dataSet()).value(QStringLiteral("@DBFLAG")).toInt(), 0);
    EXPECT_EQ(form->shownVariables().value(QStringLiteral("含同价调拨")), QString());
    form->print();
    ASSERT_EQ(presented.size(), 1);
    EXPECT_EQ(form->report()->variable(QStringLiteral("本期结存金额")), grid->footer(QStringLiteral("EAMOUNT")));
}

// Read in parts, the summary shows its first row with the footers of
// every row, summed by the procedure; the rest follow behind it as a whole
// read gives them, item data looked up.
TEST_P(StockMovementForms, SummaryInPartsShowsTheFootersOfEveryRow)
{
    auto *form = open<TFormSTOREHZB>(0);
    form->query();
    DataSet *ds = form->dataSet();
    ASSERT_TRUE(form->allRead());
    // Turns the rows read so far into text, one string a row. It looks at the data set anew at
    // each call, so the same lambda serves the whole read and the read in parts.
    const auto rowsOf = [ds] {
        QStringList rows;
        for (int r = 0; r < ds->recordCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < ds->fieldCount(); ++f)
                cells << ds->rowDisplayText(r, f);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    };
    const QStringList whole = rowsOf();
    // With fewer rows, a read of one row at a time would hardly test the parts that follow the
    // first.
    ASSERT_GE(whole.size(), 3);
    DataGrid *grid = form->grid();
    const QStringList fields{QStringLiteral("BQTY"),   QStringLiteral("BAMOUNT"), QStringLiteral("INQTY"),
                             QStringLiteral("INAMOUNT"), QStringLiteral("OUTQTY"), QStringLiteral("OUTAMOUNT"),
                             QStringLiteral("EQTY"),   QStringLiteral("EAMOUNT")};
    QStringList wholeFooters;
    for (const QString &f : fields)
        wholeFooters << grid->footer(f);

    TFormReportBase::setRowsInParts(1, 1);
    // The setting is static and holds for all report forms. The guard puts it back even when an
    // ASSERT leaves the test early; otherwise later tests would read row by row.
    const auto restore = qScopeGuard([] { TFormReportBase::setRowsInParts(1000, 20000); });
    form->query();
    EXPECT_EQ(ds->rowsRead(), 1);
    EXPECT_FALSE(form->allRead());
    // Opened 10 + 4 t; in 6 + 2 t; out 7 + 1 t.
    EXPECT_EQ(grid->footer(QStringLiteral("BQTY")), QStringLiteral("14.00"));
    EXPECT_EQ(grid->footer(QStringLiteral("INQTY")), QStringLiteral("8.00"));
    EXPECT_EQ(grid->footer(QStringLiteral("OUTQTY")), QStringLiteral("8.00"));
    EXPECT_EQ(grid->footer(QStringLiteral("EQTY")), QStringLiteral("14.00"));
    QStringList footers;
    for (const QString &f : fields)
        footers << grid->footer(f);
    // Only one row is in the data set here, so equal footers cannot come from adding up the rows
    // shown.
    EXPECT_EQ(footers, wholeFooters);
    EXPECT_EQ(form->shownVariables().value(QStringLiteral("本期结存金额")), grid->footer(QStringLiteral("EAMOUNT")));
    // The remaining rows arrive while events are processed. The limit of 100 turns makes a read
    // that never ends fail at the next line instead of hanging the test.
    for (int turn = 0; turn < 100 && !form->allRead(); ++turn)
        QCoreApplication::processEvents();
    ASSERT_TRUE(form->allRead());
    EXPECT_EQ(rowsOf(), whole);
}

TEST_P(StockMovementForms, SummaryFootersOfLargeBooksAreShownWhole)
{
    auto *form = open<TFormSTOREHZB>(0);
    form->query();
    DataGrid *grid = form->grid();
    // Totals of 50 000 items over two stores: stock worth tens of billions
    // and millions of tonnes; a month's receipts of hundreds of millions.
    const std::pair<const char *, const char *> totals[] = {
        {"BQTY", "10,000,001.25"},          {"BAMOUNT", "40,263,095,380.00"}, {"INQTY", "1,250,000.50"},
        {"INAMOUNT", "531,544,195.50"},     {"OUTQTY", "1,250,000.50"},      {"OUTAMOUNT", "531,544,195.50"},
        {"EQTY", "10,000,001.25"},          {"EAMOUNT", "40,263,095,380.00"}};
    const QFontMetrics metrics(grid->font());
    for (const auto &[field, text] : totals) {
        const int column = grid->gridModel()->columnOf(QLatin1String(field));
        ASSERT_GE(column, 0) << field;
        // The text's width in the grid's own font plus 6 pixels to spare.
        EXPECT_GE(grid->view()->columnWidth(column), metrics.horizontalAdvance(QLatin1String(text)) + 6) << field;
    }
}

TEST_P(StockMovementForms, EachFormPrintsAndExports)
{
    install("FormSTOREMXB");
    install("FormSTOREHZB");
    QTemporaryDir dir;
    const QList<TFormStockMovementBase *> forms{open<TFormSTOREMXB>(0), open<TFormSTOREHZB>(0)};
    for (TFormStockMovementBase *form : forms) {
        const QString name = form->definition().formName;
        SCOPED_TRACE(name.toStdString());
        form->query();
        // A fatal failure inside the helper would only return from the helper; this wrapper ends
        // the test as well.
        ASSERT_NO_FATAL_FAILURE(printAndExport(*form, dialogs, dir.path(),
                                               {.exportTitle = form->windowTitle(), .picture = {1200, 500}}));
    }
    // One presentation for each of the two forms.
    EXPECT_EQ(presented.size(), 2);
}

TEST_P(StockMovementForms, StockByStoreShowsTheProcedureColumns)
{
    // Made directly, not through open(): this test sets neither a costing mode nor a date range.
    auto *form = new TFormGOODS_STOREMXB;
    form->show();
    EXPECT_EQ(form->action(QStringLiteral("打印")), nullptr);
    form->query();
    EXPECT_EQ(paramsOf(form->dataSet()).value(QStringLiteral("@WHERESTING")), QStringLiteral("  "));
    EXPECT_EQ(paramsOf(form->dataSet()).value(QStringLiteral("@LiuHuoShowFLAG")).toInt(), 1);
    // A by weight: 10 + 6 - 7 = 9 t in the main store and 2 t reserved.
    // Two radio buttons, by quantity chosen at start.
    ASSERT_EQ(form->showChoice()->buttons().size(), 2);
    EXPECT_EQ(form->showChoice()->buttons()[0]->text(), QStringLiteral("按数量显示"));
    EXPECT_EQ(form->showChoice()->buttons()[1]->text(), QStringLiteral("按重量显示"));
    // Still the parameters of the query above. The click further down changes only the buttons,
    // and 2 is sent by the query after it.
    EXPECT_EQ(paramsOf(form->dataSet()).value(QStringLiteral("@ShowFLAG")), QStringLiteral("1"));
    EXPECT_TRUE(form->showChoice()->buttons()[0]->isChecked());
    EXPECT_TRUE(form->showChoice()->buttons()[0]->isVisible());
    EXPECT_TRUE(form->showChoice()->buttons()[1]->isVisible());
    form->showChoice()->buttons()[1]->click();
    EXPECT_FALSE(form->showChoice()->buttons()[0]->isChecked());
    form->query();
    EXPECT_EQ(paramsOf(form->dataSet()).value(QStringLiteral("@ShowFLAG")), QStringLiteral("2"));
    DataSet *ds = form->dataSet();
    ASSERT_TRUE(ds->locate(QStringLiteral("GOODSID"), A));
    // 9 t in the main store and 2 t reserved: 9 + 2 = 11.
    EXPECT_EQ(ds->fieldByName(QStringLiteral("合计"))->asDecimal(), 11);
    EXPECT_GT(form->grid()->view()->model()->columnCount(), 6);
    // Pictures are saved only when a folder is given; the outcome of saving does not affect the
    // test.
    if (const QString pictures = pictureFolder(); !pictures.isEmpty()) {
        form->resize(1000, 400);
        form->grab().save(QDir(pictures).filePath(QStringLiteral("FormGOODS_STOREMXB.png")));
    }
}

TEST_P(StockMovementForms, RegisteredByName)
{
    registerReportForms();
    for (const char *name : {"TFormSTOREMXB", "TFormSTOREHZB", "TFormGOODS_STOREMXB"}) {
        // The caller owns the created form, so it is deleted at the end of each turn.
        std::unique_ptr<QWidget> form(FormRegistry::create(QLatin1String(name)));
        ASSERT_TRUE(form) << name;
        // The object name is the class name without its leading T: TFormSTOREMXB gives
        // FormSTOREMXB, which is also the name its template is installed under.
        EXPECT_EQ(form->objectName(), QLatin1String(name).mid(1));
    }
}

NORVIK_ENGINE_TESTS(StockMovementForms);
