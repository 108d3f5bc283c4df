/*
 * Builds and runs the sales and purchase bills and orders from one declaration. completed() fills
 * the gaps in the declaration before the base form is constructed, then the constructor lays out
 * the header and adds the freight panel and the buttons. Side and role decide the rest: captions
 * and look-ups come from partnerOf(), cash fields belong to bills, termination to orders. While a
 * bill is edited, posted lines and changed fees reach FreightTotals, which recalculates the totals
 * and holds back the updates its own writes would trigger. Saving checks the freight shares and
 * the sales prices; posting asks the sales questions.
 */
#include "TradeBillForm.h"

#include "BatchPick.h"
#include "platform/DataGridEditors.h"

#include "TradeBill.h"
#include "TradeLineMath.h"

#include "core/Pickers.h"
#include "core/PublicPickers.h"
#include "core/SysParams.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "framework/BillFormBuilder.h"
#include "framework/UFormSingleTable.h"
#include "core/syspublic.h"
#include "platform/Exceptions.h"
#include "platform/Money.h"
#include "platform/CurrentValue.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace BillFormBuilder;

namespace TradeBill {

QList<HeaderField> invoiceFields(bool withNumberAndDate, const HeaderField &wantsInvoice)
{
    QList<HeaderField> fields;
    if (withNumberAndDate)
        fields << HeaderField::edit(QStringLiteral("发票号："), "wwDBEditInvoice", QStringLiteral("INVOICECODE"))
               << HeaderField::date(QStringLiteral("发票日期："), "wwDBDateInvoice", QStringLiteral("INVOICEDATE"));
    // The list is handed over as a function, so DmData is looked at when the list is needed, not
    // while the fields are being declared.
    fields << plainLookup(QStringLiteral("发票类型："), "wwDBLookupInvoiceType", QStringLiteral("INVOICEFLAG"),
                          [] { return DmData ? DmData->LOOK_INvoiceTYPE : nullptr; }, QStringLiteral("NAME"))
           << wantsInvoice;
    return fields;
}

HeaderField plainLookup(QString caption, const char *name, const QString &field, std::function<DataSet *()> list,
                        QString display)
{
    return HeaderField::lookup(std::move(caption), name, field, std::move(list), field, std::move(display), 0);
}

QList<HeaderField> cashFields(QString payCaption, QString bankCaption)
{
    return {plainLookup(std::move(payCaption), "wwDBLookupPayType", QStringLiteral("PAYTYPEID"),
                        [] { return DmData ? DmData->LOOK_PAYTYPE : nullptr; }, QStringLiteral("PAYTYPENAME")),
            plainLookup(std::move(bankCaption), "wwDBLookupBank", QStringLiteral("BANKID"),
                        [] { return DmData ? DmData->LOOK_BANK : nullptr; }, QStringLiteral("BANKNAME"))};
}

QList<QWidget *> cashWidgets(const BillFrame &form)
{
    // Finds the controls by the names given in cashFields(), so the two must stay in step, and the
    // header rows must be laid out first.
    QList<QWidget *> widgets;
    for (const char *name : {"wwDBLookupPayType", "wwDBLookupBank"})
        widgets << form.headerLabel(name) << form.headerWidget(name);
    return widgets;
}

HeaderField oldBillCodeField()
{
    return HeaderField::edit(QStringLiteral("原始单号："), "wwDBEditOldCode", QStringLiteral("OLDBILLCODE"));
}

// The form is the QObject parent and deletes this object with itself. Its main layout has to be a
// QBoxLayout with Panel7 already in it, so that the freight panel lands right below the header.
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
        // A change reported without a field is ignored. Names are compared in upper case, so
        // YunFeiZhiFuFX, as newBill() writes it, matches its entry.
        if (field && drivers.contains(field->fieldName().toUpper()))
            runGuarded([this] { update(); });
    });
}

void FreightTotals::linesChanged()
{
    if (m_form->qryMaster->isEditing())
        update();
}

// Runs job with the totals' own updates held off (what it writes to the
// master would ask for them again), then shows the new footers.
void FreightTotals::run(const std::function<void()> &job)
{
    // Cleared on both ways out: left set after an exception, it would silence update() for the
    // rest of the form's life. The footers are refreshed only when the job succeeded.
    m_busy = true;
    try {
        job();
    } catch (...) {
        m_busy = false;
        throw;
    }
    m_busy = false;
    m_form->UpdateFooters();
}

void FreightTotals::update()
{
    // A change the running job makes to the master comes back here through dataChanged and is
    // dropped, which stops the recursion.
    if (!m_busy)
        run([this] { Freight::updateTotals(*m_form->qryMaster, *m_form->qryDetail); });
}

void FreightTotals::allocate()
{
    if (m_form->qryMaster->isEditing())
        run([this] { Freight::allocate(m_side, *m_form->qryMaster, *m_form->qryDetail); });
}

void FreightTotals::checkShares()
{
    // The shares are summed first and rounded to cents once, so the check works on the total and
    // not on rounded lines.
    Freight::checkShares(m_side, *m_form->qryMaster,
                         Money::roundCents(SumFieldDecimal(m_form->qryDetail, QStringLiteral("YunFeiFT"))));
}

} // namespace TradeBill

namespace {

// The partner a side trades with: its look-up, fields and captions.
struct Partner
{
    const char *idField;
    const char *nameField;
    // Written when a partner is chosen from the drop-down: the client list's own CLIENTFlag on
    // sales, 0 on purchases.
    const char *flagField;
    QString caption;
    QString nameCaption;
    const char *lookupName;
    QString cash;
    QString payType;
    QString bank;
    QString wantsInvoice;
};

const Partner &partnerOf(Freight::Side side)
{
    // Built once and returned by reference, so callers may keep the reference or the name pointers
    // for good.
    static const Partner client{"CLIENTID", "CLIENTNAME", "ClientFlag", QStringLiteral("客户："),
                                QStringLiteral("客户名称："), "wwDBLookupClient", QStringLiteral("现款销售"),
                                QStringLiteral("收款方式："), QStringLiteral("收款去向："), QStringLiteral("要票")};
    static const Partner vendor{"VENDORID", "VENDORName", "VendorFlag", QStringLiteral("供应商："),
                                QStringLiteral("供应商名称："), "wwDBLookupVendor", QStringLiteral("现款采购"),
                                QStringLiteral("付款方式："), QStringLiteral("付款来源："), QStringLiteral("要  票：")};
    return side == Freight::Side::Sales ? client : vendor;
}

DataSet *partnerList(Freight::Side side)
{
    if (!DmData)
        return nullptr;
    return side == Freight::Side::Sales ? DmData->LOOK_VIEWCLIENT : DmData->Look_VENDOR;
}

// The master's partner, pay method and bank names, invoice type and freight.
void calculateMaster(Freight::Side side, DataSet &master)
{
    // Without the data module these names stay unfilled, but the invoice type and freight are
    // still calculated.
    if (DmData) {
        if (side == Freight::Side::Sales)
            DmData->FillClientFields(&master);
        else
            DmData->FillVendorFields(&master);
        master.setFieldValue(QStringLiteral("PAYTYPENAME"), DmData->GetPayTypeName(currentValue<QString>(&master, "PAYTYPEID")));
        master.setFieldValue(QStringLiteral("BANKNAME"), DmData->GetBankName(currentValue<QString>(&master, "BANKID")));
    }
    TradeBill::calculateInvoiceAndFreight(master);
}

// Bills that take stock out name the batch of specific identification.
bool issuesStock(const TradeBillDeclaration &trade)
{
    return trade.role == TradeBillDeclaration::Role::Bill && trade.side == Freight::Side::Sales;
}

// The declaration with the trade defaults in what it leaves open.
BillDeclaration completed(const TradeBillDeclaration &trade)
{
    // Works on a copy. The line columns, master fields and master calculation give way to what the
    // declaration brings; the line fields and line calculation are set regardless. It takes the
    // declaration as its argument because it runs before the base class is constructed, when
    // m_trade doesn't exist yet.
    BillDeclaration b = trade.bill;
    const Freight::Side side = trade.side;
    const bool isSales = side == Freight::Side::Sales;
    if (b.lineColumns.isEmpty())
        b.lineColumns = TradeBill::lineColumns(side);
    if (b.masterCalcFields.isEmpty()) {
        const QString prefix = isSales ? QStringLiteral("Client") : QStringLiteral("Vendor");
        b.masterCalcFields = TradeBill::masterCalcFields({prefix + QStringLiteral("CONTATOR"), prefix + QStringLiteral("PHONE"),
                                                          QStringLiteral("PAYTYPENAME"), QStringLiteral("BANKNAME"),
                                                          QStringLiteral("INVOICENAME")});
    }
    if (!b.masterCalc)
        b.masterCalc = [side](DataSet &master) { calculateMaster(side, master); };
    b.lineCalcFields = TradeLineMath::calculatedFields(isSales);
    b.lineCalc = [isSales](DataSet &lines) { TradeLineMath::calculate(lines, isSales); };
    // Comes after the line fields and calculation are assigned, or those assignments would
    // overwrite anything it declares there.
    if (issuesStock(trade))
        BatchCell::declare(b);
    return b;
}

} // namespace

TradeBillForm::TradeBillForm(const TradeBillDeclaration &trade, QWidget *parent)
    : TFormDoubleTable2011(completed(trade), parent), m_trade(trade)
{
    buildHeader();
    freight = new TradeBill::FreightTotals(this, m_trade.side);
    m_editButtons << addLineButton("ButtonFenTan", QStringLiteral("按重量分摊运费"), [this] { ButtonFenTanClick(); });
    if (m_trade.role == TradeBillDeclaration::Role::Bill)
        m_editButtons << addLineButton("ButtonSELECT", QStringLiteral("选择订单"), [this] { ButtonSELECTClick(); });
    else
        m_terminate = addLineButton("Buttonzhongz", QStringLiteral("终止执行"), [this] { ButtonzhongzClick(); });
    connect(dsMaster, &DataSource::dataChanged, this, [this] { showCashFields(); });
    if (issuesStock(m_trade))
        wwDBComboDlg4 = BatchCell::install(this);
    // Virtual calls made by the base constructor don't reach this class, so the state of the
    // buttons and cash fields is set here, once they exist.
    editingChanged(qryMaster->isEditing());
    showCashFields();
}

void TradeBillForm::buildHeader()
{
    using namespace TradeBill;
    const Partner &partner = partnerOf(m_trade.side);
    const bool bill = m_trade.role == TradeBillDeclaration::Role::Bill;
    const Freight::Side side = m_trade.side;
    QList<HeaderField> first{
        plainLookup(partner.caption, partner.lookupName, QLatin1String(partner.idField),
                    [side] { return partnerList(side); }, QStringLiteral("NAME")),
        HeaderField::picked(partner.nameCaption, "wwDBComboDlg1", QLatin1String(partner.nameField),
                            [](BillFrame &form) { static_cast<TradeBillForm &>(form).wwDBComboDlg1CustomDlg(); }),
    };
    if (bill)
        first << HeaderField::check(partner.cash, "wwCheckBox1", QStringLiteral("SFLAG"))
              << cashFields(partner.payType, partner.bank);
    else    // set by the terminate command alone
        first << HeaderField::flag(QStringLiteral("终止执行："), "wwCheckBox1", QStringLiteral("SFLAG"));
    QList<HeaderField> invoice =
        invoiceFields(bill, HeaderField::check(partner.wantsInvoice, "wwCheckBox3", QStringLiteral("YaoPiaoFlag")));
    if (bill)
        invoice << HeaderField::flag(QStringLiteral("已开发票"), "wwCheckBox2", QStringLiteral("STATUS"));
    invoice << oldBillCodeField();
    addHeaderRows(Panel7, {first, invoice});

    wwDBLookupPartner = qobject_cast<DBLookupCombo *>(headerWidget(partner.lookupName));
    // The signal fires on a user's choice, not when a record is loaded, so browsing doesn't
    // rewrite the flag. The index is used as the row in the partner list, hence the range check.
    connect(wwDBLookupPartner, &QComboBox::activated, this, [this](int index) {
        runGuarded([this, index] {
            DataSet *list = partnerList(m_trade.side);
            if (!list || !qryMaster->isEditing() || index < 0 || index >= list->recordCount())
                return;
            // The vendor drop-down lists the vendors themselves, never
            // clients acting as one; the client list says which it is.
            qryMaster->setFieldValue(QLatin1String(partnerOf(m_trade.side).flagField),
                                     sales() ? list->rowValue(index, list->fieldByName(QStringLiteral("CLIENTFlag"))->index())
                                             : QVariant(0));
        });
    });
    wwCheckBoxSFLAG = qobject_cast<DBCheckBox *>(headerWidget("wwCheckBox1"));
    // Orders leave m_cashFields empty, so showCashFields() changes nothing there, although their
    // SFLAG means terminated and not cash.
    if (bill) {
        connect(wwCheckBoxSFLAG, &QCheckBox::clicked, this, [this] { showCashFields(); });
        m_cashFields = cashWidgets(*this);
    }
}

void TradeBillForm::editingChanged(bool editing)
{
    TFormDoubleTable2011::editingChanged(editing);
    for (QWidget *w : m_editButtons)
        w->setEnabled(editing);
    // Enabled the other way round from the edit buttons: an order can be terminated while it isn't
    // being edited. Bills have no such button.
    if (m_terminate)
        m_terminate->setEnabled(!editing);
    // The freight panel is created after the header, so a call during construction may find none.
    if (freight)
        freight->panel()->setEditing(editing);
}

void TradeBillForm::showCashFields()
{
    const bool cash = qryMaster->isActive() && qryMaster->recNo() >= 0
                      && qryMaster->fieldByName(QStringLiteral("SFLAG"))->asInteger() == 1;
    for (QWidget *w : m_cashFields)
        w->setVisible(cash);
}

void TradeBillForm::newBill(DataSet &master)
{
    TFormDoubleTable2011::newBill(master);
    // Set after the base defaults. The field is one of the freight drivers, so the write can also
    // refresh the totals.
    master.setFieldValue(QStringLiteral("YunFeiZhiFuFX"), Freight::WePay);
}

void TradeBillForm::newLine(DataSet &lines)
{
    TFormDoubleTable2011::newLine(lines);
    TradeLineMath::applyNewLineDefaults(lines, DmData ? GetPurchaseTaxRate() : Decimal());
}

void TradeBillForm::goodsChanged()
{
    if (!sales() || !qryMaster->isEditing() || !DmData)
        return;
    // The line has to be in edit mode for the writes below; one already being edited is left as it
    // is.
    if (!qryDetail->isEditing())
        qryDetail->edit();
    DmData->FillSalesPrice(qryDetail);
    // A batch picked for the former item doesn't fit the new one.
    if (issuesStock(m_trade))
        BatchCell::forget(qryDetail);
    // The item's size (SPECNAME) as the starting point of the typed one.
    DataSet *goods = DmData->Look_goods;
    const QString id = qryDetail->fieldByName(QStringLiteral("GOODSID"))->asString();
    // The locate moves the cursor of the shared goods list. An item that isn't found leaves the
    // typed size as it was.
    if (goods && goods->isActive() && goods->locate(QStringLiteral("GOODSID"), id))
        qryDetail->setFieldValue(QStringLiteral("SpecNameD"), currentValue<QString>(goods, "SPECNAME"));
}

void TradeBillForm::linePosted()
{
    TFormDoubleTable2011::linePosted();
    freight->linesChanged();
}

void TradeBillForm::wwDBComboDlg1CustomDlg()
{
    if (!qryMaster->isEditing())
        return;
    const QString field = QLatin1String(partnerOf(m_trade.side).idField);
    if (sales())
        SelectClientView(qryMaster, field);
    else
        SelectVendorView(qryMaster, field);
}

void TradeBillForm::ButtonSELECTClick()
{
    // The order lines are picked for this partner, so one must be chosen first; a code of blanks
    // counts as none.
    const QString partner = currentValue<QString>(qryMaster, partnerOf(m_trade.side).idField);
    if (partner.trimmed().isEmpty())
        AbortWithWarning(sales() ? QStringLiteral("先选择客户") : QStringLiteral("先选择供应商"));
    if (sales())
        SelectSalesOrderLine(qryDetail, partner);
    else
        SelectPurchaseOrderLine(qryDetail, partner);
}

void TradeBillForm::ButtonzhongzClick()
{
    DataSet *master = qryMaster;
    if (!master->isActive() || master->isEmpty())
        AbortWithWarning(QStringLiteral("没有订单单据可以终止"));
    const QString code = master->fieldByName(QStringLiteral("CODE"))->asString();
    // Kept as a string because it is needed again at the end, when another row may be current.
    const QString billId = master->fieldByName(QStringLiteral("BILLID"))->asString();
    const QString already = QStringLiteral("此") + code + QStringLiteral("订单已经中止执行了");
    // Spares the question when the loaded row already shows the order as terminated. The row may
    // be out of date, so the result of Orders::terminate() has the last word.
    if (master->fieldByName(QStringLiteral("SFLAG"))->asInteger() == 1)
        AbortWithWarning(already);
    if (!Global->Dialog.AskYesNo(QStringLiteral("中止执行此") + code + QStringLiteral("订单吗？"), ApplicationTitle()))
        return;
    const Orders::Side side = sales() ? Orders::Side::Sales : Orders::Side::Purchase;
    if (!Orders::terminate(*DmData->cntRemote, side, billId))
        AbortWithWarning(already);     // another workstation was first
    ToolButton10Click();
    // Brings the user back to the order just terminated.
    master->locate(QStringLiteral("BILLID"), billId);
}

void TradeBillForm::BeforeSaveBill()
{
    // The share check applies to both sides, the minimum price to sales.
    freight->checkShares();
    if (sales())
        TradeBill::checkMinimumSalesPrices(qryDetail);
}

QString TradeBillForm::questionItem() const
{
    return currentValue<QString>(qryDetail, "GoodsName");
}

void TradeBillForm::beforePosting()
{
    // A declined question throws SilentAbort through here, so the posting doesn't go on. The
    // lambda calls questionItem() virtually for the line the walk stands on, which lets a derived
    // form name its lines differently.
    if (sales())
        TradeBill::askSalesLineQuestions(qryDetail, [this] { return questionItem(); });
}
