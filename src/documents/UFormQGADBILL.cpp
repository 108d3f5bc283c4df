/*
 * Handles a cutting bill whose material sits on the header, while the lines hold the pieces. The
 * constructor extends the base form's header panel with the material and issuing store, and adds a
 * second row for quantity, weight, price type, price and fee. These editors are bound to the
 * master record through dsMaster. The two pickers change that record only while it is being
 * edited, and masterCalc derives the names shown from the stored ids.
 */
#include "UFormQGADBILL.h"
#include "DocumentForms.h"

#include "framework/BillFormBuilder.h"
#include "framework/UFormSingleTable.h"

#include "core/PublicPickers.h"
#include "core/SysParams.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>

const FormRegistry::Declared<TFormQGADBILL> declared(DocumentFormTable);

using namespace BillFormBuilder;

namespace {

// Retitles the two store columns as the finished-goods store, to keep them apart from the issuing
// store on the header. The remaining stock columns pass through unchanged.
QStringList lineColumns()
{
    QStringList c = WarehouseBillForm::stockLineColumns(true);
    for (QString &entry : c) {
        if (entry.startsWith(QLatin1String("STOREID\t")))
            entry = QStringLiteral("STOREID\t8\t完工仓库编码\tF");
        else if (entry.startsWith(QLatin1String("STORENAME\t")))
            entry = QStringLiteral("STORENAME\t10\t完工仓库名称\tT");
    }
    return c;
}

} // namespace

BillDeclaration TFormQGADBILL::declaration()
{
    BillDeclaration d;
    d.billType = billTypeOf<TFormQGADBILL>();
    d.lineColumns = lineColumns();
    d.listColumns = stockListColumns();
    d.lineCalcFields = {{QStringLiteral("AMT"), FieldType::Float, 2}};
    d.lineCalc = lineAmount;
    // The material's data, its store and its price type.
    d.masterCalcFields = {
        {QStringLiteral("GoodsCode"), FieldType::String}, {QStringLiteral("GOODSNAME"), FieldType::String},
        {QStringLiteral("SPECNAME"), FieldType::String},  {QStringLiteral("ChangDu"), FieldType::String},
        {QStringLiteral("UNIT"), FieldType::String},      {QStringLiteral("MODELNAME"), FieldType::String},
        {QStringLiteral("MAKEAREA"), FieldType::String},  {QStringLiteral("LSRATE"), FieldType::Float, 6},
        {QStringLiteral("Unit1"), FieldType::String},     {QStringLiteral("Rate1"), FieldType::Float, 6},
        {QStringLiteral("StoreName"), FieldType::String}, {QStringLiteral("PRICETYPENAME"), FieldType::String},
        {QStringLiteral("INF_COSTINGTYPEID"), FieldType::Integer}, {QStringLiteral("MaxRate"), FieldType::Float, 6},
        {QStringLiteral("MinRate"), FieldType::Float, 6},    {QStringLiteral("DMAXPPRICE"), FieldType::Float, 4},
        {QStringLiteral("DMINSPRICE"), FieldType::Float, 4}, {QStringLiteral("MQTYMAXPPRICE"), FieldType::Float, 4},
        {QStringLiteral("MQTYMINSPRICE"), FieldType::Float, 4}, {QStringLiteral("USERNAME1"), FieldType::String},
        {QStringLiteral("USERNAME2"), FieldType::String},
    };
    d.masterCalc = [](DataSet &m) {
        const Field *type = m.findField(QStringLiteral("PRICETYPE"));
        // Only a stored 1 reads as weight; null, 0 or another number reads as quantity. This comes
        // before the DmData check because it needs no lookup.
        setIfPresent(m, QStringLiteral("PRICETYPENAME"),
                     type && !type->isNull() && type->asInteger() == 1 ? QStringLiteral("重量") : QStringLiteral("数量"));
        if (!DmData)
            return;
        // The goods lookup works on the master here, since the item belongs to the header; its
        // results land in the calculated fields declared above.
        DmData->FillGoodsFieldsById(&m);
        setIfPresent(m, QStringLiteral("StoreName"), DmData->GetStoreName(m.fieldValue(QStringLiteral("StoreID")).toString()));
    };
    return d;
}

TFormQGADBILL::TFormQGADBILL(QWidget *parent)
    : WarehouseBillForm(declaration(), parent)
{
    // The base constructor must have run by now: Panel7 comes from it, and the cast holds only
    // while the panel's layout is a QHBoxLayout.
    auto *row = static_cast<QHBoxLayout *>(Panel7->layout());
    QLineEdit *goods = fieldEdit(Panel7, row, QStringLiteral("钢材编码："), "wwDBComboDlg1", dsMaster,
                                 QStringLiteral("GoodsCode"), true);
    QAction *pick = goods->addAction(QIcon(), QLineEdit::TrailingPosition);
    pick->setText(QStringLiteral("..."));
    // The picker runs inside runGuarded, as does the price type below, rather than straight from
    // the signal.
    connect(pick, &QAction::triggered, this, [this] { runGuarded([this] { wwDBComboDlg1CustomDlg(); }); });
    fieldEdit(Panel7, row, QStringLiteral("钢材名称："), "wwDBEdit6", dsMaster, QStringLiteral("GOODSNAME"), true);
    fieldEdit(Panel7, row, QStringLiteral("钢材规格："), "wwDBEdit7", dsMaster, QStringLiteral("SPECNAME"), true);
    fieldEdit(Panel7, row, QStringLiteral("钢材长度："), "wwDBEdit8", dsMaster, QStringLiteral("ChangDu"), true);
    addHeaderFields(Panel7, row,
                    {HeaderField::lookup(QStringLiteral("领料仓库："), "wwDBLookupCombo3", QStringLiteral("StoreID"),
                                         [] { return DmData ? DmData->Look_stock : nullptr; }, QStringLiteral("STOREID"),
                                         QStringLiteral("STORENAME"))});
    auto *amounts = new QWidget(this);
    auto *second = new QHBoxLayout(amounts);
    second->setContentsMargins(0, 0, 0, 0);
    // Placed at the index after Panel7, so the amounts form a second header row directly beneath
    // it. This needs the form's own layout to be a QBoxLayout.
    static_cast<QBoxLayout *>(layout())->insertWidget(layout()->indexOf(Panel7) + 1, amounts);
    // Collects the editors that are to be enabled and disabled with the record. The price type
    // edit is left out, because its handler checks for editing itself.
    QList<QWidget *> editors{
        fieldEdit(amounts, second, QStringLiteral("数量："), "wwDBEdit9", dsMaster, QStringLiteral("SumQTY")),
        fieldEdit(amounts, second, QStringLiteral("单位："), "wwDBEdit10", dsMaster, QStringLiteral("UNIT"), true),
        fieldEdit(amounts, second, QStringLiteral("重量(吨)："), "wwDBEdit11", dsMaster, QStringLiteral("INVOICEAMT")),
    };
    QLineEdit *priceType = fieldEdit(amounts, second, QStringLiteral("计价类别："), "wwDBComboDlg2", dsMaster,
                                     QStringLiteral("PRICETYPENAME"), true);
    QAction *toggle = priceType->addAction(QIcon(), QLineEdit::TrailingPosition);
    toggle->setText(QStringLiteral("..."));
    connect(toggle, &QAction::triggered, this, [this] { runGuarded([this] { wwDBComboDlg2CustomDlg(); }); });
    editors << fieldEdit(amounts, second, QStringLiteral("单价："), "wwDBEdit12", dsMaster, QStringLiteral("SumAMT"))
            << fieldEdit(amounts, second, QStringLiteral("加工费用："), "wwDBEdit13", dsMaster, QStringLiteral("DISCAMT"));
    second->addStretch();
    for (QWidget *w : editors) {
        addHeaderEditor(w);
        // Gives the editors the right state from the start, as they are created after the base
        // form has been set up.
        w->setEnabled(qryMaster->isEditing());
    }
    // Goes to Panel7 and not to the amounts row, so the old bill code follows the issuing store
    // there.
    addHeaderFields(Panel7, row, {oldBillCode()});
    DBOperation1->SetComboDlgState();
}

void TFormQGADBILL::newLine(DataSet &lines)
{
    WarehouseBillForm::newLine(lines);
    // Set after the base call so that these defaults stand: discount 100, one unit, and the
    // purchase tax rate, since the pieces come into stock.
    lines.setFieldValue(QStringLiteral("DISC"), 100);
    lines.setFieldValue(QStringLiteral("UNITQTY"), 1);
    lines.setFieldValue(QStringLiteral("TAXRATE"), QVariant::fromValue(GetPurchaseTaxRate()));
}

void TFormQGADBILL::wwDBComboDlg1CustomDlg()
{
    // The two names tell the picker which master fields take quantity and weight; on this bill
    // they are SumQTY and INVOICEAMT, the same fields the amounts row edits.
    if (qryMaster->isEditing())
        SelectStoreGoods(qryMaster, QStringLiteral("SumQTY"), QStringLiteral("INVOICEAMT"));
}

void TFormQGADBILL::wwDBComboDlg2CustomDlg()
{
    if (!qryMaster->isEditing())
        return;
    const Field *type = qryMaster->fieldByName(QStringLiteral("PRICETYPE"));
    // Switches between the two types: null or 0 becomes 1 (weight), and 1 becomes 0 (quantity). A
    // new record with null therefore shows quantity first and weight after one click. Only the
    // number is written; masterCalc supplies the text.
    qryMaster->setFieldValue(QStringLiteral("PRICETYPE"), !type->isNull() && type->asInteger() == 1 ? 0 : 1);
}
