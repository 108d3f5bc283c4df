/*
 * Holds one read open on the connection for the object's lifetime: on PostgreSQL a cursor the
 * destructor closes, on SQLite a row stream freed with its pointer.
 */
#include "OneView.h"

#include "SqlConnection.h"

OneView::OneView(SqlConnection &connection)
    : m_connection(connection)
{
    if (connection.isPostgres()) {
        m_cursor = connection.declareCursor(QStringLiteral("SELECT 1"), QVariantList{},
                                            SqlConnection::CursorPlan::ListInOneView);
    } else {
        // One row always, and the statement stays open on it.
        m_held = std::make_unique<SqlBulk::RowStream>(connection, QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        // SQLite begins its read at a statement's first step, not when it is prepared.
        m_held->next();
    }
}

OneView::~OneView()
{
    if (!m_cursor.isEmpty())
        m_connection.closeCursor(m_cursor);
}
