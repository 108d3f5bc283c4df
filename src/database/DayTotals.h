#pragma once

class SqlConnection;

// The totals per day that the sales and purchase summaries read (tables
// SALESDAYTOTAL and SALESGOODSDAYTOTAL, PURCHASEDAYTOTAL and
// PURCHASEGOODSDAYTOTAL). Writes to posted bills of a book note their
// days; a noted day's totals are worked out again from its lines.
namespace DayTotals {

enum class Book { Sales, Purchases };

// Brings the book's noted days up to date; nothing to do costs one read
// of an empty table. Runs in a transaction of its own (a savepoint inside
// the caller's).
void refresh(SqlConnection &connection, Book book);

// Every day of every book anew, for books whose bills were written past
// the program (imported or generated books).
void rebuild(SqlConnection &connection);

} // namespace DayTotals
