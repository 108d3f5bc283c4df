#include "ReturnBillForm.h"

#include "TradeBillForm.h"
#include "TradeLineMath.h"

#include "core/Pickers.h"
#include "core/PublicPickers.h"
#include "core/SysParams.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "framework/BillFormBuilder.h"
#include "framework/UFormSingleTable.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

QString text(const DataSet &ds, const char *field)
{
    const Field *f = ds.isActive() && ds.recNo() >= 0 ? ds.findField(QLatin1String(field)) : nullptr;
    return f ? f->asString() : QString();
}

// The declaration with the trade-line arithmetic and the master's names.
BillDeclaration completed(const ReturnBillDeclaration &r)
{
    BillDeclaration b = r.bill;
    b.masterCalcFields = {{QStringLiteral("PAYTYPENAME"), FieldType::String},
                          {QStringLiteral("BANKNAME"), FieldType::String},
                          {QStringLiteral("INVOICENAME"), FieldType::String}};
    b.masterCalc = [](DataSet &master) {
        master.setFieldValue(QStringLiteral("INVOICENAME"),
                             TDmData::GetInvoiceTypeName(master.fieldByName(QStringLiteral("INVOICEFLAG"))->asInteger()));
        if (DmData) {
            master.setFieldValue(QStringLiteral("PAYTYPENAME"), DmData->GetPayTypeName(text(master, "PAYTYPEID")));
            master.setFieldValue(QStringLiteral("BANKNAME"), DmData->GetBankName(text(master, "BANKID")));
        }
    };
    b.lineCalcFields = TradeLineMath::calculatedFields(false);
    b.lineCalc = [](DataSet &lines) { TradeLineMath::calculate(lines, false); };
    return b;
}

} // namespace

ReturnBillForm::ReturnBillForm(const ReturnBillDeclaration &declaration, QWidget *parent)
    : TFormDoubleTable(completed(declaration), parent), m_side(declaration.side)
{
    buildHeader();
    connect(dsMaster, &DataSource::dataChanged, this, [this] { showRefundFields(); });
    editingChanged(qryMaster->isEditing());
    showRefundFields();
}

void ReturnBillForm::buildHeader()
{
    using namespace TradeBill;
    const bool isSales = sales();
    const QString partnerField = isSales ? QStringLiteral("CLIENTID") : QStringLiteral("VENDORID");
    // The plain lists: a return's partner is a client or a vendor itself.
    QList<HeaderField> first{
        plainLookup(isSales ? QStringLiteral("客户：") : QStringLiteral("供应商："),
                    isSales ? "wwDBLookupClient" : "wwDBLookupVendor", partnerField,
                    [isSales]() -> DataSet * { return DmData ? (isSales ? DmData->Look_CLIENT : DmData->Look_VENDOR) : nullptr; },
                    QStringLiteral("NAME")),
        HeaderField::picked(isSales ? QStringLiteral("客户名称：") : QStringLiteral("供应商名称："), "wwDBComboDlg1",
                            isSales ? QStringLiteral("CLIENTNAME") : QStringLiteral("VENDORName"),
                            [](BillFrame &form) { static_cast<ReturnBillForm &>(form).wwDBComboDlg1CustomDlg(); }),
        HeaderField::check(QStringLiteral("退还现款"), "wwCheckBox1", QStringLiteral("SFLAG")),
    };
    first << cashFields(isSales ? QStringLiteral("付款方式：") : QStringLiteral("收款方式："),
                        isSales ? QStringLiteral("付款来源：") : QStringLiteral("收款帐户："));
    QList<HeaderField> invoice = invoiceFields(
        true, HeaderField::check(isSales ? QStringLiteral("要票") : QStringLiteral("要  票："), "wwCheckBox3",
                                 QStringLiteral("YaoPiaoFlag")));
    invoice << oldBillCodeField();
    QList<QList<HeaderField>> rows{first, invoice};
    if (!isSales)
        rows.append({HeaderField::edit(QStringLiteral("运输方式："), "wwDBEditTransport", QStringLiteral("REFERBILLCODE")),
                     HeaderField::edit(QStringLiteral("车号："), "wwDBEditCarCode", QStringLiteral("CARCODE"))});
    const QList<QBoxLayout *> layouts = addHeaderRows(Panel7, rows);
    if (!isSales)
        layouts.last()->addStretch();

    wwDBLookupPartner = qobject_cast<DBLookupCombo *>(headerWidget(isSales ? "wwDBLookupClient" : "wwDBLookupVendor"));
    wwDBComboDlg1 = qobject_cast<QLineEdit *>(headerWidget("wwDBComboDlg1"));
    wwCheckBoxSFLAG = qobject_cast<DBCheckBox *>(headerWidget("wwCheckBox1"));
    connect(wwCheckBoxSFLAG, &QCheckBox::clicked, this, [this] { showRefundFields(); });
    m_refundFields = cashWidgets(*this);
    wwCheckBoxYaoPiao = qobject_cast<DBCheckBox *>(headerWidget("wwCheckBox3"));
    connect(wwCheckBoxYaoPiao, &QCheckBox::clicked, this, [this] { showRefundFields(); });

    auto *footer = static_cast<QBoxLayout *>(footerPanel()->layout());
    wwDBComboDlgBuMen = BillFormBuilder::fieldEdit(footerPanel(), footer, QStringLiteral("部门："), "wwDBComboDlgBuMen",
                                                   dsMaster, QStringLiteral("BUMENNAME"), true);
    BillFormBuilder::pickerButton(wwDBComboDlgBuMen, [this] { runGuarded([this] { wwDBComboDlgBuMenClick(); }); });
    // A click on the department opens its picker too.
    wwDBComboDlgBuMen->installEventFilter(this);
}

bool ReturnBillForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == wwDBComboDlgBuMen && event->type() == QEvent::MouseButtonRelease)
        runGuarded([this] { wwDBComboDlgBuMenClick(); });
    return TFormDoubleTable::eventFilter(watched, event);
}

void ReturnBillForm::showRefundFields()
{
    const bool refund = qryMaster->isActive() && qryMaster->recNo() >= 0
                        && qryMaster->fieldByName(QStringLiteral("SFLAG"))->asInteger() == 1;
    for (QWidget *w : m_refundFields)
        w->setVisible(refund);
}

void ReturnBillForm::newBill(DataSet &master)
{
    TFormDoubleTable::newBill(master);
    // The partner comes from the plain list: flag 0 (1 would name a
    // partner of the other kind in every view keyed by id and flag).
    master.setFieldValue(sales() ? QStringLiteral("ClientFlag") : QStringLiteral("VendorFlag"), 0);
}

void ReturnBillForm::newLine(DataSet &lines)
{
    TFormDoubleTable::newLine(lines);
    const Decimal rate = !DmData ? Decimal() : sales() ? GetSalesTaxRate() : GetPurchaseTaxRate();
    TradeLineMath::applyNewLineDefaults(lines, rate);
}

void ReturnBillForm::wwDBComboDlg1CustomDlg()
{
    if (!qryMaster->isEditing())
        return;
    if (sales())
        SelectClient(qryMaster, QStringLiteral("CLIENTID"));
    else
        SelectVendor(qryMaster, QStringLiteral("VENDORID"));
}

void ReturnBillForm::wwDBComboDlgBuMenClick()
{
    if (qryMaster->isEditing())
        SelectBumen(qryMaster, QStringLiteral("BUMENID"));
}
