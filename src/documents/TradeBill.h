#pragma once

#include "FreightPanel.h"

#include "platform/DataSet.h"
#include "platform/Decimal.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// Helpers and the line grid the trade bill forms share.
namespace TradeBill {

// A yes/no question; no aborts silently.
void ask(const QString &question);

// Runs job on every line, the current line and the grid kept.
void forEachLine(DataSet *lines, const std::function<void()> &job);

// The line columns of a trade bill; the sales side adds the typed size
// (SpecNameD) and the sales prices.
QStringList lineColumns(Freight::Side side, const QString &totalLengthCaption = QStringLiteral("总长度(米)"));

// The freight fields and the given partner and name fields, all strings,
// calculated on the master.
QList<CalculatedField> masterCalcFields(const QStringList &names);
// The invoice type name and the freight totals of the master.
void calculateInvoiceAndFreight(DataSet &master);

// Save check of the sales bills: no per-tonne price under the minimum.
void checkMinimumSalesPrices(DataSet *lines);

// Weight and price questions of the sales bills before posting; item names
// the line in the questions.
void askSalesLineQuestions(DataSet *lines, const std::function<QString()> &item);

} // namespace TradeBill
