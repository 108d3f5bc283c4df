#include "UFormXSCKBILL.h"

#include "FreightPanel.h"
#include "TradeBill.h"
#include "TradeLineMath.h"

#include "core/PublicPickers.h"
#include "core/SysParams.h"
#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "framework/BillFormBuilder.h"
#include "framework/UFormSingleTable.h"
#include "platform/Exceptions.h"
#include "platform/Report.h"

#include <QAction>
#include <QBoxLayout>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace BillFormBuilder;
using TradeBill::text;

namespace {

const QString Master = QStringLiteral("STOREXSCKM");

const QStringList ListColumns{
    QStringLiteral("BILLDATE\t10\t单据日期\tT"),   QStringLiteral("CODE\t14\t单据号\tT"),
    QStringLiteral("CLIENTNAME\t16\t客户\tT"),     QStringLiteral("SFLAG\t6\t现款销售\tT"),
    QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"), QStringLiteral("YaoPiaoFlag\t4\t要票\tT"),
    QStringLiteral("STATUS\t6\t已开发票\tT"),      QStringLiteral("INVOICECODE\t10\t发票号\tT"),
    QStringLiteral("INVOICEDATE\t10\t发票日期\tT"), QStringLiteral("INVOICENAME\t8\t发票类型\tT"),
    QStringLiteral("OLDBILLCODE\t10\t原始单号\tT"), QStringLiteral("MAKEMAN\t8\t制单人\tT"),
    QStringLiteral("POSTMAN\t8\t记帐人\tT"),
};

void calculateMaster(DataSet &master)
{
    if (DmData) {
        DmData->FillClientFields(&master);
        master.setFieldValue(QStringLiteral("PAYTYPENAME"), DmData->GetPayTypeName(text(&master, "PAYTYPEID")));
        master.setFieldValue(QStringLiteral("BANKNAME"), DmData->GetBankName(text(&master, "BANKID")));
    }
    TradeBill::calculateInvoiceAndFreight(master);
}

} // namespace

BillDeclaration TFormXSCKBILL::bill()
{
    BillDeclaration b;
    b.formName = QStringLiteral("FormXSCKBILL");
    b.title = QStringLiteral("销售出库");
    b.masterTable = Master;
    b.detailTable = QStringLiteral("STOREXSCKD");
    b.prefix = QStringLiteral("XK");
    b.inOutFlag = -1;
    b.lineColumns = TradeBill::lineColumns(Freight::Side::Sales, QStringLiteral("总长(米)"));
    b.listColumns = ListColumns;
    b.masterCalcFields = TradeBill::masterCalcFields({QStringLiteral("ClientCONTATOR"), QStringLiteral("ClientPHONE"),
                                                     QStringLiteral("PAYTYPENAME"), QStringLiteral("BANKNAME"),
                                                     QStringLiteral("INVOICENAME")});
    b.lineCalcFields = TradeLineMath::calculatedFields(true);
    b.masterCalc = calculateMaster;
    b.lineCalc = [](DataSet &lines) { TradeLineMath::calculate(lines, true); };
    return b;
}

TFormXSCKBILL::TFormXSCKBILL(QWidget *parent)
    : TFormDoubleTable2011(bill(), parent)
{
    buildHeader();
    m_editButtons << addLineButton("ButtonFenTan", QStringLiteral("按重量分摊运费"), [this] { ButtonFenTanClick(); })
                  << addLineButton("ButtonSELECT", QStringLiteral("选择订单"), [this] { ButtonSELECTClick(); });
    bindMenus();
    chainEvents();
    connect(dsMaster, &DataSource::stateChanged, this, [this] { masterStateChanged(); });
    connect(dsMaster, &DataSource::dataChanged, this, [this](Field *field) {
        showCashFields();
        // A price, the fees or the direction changed: the totals follow.
        static const QStringList drivers{QStringLiteral("CHACHEPRICE"), QStringLiteral("PANYUNPRICE"),
                                         QStringLiteral("QITAFEIYONG"), QStringLiteral("YUNFEIZHIFUFX"),
                                         QStringLiteral("CHACHESCARTO"), QStringLiteral("PANYUNSCARTO")};
        if (field && drivers.contains(field->fieldName().toUpper()) && !m_updatingTotals) {
            m_updatingTotals = true;
            runGuarded([this] { Freight::updateTotals(*qryMaster, *qryDetail); });
            m_updatingTotals = false;
        }
    });
    masterStateChanged();
    showCashFields();
}

void TFormXSCKBILL::buildHeader()
{
    auto *panel = static_cast<QBoxLayout *>(Panel7->layout());
    auto *rows = new QVBoxLayout;
    panel->addLayout(rows, 1);
    const auto row = [rows] {
        auto *r = new QHBoxLayout;
        rows->addLayout(r);
        return r;
    };
    const auto lookup = [this](QHBoxLayout *r, const QString &caption, const char *name, DataSet *list,
                               const QString &field, const QString &key, const QString &display) {
        auto *label = new QLabel(caption, Panel7);
        r->addWidget(label);
        auto *combo = new DBLookupCombo(Panel7);
        combo->setObjectName(QLatin1String(name));
        combo->setLookup(list, key, display);
        combo->setDataSource(dsMaster, field);
        r->addWidget(combo);
        m_masterControls << combo;
        return std::make_pair(label, combo);
    };
    const auto check = [this](QHBoxLayout *r, const QString &caption, const char *name, const QString &field) {
        auto *box = new DBCheckBox(caption, Panel7);
        box->setObjectName(QLatin1String(name));
        box->bind(dsMaster, field, 1, 0);
        r->addWidget(box);
        connect(box, &QCheckBox::clicked, this, [this] { showCashFields(); });
        return box;
    };

    QHBoxLayout *client = row();
    wwDBLookupClient = lookup(client, QStringLiteral("客户："), "wwDBLookupClient", DmData ? DmData->LOOK_VIEWCLIENT : nullptr,
                              QStringLiteral("CLIENTID"), QStringLiteral("CLIENTID"), QStringLiteral("NAME"))
                           .second;
    connect(wwDBLookupClient, &QComboBox::activated, this, [this](int index) {
        runGuarded([this, index] {
            DataSet *list = DmData ? DmData->LOOK_VIEWCLIENT : nullptr;
            if (!list || !qryMaster->isEditing() || index < 0 || index >= list->recordCount())
                return;
            qryMaster->setFieldValue(QStringLiteral("ClientFlag"),
                                     list->rowValue(index, list->fieldByName(QStringLiteral("CLIENTFlag"))->index()));
        });
    });
    QLineEdit *name = fieldEdit(Panel7, client, QStringLiteral("客户名称："), "wwDBComboDlg1", dsMaster,
                                QStringLiteral("CLIENTNAME"), true);
    QAction *pick = name->addAction(QIcon(), QLineEdit::TrailingPosition);
    pick->setText(QStringLiteral("..."));
    connect(pick, &QAction::triggered, this, [this] { runGuarded([this] { wwDBComboDlg1CustomDlg(); }); });
    m_masterControls << name;
    m_masterControls << check(client, QStringLiteral("现款销售"), "wwCheckBox1", QStringLiteral("SFLAG"));
    auto [payLabel, pay] = lookup(client, QStringLiteral("收款方式："), "wwDBLookupPayType",
                                  DmData ? DmData->LOOK_PAYTYPE : nullptr, QStringLiteral("PAYTYPEID"),
                                  QStringLiteral("PAYTYPEID"), QStringLiteral("PAYTYPENAME"));
    auto [bankLabel, bank] = lookup(client, QStringLiteral("收款去向："), "wwDBLookupBank",
                                    DmData ? DmData->LOOK_BANK : nullptr, QStringLiteral("BANKID"),
                                    QStringLiteral("BANKID"), QStringLiteral("BANKNAME"));
    m_cashFields << payLabel << pay << bankLabel << bank;

    QHBoxLayout *invoice = row();
    m_masterControls << fieldEdit(Panel7, invoice, QStringLiteral("发票号："), "wwDBEditInvoice", dsMaster,
                                  QStringLiteral("INVOICECODE"))
                     << dateEdit(Panel7, invoice, QStringLiteral("发票日期："), "wwDBDateInvoice", dsMaster,
                                 QStringLiteral("INVOICEDATE"));
    lookup(invoice, QStringLiteral("发票类型："), "wwDBLookupInvoiceType", DmData ? DmData->LOOK_INvoiceTYPE : nullptr,
           QStringLiteral("INVOICEFLAG"), QStringLiteral("INVOICEFLAG"), QStringLiteral("NAME"));
    m_masterControls << check(invoice, QStringLiteral("要票"), "wwCheckBox3", QStringLiteral("YaoPiaoFlag"));
    check(invoice, QStringLiteral("已开发票"), "wwCheckBox2", QStringLiteral("STATUS"))->setEnabled(false);
    m_masterControls << fieldEdit(Panel7, invoice, QStringLiteral("原始单号："), "wwDBEditOldCode", dsMaster,
                                  QStringLiteral("OLDBILLCODE"));

    freightPanel = new FreightPanel(Freight::Side::Sales, dsMaster, this);
    auto *root = static_cast<QBoxLayout *>(layout());
    root->insertWidget(root->indexOf(Panel7) + 1, freightPanel);
    connect(freightPanel, &FreightPanel::carrierWanted, this, [this](const QString &key, const QString &car) {
        runGuarded([&] {
            if (qryMaster->isEditing())
                SelectYunShuDW(qryMaster, key, car);
        });
    });
}

void TFormXSCKBILL::bindMenus()
{
    auto *print = findChild<QToolButton *>(QStringLiteral("ToolButtonPRINT"));
    auto *formats = new QMenu(print);
    formats->setObjectName(QStringLiteral("PopupMenuPrint"));
    formats->addAction(QStringLiteral("打印格式一"), this, [this] { runGuarded([this] { MenuItem1Click(); }); })
        ->setObjectName(QStringLiteral("MenuItem1"));
    formats->addAction(QStringLiteral("打印格式二"), this, [this] { runGuarded([this] { MenuItem2Click(); }); })
        ->setObjectName(QStringLiteral("MenuItem2"));
    print->setMenu(formats);
    print->setPopupMode(QToolButton::MenuButtonPopup);

    auto *setup = findChild<QMenu *>(QStringLiteral("PopupMenu1"));
    auto *n1 = setup->findChild<QAction *>(QStringLiteral("N1"));
    n1->setText(QStringLiteral("设置打印格式一"));
    disconnect(n1, &QAction::triggered, this, nullptr);
    connect(n1, &QAction::triggered, this, [this] { runGuarded([this] { N1Click(); }); });
    auto *n3 = new QAction(QStringLiteral("设置打印格式二"), setup);
    n3->setObjectName(QStringLiteral("N3"));
    connect(n3, &QAction::triggered, this, [this] { runGuarded([this] { N3Click(); }); });
    setup->insertAction(setup->findChild<QAction *>(QStringLiteral("N2")), n3);

    // The delivery asks its own questions before the base posting.
    auto *account = findChild<QAction *>(QStringLiteral("ActionAccount"));
    disconnect(account, &QAction::triggered, this, nullptr);
    connect(account, &QAction::triggered, this, [this] { runGuarded([this] { ActionAccountExecute(); }); });
}

void TFormXSCKBILL::chainEvents()
{
    const DataSet::Event masterInsert = qryMaster->afterInsert;
    qryMaster->afterInsert = [masterInsert](DataSet &ds) {
        if (masterInsert)
            masterInsert(ds);
        ds.setFieldValue(QStringLiteral("YunFeiZhiFuFX"), Freight::WePay);
    };
    const DataSet::Event lineInsert = qryDetail->afterInsert;
    qryDetail->afterInsert = [lineInsert](DataSet &ds) {
        if (lineInsert)
            lineInsert(ds);
        TradeLineMath::applyNewLineDefaults(ds, DmData ? GetPurchaseTaxRate() : 0.0);
    };
    const DataSet::Event lineOpen = qryDetail->afterOpen;
    qryDetail->afterOpen = [this, lineOpen](DataSet &ds) {
        if (lineOpen)
            lineOpen(ds);
        if (Field *goods = ds.findField(QStringLiteral("GOODSID")))
            goods->onChange = [this](Field &) { goodsChanged(); };
    };
    if (qryDetail->isActive() && qryDetail->afterOpen)
        qryDetail->afterOpen(*qryDetail);
    qryDetail->afterPost = [this](DataSet &) {
        if (!qryMaster->isEditing() || m_updatingTotals)
            return;
        m_updatingTotals = true;
        try {
            Freight::updateTotals(*qryMaster, *qryDetail);
        } catch (...) {
            m_updatingTotals = false;
            throw;
        }
        m_updatingTotals = false;
        UpdateFooters();
    };
}

void TFormXSCKBILL::goodsChanged()
{
    if (!qryMaster->isEditing() || !DmData)
        return;
    if (!qryDetail->isEditing())
        qryDetail->edit();
    DmData->FillSalesPrice(qryDetail);
    // The item's size (SPECNAME) as the starting point of the typed one.
    DataSet *goods = DmData->Look_goods;
    const QString id = qryDetail->fieldByName(QStringLiteral("GOODSID"))->asString();
    if (goods && goods->isActive() && goods->locate(QStringLiteral("GOODSID"), id))
        qryDetail->setFieldValue(QStringLiteral("SpecNameD"), text(goods, "SPECNAME"));
}

void TFormXSCKBILL::masterStateChanged()
{
    const bool editing = qryMaster->isEditing();
    for (QWidget *w : m_masterControls)
        w->setEnabled(editing);
    for (QWidget *w : m_editButtons)
        w->setEnabled(editing);
    if (freightPanel)
        freightPanel->setEditing(editing);
}

void TFormXSCKBILL::showCashFields()
{
    const bool cash = qryMaster->isActive() && qryMaster->recNo() >= 0
                      && qryMaster->fieldByName(QStringLiteral("SFLAG"))->asInteger() == 1;
    for (QWidget *w : m_cashFields)
        w->setVisible(cash);
}

void TFormXSCKBILL::wwDBComboDlg1CustomDlg()
{
    if (qryMaster->isEditing())
        SelectClientView(qryMaster, QStringLiteral("CLIENTID"));
}

void TFormXSCKBILL::ButtonFenTanClick()
{
    if (!qryMaster->isEditing())
        return;
    m_updatingTotals = true;
    try {
        Freight::allocate(Freight::Side::Sales, *qryMaster, *qryDetail);
    } catch (...) {
        m_updatingTotals = false;
        throw;
    }
    m_updatingTotals = false;
    UpdateFooters();
}

void TFormXSCKBILL::ButtonSELECTClick()
{
    const QString client = text(qryMaster, "CLIENTID");
    if (client.trimmed().isEmpty())
        AbortWithWarning(QStringLiteral("先选择客户"));
    SelectSalesOrderLine(qryDetail, client);
}

void TFormXSCKBILL::BeforeSaveBill()
{
    Freight::checkShares(Freight::Side::Sales, *qryMaster,
                         DBOperation1->SumFieldToCents(qryDetail, QStringLiteral("YunFeiFT")));
    TradeBill::checkMinimumSalesPrices(qryDetail);
}

void TFormXSCKBILL::askLineQuestions()
{
    TradeBill::askSalesLineQuestions(
        qryDetail, [this] { return text(qryDetail, "GoodsCode") + text(qryDetail, "GoodsName"); });
}

void TFormXSCKBILL::ActionAccountExecute()
{
    askLineQuestions();
    TFormDoubleTable2011::ActionAccountExecute();
}

Report &TFormXSCKBILL::preparePrint(int format, bool preview)
{
    Report &report = *AcReport_BILL_DOUBLE;
    const QString path = Report::templatePath(Master + (format == 2 ? QStringLiteral("02") : QStringLiteral("01")));
    QString error;
    if (!report.loadFromFile(path, &error))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(path, error), QStringLiteral("EFOpenError"));
    SetPrintVariables(report, preview);
    return report;
}

void TFormXSCKBILL::printFormat(int format, bool preview)
{
    Report &report = preparePrint(format, preview);
    if (preview)
        report.preview(this);
    else
        report.designFile(report.fileName(), this);
}
