#pragma once

#include "SqlBulk.h"

#include <QByteArray>

#include <memory>

class SqlConnection;

// One state of the books for every read made on a connection while it
// lives: a balance carried to the start of a range read at one moment and
// the rows of the range at another give figures the books never held (a
// payment posted, a month closed again between them).
//
// On PostgreSQL a transaction that sees the books as they were at its
// beginning (REPEATABLE READ), held by a list of its own until the
// reader's cursors are open in it; they end it with the last of them. On
// SQLite a statement left open on the connection, which keeps its read of
// the books until the reader's own statements hold theirs. Where the
// connection is in a transaction already (the caller's, another list's),
// the reads join it as they did.
class OneView
{
public:
    explicit OneView(SqlConnection &connection);
    ~OneView();
    OneView(const OneView &) = delete;
    OneView &operator=(const OneView &) = delete;

private:
    SqlConnection &m_connection;
    QByteArray m_cursor;
    std::unique_ptr<SqlBulk::RowStream> m_held;
};
