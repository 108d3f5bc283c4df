#pragma once

#include "platform/Decimal.h"

#include <QString>
#include <QtGlobal>

class DataSet;
class Field;

// Integer part (toward zero) plus one when the fraction is at least one half.
// Negative values are always cut toward zero: -2.5 gives -2, -2.7 gives -2.
// Throws Exception for values outside the 64-bit range. The rule itself
// lives in platform/Money.h.
qint64 RoundHalfUp(const WideDecimal &x);

// Column totals of a dataset, walked in the client cache. A closed dataset
// sums to 0; a row being edited is posted first so that it counts; the
// current row and the display are restored afterwards, also on failure.
Decimal SumAmtField(DataSet *dataSet);
Decimal SumTaxJinField(DataSet *dataSet);
Decimal SumQuantityField(DataSet *dataSet);
Decimal SumTaxAmtField(DataSet *dataSet);
Decimal SumUnitQtyField(DataSet *dataSet);
Decimal SumDataSetField(DataSet *dataSet, const QString &fieldName);
// The sum rounded to four decimals.
Decimal SumDataSetFieldRounded(DataSet *dataSet, const QString &fieldName);
// The exact sum, as the helpers above give it.
Decimal SumFieldDecimal(DataSet *dataSet, const QString &fieldName);
// The exact sum without moving or posting the rows, for totals that follow
// the typing: the row being typed counts with what it holds now. 0 without
// such a field.
Decimal SumFieldAsTyped(const DataSet *dataSet, const QString &fieldName);

// Writes an exact figure into a field, rounded once by the rounding rule:
// to the column's declared scale, else to six decimals.
void SetFieldExact(Field *field, const WideDecimal &value);

// The amount in Chinese capital numerals, in yuan, jiao and fen
// (100.05 -> 壹佰圆零伍分). Throws Exception beyond 19 digits of cents.
QString MoneyToChinese(const WideDecimal &amount);
