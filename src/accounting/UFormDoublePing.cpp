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
#include "platform/Money.h"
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

using namespace BillFormBuilder;

namespace {

const QString TotalLabel = QStringLiteral("           合     计:");

// Thousands separators and two decimals, at most ten significant digits.
QString footerAmount(const Decimal &value)
{
    return Money::footerText(value, Money::Cents);
}

// The column's total over the lines, the one being typed included as it
// stands, rounded half up to cents. Reads the rows without moving or
// posting, so the footers can follow every amount typed.
Decimal linesTotal(const DataSet *lines, const QString &fieldName)
{
    const Field *field = lines && lines->isActive() ? lines->findField(fieldName) : nullptr;
    if (!field)
        return {};
    Decimal sum;
    for (int row = 0; row < lines->recordCount(); ++row)
        sum += Decimal::fromVariant(lines->rowValue(row, field->index()));
    return Money::roundCents(sum);
}

} // namespace

// --- TFormDoublePingROOT ---

TFormDoublePingROOT::TFormDoublePingROOT(const QString &masterTable, const QString &detailTable, QWidget *parent)
    : BillFrame(masterTable, detailTable, parent),
      ADOQuery1(new DataSet(this))
{
    setWindowTitle(QStringLiteral("凭证根模板"));
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);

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

// --- TFormDoublePing ---

TFormDoublePing::TFormDoublePing(const QString &masterTable, const QString &detailTable, QWidget *parent)
    : TFormDoublePingROOT(masterTable, detailTable, parent)
{
    setWindowTitle(QStringLiteral("凭证模板"));
    bindFrame();
    TDBOperation &e = *DBOperation1;
    e.PrintCount = 0;
    e.INOUTFLAG = 0;
    e.wwDBGridBill = wwDBGrid1->view();
    e.ADOCopyRight = ADOQuery1;
    ADOQuery1->setConnection(e.AConnection);
    buildToolBar();
    static_cast<QBoxLayout *>(layout())->insertWidget(0, ToolBar1);
    bindDataSets();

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

void TFormDoublePing::addPostingTools()
{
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
}

void TFormDoublePing::bindDataSets()
{
    ADOQuery1->setSql(QStringLiteral("SELECT * from SYSTEM"));
    ADOQuery1->setWriteMode(WriteMode::Cached);
    ADOQuery1->setUpdateTable(QStringLiteral("SYSTEM"), {QStringLiteral("CredTypeID")});
    qryMaster->addCalculatedField(QStringLiteral("FLAGPOSTNAME"), FieldType::String, 20);
    qryDetail->addCalculatedField(QStringLiteral("ItemMC"), FieldType::String, 200);
    qryDetail->addCalculatedField(QStringLiteral("JHD"), FieldType::Integer);

    qryMaster->onCalcFields = [](DataSet &ds) {
        ds.fieldByName(QStringLiteral("FLAGPOSTNAME"))
            ->setAsString(ds.fieldByName(QStringLiteral("FLAGPOST"))->asInteger() == 1 ? QStringLiteral("已记帐")
                                                                                       : QStringLiteral("      "));
    };
    qryDetail->onCalcFields = [](DataSet &ds) { DmData->FillItemInfoFields(&ds); };
    wwDBGrid1->setDataSet(qryDetail);
    for (const char *money : {"debit", "credit", "AmountPaid"})
        wwDBGrid1->setFieldDelegate(QLatin1String(money), sncDBCurrencyInplaceEdit);
}

void TFormDoublePing::beforeNewBill()
{
    // The key is drawn before the row exists: a failed draw adds no voucher.
    m_drawnKey = GetVoucherBillID();
}

void TFormDoublePing::newBill(DataSet &ds)
{
    const QString key = m_drawnKey;
    ds.fieldByName(QStringLiteral("BILLID"))->setAsString(key);
    // The list's order; the save turns it into period, word and number.
    if (Field *code = ds.findField(QStringLiteral("CODE")))
        code->setAsString(key);
    ds.fieldByName(QStringLiteral("YYYYMM"))->setAsString(SystemInfo.CurCWYYYYMM);
    ds.fieldByName(QStringLiteral("BILLDATE"))->setAsDate(SystemInfo.LoginDate.date());
    ds.fieldByName(QStringLiteral("BillMaker"))->setAsString(SystemInfo.LoginUserName);
}

void TFormDoublePing::newLine(DataSet &ds)
{
    ds.fieldByName(QStringLiteral("ITEMNO"))->setAsString(DmData->GetKeyValue(DBOperation1->DetailTableName));
    ds.fieldByName(QStringLiteral("BILLID"))->setAsString(qryMaster->fieldByName(QStringLiteral("BILLID"))->asString());
}

void TFormDoublePing::linesOpened()
{
    if (!qryMaster->isEditing())
        UpdateFooters();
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
        wwDBGrid1->setFooter(QLatin1String(side), footerAmount(linesTotal(qryDetail, QLatin1String(side))));
}

void TFormDoublePing::saveBill()
{
    DBOperation1->SaveBillPlain();
}

void TFormDoublePing::printVariables(Report &report, bool)
{
    UpdateFooters();
    report.setVariable(QStringLiteral("借方合计"), wwDBGrid1->footer(QStringLiteral("debit")));
    report.setVariable(QStringLiteral("贷方合计"), wwDBGrid1->footer(QStringLiteral("credit")));
}
