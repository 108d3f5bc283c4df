#include "SqlCursors.h"

#include "PgText.h"
#include "SqlCommand.h"

#include <QAtomicInt>
#include <QSqlDriver>

#include <limits>
#include <utility>

namespace {

QAtomicInt g_cursorSerial;

PGconn *pgOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// Every result of what was sent, the first kept.
PGresult *readResult(PGconn *pg)
{
    PGresult *first = PQgetResult(pg);
    while (PGresult *more = PQgetResult(pg))
        PQclear(more);
    return first;
}

// The server is asked to stop what it is sending, and what it sent
// meanwhile is dropped. libpq waits for the server to have taken the
// request, so it cannot reach a later statement; one that came in after
// the statement ended is ignored.
void cancelAndDrop(PGconn *pg)
{
    if (PGcancel *cancel = PQgetCancel(pg)) {
        char error[256];
        PQcancel(cancel, error, int(sizeof error));
        PQfreeCancel(cancel);
    }
    while (PGresult *rest = PQgetResult(pg))
        PQclear(rest);
}

QByteArray fetchText(const QByteArray &name, int rows)
{
    return "FETCH FORWARD " + QByteArray::number(rows) + " FROM " + name;
}

// The end of a COPY's rows: its result, the failure kept for its reader.
// (Templates: the registry's types are the connection's own.)
template<typename Whole>
void endCopy(PGconn *pg, Whole &w)
{
    while (PGresult *r = PQgetResult(pg)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && w.failure.isEmpty()) {
            w.failure = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            w.state = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        }
        PQclear(r);
    }
    if (w.failure.isEmpty() && PQstatus(pg) != CONNECTION_OK)
        w.failure = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
}

// The end of the COPY on the connection read: the savepoint it ran in is
// rolled back to and let go (the caller's transaction goes on). A COPY out
// writes nothing, so that undoes only a failure and the settings made for
// the read.
template<typename Cursors, typename Whole>
void endCopying(PGconn *pg, Cursors &c, Whole &w)
{
    endCopy(pg, w);
    c.copying.clear();
    if (!std::exchange(c.copyingSavepoint, false))
        return;
    PQclear(PQexec(pg, "ROLLBACK TO SAVEPOINT norvik_whole"));
    PQclear(PQexec(pg, "RELEASE SAVEPOINT norvik_whole"));
}

// What is left of a COPY's rows, kept (or dropped), and its end.
template<typename Cursors, typename Whole>
void drainCopy(PGconn *pg, Cursors &c, Whole &w, bool keep)
{
    char *row = nullptr;
    qsizetype length;
    while ((length = PQgetCopyData(pg, &row, 0)) > 0) {
        if (keep)
            w.kept.append(row, length);
        PQfreemem(row);
    }
    if (length == -2 && w.failure.isEmpty())
        w.failure = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    endCopying(pg, c, w);
}

SqlError endedError(const QByteArray &name)
{
    return SqlError(QStringLiteral("The read %1 ended with the transaction it ran in").arg(QString::fromLatin1(name)));
}

} // namespace

void SqlConnection::settleCursors() const
{
    if (m_cursors && !m_cursors->copying.isEmpty()) {
        // A whole read's rows left are kept for it: another statement goes.
        Cursors &c = *m_cursors;
        if (PGconn *pg = pgOf(QSqlDatabase::database(m_name, false)))
            drainCopy(pg, c, c.wholes[c.copying], true);
        c.copying.clear();
    }
    if (!m_cursors || m_cursors->ahead.isEmpty())
        return;
    const QByteArray name = std::exchange(m_cursors->ahead, QByteArray());
    PGconn *pg = pgOf(QSqlDatabase::database(m_name, false));
    if (!pg)
        return;
    // Null when the connection broke: its reader is told so by libpq.
    m_cursors->kept.insert(name, readResult(pg));
}

pg_conn *SqlConnection::pgHandle()
{
    settleCursors();
    return pgOf(QSqlDatabase::database(m_name, false));
}

void SqlConnection::stopStatement() noexcept
{
    settleCursors();
    PGconn *pg = pgOf(QSqlDatabase::database(m_name, false));
    if (pg && PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        cancelAndDrop(pg);
}

QByteArray SqlConnection::declareCursor(const QString &sql, const QVariantList &values, CursorPlan plan)
{
    // Bound as the driver binds them: a null as NULL, the rest as text the
    // server reads by the type the statement gives the place.
    QList<std::optional<QByteArray>> texts;
    for (const QVariant &raw : values) {
        QByteArray text;
        switch (PgText::text(toDb(raw), text)) {
        case PgText::Form::Text: texts << text; break;
        case PgText::Form::Null: texts << std::nullopt; break;
        case PgText::Form::Other: texts << raw.toString().toUtf8(); break;
        }
    }
    return declareCursor(sql, texts, plan == CursorPlan::ListInOneView ? plan : CursorPlan::List);
}

bool SqlConnection::inOneView(const QByteArray &cursor) const
{
    return m_cursors->began && m_cursors->oneView && m_cursors->open.contains(cursor);
}

QByteArray SqlConnection::declareCursor(const QString &sql, const QList<std::optional<QByteArray>> &values,
                                        CursorPlan plan)
{
    if (!isOpen())
        throw DatabaseError(QStringLiteral("The connection is not open"));
    PGconn *pg = pgHandle();
    if (!pg)
        throw DatabaseError(QStringLiteral("Cursors of the server are PostgreSQL's"));
    // Another statement's rows still on their way: its reader owns the
    // connection until they are read.
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        throw DatabaseError(QStringLiteral("The connection is busy with another statement"));
    if (m_keptHeld)
        sendKeptHeld(*this);
    const auto failure = [pg, &sql](PGresult *r) {
        const QString message = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg)).trimmed();
        const QString code = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
        PQclear(r);
        return SqlError(message + QStringLiteral(" (") + sql + QLatin1Char(')'), code);
    };
    const bool begin = PQtransactionStatus(pg) == PQTRANS_IDLE;
    // Inside a transaction already open (other cursors', the caller's) a
    // text that fails leaves it as it was.
    const bool list = plan == CursorPlan::List || plan == CursorPlan::ListInOneView;
    PGresult *opened = PQexec(pg, !begin                                ? "SAVEPOINT norvik_cursor"
                                  : plan == CursorPlan::ListInOneView ? "BEGIN ISOLATION LEVEL REPEATABLE READ"
                                                                      : "BEGIN");
    if (PQresultStatus(opened) != PGRES_COMMAND_OK)
        throw failure(opened);
    PQclear(opened);

    QList<const char *> pointers;
    for (const auto &text : values)
        pointers << (text ? text->constData() : nullptr);
    const QByteArray name = (list ? "norvik_part_" : "norvik_rows_")
                            + QByteArray::number(g_cursorSerial.fetchAndAddRelaxed(1) + 1);
    const QByteArray declare =
        "DECLARE " + name + " NO SCROLL CURSOR FOR " + PgText::numbered(translate(sql)).toUtf8();
    // What a setting was before the declare, to be set back after it.
    QByteArray setting;
    QByteArray was;
    if (list) {
        // A list is not compiled first: on the estimates of a month's rows
        // the server would spend up to a second making machine code before
        // the first row, for a read that stops after a screen. Planned so,
        // the cursor keeps it; in a transaction not begun for the cursors
        // the statements after it are planned as before.
        PGresult *r = PQexec(pg, "SELECT current_setting('jit'), set_config('jit', 'off', true)");
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && !begin) {
            setting = "jit";
            was = PQgetvalue(r, 0, 0);
        }
        PQclear(r);
    } else {
        // A sort the walk needs all the same stays in memory (the server's
        // 4 MB spill a period to disk), for this transaction only.
        PQclear(PQexec(pg, "SELECT set_config('work_mem', '64MB', true) WHERE "
                           "pg_size_bytes(current_setting('work_mem')) < pg_size_bytes('64MB')"));
        if (plan == CursorPlan::AllRows) {
            // Planned for all its rows; later cursors of the transaction
            // are planned as before.
            PGresult *r = PQexec(pg, "SELECT current_setting('cursor_tuple_fraction'), "
                                     "set_config('cursor_tuple_fraction', '1', true)");
            if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
                setting = "cursor_tuple_fraction";
                was = PQgetvalue(r, 0, 0);
            }
            PQclear(r);
        }
    }
    PGresult *r = PQexecParams(pg, declare.constData(), int(pointers.size()), nullptr, pointers.constData(), nullptr,
                               nullptr, 0);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        const SqlError error = failure(r);
        PQclear(PQexec(pg, begin ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT norvik_cursor"));
        if (!begin)
            PQclear(PQexec(pg, "RELEASE SAVEPOINT norvik_cursor"));
        throw error;
    }
    PQclear(r);
    if (!setting.isEmpty()) {
        const char *params[] = {setting.constData(), was.constData()};
        PQclear(PQexecParams(pg, "SELECT set_config($1, $2, true)", 2, nullptr, params, nullptr, nullptr, 0));
    }
    if (!begin)
        PQclear(PQexec(pg, "RELEASE SAVEPOINT norvik_cursor"));
    if (begin) {
        m_cursors->began = true;
        m_cursors->oneView = plan == CursorPlan::ListInOneView;
    }
    m_cursors->open.insert(name);
    return name;
}

QSqlQuery SqlConnection::fetchCursor(const QByteArray &name, qint64 most)
{
    if (m_cursors->ended.contains(name))
        throw endedError(name);
    const QString count = most < 0 || most > std::numeric_limits<int>::max() ? QStringLiteral("ALL")
                                                                              : QString::number(most);
    QSqlQuery query = exec(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(count, QString::fromLatin1(name)));
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return query;
}

void SqlConnection::sendFetch(const QByteArray &name, int rows)
{
    Cursors &c = *m_cursors;
    // A cursor gone meanwhile is told of when its rows are taken.
    if (!c.open.contains(name) || c.ahead == name || c.kept.contains(name))
        return;
    PGconn *pg = pgHandle();
    // A statement of the driver's read in part: the FETCH goes when taken.
    if (!pg || PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        return;
    if (!PQsendQuery(pg, fetchText(name, rows).constData()))
        throw SqlError(QString::fromUtf8(PQerrorMessage(pg)).trimmed());
    c.ahead = name;
}

pg_result *SqlConnection::takeFetch(const QByteArray &name, int rows)
{
    Cursors &c = *m_cursors;
    if (PGresult *r = c.kept.take(name))
        return r;
    if (c.ahead != name) {
        if (!c.open.contains(name))
            throw endedError(name);
        PGconn *pg = pgHandle();
        if (!pg)
            throw DatabaseError(QStringLiteral("The connection is not open"));
        if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
            throw DatabaseError(QStringLiteral("The connection is busy with another statement"));
        if (!PQsendQuery(pg, fetchText(name, rows).constData()))
            throw SqlError(QString::fromUtf8(PQerrorMessage(pg)).trimmed());
        c.ahead = name;
    }
    c.ahead.clear();
    return readResult(pgOf(QSqlDatabase::database(m_name, false)));
}

QByteArray SqlConnection::startWhole(const QString &sql, const QList<std::optional<QByteArray>> &values)
{
    if (!isOpen())
        throw DatabaseError(QStringLiteral("The connection is not open"));
    PGconn *pg = pgHandle();
    if (!pg)
        throw DatabaseError(QStringLiteral("A whole read by COPY is PostgreSQL's"));
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        throw DatabaseError(QStringLiteral("The connection is busy with another statement"));
    const std::optional<QByteArray> query = PgText::withLiterals(translate(sql), values);
    if (!query)
        throw SqlError(QStringLiteral("The values are not one per place (%1)").arg(sql));
    if (m_keptHeld)
        sendKeptHeld(*this);
    const bool begin = PQtransactionStatus(pg) == PQTRANS_IDLE;
    const auto failure = [pg, &sql](PGresult *r) {
        const QString message = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg)).trimmed();
        const QString code = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
        PQclear(r);
        return SqlError(message + QStringLiteral(" (") + sql + QLatin1Char(')'), code);
    };
    // In a transaction of the cursors' or the caller's, a text that fails
    // leaves it as it was.
    PGresult *opened = PQexec(pg, begin ? "BEGIN" : "SAVEPOINT norvik_whole");
    if (PQresultStatus(opened) != PGRES_COMMAND_OK)
        throw failure(opened);
    PQclear(opened);
    // A sort of all the rows stays in memory, as a walk's does; in a
    // transaction already open, until the read ends (endCopying()).
    PQclear(PQexec(pg, "SELECT set_config('work_mem', '64MB', true) WHERE "
                       "pg_size_bytes(current_setting('work_mem')) < pg_size_bytes('64MB')"));
    const QByteArray copy = "COPY (" + *query + ") TO STDOUT";
    PGresult *r = PQsendQuery(pg, copy.constData()) ? PQgetResult(pg) : nullptr;
    if (PQresultStatus(r) != PGRES_COPY_OUT) {
        const SqlError error = failure(r);
        while (PGresult *rest = PQgetResult(pg))
            PQclear(rest);
        PQclear(PQexec(pg, begin ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT norvik_whole"));
        if (!begin)
            PQclear(PQexec(pg, "RELEASE SAVEPOINT norvik_whole"));
        throw error;
    }
    PQclear(r);
    const QByteArray name = "norvik_whole_" + QByteArray::number(g_cursorSerial.fetchAndAddRelaxed(1) + 1);
    Cursors &c = *m_cursors;
    if (begin) {
        c.began = true;
        c.oneView = false;
    }
    c.open.insert(name);
    c.wholes.insert(name, {});
    c.copying = name;
    c.copyingOn = pg;
    // Let go once the end is read: nothing else goes on the connection
    // before.
    c.copyingSavepoint = !begin;
    return name;
}

qsizetype SqlConnection::takeWholeRow(const QByteArray &name, char **row)
{
    Cursors &c = *m_cursors;
    const auto found = c.wholes.find(name);
    if (found == c.wholes.end())
        throw endedError(name);
    Cursors::Whole &w = *found;
    if (w.row)
        PQfreemem(std::exchange(w.row, nullptr));
    if (c.copying == name) {
        PGconn *pg = c.copyingOn;
        const qsizetype length = PQgetCopyData(pg, &w.row, 0);
        if (length > 0) {
            *row = w.row;
            return length;
        }
        w.row = nullptr;
        if (length == -2 && w.failure.isEmpty())
            w.failure = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
        endCopying(pg, c, w);
    } else if (w.at < w.kept.size()) {
        const qsizetype end = w.kept.indexOf('\n', w.at);
        const qsizetype next = end < 0 ? w.kept.size() : end + 1;
        *row = w.kept.data() + w.at;
        const qsizetype length = next - w.at;
        w.at = next;
        return length;
    }
    if (!w.failure.isEmpty())
        throw SqlError(w.failure, w.state);
    return -1;
}

void SqlConnection::closeCursor(const QByteArray &name) noexcept
{
    Cursors &c = *m_cursors;
    const bool whole = c.wholes.contains(name);
    c.drop(name);
    if (c.ended.remove(name))
        return;
    if (!c.open.remove(name))
        return;
    PGconn *pg = isOpen() ? pgOf(QSqlDatabase::database(m_name, false)) : nullptr;
    if (!pg) {
        if (c.ahead == name)
            c.ahead.clear();
        if (c.copying == name)
            c.copying.clear();
        return;
    }
    // A cancel fails the transaction: only where no other cursor and no
    // caller's work is in it. Otherwise the rows on their way are read
    // and dropped.
    const bool alone = c.open.isEmpty() && c.began;
    if (whole) {
        if (c.copying == name) {
            // Inside a savepoint the failure the cancel makes is rolled
            // back to it.
            if (alone || c.copyingSavepoint) {
                if (PGcancel *cancel = PQgetCancel(pg)) {
                    char error[256];
                    PQcancel(cancel, error, int(sizeof error));
                    PQfreeCancel(cancel);
                }
            }
            Cursors::Whole dropped;
            drainCopy(pg, c, dropped, false);
        }
        if (c.open.isEmpty() && c.began) {
            c.began = false;
            PQclear(PQexec(pg, PQtransactionStatus(pg) == PQTRANS_INTRANS ? "COMMIT" : "ROLLBACK"));
        }
        return;
    }
    const auto stop = [pg, alone] {
        if (alone)
            cancelAndDrop(pg);
        else
            while (PGresult *rest = PQgetResult(pg))
                PQclear(rest);
    };
    if (c.ahead == name) {
        // Its own FETCH, stopped unless its rows are in already.
        c.ahead.clear();
        if (PQconsumeInput(pg) && PQisBusy(pg))
            stop();
        else
            while (PGresult *rest = PQgetResult(pg))
                PQclear(rest);
    } else if (!c.copying.isEmpty()) {
        // A whole read's rows are on their way: the cursor is left to the
        // transaction's end, which the read's close brings (it is open).
        return;
    } else {
        // Another cursor's FETCH is kept for it; a part of this one the
        // driver is still being sent stops.
        settleCursors();
        if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
            stop();
    }
    if (PQtransactionStatus(pg) == PQTRANS_INTRANS)
        PQclear(PQexec(pg, ("CLOSE " + name).constData()));
    if (c.open.isEmpty() && c.began) {
        c.began = false;
        PQclear(PQexec(pg, PQtransactionStatus(pg) == PQTRANS_INTRANS ? "COMMIT" : "ROLLBACK"));
    }
}

void SqlConnection::cursorsEnded()
{
    Cursors &c = *m_cursors;
    c.began = false;
    c.ended.unite(c.open);
    c.open.clear();
}
