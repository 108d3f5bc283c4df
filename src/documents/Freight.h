#pragma once

#include "platform/DataSet.h"
#include "platform/Decimal.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The freight of the trade bills that carry it, apart from any widget: who
// moved the steel at which price per tonne, other fees, who pays the
// freight, the partner's goods money and all charges, and the spread of the
// freight over the lines by weight, read and written through typed fields
// of the data sets (each name spelled once).
namespace Freight {

enum class Side { Sales, Purchase };

inline const QString WePay = QStringLiteral("我方支付运费");
inline const QString WeAdvance = QStringLiteral("我方垫付运费");        // sales: for the client
inline const QString VendorAdvances = QStringLiteral("厂方垫付运费");   // purchase

QStringList directions(Side side);
QString goodsMoneyCaption(Side side);

// ChaCheSName, PanYunSName, ChaCheSum, PanYunSum, YunFeiSum.
QList<CalculatedField> masterCalcFields();
// Carrier names and the freight sums of the master's current row.
void calculateMaster(DataSet &master);
// Forklift and haulage totals of a weight, each rounded to cents.
Decimal freightTotal(const DataSet &master, const Decimal &weight);

// Weight, goods money and all charges from the lines (while the master is
// being edited).
void updateTotals(DataSet &master, DataSet &lines);

// Spreads the freight over the lines by their current weight, in cents:
// every line gets its share, the last line with weight the remainder. No
// freight (or a sales bill whose freight we advance) clears every share.
void allocate(Side side, DataSet &master, DataSet &lines);

// The save check: the shares (summed in cents) must equal the freight, or
// be zero on a sales bill whose freight we advance. Refuses with a warning.
void checkShares(Side side, const DataSet &master, const Decimal &sharesInCents);

} // namespace Freight
