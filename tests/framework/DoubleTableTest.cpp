/*
 * Runs the bill-entry windows against a test database and checks their commands, conversions,
 * footers, refusals and print totals. The fixture seeds goods and a store, connects a data module
 * to the database and sets the login state; a test then builds a form from a BillDeclaration
 * through open() and calls its commands directly. Results are read back from the form's master and
 * detail data sets, from the scripted dialogs and from the tables. A form works on the data
 * module, which in turn points at the procedure registry, so they are set up in the reverse of
 * that order and taken down form first.
 */
#include "support/ScriptedDialogs.h"
#include "support/DecimalLiteral.h"
#include "support/TestDatabase.h"

#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "database/ProcedureRegistry.h"
#include "database/Procedures.h"
#include "database/TallyProcedures.h"
#include "framework/UFormDoubleTable.h"
#include "framework/UFormDoubleTable2011.h"
#include "platform/DataSet.h"
#include "platform/Report.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Goods and a store for the fixture's stock-in bills.
const char *const FixtureTables[] = {
    "INSERT INTO GOODS (GOODSID, CODE, NAME, RATE, Rate1, MiZhong, STOREID) VALUES ('GX1', 'X001', '圆钢', 25, 10, 12.5,"
    " '01')",
    "INSERT INTO GOODS (GOODSID, CODE, NAME, RATE, Rate1, MiZhong) VALUES ('GX0', 'X000', '无系数', 0, 0, 0)",
    "INSERT INTO GOODS (GOODSID, CODE, NAME, RATE, Rate1, MiZhong) VALUES ('GX2', 'X002', '螺纹钢', 0, 0, 6.165)",
    "INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('01', '01', '一号库')",
};

// Tab-separated parts: field, number, caption, flag and, for UNITQTY and QUANTITY, a fifth caption
// the two share. There is no tax column here, and the print test relies on that for its empty tax
// total.
const QStringList LineColumns{
    QStringLiteral("GOODSID\t10\t货品\tF"),      QStringLiteral("GOODSNAME\t20\t名称\tT"),
    QStringLiteral("STOREID\t6\t仓库\tF"),       QStringLiteral("UNITQTY\t8\t数量\tF\t数量重量"),
    QStringLiteral("QUANTITY\t8\t重量\tF\t数量重量"), QStringLiteral("LLZhongLiang\t8\t理论重量\tT"),
    QStringLiteral("AMT\t10\t金额\tT"),
};

// The plain declaration, returned by value so that purchaseReceipt can start from its own copy and
// change it freely.
BillDeclaration stockIn()
{
    BillDeclaration bill;
    bill.formName = QStringLiteral("FormQTRKBILL");
    bill.title = QStringLiteral("其他入库单");
    bill.masterTable = QStringLiteral("STOREQTRKM");
    bill.detailTable = QStringLiteral("STOREQTRKD");
    bill.prefix = QStringLiteral("QR");
    bill.inOutFlag = 1;
    bill.lineColumns = LineColumns;
    bill.listColumns = {QStringLiteral("CODE\t12\t单号\tT"), QStringLiteral("BILLDATE\t10\t日期\tT")};
    bill.lineCalcFields = {{QStringLiteral("AMT"), FieldType::Float}};
    // The amount is weight times price, not pieces times price: 0.85 at 4000 gives the 3,400.00
    // seen in the footer. An unset weight or price converts to 0, so a half-entered line simply
    // shows 0.
    bill.lineCalc = [](DataSet &line) {
        line.setFieldValue(QStringLiteral("AMT"), line.fieldValue(QStringLiteral("QUANTITY")).toDouble()
                                                      * line.fieldValue(QStringLiteral("UNITPRICE")).toDouble());
    };
    return bill;
}

// Keeps the stock direction, list columns and amount calculation of stockIn and replaces the
// names, tables and number prefix.
BillDeclaration purchaseReceipt()
{
    BillDeclaration bill = stockIn();
    bill.formName = QStringLiteral("FormCGRKBILL");
    bill.title = QStringLiteral("采购入库单");
    bill.masterTable = QStringLiteral("STORECGRKM");
    bill.detailTable = QStringLiteral("STORECGRKD");
    bill.prefix = QStringLiteral("CR");
    // Appends to the bill's own copy of the list, so LineColumns stays as it is for the other
    // declarations. The metre conversions work on this length column.
    bill.lineColumns << QStringLiteral("ZongLen\t8\t总米数\tF");
    return bill;
}

class DoubleTableTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        for (const char *sql : FixtureTables)
            conn->exec(QString::fromUtf8(sql));
        // The registry is filled before the data module is pointed at it and connected.
        registerAllProcedures(procs);
        dm = std::make_unique<TDmData>();
        // Only a pointer is handed over: procs has to outlive dm, which holds through the member
        // order and the explicit reset in TearDown.
        dm->cntRemote->setProcedureHost(&procs);
        dm->ZembricADOSecurity1.LinkStr = db->params().toLinkString();
        dm->ConnectDatabase();
        SystemInfo.LoginUserName = QStringLiteral("张三");
        // The login date and the current period have to agree on March 2024; new bills are checked
        // for the period 202403.
        SystemInfo.LoginDate = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
        SystemInfo.CurYYYYMM = QStringLiteral("202403");
        Global->OpenMasterSQL = QStringLiteral("1=1");
        Global->OpenDetailSQL = QStringLiteral("1=1");
    }

    // The order matters: the form goes while its data module still exists, the module goes before
    // the database fixture is torn down, and the login state is cleared so that it does not leak
    // into the next test.
    void TearDown() override
    {
        form.reset();
        dm.reset();
        SystemInfo.clear();
        EngineTest::TearDown();
    }

    // Builds a form of the given class and keeps it in the fixture. The returned pointer is for
    // use only: it must not be deleted, and it dangles after the next open() or TearDown.
    template<typename Form>
    Form *open(const BillDeclaration &bill)
    {
        auto *f = new Form(bill);
        // The new form is already built when reset destroys the previous one, so in a loop two
        // forms exist for a moment.
        form.reset(f);
        return f;
    }

    // A new bill with one line of the item GX1, pieces given.
    void enterBill(TFormDoubleTableROOT *f, double pieces)
    {
        // The new bill has to exist first, since the assignments below go to its current line.
        f->ActionNewExecute();
        DataSet *lines = f->qryDetail;
        lines->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("GX1"));
        lines->setFieldValue(QStringLiteral("STOREID"), QStringLiteral("01"));
        // Only pieces are entered, not the weight; a caller who needs the weight has to run
        // ButtonLLJZClick afterwards.
        lines->setFieldValue(QStringLiteral("UNITQTY"), pieces);
        lines->setFieldValue(QStringLiteral("UNITPRICE"), 4000);
    }

    // Text of a field in the current master row. A null value comes back as an empty string, so
    // callers can test with isEmpty.
    QString masterText(TFormDoubleTableROOT *f, const char *field)
    {
        return f->qryMaster->fieldValue(QLatin1String(field)).toString();
    }

    GlobalScope global;
    ScriptedDialogs dialogs;
    ProcedureRegistry procs;
    std::unique_ptr<TDmData> dm;
    // Held as QWidget because the tests open two unrelated-looking form classes through one
    // member; its virtual destructor makes deleting through the base correct.
    std::unique_ptr<QWidget> form;
};

// The whole road of a bill on each base: drawn keys and number, a line
// converted between pieces and weight, saved, the number re-checked,
// posted, footers shown.
TEST_P(DoubleTableTest, BillOnEachBaseIsEnteredSavedAndPosted)
{
    // The opener is a function rather than a ready form, so each form is created inside its own
    // turn of the loop, after the tally handler for its table is in place.
    struct Base
    {
        const char *name;
        std::function<TFormDoubleTableROOT *()> open;
        QString table;
    };
    const Base bases[] = {
        {"TFormDoubleTable", [this] { return open<TFormDoubleTable>(stockIn()); }, QStringLiteral("STOREQTRKM")},
        {"TFormDoubleTable2011", [this] { return open<TFormDoubleTable2011>(purchaseReceipt()); },
         QStringLiteral("STORECGRKM")},
    };
    for (const Base &base : bases) {
        SCOPED_TRACE(base.name);
        QStringList posted;
        // Stands in for the real posting of this table: it notes the bill's ID and returns a
        // default answer, which the form takes as success. The list it writes to is declared first
        // and so outlives it.
        ScopedTallyHandler tally(base.table, {[&posted](const TallyBill &bill) {
                                                  posted << bill.billId;
                                                  return TallyAnswer{};
                                              },
                                              {}});
        TFormDoubleTableROOT *f = base.open();
        EXPECT_TRUE(f->qryMaster->isActive());
        enterBill(f, 40);
        // Keys and number are there before anything is typed.
        const QString billId = masterText(f, "BILLID");
        const QString code = masterText(f, "CODE");
        EXPECT_FALSE(billId.isEmpty());
        // Both prefixes are accepted because the same body runs for the stock-in bill (QR) and the
        // purchase receipt (CR).
        EXPECT_TRUE(code.startsWith(QStringLiteral("CR")) || code.startsWith(QStringLiteral("QR"))) << code.toStdString();
        EXPECT_EQ(masterText(f, "YYYYMM"), QStringLiteral("202403"));
        EXPECT_EQ(masterText(f, "MAKEMAN"), QStringLiteral("张三"));
        EXPECT_FALSE(f->qryDetail->fieldValue(QStringLiteral("ITEMNO")).toString().isEmpty());
        EXPECT_EQ(f->qryDetail->fieldValue(QStringLiteral("PRICETYPE")).toInt(), 1);

        // 25 kg a piece: 40 pieces are one tonne, and back.
        f->ButtonLLJZClick();
        // Decimals are compared exactly, without a tolerance: 40 × 25 / 1000 must be 1 and nothing
        // near it.
        EXPECT_EQ(f->qryDetail->fieldByName(QStringLiteral("QUANTITY"))->asDecimal(), 1.0_d);
        f->qryDetail->setFieldValue(QStringLiteral("QUANTITY"), 2.0);
        f->ButtonLLJLClick();
        EXPECT_EQ(f->qryDetail->fieldByName(QStringLiteral("UNITQTY"))->asDecimal(), 80.0_d);
        // Packs of ten: 3 packs and 4 pieces.
        f->qryDetail->setFieldValue(QStringLiteral("JianShu"), 3);
        f->qryDetail->setFieldValue(QStringLiteral("LingTou"), 4);
        EXPECT_EQ(f->qryDetail->fieldByName(QStringLiteral("UNITQTY"))->asDecimal(), 34.0_d);
        EXPECT_FALSE(f->qryDetail->fieldValue(QStringLiteral("FuZhuQTY")).toString().isEmpty());
        // Works the weight out again from the 34 pieces: 34 × 25 / 1000 = 0.85, which the footers
        // below expect.
        f->ButtonLLJZClick();

        // Another workstation takes the number meanwhile: a fresh one, silently.
        conn->exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, FLAGPOST) VALUES ('OTHER', ?, 0)").arg(base.table),
                   {code});
        // Boxes are counted from here, since the second turn of the loop starts with those of the
        // first already recorded.
        const int boxes = dialogs.count();
        f->ActionPostExecute();
        EXPECT_EQ(dialogs.count(), boxes);
        EXPECT_FALSE(f->DBOperation1->NeedSaveFlag);
        // Looked up by BILLID in the table itself: the key drawn at the start must survive the
        // save while the number changes.
        const QString stored = conn->scalar(QStringLiteral("SELECT CODE FROM %1 WHERE BILLID = ?").arg(base.table),
                                            {billId})
                                   .toString();
        EXPECT_FALSE(stored.isEmpty());
        EXPECT_NE(stored, code);
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BILLID = ?").arg(f->declaration().detailTable),
                               {billId})
                      .toInt(),
                  1);

        // Footers: the total caption and the sums of the lines.
        ASSERT_TRUE(f->qryMaster->locate(QStringLiteral("BILLID"), billId));
        f->UpdateFooters();
        EXPECT_EQ(f->wwDBGrid1->footer(QStringLiteral("GOODSNAME")), QStringLiteral("      合     计"));
        // Footers are compared as text, so the format counts too: two decimals for pieces and
        // amounts, three for weights, and a comma between thousands.
        EXPECT_EQ(f->wwDBGrid1->footer(QStringLiteral("UNITQTY")), QStringLiteral("34.00"));
        EXPECT_EQ(f->wwDBGrid1->footer(QStringLiteral("QUANTITY")), QStringLiteral("0.850"));
        EXPECT_EQ(f->wwDBGrid1->footer(QStringLiteral("AMT")), QStringLiteral("3,400.00"));
        EXPECT_EQ(f->wwDBGrid1->footer(QStringLiteral("LLZhongLiang")), QStringLiteral("0.850"));

        // An edited bill keeps its number even when it is taken.
        f->ActionEditExecute();
        f->qryMaster->setFieldValue(QStringLiteral("MEMO"), QStringLiteral("改"));
        f->ActionPostExecute();
        EXPECT_EQ(masterText(f, "CODE"), stored);

        f->ActionAccountExecute();
        EXPECT_EQ(posted, QStringList{billId});
        EXPECT_EQ(dialogs.last().text, QStringLiteral("本次记帐成功"));
        EXPECT_EQ(masterText(f, "FLAGPOSTNAME"), QStringLiteral("已记帐"));
        // A refusal shows its box first and then throws SilentAbort, so the reason is read from
        // the last dialog.
        EXPECT_THROW(f->ActionAccountExecute(), SilentAbort);
        EXPECT_EQ(dialogs.last().text, QStringLiteral("此单据已经记帐，不能重复记帐"));
    }
}

// A declaration that names its kind takes the title, tables and stock
// direction from the catalogue, and its new bills carry the kind's code.
TEST_P(DoubleTableTest, DeclarationNamingItsKindTakesTheRestFromTheCatalogue)
{
    // Title, tables, prefix and direction are left unset on purpose; the values checked below can
    // only come from billType.
    BillDeclaration bill;
    bill.formName = QStringLiteral("FormQTRKBILL");
    bill.billType = 9;
    bill.lineColumns = LineColumns;
    auto *f = open<TFormDoubleTable>(bill);
    EXPECT_EQ(f->Label3->text(), QStringLiteral("入库单"));
    EXPECT_EQ(f->DBOperation1->MasterTableName, QStringLiteral("STOREQTRKM"));
    EXPECT_EQ(f->DBOperation1->DetailTableName, QStringLiteral("STOREQTRKD"));
    EXPECT_EQ(f->DBOperation1->INOUTFLAG, 1);
    f->ActionNewExecute();
    EXPECT_EQ(masterText(f, "BILLTYPE"), QStringLiteral("9"));
    f->ActionCancelExecute();
    // Opening, starting a new bill and cancelling it must all pass without a box.
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_P(DoubleTableTest, CommandsRefuseWhatTheyCannotDo)
{
    // The fixture inserts no bills, so the list starts out empty and the commands that need a
    // current bill have nothing to work on.
    auto *f = open<TFormDoubleTable2011>(purchaseReceipt());
    // Empty list.
    EXPECT_THROW(f->ActionEditExecute(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("没有单据可以修改"));
    EXPECT_THROW(f->ActionAccountExecute(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("没有单据可以记帐"));
    EXPECT_THROW(f->ToolButton2Click(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("没有单据可以取消记帐"));

    // Items without a factor refuse every conversion and leave the line.
    f->ActionNewExecute();
    // GX0 has 0 for both the piece weight and the metre weight, so one item triggers all four
    // refusals.
    f->qryDetail->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("GX0"));
    f->qryDetail->setFieldValue(QStringLiteral("UNITQTY"), 7);
    f->qryDetail->setFieldValue(QStringLiteral("QUANTITY"), 3);
    // Each command is paired with the end of its message; the loop puts the item's name in front.
    const std::pair<void (TFormDoubleTable2011::*)(), const char *> refusals[] = {
        {&TFormDoubleTable2011::ButtonLLJZClick, "没有定义理算系数，不可以进行从数量→重量的换算"},
        {&TFormDoubleTable2011::ButtonLLJLClick, "没有定义理算系数，不可以进行从重量→数量的换算"},
        {&TFormDoubleTable2011::ButtonMiZhongClick, "没有定义米重，不可以进行从总米数→重量的换算"},
        {&TFormDoubleTable2011::ButtonMiChangClick, "没有定义米重，不可以进行从重量→总米数的换算"},
    };
    for (const auto &[command, text] : refusals) {
        EXPECT_THROW((f->*command)(), SilentAbort);
        EXPECT_EQ(dialogs.last().text, QStringLiteral("钢材:【无系数】") + QString::fromUtf8(text));
    }
    // Pieces and weight are still the 7 and 3 typed in, although 3 does not follow from 7: no
    // refused command wrote a partial result.
    EXPECT_EQ(f->qryDetail->fieldValue(QStringLiteral("UNITQTY")).toDouble(), 7);
    EXPECT_EQ(f->qryDetail->fieldValue(QStringLiteral("QUANTITY")).toDouble(), 3);

    // Metres and weight: 12.5 kg a metre, 200 metres are 2.5 tonnes.
    f->qryDetail->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("GX1"));
    f->qryDetail->setFieldValue(QStringLiteral("ZongLen"), 200);
    f->ButtonMiZhongClick();
    EXPECT_EQ(f->qryDetail->fieldByName(QStringLiteral("QUANTITY"))->asDecimal(), 2.5_d);
    // Cleared so that the 200 checked next must come from the conversion, 2.5 × 1000 / 12.5, and
    // not from the earlier entry.
    f->qryDetail->setFieldValue(QStringLiteral("ZongLen"), 0);
    f->ButtonMiChangClick();
    EXPECT_EQ(f->qryDetail->fieldByName(QStringLiteral("ZongLen"))->asDecimal(), 200);
    // 6.165 kg a metre over 8.7 metres is 0.0536355 t, half up to 0.053636
    // (0.0536354999… in binary); back, 0.053636 t are 8.7001 metres
    // (8.70008110…), rounded once to the length's four decimals.
    f->qryDetail->setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("GX2"));
    f->qryDetail->setFieldValue(QStringLiteral("ZongLen"), 8.7);
    f->ButtonMiZhongClick();
    // The expected value is parsed from text, so it never passes through a binary double that
    // could blur the last decimal.
    EXPECT_EQ(f->qryDetail->fieldByName(QStringLiteral("QUANTITY"))->asDecimal(), Decimal::parse(u"0.053636").value());
    f->ButtonMiChangClick();
    EXPECT_EQ(f->qryDetail->fieldByName(QStringLiteral("ZongLen"))->asDecimal(), Decimal::parse(u"8.7001").value());

    // The price-type cell toggles between weight and pieces.
    f->wwDBComboDlgGOODSUNITCustomDlg();
    EXPECT_EQ(f->qryDetail->fieldValue(QStringLiteral("PRICETYPENAME")).toString(), QStringLiteral("数量"));
    f->ActionCancelExecute();
    EXPECT_FALSE(f->DBOperation1->NeedSaveFlag);
}

TEST_P(DoubleTableTest, ToolbarFollowsTheStateWhileShortcutsStay)
{
    auto *f = open<TFormDoubleTable>(stockIn());
    // Controls are found by object name, so renaming one makes the lookup return null; the
    // assertion below stops the test before such a pointer is used.
    auto *newButton = f->findChild<QToolButton *>(QStringLiteral("ToolButtonNEW"));
    auto *saveButton = f->findChild<QToolButton *>(QStringLiteral("ToolButtonPOST"));
    auto *cancel = f->findChild<QAction *>(QStringLiteral("ActionCancel"));
    ASSERT_TRUE(newButton && saveButton && cancel);
    EXPECT_EQ(cancel->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_TRUE(newButton->isEnabled());
    EXPECT_FALSE(saveButton->isEnabled());
    enterBill(f, 1);
    EXPECT_FALSE(newButton->isEnabled());
    EXPECT_TRUE(saveButton->isEnabled());
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_TRUE(f->wwDBGrid1->isEditable());
    // Goes through the action, the same path a menu or the shortcut takes, rather than calling the
    // form's method.
    cancel->trigger();
    EXPECT_FALSE(f->DBOperation1->NeedSaveFlag);
    EXPECT_TRUE(newButton->isEnabled());
    EXPECT_FALSE(f->wwDBGrid1->isEditable());

    // Closing with a bill being entered asks; Cancel keeps the window.
    enterBill(f, 1);
    // The answer has to be queued before the call that asks. After Cancel the bill is still being
    // entered, so the next check asks again and No lets the window close without saving.
    dialogs.answer(DialogButton::Cancel);
    EXPECT_FALSE(f->canCloseWithoutLoss());
    dialogs.answer(DialogButton::No);
    EXPECT_TRUE(f->canCloseWithoutLoss());
}

TEST_P(DoubleTableTest, PrintTotalsAndPreview)
{
    auto *f = open<TFormDoubleTable2011>(purchaseReceipt());
    Report report;
    // With true the totals are filled in. No bill exists, so they are zeros in their usual
    // formats, down to the amount in words.
    f->SetPrintVariables(report, true);
    EXPECT_EQ(report.variable(QStringLiteral("数量合计")).toString(), QStringLiteral("0.00"));
    EXPECT_EQ(report.variable(QStringLiteral("重量合计")).toString(), QStringLiteral("0.000"));
    EXPECT_EQ(report.variable(QStringLiteral("金额大写")).toString(), QStringLiteral("零圆整"));
    EXPECT_EQ(report.variable(QStringLiteral("货款总计")).toDouble(), 0.0);
    // A hidden column gives an empty total.
    EXPECT_EQ(report.variable(QStringLiteral("税金合计")).toString(), QString());
    Report designing;
    f->SetPrintVariables(designing, false);
    // Checks that the name is absent altogether, which differs from the hidden column above, whose
    // total reads as empty text.
    EXPECT_FALSE(designing.data().variables.contains(QStringLiteral("重量合计")));
    // The receipt's shipped template is previewed.
    QStringList presented;
    Report::setPresenter([&presented](QDialog &d) { presented << d.windowTitle(); });
    f->ToolButtonPRINTClick();
    // The presenter is shared by all reports and holds a reference to a local list, so it is
    // removed before that list goes out of scope.
    Report::setPresenter({});
    EXPECT_EQ(presented.size(), 1);
}

} // namespace

// The tests above are value-parameterised, and googletest runs such tests only for a suite that is
// instantiated.
NORVIK_ENGINE_TESTS(DoubleTableTest);
