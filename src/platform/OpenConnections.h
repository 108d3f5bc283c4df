#pragma once

#include "SqlConnection.h"

#include <QList>

// The process's own connections, found by the database they lead to: a
// command that replaces a whole database lets go of it first, so that the
// program does not count itself among the other users.
namespace OpenConnections {

// Whether two places name the same database (the same file, or the same
// database on the same server).
bool sameDatabase(const ConnectionParams &a, const ConnectionParams &b);

// This process's open connections to that database, whoever made them.
QList<SqlConnection *> to(const ConnectionParams &params);

} // namespace OpenConnections
