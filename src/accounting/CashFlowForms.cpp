/*
 * Lets the user maintain the cash-flow items and enter inflow and outflow amounts per item. The
 * item form writes to CW_Cash, after which the detail flags are recalculated and the list is
 * reloaded. The two amount dialogs share a base that opens the rows of CW_CashItemTMP while it is
 * constructed, so the derived constructors can already read them before they fill the info line
 * and add the buttons. OK first posts the row being edited, because the allocation call and the
 * storing of opening figures come after that write.
 */
#include "CashFlowForms.h"

#include "ModalDialogs.h"
#include "core/FormRegistry.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "database/CashFlow.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/Decimal.h"
#include "platform/ExportFile.h"
#include "platform/Money.h"
#include "platform/SqlCommand.h"
#include "platform/StoredProc.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString ItemsSql = QStringLiteral("SELECT * FROM CW_Cash ORDER BY CW_CashID");
// The left join keeps a work row whose code has no item; its name is then null.
const QString WorkSql = QStringLiteral(
    "select c.CW_CASHID,c.BILLID,c.DEBIT,c.CREDIT,f.name as CW_CashName\n"
    "From CW_CashItemTMP c left join CW_Cash f on (c.CW_CashID=f.CW_CashID)\n"
    "order by c.CW_CASHID");

// A flag other than 1 or -1 gives an empty text, so no direction is shown for it.
QString directionText(int flag)
{
    return flag == 1 ? QStringLiteral("流入") : flag == -1 ? QStringLiteral("流出") : QString();
}

} // namespace

// --- TFormCW_XianJINLXM ---

TFormCW_XianJINLXM::TFormCW_XianJINLXM(QWidget *parent)
    : TFormSingleTable(parent), ADOQuery1(new DataSet(DmData->cntRemote, ItemsSql, this)),
      rbIn(new DBCheckBox(QStringLiteral("流入"), PanelClient)),
      rbOut(new DBCheckBox(QStringLiteral("流出"), PanelClient)),
      lbNote(new QLabel(QStringLiteral("说明：现金流科目编码级数2-2-2-3-3  最多5级编码"), PanelClient))
{
    setObjectName(QStringLiteral("FormCW_XianJINLXM"));
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ADOQuery1->setWriteMode(WriteMode::Immediate);
    // Edits are written to CW_Cash by code. FangXiang is calculated from DCFlag in memory and is
    // no column to be saved.
    ADOQuery1->setUpdateTable(QStringLiteral("CW_Cash"), {QStringLiteral("CW_CashID")});
    ADOQuery1->addCalculatedField(QStringLiteral("FangXiang"), FieldType::String, 10);
    ADOQuery1->onCalcFields = [](DataSet &ds) {
        ds.fieldByName(QStringLiteral("FangXiang"))
            ->setAsString(directionText(ds.fieldByName(QStringLiteral("DCFlag"))->asInteger()));
    };
    // The user types the code; a new item flows in until told otherwise.
    ADOQuery1->afterInsert = [](DataSet &ds) {
        ds.fieldByName(QStringLiteral("DCFlag"))->setAsInteger(1);
        ds.fieldByName(QStringLiteral("DetailFlag"))->setAsInteger(1);
        ds.fieldByName(QStringLiteral("flag_modify"))->setAsInteger(0);
        ds.fieldByName(QStringLiteral("flag_active"))->setAsInteger(0);
    };
    // The texts are trimmed for the test, so a code or name of blanks counts as empty; the stored
    // value itself is not trimmed.
    ADOQuery1->beforePost = [](DataSet &ds) {
        if (ds.fieldByName(QStringLiteral("CW_CashID"))->asString().trimmed().isEmpty())
            AbortWithWarning(QStringLiteral("现金流量编码不能为空！"));
        if (ds.fieldByName(QStringLiteral("Name"))->asString().trimmed().isEmpty())
            AbortWithWarning(QStringLiteral("现金流量名称不能为空！"));
    };
    // Which items are detail items follows from the codes.
    const auto detailFlags = [](DataSet &ds) {
        // The flags are recalculated in the database first, and the refresh then brings them into
        // the list. The current code is remembered beforehand so the cursor can return to it;
        // after the last item is deleted the set is empty and there is nothing to locate.
        CashFlow::refreshDetailFlags(*ds.connection());
        const QString at = ds.isEmpty() ? QString() : ds.fieldByName(QStringLiteral("CW_CashID"))->asString();
        ds.refresh();
        if (!at.isEmpty())
            ds.locate(QStringLiteral("CW_CashID"), at);
    };
    // Both events need this: a new code can turn its parent into a non-detail item, and deleting
    // the last child can turn it back.
    ADOQuery1->afterPost = detailFlags;
    ADOQuery1->afterDelete = detailFlags;

    setTitle(QStringLiteral("现金流量代码设置"));
    cxDBTreeList->treeModel()->setKeyFields(QStringLiteral("CW_CashID"), QStringLiteral("CW_CashID"));
    cxDBTreeList->treeModel()->setColumns({{QStringLiteral("CW_CashID"), QStringLiteral("编码")},
                                           {QStringLiteral("Name"), QStringLiteral("名称")},
                                           {QStringLiteral("FangXiang"), QStringLiteral("方向")}});
    // Read later by ToolButtonDataToClick, so an export shows the same columns as the tree.
    ExportColumns = {{QStringLiteral("CW_CashID"), QStringLiteral("编码")},
                     {QStringLiteral("Name"), QStringLiteral("名称")},
                     {QStringLiteral("FangXiang"), QStringLiteral("方向")}};
    fcLabel1->setText(QStringLiteral("编    码"));
    fcLabel2->setText(QStringLiteral("名    称"));
    wwDBEdit1->setDataField(QStringLiteral("CW_CashID"));
    wwDBEdit8->setDataField(QStringLiteral("Name"));
    wwDBEdit2->setDataField(QStringLiteral("Remark"));
    for (QWidget *hidden : std::initializer_list<QWidget *>{fcLabel3, wwDBEdit2, flag_modify, flag_active, ToolButtonSearch})
        hidden->setVisible(false);

    // 流动方向: two boxes on one field, so ticking one clears the other.
    rbIn->setObjectName(QStringLiteral("rbIn"));
    rbOut->setObjectName(QStringLiteral("rbOut"));
    // The two numbers are the values for ticked and unticked, mirrored between the boxes. With
    // DCFlag at 1, unticking rbIn stores -1, which rbOut shows as ticked, so the direction flips
    // instead of becoming empty.
    rbIn->bind(dsSingle, QStringLiteral("DCFlag"), 1, -1);
    rbOut->bind(dsSingle, QStringLiteral("DCFlag"), -1, 1);
    auto *direction = new QGroupBox(QStringLiteral("流动方向"), PanelClient);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(rbIn);
    directionLayout->addWidget(rbOut);
    directionLayout->addStretch();
    addRecordRow(direction);
    lbNote->setObjectName(QStringLiteral("lbNote"));
    lbNote->setWordWrap(true);
    addRecordRow(lbNote);
    // Attached last, when the handlers, columns and field bindings are already in place.
    setDataSet(ADOQuery1);
}

void TFormCW_XianJINLXM::ToolButtonDataToClick()
{
    GridExport request;
    request.dataSet = ADOQuery1;
    request.columns = ExportColumns;
    request.target.title = QStringLiteral("现金流量代码资料");
    request.target.filter = dictionaryExportFilter();
    request.target.defaultSuffix = QStringLiteral("xls");
    exportGrid(request);
}

void TFormCW_XianJINLXM::FormClose()
{
    // An edit that was not posted is dropped on closing, not saved.
    if (isEditing())
        dataSet()->cancel();
    // Runs at each close while the data module exists, whether or not an item was changed.
    if (DmData)
        SqlCommand::execute(*DmData->cntRemote, QStringLiteral("EXEC Update_Iteminfo_fullname_ALL "));
    TFormSingleTable::FormClose();
}

// --- the allocation dialogs ---

CashFlowWorkDialog::CashFlowWorkDialog(const QString &caption, QWidget *parent)
    : QDialog(parent), ADOQuery1(new DataSet(DmData->cntRemote, WorkSql, this)), wwDBGrid1(new DataGrid(this)),
      lbTitle(new QLabel(caption, this)), lbLine(new QLabel(this))
{
    setWindowTitle(caption);
    // These flags leave a title bar without a close button, so the user leaves through 确定, 取消 or
    // the Esc key.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(720, 480);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ADOQuery1->setWriteMode(WriteMode::Immediate);
    // Both key columns are selected by WorkSql, so an edited amount can be written back to the one
    // row of that item and voucher.
    ADOQuery1->setUpdateTable(QStringLiteral("CW_CashItemTMP"), {QStringLiteral("CW_CashID"), QStringLiteral("BILLID")});
    // The rows are the work rows of the items; none is added or removed here.
    ADOQuery1->beforeInsert = [](DataSet &) { throw SilentAbort(); };
    ADOQuery1->beforeDelete = [](DataSet &) { throw SilentAbort(); };
    // Each entry holds field, width, title and a flag, separated by tabs. The flag is T for the
    // code and name and F for the two amounts the user may edit.
    wwDBGrid1->setColumnList({QStringLiteral("CW_CASHID\t14\t现金流量代码\tT"),
                              QStringLiteral("CW_CashName\t36\t现金流量名称\tT"),
                              QStringLiteral("DEBIT\t14\t流入\tF"), QStringLiteral("CREDIT\t14\t流出\tF")});
    wwDBGrid1->setDataSet(ADOQuery1);
    // The formats are set on the fields of the opened query, so this handler has to be assigned
    // before open() at the end of the constructor.
    ADOQuery1->afterOpen = [](DataSet &ds) {
        for (const char *name : {"DEBIT", "CREDIT"})
            if (Field *f = ds.findField(QLatin1String(name)))
                f->setDisplayFormat(QStringLiteral("##,###.00;-##,###.00;#;#"));
    };
    QFont big = lbTitle->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lbTitle->setFont(big);
    lbTitle->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbTitle);
    layout->addWidget(lbLine);
    layout->addWidget(wwDBGrid1, 1);
    // WorkSql selects from the work table, so the table must be ensured before the query is
    // opened.
    CashFlow::ensureWorkTable(*DmData->cntRemote);
    ADOQuery1->open();
}

// Called by the derived constructors. The click handler reaches the virtual btnOKClick only later,
// when the derived object is complete.
void CashFlowWorkDialog::addButtons()
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Without this, Enter pressed while typing amounts could trigger one of the buttons, since
    // QDialog makes its push buttons auto-default.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // The click does not close the dialog by itself; btnOKClick calls accept() when its work
    // succeeded.
    connect(ok, &QPushButton::clicked, this, [this] { runGuarded([this] { btnOKClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    static_cast<QVBoxLayout *>(layout())->addLayout(buttons);
}

// The cell editor goes first: text still in it has to reach the record before the record is
// posted, or the last amount typed would be missing from the work table.
void CashFlowWorkDialog::postPending()
{
    wwDBGrid1->commitEditor();
    if (ADOQuery1->isEditing())
        ADOQuery1->post();
}

// Returns an empty string when the query is closed or has no rows. Although const, it moves the
// dataset's cursor to the first row and back, so call it after postPending, not in the middle of
// an edit.
QString CashFlowWorkDialog::billId() const
{
    if (!ADOQuery1->isActive() || ADOQuery1->isEmpty())
        return {};
    const int row = ADOQuery1->recNo();
    ADOQuery1->first();
    const QString id = ADOQuery1->fieldByName(QStringLiteral("BILLID"))->asString().trimmed();
    ADOQuery1->setRecNo(row);
    return id;
}

TDLGFormCW_XianJinLLFP::TDLGFormCW_XianJinLLFP(QWidget *parent)
    : CashFlowWorkDialog(QStringLiteral("现金流量金额分配"), parent)
{
    setObjectName(QStringLiteral("DLGFormCW_XianJinLLFP"));
    // The difference is a whole number of cents. Multiplying by the Decimal units in one hundredth
    // keeps the arithmetic in integers: 12345 cents become 123.45.
    const qint64 cents = CashFlow::cashDifference(*DmData->cntRemote, billId());
    // A plain number, as the amount stands.
    lbLine->setText(QStringLiteral("凭证中现金流量科目借方、贷方差额为：")
                    + Decimal::fromUnits(cents * (Decimal::One / 100)).toString());
    addButtons();
}

void TDLGFormCW_XianJinLLFP::btnOKClick()
{
    postPending();
    QString reason;
    int done = 0;
    try {
        // billId() is read after postPending, so moving the cursor meets no open edit. A missing
        // flag counts as 0, as does a call that throws, and both end in the warning with the
        // dialog still open.
        const CashFlowCall::AllocateOut answer = CashFlowCall::Allocate.call(*DmData->cntRemote, {billId()});
        reason = answer.reason;
        done = answer.flag.value_or(0);
    } catch (const std::exception &) {
        done = 0;
    }
    if (done == 0) {
        Global->Dialog.ShowWarning(reason);
        return;
    }
    accept();
}

TDLGFormCW_XianJinLLCSSJ::TDLGFormCW_XianJinLLCSSJ(const QString &period, QWidget *parent)
    : CashFlowWorkDialog(QStringLiteral("现金流量初始数据"), parent)
{
    setObjectName(QStringLiteral("DLGFormCW_XianJinLLCSSJ"));
    lbLine->setText(QStringLiteral("启用财务帐套的会计期间：") + period);
    addButtons();
}

// There is no answer to examine here: the dialog closes once both steps return, and an exception
// from either skips accept() and leaves it open.
void TDLGFormCW_XianJinLLCSSJ::btnOKClick()
{
    postPending();
    CashFlow::storeOpening(*DmData->cntRemote);
    accept();
}

void ShowCashFlowAllocation()
{
    // Each call builds a new dialog, so the work rows are read afresh; it is destroyed when the
    // modal run returns.
    TDLGFormCW_XianJinLLFP dialog;
    ModalDialogs::run(dialog);
}

void ShowCashFlowOpening(const QString &periodText)
{
    TDLGFormCW_XianJinLLCSSJ dialog(periodText);
    ModalDialogs::run(dialog);
}

void registerCashFlowForms()
{
    FormRegistry::registerForm(QStringLiteral("TFormCW_XianJINLXM"), [] { return new TFormCW_XianJINLXM; });
    FormRegistry::registerCommand(QStringLiteral("ShowCashFlowAllocation"), [](const QStringList &) { ShowCashFlowAllocation(); });
    // Without an argument the period is empty and the info line shows just its label.
    FormRegistry::registerCommand(QStringLiteral("ShowCashFlowOpening"),
                                  [](const QStringList &args) { ShowCashFlowOpening(args.value(0)); });
}
