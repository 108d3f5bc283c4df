// The trade bills as a user meets them: numbers, lines, pickers, find and
// the department picker, each driven through the form's own commands.
#include "support/StartedBooks.h"
#include "support/DecimalLiteral.h"

#include "core/UDmData.h"
#include "core/b_Global.h"
#include "documents/FreightPanel.h"
#include "documents/UFormCGDDBILL.h"
#include "documents/UFormCGTHBILL.h"
#include "documents/UFormCKDBBILL.h"
#include "documents/UFormCKPDBILL.h"
#include "documents/UFormCSHBILL.h"
#include "documents/UFormJGDBILL.h"
#include "documents/UFormQGADBILL.h"
#include "documents/UFormQTCKBILL.h"
#include "documents/UFormQTRKBILL.h"
#include "documents/UFormMOVEBILL.h"
#include "documents/UFormQGDBILL.h"
#include "documents/UFormStoreFYKZBILL.h"
#include "documents/UFormStoreDouble.h"
#include "documents/UFormXSCKBILL.h"
#include "documents/UFormXSDDBILL.h"
#include "documents/UFormXSTHBILL.h"
#include "platform/DataGrid.h"
#include "platform/DataGridEditors.h"
#include "platform/DataSet.h"
#include "platform/Exceptions.h"
#include "core/Pickers.h"
#include "documents/UDLGFormXSDDMX.h"
#include "framework/ColumnLayoutDialogs.h"
#include "framework/FrameworkForms.h"
#include "framework/UDLGFrmFINDBILL.h"
#include "framework/UDLGFormSTOREGOODS.h"

#include "platform/Report.h"

#include <QAction>
#include <QApplication>
#include <QToolButton>
#include <QTest>
#include <QDateEdit>
#include <QDir>
#include <QStyledItemDelegate>
#include <QLineEdit>
#include <QProcessEnvironment>

namespace {

// A record picker that confirms on the first row of its list.
class FirstRowPick : public PickDialog
{
public:
    explicit FirstRowPick(SqlConnection *c) : m_list(c, QString()) {}
    DataSet *list() override { return &m_list; }
    void setCaption(const QString &) override {}
    bool execPick() override
    {
        ++shown;
        if (m_list.isActive())
            m_list.first();
        return true;
    }
    static inline int shown = 0;

private:
    DataSet m_list;
};

class BillEntryTest : public StartedBooksTest
{
protected:
    void SetUp() override
    {
        StartedBooksTest::SetUp();
        books()
            .goods("00000052", "010100019", "圆钢",
                   {{"SPECNAME", QStringLiteral("Φ20")}, {"RATE", QVariant::fromValue(2.47_d)}, {"DSPRICE", 3900},
                    {"STOREID", QStringLiteral("S1")}, {"INF_COSTINGTYPEID", 1}})
            .goods("00000053", "010100020", "螺纹钢",
                   {{"SPECNAME", QStringLiteral("Φ12")}, {"RATE", QVariant::fromValue(0.888_d)}, {"DSPRICE", 4200},
                    {"STOREID", QStringLiteral("S1")}, {"INF_COSTINGTYPEID", 1}})
            .store("S1", "01", "一号库")
            .client("C1", "C01", "鑫达钢铁")
            .vendor("V1", "V01", "华北钢厂");
        exec("UPDATE ACCINFO SET CG_TAXRATE = 13");
        connectDataModule();
    }

    void TearDown() override
    {
        form.reset();
        TDLGFormSTOREGOODS::execHook = nullptr;
        TDLGFormXSDDMX::execHook = nullptr;
        ColumnLayoutDialog::execHook = nullptr;
        TDLGFrmFINDBILL::execHook = nullptr;
        PickDialogs::unregisterDialog(QStringLiteral("TDlgFrmBUMEN"));
        PickDialogs::unregisterDialog(QStringLiteral("TDLGFormSTOREGOODS"));
        unregisterOrderLineDialogs();
        StartedBooksTest::TearDown();
    }

    template<class Form> Form *open()
    {
        form.reset();
        auto *f = new Form();
        form.reset(f);
        return f;
    }

    // One line of an item in S1, tonnes at a price per tonne, posted into
    // the bill.
    static void line(TFormDoubleTableROOT *f, const char *goods, double tonnes, double price, const char *store = "S1")
    {
        DataSet *d = f->qryDetail;
        if (!d->isEditing())
            f->ButtonADDClick();
        d->setFieldValue(QStringLiteral("GOODSID"), QString::fromLatin1(goods));
        d->setFieldValue(QStringLiteral("STOREID"), QString::fromLatin1(store));
        d->setFieldValue(QStringLiteral("QUANTITY"), tonnes);
        d->setFieldValue(QStringLiteral("UNITPRICE"), price);
        d->post();
    }

    static QString code(TFormDoubleTableROOT *f) { return f->qryMaster->fieldValue(QStringLiteral("CODE")).toString(); }

    int count(const QString &sql, const QVariantList &params = {}) { return conn->scalar(sql, params).toInt(); }

    std::unique_ptr<TFormDoubleTableROOT> form;
};

// Yes to the unsaved-changes question of 新增 saves an edited bill as what
// it is; only a bill never stored has its number drawn again.
// 新增 on every family, pressed with the mouse, leaves the keyboard in the
// new bill's number, from where Tab goes through the header into the lines.
TEST_P(BillEntryTest, EveryFamilyTypesANewBillFromItsNumber)
{
    const std::function<std::unique_ptr<BillFrame>()> families[] = {
        [] { return std::make_unique<TFormXSCKBILL>(); },      // trade lines
        [] { return std::make_unique<TFormMOVEBILL>(); },      // single table
        [] { return std::make_unique<TFormQGDBILL>(); },       // three levels
        [] { return std::make_unique<TFormStoreFYKZBILL>(); }, // cash lines
    };
    for (const auto &make : families) {
        std::unique_ptr<BillFrame> form = make();
        SCOPED_TRACE(form->windowTitle().toStdString());
        form->show();
        QApplication::setActiveWindow(form.get());
        auto *button = form->findChild<QToolButton *>(QStringLiteral("ToolButtonNEW"));
        ASSERT_NE(button, nullptr);
        button->setFocus();
        button->click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(form->qryMaster->isEditing());
        auto *number = form->findChild<QLineEdit *>(QStringLiteral("wwDBEdit1"));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), number)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() + " " + QApplication::focusWidget()->metaObject()->className() : std::string());
        // The next field is typed too: a field read-only only while the bill
        // was shown is not skipped.
        QTest::keyClick(number, Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        ASSERT_NE(next, nullptr);
        auto *edit = qobject_cast<QLineEdit *>(next);
        EXPECT_TRUE(next->isEnabled() && !(edit && edit->isReadOnly())) << next->objectName().toStdString();
        if (qobject_cast<TFormMOVEBILL *>(form.get()))
            EXPECT_EQ(next->objectName(), QStringLiteral("wwDBEdit2"));      // 金额
        form->DBOperation1->NeedSaveFlag = false;
    }
}

// What a bill form works out or looks up for a line or its head (amounts,
// prices, weights, quantities, the goods' rates) is an exact Decimal in
// every family, the goods' rate in kilograms a unit (LSRATE) included.
TEST_P(BillEntryTest, EveryBillFormsWorkedOutNumbersAreExact)
{
    const std::function<std::unique_ptr<BillFrame>()> forms[] = {
        [] { return std::make_unique<TFormXSCKBILL>(); }, [] { return std::make_unique<TFormXSTHBILL>(); },
        [] { return std::make_unique<TFormCGTHBILL>(); }, [] { return std::make_unique<TFormXSDDBILL>(); },
        [] { return std::make_unique<TFormCGDDBILL>(); }, [] { return std::make_unique<TFormMOVEBILL>(); },
        [] { return std::make_unique<TFormQGDBILL>(); },  [] { return std::make_unique<TFormStoreFYKZBILL>(); },
        [] { return std::make_unique<TFormQTRKBILL>(); }, [] { return std::make_unique<TFormQTCKBILL>(); },
        [] { return std::make_unique<TFormCKPDBILL>(); }, [] { return std::make_unique<TFormCKDBBILL>(); },
        [] { return std::make_unique<TFormJGDBILL>(); },  [] { return std::make_unique<TFormCSHBILL>(); },
        [] { return std::make_unique<TFormQGADBILL>(); },
    };
    int numbers = 0;
    for (const auto &make : forms) {
        std::unique_ptr<BillFrame> form = make();
        SCOPED_TRACE(form->windowTitle().toStdString());
        for (DataSet *ds : form->findChildren<DataSet *>()) {
            if (!ds->isActive())
                continue;
            for (const Field *f : ds->fields())
                if (f->isCalculated() && f->dataType() == FieldType::Float) {
                    ++numbers;
                    EXPECT_TRUE(f->isExact()) << ds->objectName().toStdString() << "." << f->fieldName().toStdString();
                }
        }
        form->DBOperation1->NeedSaveFlag = false;
    }
    // The goods' look-ups of the line forms and the amounts at the least.
    EXPECT_GT(numbers, 100);
}

// A line of 6469 t at 21.095 a tonne is worth 136 463.555, 136 463.56 by the
// amounts' rule (a double's product rounds to .55); the line hands out the
// Decimal, and the stock-in's look-up prices come as the goods keep them.
TEST_P(BillEntryTest, ALinesAmountIsTheExactDecimal)
{
    auto *f = open<TFormQTRKBILL>();
    f->ActionNewExecute();
    line(f, "00000053", 6469, 21.095);
    DataSet *d = f->qryDetail;
    const QVariant amt = d->fieldValue(QStringLiteral("AMT"));
    EXPECT_EQ(amt.metaType(), QMetaType::fromType<Decimal>());
    EXPECT_EQ(amt.value<Decimal>(), Decimal::parse(u"136463.56").value());
    const QVariant rate = d->fieldValue(QStringLiteral("Rate1"));
    EXPECT_EQ(rate.metaType(), QMetaType::fromType<Decimal>());
    f->DBOperation1->NeedSaveFlag = false;
}

TEST_P(BillEntryTest, AnEditedBillKeepsItsNumber)
{
    auto *f = open<TFormXSCKBILL>();
    f->ActionNewExecute();
    f->qryMaster->setFieldValue(QStringLiteral("CLIENTID"), QStringLiteral("C1"));
    line(f, "00000052", 1, 1000);
    f->ActionPostExecute();
    const QString first = code(f);
    const QString firstId = f->qryMaster->fieldValue(QStringLiteral("BILLID")).toString();

    f->ActionEditExecute();
    f->qryMaster->setFieldValue(QStringLiteral("MEMO"), QStringLiteral("改过"));
    dialogs.answer(DialogButton::Yes);
    f->ActionNewExecute();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("当前数据资料已被修改，是否需要保存？"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT CODE FROM STOREXSCKM WHERE BILLID = ?"), {firstId}).toString(), first);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT MEMO FROM STOREXSCKM WHERE BILLID = ?"), {firstId}).toString(),
              QStringLiteral("改过"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOREXSCKM")), 1);
    ASSERT_TRUE(f->qryMaster->isEditing());
    EXPECT_NE(code(f), first);

    // Cancel in the question keeps the edited bill being edited.
    f->ActionCancelExecute();
    ASSERT_TRUE(f->qryMaster->locate(QStringLiteral("BILLID"), firstId));
    f->ActionEditExecute();
    f->qryMaster->setFieldValue(QStringLiteral("MEMO"), QStringLiteral("再改"));
    dialogs.answer(DialogButton::Cancel);
    EXPECT_THROW(f->ActionNewExecute(), SilentAbort);
    EXPECT_EQ(f->EditFlag, 1);
    EXPECT_EQ(code(f), first);
    f->ActionPostExecute();
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT CODE FROM STOREXSCKM WHERE BILLID = ?"), {firstId}).toString(), first);
}

// A deletion whose save failed leaves the neighbour current: saving again
// must not renumber that stored bill.
TEST_P(BillEntryTest, AFailedDeletionLeavesTheNeighboursNumber)
{
    auto *f = open<TFormXSCKBILL>();
    for (int i = 0; i < 2; ++i) {
        f->ActionNewExecute();
        f->qryMaster->setFieldValue(QStringLiteral("CLIENTID"), QStringLiteral("C1"));
        line(f, "00000052", 1, 1000);
        f->ActionPostExecute();
    }
    if (GetParam() == SqlEngine::SQLite) {
        exec("CREATE TRIGGER keep_bills BEFORE DELETE ON STOREXSCKM BEGIN SELECT RAISE(ABORT, 'kept'); END");
    } else {
        exec("CREATE FUNCTION keep_bills() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'kept'; END $$ LANGUAGE plpgsql");
        exec("CREATE TRIGGER keep_bills BEFORE DELETE ON STOREXSCKM FOR EACH ROW EXECUTE FUNCTION keep_bills()");
    }
    f->qryMaster->last();
    dialogs.answer(DialogButton::Yes);
    f->ActionDeleteExecute();
    ASSERT_TRUE(f->DBOperation1->NeedSaveFlag);
    ASSERT_EQ(f->qryMaster->recordCount(), 1);
    const QString neighbour = code(f);
    try {
        f->ActionPostExecute();
    } catch (const SilentAbort &) {
    }
    EXPECT_EQ(code(f), neighbour);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOREXSCKM WHERE CODE = ?"), {neighbour}), 1);
}

// The save's checks come before the number is drawn again: a refused save
// leaves the number as it was, a passing one takes a free number.
TEST_P(BillEntryTest, ARefusedSaveKeepsTheNumber)
{
    const struct
    {
        const char *what;
        const char *store;
        double forkliftPrice;
        const char *refusal;
    } cases[] = {
        {"freight not spread", "S1", 10, "运费总额和分摊明细项总金额不相等。不能保存单据"},
        {"line without store", "", 0, "货品:圆钢的仓库不能为空！"},
    };
    auto *f = open<TFormXSCKBILL>();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        f->ActionNewExecute();
        f->qryMaster->setFieldValue(QStringLiteral("CLIENTID"), QStringLiteral("C1"));
        line(f, "00000052", 1, 1000, c.store);
        f->qryMaster->setFieldValue(QStringLiteral("ChaChePrice"), c.forkliftPrice);
        const QString drawn = code(f);
        // Another workstation stores a bill under the same number meanwhile.
        conn->exec(QStringLiteral("INSERT INTO STOREXSCKM (BILLID, CODE, BILLDATE, YYYYMM) VALUES (?, ?, ?, '202603')"),
                   {QStringLiteral("OTHER-") + QString::fromLatin1(c.what).left(4), drawn, QDate(2026, 3, 5)});
        EXPECT_THROW(f->ActionPostExecute(), SilentAbort);
        EXPECT_EQ(dialogs.last().text, QString::fromUtf8(c.refusal));
        EXPECT_EQ(code(f), drawn);
        f->ActionCancelExecute();
    }
    // Passing the checks, the bill takes a number no other bill has.
    f->ActionNewExecute();
    f->qryMaster->setFieldValue(QStringLiteral("CLIENTID"), QStringLiteral("C1"));
    line(f, "00000052", 1, 1000);
    const QString drawn = code(f);
    conn->exec(QStringLiteral("INSERT INTO STOREXSCKM (BILLID, CODE, BILLDATE, YYYYMM) VALUES ('OTHER-3', ?, ?, '202603')"),
               {drawn, QDate(2026, 3, 5)});
    f->ActionPostExecute();
    ASSERT_FALSE(f->DBOperation1->NeedSaveFlag);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOREXSCKM WHERE CODE = ?"), {drawn}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOREXSCKM WHERE CODE <> ? AND BILLID NOT LIKE 'OTHER%'"),
                    {drawn}),
              1);
}

// A line the goods-and-stock picker filled is the user's line: clicking
// another line posts it into the bill instead of dropping it.
TEST_P(BillEntryTest, APickedLineStaysWhenAnotherLineIsClicked)
{
    registerFrameworkForms();
    QString wanted;
    TDLGFormSTOREGOODS::execHook = [&](TDLGFormSTOREGOODS &dialog) {
        dialog.filter();
        dialog.list()->locate(QStringLiteral("GOODSID"), wanted);
        dialog.setAmounts(0, 2);
        return int(QDialog::Accepted);
    };
    auto *f = open<TFormXSCKBILL>();
    f->ActionNewExecute();
    wanted = QStringLiteral("00000052");
    f->ButtonFINDClick();
    f->ButtonADDClick();
    wanted = QStringLiteral("00000053");
    f->ButtonFINDClick();
    ASSERT_EQ(f->qryDetail->recordCount(), 2);
    ASSERT_EQ(f->qryDetail->state(), DataSetState::Insert);

    QAbstractItemView *grid = f->wwDBGrid1->view();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    ASSERT_EQ(f->qryDetail->recordCount(), 2);
    f->qryDetail->last();
    EXPECT_EQ(f->qryDetail->fieldValue(QStringLiteral("GOODSID")).toString(), QStringLiteral("00000053"));
    EXPECT_EQ(f->qryDetail->fieldByName(QStringLiteral("QUANTITY"))->asDecimal(), 2);

    // A line opened by 增加明细 and left empty still goes.
    f->ButtonADDClick();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    EXPECT_EQ(f->qryDetail->recordCount(), 2);
}

// The department and handler pickers write into the bill being edited;
// while browsing they are not offered and do nothing.
TEST_P(BillEntryTest, MasterPickersWorkOnlyWhileEditing)
{
    exec("INSERT INTO BUMEN (BUMENID, CODE, BUMENNAME) VALUES ('B1', '01', '销售部')");
    dm->RefreshLookups();
    SqlConnection *c = dm->cntRemote;
    PickDialogs::registerDialog(QStringLiteral("TDlgFrmBUMEN"), [c] { return std::make_unique<FirstRowPick>(c); });
    FirstRowPick::shown = 0;
    auto *f = open<TFormXSCKBILL>();
    f->ActionNewExecute();
    f->qryMaster->setFieldValue(QStringLiteral("CLIENTID"), QStringLiteral("C1"));
    line(f, "00000052", 1, 1000);
    f->ActionPostExecute();
    // Discount and tax rate show as percentages.
    f->qryDetail->first();
    EXPECT_EQ(f->qryDetail->fieldByName(QStringLiteral("DISC"))->displayText(), QStringLiteral("100%"));
    EXPECT_EQ(f->qryDetail->fieldByName(QStringLiteral("TAXRATE"))->displayFormat(), QStringLiteral("##.###%"));

    QAction *pick = f->wwDBComboDlgBuMen->actions().value(0);
    ASSERT_NE(pick, nullptr);
    EXPECT_FALSE(pick->isEnabled());
    const int boxes = dialogs.count();
    EXPECT_NO_THROW(f->wwDBComboDlgBuMenClick());
    EXPECT_NO_THROW(f->wwDBComboDlg3CustomDlg());
    EXPECT_EQ(dialogs.count(), boxes);
    EXPECT_EQ(FirstRowPick::shown, 0);
    EXPECT_EQ(f->qryMaster->state(), DataSetState::Browse);
    f->show();
    QTest::mouseDClick(f->wwDBComboDlgBuMen, Qt::LeftButton);
    EXPECT_EQ(FirstRowPick::shown, 0);
    // The bill has no export button to show.
    auto *exportButton = f->findChild<QWidget *>(QStringLiteral("ToolButtonDataTo"));
    ASSERT_NE(exportButton, nullptr);
    EXPECT_FALSE(exportButton->isVisible());

    f->ActionEditExecute();
    EXPECT_TRUE(pick->isEnabled());
    QTest::mouseDClick(f->wwDBComboDlgBuMen, Qt::LeftButton);     // the field's double-click picks too
    EXPECT_EQ(FirstRowPick::shown, 1);
    EXPECT_EQ(f->qryMaster->fieldValue(QStringLiteral("BUMENID")).toString(), QStringLiteral("B1"));
    EXPECT_EQ(f->wwDBComboDlgBuMen->text(), QStringLiteral("销售部"));
}

// OK in the order pick without an open order line cancels the line being
// entered: what was typed into it goes, as with Cancel on a new line.
TEST_P(BillEntryTest, AnOrderPickWithoutALineCancelsTheLine)
{
    registerOrderLineDialogs();
    TDLGFormXSDDMX::execHook = [](TDLGFormXSDDMX &) { return int(QDialog::Accepted); };
    auto *f = open<TFormXSCKBILL>();
    f->ActionNewExecute();
    f->qryMaster->setFieldValue(QStringLiteral("CLIENTID"), QStringLiteral("C1"));
    line(f, "00000052", 1, 1000);
    f->ActionPostExecute();

    f->ActionEditExecute();
    f->qryDetail->edit();
    f->qryDetail->setFieldValue(QStringLiteral("QUANTITY"), 7);
    f->ButtonSELECTClick();
    EXPECT_EQ(f->qryDetail->state(), DataSetState::Browse);
    EXPECT_EQ(f->qryDetail->fieldByName(QStringLiteral("QUANTITY"))->asDecimal(), 1);
    EXPECT_EQ(f->qryDetail->recordCount(), 1);
}

// Every trade bill prints on its own template: its own title and partner,
// the totals in Chinese capitals, and every field the template names
// resolved against the bill's own datasets.
TEST_P(BillEntryTest, EachBillPrintsItsOwnTemplate)
{
    using Opener = std::function<TFormDoubleTableROOT *()>;
    const struct
    {
        const char *file;
        Opener open;
        const char *partnerField;
        const char *partnerId;
        int format;
        const char *title;
        const char *partner;
        const char *foreign;        // the other side's partner caption
    } cases[] = {
        {"xsck", [this] { return open<TFormXSCKBILL>(); }, "CLIENTID", "C1", 0, "销售出库单", "客户：鑫达钢铁", "供应商"},
        {"xsck01", [this] { return open<TFormXSCKBILL>(); }, "CLIENTID", "C1", 1, "销售出库单", "客户：鑫达钢铁", "供应商"},
        {"xsck02", [this] { return open<TFormXSCKBILL>(); }, "CLIENTID", "C1", 2, "销售出库单", "客户：鑫达钢铁", "供应商"},
        {"xsdd", [this] { return open<TFormXSDDBILL>(); }, "CLIENTID", "C1", 0, "销售订单", "客户：鑫达钢铁", "供应商"},
        {"cgrk", [this] { return open<TFormStoreDouble>(); }, "VENDORID", "V1", 0, "采购入库单", "供应商：华北钢厂", "客户"},
        {"cgdd", [this] { return open<TFormCGDDBILL>(); }, "VENDORID", "V1", 0, "采购订单", "供应商：华北钢厂", "客户"},
    };
    const QString pdfFolder = QProcessEnvironment::systemEnvironment().value(QStringLiteral("NORVIK_SCREENSHOT_DIR"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TFormDoubleTableROOT *f = c.open();
        f->ActionNewExecute();
        f->qryMaster->setFieldValue(QLatin1String(c.partnerField), QLatin1String(c.partnerId));
        // 2 t at 1000 a tonne, 13 % tax: 2260.00 with tax.
        line(f, "00000052", 2, 1000);
        f->ActionPostExecute();
        ASSERT_FALSE(f->DBOperation1->NeedSaveFlag) << dialogs.last().text.toStdString();
        Report &report = f->preparePrint(c.format);
        const QString text = report.layout().texts().join(QLatin1Char('|'));
        for (const QString &wanted : {QString::fromUtf8(c.title), QString::fromUtf8(c.partner),
                                      QStringLiteral("010100019"), QStringLiteral("2,260.00"),
                                      QStringLiteral("贰仟贰佰陆拾圆整")})
            EXPECT_TRUE(text.contains(wanted)) << wanted.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromUtf8(c.foreign))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('['))) << text.toStdString();
        if (!pdfFolder.isEmpty() && GetParam() == SqlEngine::SQLite) {
            EXPECT_TRUE(report.printToPdf(QDir(pdfFolder).filePath(QLatin1String(c.file) + QStringLiteral(".pdf"))));
        }
    }
}

// 设置单据列 on a bill without a stored layout lists the bill's own
// columns; 恢复缺省值 brings back their captions; 确定 stores the layout,
// which the form takes the next time it opens.
TEST_P(BillEntryTest, ColumnSetUpListsTheBillsColumnsAndRestoresDefaults)
{
    auto *f = open<TFormXSCKBILL>();
    QStringList own;
    for (const GridColumn &c : parseColumnList(f->wwDBGrid1->columnList()))
        if (f->qryDetail->findField(c.field))
            own << c.field;
    ASSERT_GT(own.size(), 10);
    QStringList listed;
    QString renamedField;
    ColumnLayoutDialog::execHook = [&](ColumnLayoutDialog &d) {
        DataSet *rows = d.query();
        for (rows->first(); !rows->eof(); rows->next())
            listed << rows->fieldValue(QStringLiteral("FEILDNAME")).toString();
        rows->setRecNo(4);
        renamedField = rows->fieldValue(QStringLiteral("FEILDNAME")).toString();
        const QString caption = rows->fieldValue(QStringLiteral("QSCHINESENAME")).toString();
        rows->edit();
        rows->setFieldValue(QStringLiteral("CHINESENAME"), QStringLiteral("改名"));
        rows->setFieldValue(QStringLiteral("LEN"), QStringLiteral("30"));
        rows->post();
        d.restoreDefaults();
        rows->setRecNo(4);
        EXPECT_EQ(rows->fieldValue(QStringLiteral("CHINESENAME")).toString(), caption);
        rows->edit();
        rows->setFieldValue(QStringLiteral("CHINESENAME"), QStringLiteral("钢材名称甲"));
        rows->post();
        d.accept();
        return int(QDialog::Accepted);
    };
    f->ToolButtonSETCOLClick();
    ColumnLayoutDialog::execHook = nullptr;
    EXPECT_EQ(listed, own);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SETCOL WHERE BILLNAME = 'STOREXSCKM'")), own.size());

    f = open<TFormXSCKBILL>();
    QString shown;
    for (const GridColumn &c : parseColumnList(f->wwDBGrid1->columnList()))
        if (c.field == renamedField)
            shown = c.caption;
    EXPECT_EQ(shown, QStringLiteral("钢材名称甲"));

    // A layout dialog with nothing to list restores nothing and says nothing.
    TDlgFrmSETCOL empty(dm->cntRemote, QStringLiteral("FormNothing"), QStringLiteral("NORVIKXP"));
    EXPECT_NO_THROW(empty.restoreDefaults());
}

// 查找 offers only conditions the bill's own tables can answer, finds by
// the goods category, and a query the database refuses leaves the list
// open as it was, with 新增 and 刷新 working on it.
TEST_P(BillEntryTest, FindOffersTheBillsConditionsAndARefusedQueryKeepsTheList)
{
    using Opener = std::function<TFormDoubleTableROOT *()>;
    const struct
    {
        const char *what;
        Opener open;
        QStringList offered;
        QStringList withheld;
    } offers[] = {
        {"delivery", [this] { return open<TFormXSCKBILL>(); }, {"单号", "总金额", "数量", "货品类别"}, {}},
        {"receipt", [this] { return open<TFormStoreDouble>(); }, {"单号", "数量"}, {"单价"}},
        {"sales order", [this] { return open<TFormXSDDBILL>(); }, {"单号", "数量"}, {"单价", "总金额"}},
        {"purchase order", [this] { return open<TFormCGDDBILL>(); }, {"单号"}, {"单价", "总金额"}},
    };
    QStringList items;
    TDLGFrmFINDBILL::execHook = [&items](TDLGFrmFINDBILL &d) {
        items = d.items();
        return int(QDialog::Rejected);
    };
    for (const auto &o : offers) {
        SCOPED_TRACE(o.what);
        o.open()->ToolButtonSearchClick();
        for (const QString &item : o.offered)
            EXPECT_TRUE(items.contains(item)) << item.toStdString();
        for (const QString &item : o.withheld)
            EXPECT_FALSE(items.contains(item)) << item.toStdString();
    }

    exec("INSERT INTO GoodsTypeNew (LCODE, NAME, Prevno, FullName) VALUES ('01', '圆钢类', '00', '圆钢类')");
    exec("UPDATE GOODS SET LCODE = '01' WHERE GOODSID = '00000052'");
    auto *f = open<TFormXSCKBILL>();
    for (const char *goods : {"00000052", "00000053"}) {
        f->ActionNewExecute();
        f->qryMaster->setFieldValue(QStringLiteral("CLIENTID"), QStringLiteral("C1"));
        line(f, goods, 1, 1000);
        f->ActionPostExecute();
    }
    ASSERT_EQ(f->qryMaster->recordCount(), 2);
    TDLGFrmFINDBILL::execHook = [](TDLGFrmFINDBILL &d) {
        d.chooseItem(QStringLiteral("货品类别"));
        d.setPageText(QStringLiteral("圆钢"));
        d.find();
        return d.result();
    };
    f->ToolButtonSearchClick();
    ASSERT_EQ(f->qryMaster->recordCount(), 1);
    f->qryDetail->first();
    EXPECT_EQ(f->qryDetail->fieldValue(QStringLiteral("GOODSID")).toString(), QStringLiteral("00000052"));

    TDLGFrmFINDBILL::execHook = [](TDLGFrmFINDBILL &d) {
        d.EditRETURNSTR = QStringLiteral("select * from STOREXSCKM where NOSUCHCOLUMN = 1 ORDER BY CODE");
        d.accept();
        return int(QDialog::Accepted);
    };
    const int boxes = dialogs.count();
    EXPECT_NO_THROW(f->ToolButtonSearchClick());
    EXPECT_EQ(dialogs.count(), boxes + 1);
    ASSERT_TRUE(f->qryMaster->isActive());
    EXPECT_EQ(f->qryMaster->recordCount(), 1);
    EXPECT_TRUE(f->findChild<QWidget *>(QStringLiteral("ToolButtonNEW"))->isEnabled());
    f->ToolButton10Click();
    EXPECT_EQ(f->qryMaster->recordCount(), 1);
    f->ActionNewExecute();
    EXPECT_TRUE(f->qryMaster->isEditing());
}

// An invoice date nobody entered shows blank and stays empty when saved.
TEST_P(BillEntryTest, AnEmptyDateShowsBlankAndStaysEmpty)
{
    auto *f = open<TFormStoreDouble>();
    f->ActionNewExecute();
    f->qryMaster->setFieldValue(QStringLiteral("VENDORID"), QStringLiteral("V1"));
    line(f, "00000052", 1, 1000);
    auto *invoiceDate = f->findChild<QDateEdit *>(QStringLiteral("wwDBDateInvoice"));
    ASSERT_NE(invoiceDate, nullptr);
    EXPECT_EQ(invoiceDate->text().trimmed(), QString());
    f->ActionPostExecute();
    ASSERT_FALSE(f->DBOperation1->NeedSaveFlag);
    EXPECT_TRUE(conn->scalar(QStringLiteral("SELECT INVOICEDATE FROM STORECGRKM")).isNull());
    EXPECT_EQ(invoiceDate->text().trimmed(), QString());
}

// The receipt's production date is picked from a calendar in the line and
// kept as a date.
TEST_P(BillEntryTest, ReceiptLinesTakeProductionDates)
{
    auto *f = open<TFormStoreDouble>();
    QList<GridColumn> columns = f->wwDBGrid1->columns();
    columns.append(GridColumn::parse(QStringLiteral("PRODUCTDATE\t10\t生产日期\tF")));
    f->wwDBGrid1->setColumns(columns);
    f->ActionNewExecute();
    f->qryMaster->setFieldValue(QStringLiteral("VENDORID"), QStringLiteral("V1"));
    line(f, "00000052", 1, 1000);
    QAbstractItemView *view = f->wwDBGrid1->view();
    const QModelIndex cell = view->model()->index(0, f->wwDBGrid1->gridModel()->columnOf(QStringLiteral("PRODUCTDATE")));
    ASSERT_TRUE(cell.isValid());
    ASSERT_NE(qobject_cast<DateDelegate *>(view->itemDelegateForIndex(cell)), nullptr);
    ASSERT_TRUE(view->model()->setData(cell, QDate(2026, 3, 5)));
    f->ActionPostExecute();
    ASSERT_FALSE(f->DBOperation1->NeedSaveFlag);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT PRODUCTDATE FROM STORECGRKD")).toDate(), QDate(2026, 3, 5));
    EXPECT_EQ(f->qryDetail->fieldByName(QStringLiteral("PRODUCTDATE"))->displayText(), QStringLiteral("2026-03-05"));
}

// The 钢材编号 cell shows the item's code, not its internal key.
TEST_P(BillEntryTest, TheGoodsCellShowsTheItemCode)
{
    auto *f = open<TFormXSCKBILL>();
    f->ActionNewExecute();
    line(f, "00000052", 1, 1000);
    const int column = f->wwDBGrid1->gridModel()->columnOf(QStringLiteral("GOODSID"));
    ASSERT_GE(column, 0);
    QAbstractItemView *view = f->wwDBGrid1->view();
    const QModelIndex cell = view->model()->index(0, column);
    auto *delegate = qobject_cast<QStyledItemDelegate *>(view->itemDelegateForIndex(cell));
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->displayText(cell.data(), QLocale()), QStringLiteral("010100019"));
}

} // namespace

NORVIK_ENGINE_TESTS(BillEntryTest);
