/*
 * Adapts the master/detail form to goods returns on either trading side. The declaration is
 * completed with calculated names and line arithmetic before the base class receives it; then the
 * constructor builds the header, looks its widgets up by object name and sets their initial state.
 * One side value decides the partner field, captions, tax rate and picker. The cash refund fields
 * follow the refund flag of the current row, and are shown or hidden again on data changes and on
 * clicks.
 */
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
#include "platform/CurrentValue.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

// The declaration with the trade-line arithmetic and the master's names.
BillDeclaration completed(const ReturnBillDeclaration &r)
{
    // Works on a copy, so the caller's declaration keeps its own calculated fields. Any that it
    // set for the master or the lines are replaced here.
    BillDeclaration b = r.bill;
    b.masterCalcFields = {{QStringLiteral("PAYTYPENAME"), FieldType::String},
                          {QStringLiteral("BANKNAME"), FieldType::String},
                          {QStringLiteral("INVOICENAME"), FieldType::String}};
    b.masterCalc = [](DataSet &master) {
        master.setFieldValue(QStringLiteral("INVOICENAME"),
                             TDmData::GetInvoiceTypeName(master.fieldByName(QStringLiteral("INVOICEFLAG"))->asInteger()));
        // The invoice type name above needs no DmData object, while these two do. Without it they
        // are simply not set, and the calculation still runs.
        if (DmData) {
            master.setFieldValue(QStringLiteral("PAYTYPENAME"), DmData->GetPayTypeName(currentValue<QString>(master, "PAYTYPEID")));
            master.setFieldValue(QStringLiteral("BANKNAME"), DmData->GetBankName(currentValue<QString>(master, "BANKID")));
        }
    };
    // The field list and the calculation take the same false argument; change both together, or
    // the fields declared may not suit those calculated.
    b.lineCalcFields = TradeLineMath::calculatedFields(false);
    b.lineCalc = [](DataSet &lines) { TradeLineMath::calculate(lines, false); };
    return b;
}

} // namespace

QStringList ReturnBillForm::lineColumns(Freight::Side side)
{
    QStringList columns{
        QStringLiteral("T\t2\tT\tT"),                QStringLiteral("STOREID\t6\t仓库编码\tF"),
        QStringLiteral("STORENAME\t10\t仓库名称\tT"), QStringLiteral("GOODSID\t10\t钢材编号\tF"),
        QStringLiteral("GOODSNAME\t12\t钢材名称\tT"), QStringLiteral("SPECNAME\t10\t规格\tT"),
        QStringLiteral("ChangDu\t8\t长度\tT"),        QStringLiteral("ChanDi\t8\t产地\tF"),
        QStringLiteral("CaiZhi\t8\t材质\tF"),         QStringLiteral("MAKEAREA\t8\t产地D\tT"),
        QStringLiteral("MODELNAME\t8\t材质D\tT"),     QStringLiteral("JianShu\t6\t件数\tF"),
        QStringLiteral("Rate1\t6\t每件数量\tT"),      QStringLiteral("LingTou\t6\t零头\tF"),
        QStringLiteral("UNITQTY\t8\t数量\tF"),        QStringLiteral("UNIT\t4\t单位\tT"),
        QStringLiteral("FuZhuQTY\t10\t辅助数量\tT"),  QStringLiteral("QUANTITY\t9\t重量(吨)\tF"),
        QStringLiteral("LSRATE\t8\t理算系数\tT"),     QStringLiteral("LLZhongLiang\t9\t理论重量(吨)\tT"),
        QStringLiteral("PRICETYPENAME\t6\t计价类别\tF"), QStringLiteral("UNITPRICE\t9\t单价\tF"),
        QStringLiteral("DISC\t7\t折扣比率\tF"),       QStringLiteral("TAXRATE\t5\t税率\tF"),
        QStringLiteral("TAXJIN\t10\t税金\tT"),        QStringLiteral("AMT\t11\t货款金额\tT"),
        QStringLiteral("TAXAMT\t11\t价税合计\tT"),    QStringLiteral("MEMO\t12\t备注\tF"),
        QStringLiteral("USERNAME1\t10\t自定义列1\tT"), QStringLiteral("USERNAME2\t10\t自定义列2\tT"),
    };
    // The entries are found by their complete text, so an edit to either string above must be
    // repeated here, or indexOf returns -1 and the swap gets an invalid position. As listed,
    // positions 20 and 21 change places.
    if (side == Freight::Side::Purchase)
        columns.swapItemsAt(columns.indexOf(QStringLiteral("PRICETYPENAME\t6\t计价类别\tF")),
                            columns.indexOf(QStringLiteral("UNITPRICE\t9\t单价\tF")));
    return columns;
}

ReturnBillForm::ReturnBillForm(const ReturnBillDeclaration &declaration, QWidget *parent)
    : TFormDoubleTable(completed(declaration), parent), m_side(declaration.side)
{
    // The header comes first: showRefundFields works on widgets gathered in buildHeader.
    buildHeader();
    connect(dsMaster, &DataSource::dataChanged, this, [this] { showRefundFields(); });
    // The header was built after the base constructor had finished, so its controls are given the
    // present editing state by hand.
    editingChanged(qryMaster->isEditing());
    showRefundFields();
}

void ReturnBillForm::buildHeader()
{
    using namespace TradeBill;
    // A local copy lets the lookup's lambda capture the side by value. That lambda yields a null
    // list while DmData is absent.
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
    // Money runs against the usual direction on a return: we pay the client back from a source, or
    // receive a vendor's refund into an account. The captions differ accordingly.
    first << cashFields(isSales ? QStringLiteral("付款方式：") : QStringLiteral("收款方式："),
                        isSales ? QStringLiteral("付款来源：") : QStringLiteral("收款帐户："));
    QList<HeaderField> invoice = invoiceFields(
        true, HeaderField::check(isSales ? QStringLiteral("要票") : QStringLiteral("要  票："), "wwCheckBox3",
                                 QStringLiteral("YaoPiaoFlag")));
    invoice << oldBillCodeField();
    QList<QList<HeaderField>> rows{first, invoice};
    // On a purchase return the transport method is kept in REFERBILLCODE, whatever that field's
    // name suggests.
    if (!isSales)
        rows.append({HeaderField::edit(QStringLiteral("运输方式："), "wwDBEditTransport", QStringLiteral("REFERBILLCODE")),
                     HeaderField::edit(QStringLiteral("车号："), "wwDBEditCarCode", QStringLiteral("CARCODE"))});
    const QList<QBoxLayout *> layouts = addHeaderRows(Panel7, rows);
    if (!isSales)
        layouts.last()->addStretch();

    // The widgets are found by the object names given in the rows above, so this must follow
    // addHeaderRows. A renamed or retyped control makes its cast yield null, and the connects
    // below need real check boxes.
    wwDBLookupPartner = qobject_cast<DBLookupCombo *>(headerWidget(isSales ? "wwDBLookupClient" : "wwDBLookupVendor"));
    wwDBComboDlg1 = qobject_cast<QLineEdit *>(headerWidget("wwDBComboDlg1"));
    wwCheckBoxSFLAG = qobject_cast<DBCheckBox *>(headerWidget("wwCheckBox1"));
    connect(wwCheckBoxSFLAG, &QCheckBox::clicked, this, [this] { showRefundFields(); });
    // These are the widgets that cashFields put in the first row; they are kept so that
    // showRefundFields can hide them as a group.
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
    // The release event is still passed on to the base class afterwards, so the line edit handles
    // its click as usual.
    if (watched == wwDBComboDlgBuMen && event->type() == QEvent::MouseButtonRelease)
        runGuarded([this] { wwDBComboDlgBuMenClick(); });
    return TFormDoubleTable::eventFilter(watched, event);
}

void ReturnBillForm::showRefundFields()
{
    // The state is read from the row, not from the check box, and an inactive query or a missing
    // row counts as no refund.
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
    // Without DmData the line starts with a default Decimal as its rate instead of asking for the
    // tax rate of its side.
    const Decimal rate = !DmData ? Decimal() : sales() ? GetSalesTaxRate() : GetPurchaseTaxRate();
    TradeLineMath::applyNewLineDefaults(lines, rate);
}

void ReturnBillForm::wwDBComboDlg1CustomDlg()
{
    // The picker writes to the master row, so it does nothing unless that row is being edited. The
    // department picker keeps the same rule.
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
