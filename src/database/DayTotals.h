#pragma once

#include <QVariantList>

class QDate;
class QString;
class SqlConnection;

// The totals per day that the sales and purchase summaries read (tables
// SALESDAYTOTAL and SALESGOODSDAYTOTAL, PURCHASEDAYTOTAL and
// PURCHASEGOODSDAYTOTAL), and the goods totals per month without the
// partner (SALESGOODSMONTHTOTAL, PURCHASEGOODSMONTHTOTAL); the goods totals
// per day and per month of the other stock-in and stock-out bills, the
// type where the others keep the partner (STOCKINGOODSDAYTOTAL, ...); the
// sales' sums per bill (SALESBILLTOTAL, with the day they were worked out
// for). Writes to posted bills of a book note their days; a noted day's
// totals are worked out again from its lines, and its month's goods totals
// follow.
namespace DayTotals {

enum class Book { Sales, Purchases, StockIn, StockOut };

// Brings the book's noted days up to date; nothing to do costs one read
// of an empty table. Runs in a transaction of its own (a savepoint inside
// the caller's).
void refresh(SqlConnection &connection, Book book);

// Brings the freight totals per day and carrier (FREIGHTDAYTOTAL, what
// the freight list's footers read) of the noted days up to date, as
// refresh() does a book's, from the list's rows the triggers keep
// (FREIGHTLINE).
void refreshFreight(SqlConnection &connection);

// Every day of every book anew, and the freight list's kept rows, for
// books whose bills were written past the program (imported or generated
// books).
void rebuild(SqlConnection &connection);

// Sales lines keep their cost in the totals: the costing run, before it
// writes the lines' cost prices, notes the days of the lines whose cost
// changes. `lineTable` is the line table it writes, `changed` the
// condition that picks those lines in it (of the statement text, with the
// values `values`); lines of other tables note nothing.
void noteCostChanges(SqlConnection &connection, const QString &lineTable, const QString &from, const QString &changed,
                     const QVariantList &values);

// What the goods summary of the days from `first` to `last` (both
// included) reads when it filters by no partner: the whole months of the
// range from the month totals, its other days from the day totals, with
// the day totals' view's columns but the partner's. The day totals' view
// when the range holds no whole month or is not given.
QString goodsView(Book book, const QDate &first, const QDate &last);

} // namespace DayTotals
