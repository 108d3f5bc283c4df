#include "UFormCKPDBILL.h"
#include "DocumentForms.h"

#include "core/UDmData.h"
#include "platform/CurrentValue.h"
#include "platform/DataGridEditors.h"
#include "platform/Decimal.h"

#include <QPushButton>

const FormRegistry::Declared<TFormCKPDBILL> declared(DocumentFormTable);

namespace {

// A count line's book stock, as the form read it, and the counted figures.
constexpr TypedField<Decimal> BookUnits{"UNITPRICE"}, BookTonnes{"PRICE"};
constexpr TypedField<Decimal> CountedUnits{"UNITQTY"}, CountedTonnes{"QUANTITY"};
// Counted less booked.
constexpr TypedField<Decimal> GainUnits{"MYKQTY"}, GainTonnes{"YKQTY"};

} // namespace

BillDeclaration TFormCKPDBILL::declaration()
{
    BillDeclaration d;
    d.billType = billTypeOf<TFormCKPDBILL>();
    d.lineColumns = {
        QStringLiteral("STOREID\t10\t仓库名称\tF"),   QStringLiteral("GOODSID\t10\t钢材编号\tF"),
        QStringLiteral("GOODSNAME\t12\t钢材名称\tT"), QStringLiteral("SPECNAME\t10\t规格\tT"),
        QStringLiteral("ChangDu\t6\t长度\tT"),        QStringLiteral("ChanDi\t8\t产地\tF"),
        QStringLiteral("CaiZhi\t8\t材质\tF"),         QStringLiteral("MAKEAREA\t8\t产地D\tT"),
        QStringLiteral("MODELNAME\t8\t材质D\tT"),     QStringLiteral("UNITQTY\t9\t实盘数量\tF"),
        QStringLiteral("UNITPRICE\t9\t帐面数量\tT"),  QStringLiteral("MYKQTY\t9\t盈亏数量\tT"),
        QStringLiteral("UNIT\t4\t单位\tT"),           QStringLiteral("QUANTITY\t9\t实盘(吨)\tF"),
        QStringLiteral("LSRATE\t7\t理算系数\tT"),     QStringLiteral("LLZhongLiang\t9\t理论重量(吨)\tT"),
        QStringLiteral("PRICE\t9\t帐面(吨)\tT"),      QStringLiteral("YKQTY\t9\t盈亏(吨)\tT"),
        QStringLiteral("MEMO\t12\t备注\tF"),          QStringLiteral("USERNAME1\t8\t自定义列1\tT"),
        QStringLiteral("USERNAME2\t8\t自定义列2\tT"),
    };
    d.listColumns = {
        QStringLiteral("BILLDATE\t10\t单据日期\tT"),  QStringLiteral("CODE\t14\t单据号\tT"),
        QStringLiteral("BUMENNAME\t10\t部门名称\tT"), QStringLiteral("OLDBILLCODE\t10\t原始单号\tT"),
        QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"), QStringLiteral("EMPNAME\t8\t业务员\tT"),
        QStringLiteral("MEMO\t16\t备注\tT"),          QStringLiteral("MAKEMAN\t8\t制单人\tT"),
        QStringLiteral("POSTMAN\t8\t记帐人\tT"),
    };
    d.lineCalcFields = {{QStringLiteral("YKQTY"), FieldType::Float, 6}, {QStringLiteral("MYKQTY"), FieldType::Float, 6}};
    d.lineCalc = [](DataSet &l) {
        GainTonnes.set(l, CountedTonnes(l) - BookTonnes(l));
        GainUnits.set(l, CountedUnits(l) - BookUnits(l));
    };
    d.header = {HeaderField::department(), oldBillCode()};
    return d;
}

TFormCKPDBILL::TFormCKPDBILL(QWidget *parent)
    : WarehouseBillForm(declaration(), parent)
{
    // Three decimals; no difference shows blank.
    if (Field *difference = qryDetail->findField(QStringLiteral("YKQTY")))
        difference->setDisplayFormat(QStringLiteral("##,###.000;-##,###.000;#;#"));
    for (const char *name : {"ButtonLLJZ", "ButtonLLJL"})
        lineButton(name)->hide();
}

QStringList TFormCKPDBILL::watchedLineFields() const
{
    return WarehouseBillForm::watchedLineFields() << QStringLiteral("STOREID");
}

void TFormCKPDBILL::lineFieldChanged(Field &field)
{
    WarehouseBillForm::lineFieldChanged(field);
    if (field.fieldName().compare(QLatin1String("STOREID"), Qt::CaseInsensitive) == 0)
        fetchBookStock();
}

void TFormCKPDBILL::goodsChanged()
{
    WarehouseBillForm::goodsChanged();
    fetchBookStock();
}

// The book stock of the line's item in its store, as the line is entered;
// posting books the difference the line then shows. The counted figures
// start from the book, so that a line shows no gain or loss until the
// count is typed, and follow it while they are not typed.
void TFormCKPDBILL::fetchBookStock()
{
    if (!DmData || !qryMaster->isEditing())
        return;
    if (qryDetail->fieldValue(QStringLiteral("GOODSID")).toString().trimmed().isEmpty()
        || qryDetail->fieldValue(QStringLiteral("STOREID")).toString().trimmed().isEmpty())
        return;
    if (!qryDetail->isEditing())
        qryDetail->edit();
    const Decimal oldBookUnits = BookUnits(*qryDetail), oldBookTonnes = BookTonnes(*qryDetail);
    const Decimal units = CountedUnits(*qryDetail), tonnes = CountedTonnes(*qryDetail);
    const bool typed = !(units.isZero() && tonnes.isZero()) && !(units == oldBookUnits && tonnes == oldBookTonnes);
    if (countedOnAnotherLine()) {
        // Another pile of the same item and store: the first line stands
        // for the book, so the piles' differences add up to the store's.
        BookUnits.set(*qryDetail, Decimal());
        BookTonnes.set(*qryDetail, Decimal());
    } else {
        DmData->FillStocktakingBookQty(qryDetail);
    }
    if (typed)
        return;
    CountedUnits.set(*qryDetail, BookUnits(*qryDetail));
    CountedTonnes.set(*qryDetail, BookTonnes(*qryDetail));
}

bool TFormCKPDBILL::countedOnAnotherLine() const
{
    const Field *goods = qryDetail->fieldByName(QStringLiteral("GOODSID"));
    const Field *store = qryDetail->fieldByName(QStringLiteral("STOREID"));
    const QString g = goods->asString().trimmed(), st = store->asString().trimmed();
    for (int row = 0; row < qryDetail->recordCount(); ++row)
        if (row != qryDetail->recNo() && qryDetail->rowValue(row, goods->index()).toString().trimmed() == g
            && qryDetail->rowValue(row, store->index()).toString().trimmed() == st)
            return true;
    return false;
}
