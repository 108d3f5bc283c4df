#pragma once

class SqlConnection;

// The sales totals per day that the sales summaries read (tables
// SALESDAYTOTAL and SALESGOODSDAYTOTAL). Writes to posted sales bills note
// their days; a noted day's totals are worked out again from its lines.
namespace SalesTotals {

// Brings the noted days up to date; nothing to do costs one read of an
// empty table. Runs in a transaction of its own (a savepoint inside the
// caller's).
void refresh(SqlConnection &connection);

// Every day anew, for books whose bills were written past the program
// (imported or generated books).
void rebuild(SqlConnection &connection);

} // namespace SalesTotals
