#include "UFormDoublePing.h"

#include "FinanceServices.h"
#include "MoneyCells.h"
#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "framework/BillFormBuilder.h"
#include "framework/DBOperation.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/Report.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace BillFormBuilder;

namespace {

const QString TotalLabel = QStringLiteral("           合     计:");

// Thousands separators and two decimals, at most ten significant digits.
QString footerAmount(double value)
{
    QLocale locale(QLocale::C);
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(QString::number(value, 'g', 10).toDouble(), 'f', 2);
}

bool isEmptyList(const DataSet *ds)
{
    return !ds->isActive() || ds->isEmpty();
}

} // namespace

// --- TFormDoublePingROOT ---

TFormDoublePingROOT::TFormDoublePingROOT(QWidget *parent)
    : TFormRoot(parent),
      qryMaster(new DataSet(this)),
      qryDetail(new DataSet(this)),
      dsMaster(new DataSource(qryMaster, this)),
      dsDetail(new DataSource(qryDetail, this)),
      ADOQuery1(new DataSet(this)),
      DBOperation1(new TDBOperation(this)),
      AcReport_BILL_DOUBLE(new Report(this))
{
    setWindowTitle(QStringLiteral("凭证根模板"));
    qryMaster->setObjectName(QStringLiteral("qryMaster"));
    qryDetail->setObjectName(QStringLiteral("qryDetail"));
    dsMaster->setObjectName(QStringLiteral("dsMaster"));
    dsDetail->setObjectName(QStringLiteral("dsDetail"));
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    DBOperation1->setObjectName(QStringLiteral("DBOperation1"));
    AcReport_BILL_DOUBLE->setDataSet(QStringLiteral("单据主表"), qryMaster);
    AcReport_BILL_DOUBLE->setDataSet(QStringLiteral("单据从表"), qryDetail);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    root->addWidget(ToolBar1);

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignCenter);
    QFont titleFont = Label3->font();
    titleFont.setPointSize(titleFont.pointSize() + 8);
    titleFont.setBold(true);
    Label3->setFont(titleFont);
    root->addWidget(Label3);

    auto *head = new QWidget(this);
    head->setObjectName(QStringLiteral("Panel4"));
    m_head = new QHBoxLayout(head);
    m_head->setContentsMargins(0, 0, 0, 0);
    root->addWidget(head);

    wwDBGrid1 = new DataGrid(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setFooterVisible(true);
    wwDBGrid1->view()->setAlternatingRowColors(true);
    wwDBGrid1->view()->verticalHeader()->setDefaultSectionSize(wwDBGrid1->fontMetrics().height() * 13 / 10 + 6);
    root->addWidget(wwDBGrid1, 1);
    sncDBCurrencyInplaceEdit = new MoneyCellDelegate(this);
    sncDBCurrencyInplaceEdit->setObjectName(QStringLiteral("sncDBCurrencyInplaceEdit"));

    auto *foot = new QWidget(this);
    foot->setObjectName(QStringLiteral("Panel3"));
    m_foot = new QHBoxLayout(foot);
    m_foot->setContentsMargins(0, 0, 0, 0);
    root->addWidget(foot);
}

void TFormDoublePingROOT::ConfirmTallyBill()
{
    if (!Global->Dialog.AskYesNo(QStringLiteral("请认真审核数据，记帐后将不能修改。确定记帐吗？"), ApplicationTitle()))
        throw SilentAbort();
}

// --- TFormDoublePing ---

TFormDoublePing::TFormDoublePing(const QString &masterTable, const QString &detailTable, QWidget *parent)
    : TFormDoublePingROOT(parent)
{
    setWindowTitle(QStringLiteral("凭证模板"));
    TDBOperation &e = *DBOperation1;
    e.MasterTableName = masterTable;
    e.DetailTableName = detailTable;
    e.mDataSet = qryMaster;
    e.dDataSet = qryDetail;
    e.AConnection = DmData->cntRemote;
    e.mKeyFieldName = QStringLiteral("BILLID");
    e.PrintCount = 0;
    e.INOUTFLAG = 0;
    e.ProgName = QStringLiteral("NORVIKXP");
    e.wwDBGridBill = wwDBGrid1->view();
    e.FORMCOM = this;
    e.USERNAME = SystemInfo.LoginUserName;
    e.ADOCopyRight = ADOQuery1;
    e.setSaveHandler([this] { ActionPostExecute(); });
    for (DataSet *ds : {qryMaster, qryDetail, ADOQuery1})
        ds->setConnection(DmData->cntRemote);
    buildToolBar();
    bindDataSets(detailTable);

    auto *lines = headLayout();
    lines->addStretch();
    button(this, lines, "ButtonADD", QStringLiteral("增加明细"), [this] { ButtonADDClick(); });
    button(this, lines, "ButtonDEL", QStringLiteral("删除明细"), [this] { ButtonDELClick(); });
    wwDBDateTimePicker1 = dateEdit(this, lines, QStringLiteral("编制日期"), "wwDBDateTimePicker1", dsMaster,
                                   QStringLiteral("BILLDATE"));
    fcLabel4 = fieldLabel(this, lines, "fcLabel4", dsMaster, QStringLiteral("FLAGPOSTNAME"));
    fcLabel4->setVisible(false);
    e.LoadColumnLayout();
}

void TFormDoublePing::buildToolBar()
{
    const auto tool = [this](const char *name, const char *actionName, const QString &caption,
                             const QKeySequence &key, std::function<void()> command) {
        return toolButton(ToolBar1, name, action(this, actionName, caption, key, std::move(command)));
    };
    billCommandButtons(ToolBar1, this,
                       {[this] { ActionFirstExecute(); }, [this] { ActionPriorExecute(); },
                        [this] { ActionNextExecute(); }, [this] { ActionLastExecute(); },
                        [this] { ActionNewExecute(); }, [this] { ActionEditExecute(); },
                        [this] { ActionDeleteExecute(); }, [this] { ActionCancelExecute(); },
                        [this] { ActionPostExecute(); }});
    ToolBar1->addSeparator();
    tool("ToolButtonJieDai", "ActionJieDai", QStringLiteral("借贷"), {}, [this] { ToolButtonJieDaiClick(); });
    tool("ToolButtonZhaoPing", "ActionZhaoPing", QStringLiteral("找平"), {}, [this] { ToolButtonZhaoPingClick(); });
    ToolBar1->addSeparator();
    tool("ToolButton1", "ActionCheck", QStringLiteral("审核"), {}, [this] { ToolButton1Click(); });
    tool("ToolButton2", "ActionUnCheck", QStringLiteral("反审核"), {}, [this] { ToolButton2Click(); });
    // The two posting keys have no button.
    action(this, "ActionAccount", QStringLiteral("记帐"), QKeySequence(Qt::CTRL | Qt::Key_J),
           [this] { ActionAccountExecute(); });
    action(this, "ActionAccountCANCEL", QStringLiteral("取消记帐"), QKeySequence(Qt::CTRL | Qt::Key_Q),
           [this] { ToolButton2Click(); });
    ToolBar1->addSeparator();
    tool("ToolButtonPRINT", "ActionPrint", QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P),
         [this] { ToolButtonPRINTClick(); });
    QToolButton *setCol = tool("ToolButtonSETCOL", "ActionSetCol", QStringLiteral("设置"), {},
                               [this] { ToolButtonSETCOLClick(); });
    auto *menu = new QMenu(setCol);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    menu->addAction(QStringLiteral("设置打印格式"), this, [this] { runGuarded([this] { ToolButtonPrintStyleClick(); }); })
        ->setObjectName(QStringLiteral("N1"));
    menu->addAction(QStringLiteral("设置单据列"), this, [this] { runGuarded([this] { ToolButtonSETCOLClick(); }); })
        ->setObjectName(QStringLiteral("N2"));
    setCol->setMenu(menu);
    setCol->setPopupMode(QToolButton::MenuButtonPopup);
    ToolBar1->addSeparator();
    tool("ToolButtonClose", "ActionClose", QStringLiteral("关闭"), {}, [this] { closeForm(); });
}

void TFormDoublePing::bindDataSets(const QString &detailTable)
{
    for (DataSet *ds : {qryMaster, qryDetail})
        ds->setWriteMode(WriteMode::Cached);
    qryMaster->setUpdateTable(DBOperation1->MasterTableName, {QStringLiteral("BILLID")});
    qryDetail->setUpdateTable(detailTable, {QStringLiteral("ITEMNO")});
    ADOQuery1->setSql(QStringLiteral("SELECT * from SYSTEM"));
    ADOQuery1->setWriteMode(WriteMode::Cached);
    ADOQuery1->setUpdateTable(QStringLiteral("SYSTEM"), {QStringLiteral("CredTypeID")});
    qryMaster->addCalculatedField(QStringLiteral("FLAGPOSTNAME"), FieldType::String, 20);
    qryDetail->addCalculatedField(QStringLiteral("ItemMC"), FieldType::String, 200);
    qryDetail->addCalculatedField(QStringLiteral("JHD"), FieldType::Integer);
    qryDetail->setMasterSource(dsMaster);

    qryMaster->onCalcFields = [](DataSet &ds) {
        ds.fieldByName(QStringLiteral("FLAGPOSTNAME"))
            ->setAsString(ds.fieldByName(QStringLiteral("FLAGPOST"))->asInteger() == 1 ? QStringLiteral("已记帐")
                                                                                       : QStringLiteral("      "));
    };
    qryDetail->onCalcFields = [](DataSet &ds) { DmData->FillItemInfoFields(&ds); };
    // The key is drawn before the row exists: a failed draw adds no voucher.
    auto drawnKey = std::make_shared<QString>();
    qryMaster->beforeInsert = [drawnKey](DataSet &) { *drawnKey = GetVoucherBillID(); };
    qryMaster->afterInsert = [drawnKey](DataSet &ds) {
        const QString key = *drawnKey;
        ds.fieldByName(QStringLiteral("BILLID"))->setAsString(key);
        // The list's order; the save turns it into period, word and number.
        if (Field *code = ds.findField(QStringLiteral("CODE")))
            code->setAsString(key);
        ds.fieldByName(QStringLiteral("YYYYMM"))->setAsString(SystemInfo.CurCWYYYYMM);
        ds.fieldByName(QStringLiteral("BILLDATE"))->setAsDate(SystemInfo.LoginDate.date());
        ds.fieldByName(QStringLiteral("BillMaker"))->setAsString(SystemInfo.LoginUserName);
    };
    qryDetail->afterInsert = [this, detailTable](DataSet &ds) {
        ds.fieldByName(QStringLiteral("ITEMNO"))->setAsString(DmData->GetKeyValue(detailTable));
        ds.fieldByName(QStringLiteral("BILLID"))->setAsString(qryMaster->fieldByName(QStringLiteral("BILLID"))->asString());
    };
    qryDetail->afterOpen = [this](DataSet &) {
        if (!qryMaster->isEditing())
            UpdateFooters();
    };
    qryDetail->afterRefresh = qryDetail->afterOpen;
    qryMaster->afterScroll = [this](DataSet &) { UpdateFooters(); };
    qryMaster->afterRefresh = [this](DataSet &) { UpdateFooters(); };
    connect(dsMaster, &DataSource::stateChanged, this, [this] { masterStateChanged(); });
    connect(dsMaster, &DataSource::dataChanged, this, [this] {
        if (!qryMaster->isEditing() && !qryDetail->isEditing())
            UpdateFooters();
    });
    wwDBGrid1->setDataSet(qryDetail);
    for (const char *money : {"debit", "credit", "AmountPaid"})
        wwDBGrid1->setFieldDelegate(QLatin1String(money), sncDBCurrencyInplaceEdit);
}

void TFormDoublePing::masterStateChanged()
{
    const bool editing = qryMaster->isEditing();
    dsMaster->setAutoEdit(editing);
    dsDetail->setAutoEdit(editing);
    Label3->setStyleSheet(editing ? QStringLiteral("color: red") : QStringLiteral("color: blue"));
}

void TFormDoublePing::FormShow()
{
    TFormRoot::FormShow();
    UpdateFooters();
}

bool TFormDoublePing::canCloseWithoutLoss()
{
    // Unsaved edits go with the form, as the voucher family has no close
    // question.
    return true;
}

void TFormDoublePing::UpdateFooters()
{
    wwDBGrid1->clearFooters();
    wwDBGrid1->setFooter(QStringLiteral("brief"), TotalLabel);
    for (const char *side : {"debit", "credit"})
        wwDBGrid1->setFooter(QLatin1String(side),
                             footerAmount(DBOperation1->SumFieldToCents(qryDetail, QLatin1String(side))));
}

// --- commands ---

void TFormDoublePing::ActionFirstExecute() { DBOperation1->FirstBillDouble(); }
void TFormDoublePing::ActionPriorExecute() { DBOperation1->PriorBillDouble(); }
void TFormDoublePing::ActionNextExecute() { DBOperation1->NextBillDouble(); }
void TFormDoublePing::ActionLastExecute() { DBOperation1->LastBillDouble(); }
void TFormDoublePing::ActionNewExecute() { DBOperation1->NewBillDouble(); }
void TFormDoublePing::ActionCancelExecute()
{
    DBOperation1->CancelBillDouble();
    UpdateFooters();
}

void TFormDoublePing::ActionEditExecute()
{
    BeforeEditBill();
    if (isEmptyList(qryMaster))
        AbortWithWarning(QStringLiteral("没有单据可以修改"));
    DBOperation1->EditBillDouble();
}

void TFormDoublePing::ActionDeleteExecute()
{
    BeforeDeleteBill();
    DBOperation1->DeleteBillDouble();
}

void TFormDoublePing::ActionPostExecute()
{
    BeforeSaveBill();
    DBOperation1->SaveBillPlain();
    // A failed save keeps the voucher as the user left it.
    if (!DBOperation1->NeedSaveFlag)
        DBOperation1->RefreshBillDouble();
    UpdateFooters();
}

void TFormDoublePing::ActionAccountExecute()
{
    if (isEmptyList(qryMaster))
        AbortWithWarning(QStringLiteral("没有单据可以记帐"));
    if (qryMaster->fieldByName(QStringLiteral("FLAGPOST"))->asInteger() == 1)
        AbortWithWarning(QStringLiteral("此单据已经记帐，不能重复记帐"));
    DBOperation1->TallyBillDouble();
}

void TFormDoublePing::ToolButton2Click()
{
    if (isEmptyList(qryMaster))
        AbortWithWarning(QStringLiteral("没有单据可以取消记帐"));
    DBOperation1->CancelTallyDouble();
}

void TFormDoublePing::loadTemplate()
{
    QString error;
    const QString path = Report::templatePath(DBOperation1->MasterTableName);
    if (!AcReport_BILL_DOUBLE->loadFromFile(path, &error))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(path, error), QStringLiteral("EFOpenError"));
}

void TFormDoublePing::setPrintVariables()
{
    UpdateFooters();
    AcReport_BILL_DOUBLE->setVariable(QStringLiteral("借方合计"), wwDBGrid1->footer(QStringLiteral("debit")));
    AcReport_BILL_DOUBLE->setVariable(QStringLiteral("贷方合计"), wwDBGrid1->footer(QStringLiteral("credit")));
}

void TFormDoublePing::ToolButtonPRINTClick()
{
    loadTemplate();
    setPrintVariables();
    AcReport_BILL_DOUBLE->preview(this);
}

void TFormDoublePing::ToolButtonPrintStyleClick()
{
    loadTemplate();
    setPrintVariables();
    AcReport_BILL_DOUBLE->designFile(AcReport_BILL_DOUBLE->fileName(), this);
}

void TFormDoublePing::ToolButtonSETCOLClick()
{
    DBOperation1->EditColumnLayout();
}

void TFormDoublePing::ButtonADDClick()
{
    DBOperation1->AddDetailLine();
}

void TFormDoublePing::ButtonDELClick()
{
    BeforeDeleteLine();
    DBOperation1->DeleteDetailLine();
    UpdateFooters();
}
