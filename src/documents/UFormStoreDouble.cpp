#include "UFormStoreDouble.h"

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
#include "platform/SqlConnection.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using namespace BillFormBuilder;

namespace TradeBill {

HeaderRows::HeaderRows(QWidget *panel, DataSource *master)
    : m_panel(panel), m_master(master), m_rows(new QVBoxLayout)
{
    static_cast<QBoxLayout *>(panel->layout())->addLayout(m_rows, 1);
}

QHBoxLayout *HeaderRows::row()
{
    auto *r = new QHBoxLayout;
    m_rows->addLayout(r);
    return r;
}

std::pair<QLabel *, DBLookupCombo *> HeaderRows::lookup(QHBoxLayout *row, const QString &caption, const char *name,
                                                        DataSet *list, const QString &field, const QString &key,
                                                        const QString &display)
{
    auto *label = new QLabel(caption, m_panel);
    row->addWidget(label);
    auto *combo = new DBLookupCombo(m_panel);
    combo->setObjectName(QLatin1String(name));
    combo->setLookup(list, key, display);
    combo->setDataSource(m_master, field);
    row->addWidget(combo);
    editable << combo;
    return {label, combo};
}

DBCheckBox *HeaderRows::check(QHBoxLayout *row, const QString &caption, const char *name, const QString &field)
{
    auto *box = new DBCheckBox(caption, m_panel);
    box->setObjectName(QLatin1String(name));
    box->bind(m_master, field, 1, 0);
    row->addWidget(box);
    return box;
}

QLineEdit *HeaderRows::edit(QHBoxLayout *row, const QString &caption, const char *name, const QString &field)
{
    QLineEdit *e = fieldEdit(m_panel, row, caption, name, m_master, field);
    editable << e;
    return e;
}

QLineEdit *HeaderRows::pickEdit(QHBoxLayout *row, const QString &caption, const char *name, const QString &field,
                                std::function<void()> pick)
{
    QLineEdit *e = fieldEdit(m_panel, row, caption, name, m_master, field, true);
    QAction *button = e->addAction(QIcon(), QLineEdit::TrailingPosition);
    button->setText(QStringLiteral(":::"));
    QObject::connect(button, &QAction::triggered, e, pick);
    editable << e;
    return e;
}

FreightTotals::FreightTotals(TFormDoubleTableROOT *form, Freight::Side side)
    : QObject(form), m_form(form), m_side(side), m_panel(new FreightPanel(side, form->dsMaster, form))
{
    auto *root = static_cast<QBoxLayout *>(form->layout());
    root->insertWidget(root->indexOf(form->Panel7) + 1, m_panel);
    connect(m_panel, &FreightPanel::carrierWanted, this, [this](const QString &key, const QString &car) {
        runGuarded([&] {
            if (m_form->qryMaster->isEditing())
                SelectYunShuDW(m_form->qryMaster, key, car);
        });
    });
    connect(form->dsMaster, &DataSource::dataChanged, this, [this](Field *field) {
        // A price, the fees or the direction changed: the totals follow.
        static const QStringList drivers{QStringLiteral("CHACHEPRICE"), QStringLiteral("PANYUNPRICE"),
                                         QStringLiteral("QITAFEIYONG"), QStringLiteral("YUNFEIZHIFUFX"),
                                         QStringLiteral("CHACHESCARTO"), QStringLiteral("PANYUNSCARTO")};
        if (field && drivers.contains(field->fieldName().toUpper()))
            runGuarded([this] { update(); });
    });
    form->qryDetail->afterPost = [this](DataSet &) {
        if (m_form->qryMaster->isEditing())
            update();
    };
}

void FreightTotals::update()
{
    if (m_busy)
        return;
    m_busy = true;
    try {
        Freight::updateTotals(*m_form->qryMaster, *m_form->qryDetail);
    } catch (...) {
        m_busy = false;
        throw;
    }
    m_busy = false;
    m_form->UpdateFooters();
}

void FreightTotals::allocate()
{
    if (!m_form->qryMaster->isEditing())
        return;
    m_busy = true;
    try {
        Freight::allocate(m_side, *m_form->qryMaster, *m_form->qryDetail);
    } catch (...) {
        m_busy = false;
        throw;
    }
    m_busy = false;
    m_form->UpdateFooters();
}

void FreightTotals::checkShares()
{
    Freight::checkShares(m_side, *m_form->qryMaster,
                         m_form->DBOperation1->SumFieldToCents(m_form->qryDetail, QStringLiteral("YunFeiFT")));
}

void terminateOrder(TFormDoubleTableROOT &form, Orders::Side side)
{
    DataSet *master = form.qryMaster;
    if (!master->isActive() || master->isEmpty())
        AbortWithWarning(QStringLiteral("没有订单单据可以终止"));
    const QString code = master->fieldByName(QStringLiteral("CODE"))->asString();
    const QString billId = master->fieldByName(QStringLiteral("BILLID"))->asString();
    const QString already = QStringLiteral("此") + code + QStringLiteral("订单已经中止执行了");
    if (master->fieldByName(QStringLiteral("SFLAG"))->asInteger() == 1)
        AbortWithWarning(already);
    if (!Global->Dialog.AskYesNo(QStringLiteral("中止执行此") + code + QStringLiteral("订单吗？"), ApplicationTitle()))
        return;
    if (!Orders::terminate(*DmData->cntRemote, side, billId))
        AbortWithWarning(already);     // another workstation was first
    form.ToolButton10Click();
    master->locate(QStringLiteral("BILLID"), billId);
}

} // namespace TradeBill

using TradeBill::text;

namespace {

const QString Master = QStringLiteral("STORECGRKM");

const QStringList ListColumns{
    QStringLiteral("BILLDATE\t10\t单据日期\tT"),   QStringLiteral("CODE\t14\t单据号\tT"),
    QStringLiteral("VENDORName\t16\t供应商\tT"),   QStringLiteral("SFLAG\t6\t现款采购\tT"),
    QStringLiteral("YaoPiaoFlag\t4\t要票\tT"),     QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"),
    QStringLiteral("INVOICECODE\t10\t发票号\tT"),  QStringLiteral("INVOICEDATE\t10\t发票日期\tT"),
    QStringLiteral("INVOICENAME\t8\t发票类型\tT"), QStringLiteral("OLDBILLCODE\t10\t原始单号\tT"),
    QStringLiteral("MAKEMAN\t8\t制单人\tT"),       QStringLiteral("POSTMAN\t8\t记帐人\tT"),
};

void calculateMaster(DataSet &master)
{
    if (DmData) {
        DmData->FillVendorFields(&master);
        master.setFieldValue(QStringLiteral("PAYTYPENAME"), DmData->GetPayTypeName(text(&master, "PAYTYPEID")));
        master.setFieldValue(QStringLiteral("BANKNAME"), DmData->GetBankName(text(&master, "BANKID")));
    }
    TradeBill::calculateInvoiceAndFreight(master);
}

} // namespace

BillDeclaration TFormStoreDouble::bill()
{
    BillDeclaration b;
    b.formName = QStringLiteral("FormStoreDouble");
    b.title = QStringLiteral("采购入库");
    b.masterTable = Master;
    b.detailTable = QStringLiteral("STORECGRKD");
    b.prefix = QStringLiteral("RK");
    b.inOutFlag = 1;
    b.lineColumns = TradeBill::lineColumns(Freight::Side::Purchase);
    b.listColumns = ListColumns;
    b.masterCalcFields = TradeBill::masterCalcFields({QStringLiteral("VendorCONTATOR"), QStringLiteral("VendorPHONE"),
                                                     QStringLiteral("PAYTYPENAME"), QStringLiteral("BANKNAME"),
                                                     QStringLiteral("INVOICENAME")});
    b.lineCalcFields = TradeLineMath::calculatedFields(false);
    b.masterCalc = calculateMaster;
    b.lineCalc = [](DataSet &lines) { TradeLineMath::calculate(lines, false); };
    return b;
}

TFormStoreDouble::TFormStoreDouble(QWidget *parent)
    : TFormStoreDouble(Kind::Receipt, bill(), parent)
{
}

TFormStoreDouble::TFormStoreDouble(Kind kind, const BillDeclaration &bill, QWidget *parent)
    : TFormDoubleTable2011(bill, parent)
{
    buildHeader(kind);
    freight = new TradeBill::FreightTotals(this, Freight::Side::Purchase);
    m_editButtons << addLineButton("ButtonFenTan", QStringLiteral("按重量分摊运费"), [this] { ButtonFenTanClick(); });
    if (kind == Kind::Receipt)
        m_editButtons << addLineButton("ButtonSELECT", QStringLiteral("选择订单"), [this] { ButtonSELECTClick(); });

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
    connect(dsMaster, &DataSource::stateChanged, this, [this] { masterStateChanged(); });
    connect(dsMaster, &DataSource::dataChanged, this, [this] { showCashFields(); });
    masterStateChanged();
    showCashFields();
}

void TFormStoreDouble::buildHeader(Kind kind)
{
    TradeBill::HeaderRows rows(Panel7, dsMaster);
    QHBoxLayout *vendor = rows.row();
    wwDBLookupVendor = rows.lookup(vendor, QStringLiteral("供应商："), "wwDBLookupVendor",
                                   DmData ? DmData->Look_VENDOR : nullptr, QStringLiteral("VENDORID"),
                                   QStringLiteral("VENDORID"), QStringLiteral("NAME"))
                           .second;
    // The drop-down lists the vendors themselves, never clients acting as one.
    connect(wwDBLookupVendor, &QComboBox::activated, this, [this] {
        runGuarded([this] {
            if (qryMaster->isEditing())
                qryMaster->setFieldValue(QStringLiteral("VendorFlag"), 0);
        });
    });
    rows.pickEdit(vendor, QStringLiteral("供应商名称："), "wwDBComboDlg1", QStringLiteral("VENDORName"),
                  [this] { runGuarded([this] { wwDBComboDlg1CustomDlg(); }); });
    if (kind == Kind::Receipt) {
        wwCheckBoxSFLAG = rows.check(vendor, QStringLiteral("现款采购"), "wwCheckBox1", QStringLiteral("SFLAG"));
        rows.editable << wwCheckBoxSFLAG;
        connect(wwCheckBoxSFLAG, &QCheckBox::clicked, this, [this] { showCashFields(); });
        auto [payLabel, pay] = rows.lookup(vendor, QStringLiteral("付款方式："), "wwDBLookupPayType",
                                           DmData ? DmData->LOOK_PAYTYPE : nullptr, QStringLiteral("PAYTYPEID"),
                                           QStringLiteral("PAYTYPEID"), QStringLiteral("PAYTYPENAME"));
        auto [bankLabel, bank] = rows.lookup(vendor, QStringLiteral("付款来源："), "wwDBLookupBank",
                                             DmData ? DmData->LOOK_BANK : nullptr, QStringLiteral("BANKID"),
                                             QStringLiteral("BANKID"), QStringLiteral("BANKNAME"));
        m_cashFields << payLabel << pay << bankLabel << bank;
    } else {
        // Set by the terminate command alone.
        wwCheckBoxSFLAG = rows.check(vendor, QStringLiteral("终止执行："), "wwCheckBox1", QStringLiteral("SFLAG"));
        wwCheckBoxSFLAG->setEnabled(false);
    }

    QHBoxLayout *invoice = rows.row();
    if (kind == Kind::Receipt) {
        rows.edit(invoice, QStringLiteral("发票号："), "wwDBEditInvoice", QStringLiteral("INVOICECODE"));
        rows.editable << dateEdit(Panel7, invoice, QStringLiteral("发票日期："), "wwDBDateInvoice", dsMaster,
                                  QStringLiteral("INVOICEDATE"));
    }
    rows.lookup(invoice, QStringLiteral("发票类型："), "wwDBLookupInvoiceType", DmData ? DmData->LOOK_INvoiceTYPE : nullptr,
                QStringLiteral("INVOICEFLAG"), QStringLiteral("INVOICEFLAG"), QStringLiteral("NAME"));
    rows.editable << rows.check(invoice, QStringLiteral("要  票："), "wwCheckBox3", QStringLiteral("YaoPiaoFlag"));
    if (kind == Kind::Receipt)
        rows.check(invoice, QStringLiteral("已开发票"), "wwCheckBox2", QStringLiteral("STATUS"))->setEnabled(false);
    rows.edit(invoice, QStringLiteral("原始单号："), "wwDBEditOldCode", QStringLiteral("OLDBILLCODE"));
    m_masterControls = rows.editable;
}

void TFormStoreDouble::masterStateChanged()
{
    const bool editing = qryMaster->isEditing();
    for (QWidget *w : m_masterControls)
        w->setEnabled(editing);
    for (QWidget *w : m_editButtons)
        w->setEnabled(editing);
    freight->panel()->setEditing(editing);
}

void TFormStoreDouble::showCashFields()
{
    const bool cash = qryMaster->isActive() && qryMaster->recNo() >= 0
                      && qryMaster->fieldByName(QStringLiteral("SFLAG"))->asInteger() == 1;
    for (QWidget *w : m_cashFields)
        w->setVisible(cash);
}

void TFormStoreDouble::wwDBComboDlg1CustomDlg()
{
    if (qryMaster->isEditing())
        SelectVendorView(qryMaster, QStringLiteral("VENDORID"));
}

void TFormStoreDouble::ButtonSELECTClick()
{
    const QString vendor = text(qryMaster, "VENDORID");
    if (vendor.trimmed().isEmpty())
        AbortWithWarning(QStringLiteral("先选择供应商"));
    SelectPurchaseOrderLine(qryDetail, vendor);
}

void TFormStoreDouble::BeforeSaveBill()
{
    freight->checkShares();
}
