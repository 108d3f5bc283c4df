/*
 * Totals dataset columns and rounds or words amounts, leaving the rounding rules to Money. The
 * named column helpers and the rounded sum all end in SumFieldDecimal, which walks the rows and so
 * has to post, move and restore the dataset. SumFieldAsTyped instead asks the dataset for the sum
 * and leaves the cursor alone.
 */
#include "syspublic.h"

#include "platform/DataSet.h"
#include "platform/Exceptions.h"
#include "platform/Money.h"

qint64 RoundHalfUp(const WideDecimal &x)
{
    return Money::roundHalfUp(x);
}

void SetFieldExact(Field *field, const WideDecimal &value)
{
    const int scale = field->scale();
    // A scale of 2 rounds to 2 places and 0 to whole numbers; a negative scale, or one not below
    // Decimal::Scale, uses Decimal::Scale.
    field->setAsDecimal(Money::round(value, scale >= 0 && scale < Decimal::Scale ? scale : Decimal::Scale));
}

Decimal SumDataSetField(DataSet *dataSet, const QString &fieldName)
{
    return SumFieldDecimal(dataSet, fieldName);
}

Decimal SumFieldDecimal(DataSet *dataSet, const QString &fieldName)
{
    if (!dataSet || !dataSet->isActive())
        return {};
    // Posting comes before the display is switched off, so a refused post leaves nothing to
    // restore.
    if (dataSet->isEditing())
        dataSet->post();

    dataSet->disableControls();
    const DataSet::Bookmark mark = dataSet->bookmark();
    const auto restore = [&] {
        // If the bookmark no longer holds, the cursor stays where the walk ended, but the controls
        // still come back on.
        if (dataSet->bookmarkValid(mark))
            dataSet->gotoBookmark(mark);
        dataSet->enableControls();
    };

    Decimal sum;
    try {
        const Field *field = dataSet->fieldByName(fieldName);
        for (dataSet->first(); !dataSet->eof(); dataSet->next())
            sum += field->asDecimal();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return sum;
}

Decimal SumFieldAsTyped(const DataSet *dataSet, const QString &fieldName)
{
    const Field *field = dataSet && dataSet->isActive() ? dataSet->findField(fieldName) : nullptr;
    return field ? dataSet->exactSum(field->index()) : Decimal();
}

Decimal SumDataSetFieldRounded(DataSet *dataSet, const QString &fieldName)
{
    // Rounds the total, not each row: 0.00004 twice gives 0.0001, where rounding row by row would
    // give 0.
    return Money::roundLedger(SumFieldDecimal(dataSet, fieldName));
}

Decimal SumAmtField(DataSet *dataSet) { return SumDataSetField(dataSet, QStringLiteral("Amt")); }
Decimal SumTaxJinField(DataSet *dataSet) { return SumDataSetField(dataSet, QStringLiteral("taxjin")); }
Decimal SumQuantityField(DataSet *dataSet) { return SumDataSetField(dataSet, QStringLiteral("QUANTITY")); }
Decimal SumTaxAmtField(DataSet *dataSet) { return SumDataSetField(dataSet, QStringLiteral("TAXAMT")); }
Decimal SumUnitQtyField(DataSet *dataSet) { return SumDataSetField(dataSet, QStringLiteral("UNITQTY")); }

QString MoneyToChinese(const WideDecimal &amount)
{
    return Money::inCapitals(amount);
}
