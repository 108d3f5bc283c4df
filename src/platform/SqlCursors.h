#pragma once

#include "SqlConnection.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <libpq-fe.h>

// The cursors of the server open on one connection (SqlConnection's
// registry): which are open, whether their transaction was begun for them,
// and the FETCH on its way to one of them.
struct SqlConnection::Cursors
{
    QSet<QByteArray> open;
    // Declared in a transaction of the caller's that has ended since: the
    // server dropped them, their readers have not closed them yet.
    QSet<QByteArray> ended;
    bool began = false;
    // That transaction keeps one view of the books (CursorPlan::ListInOneView).
    bool oneView = false;
    // The cursor whose FETCH was sent and not read: nothing else is on
    // the connection meanwhile.
    QByteArray ahead;
    // FETCH results read off the connection before their cursor asked.
    QHash<QByteArray, PGresult *> kept;

    // A query read whole by COPY (SqlConnection::startWhole()), by name;
    // its name is among the open ones.
    struct Whole
    {
        char *row = nullptr;        // libpq's, handed out last
        // Rows read off the connection before their reader asked, each
        // ending in a newline, and the first not yet taken.
        QByteArray kept;
        qsizetype at = 0;
        QString failure;
        QString state;
    };
    QHash<QByteArray, Whole> wholes;
    // The whole read whose rows are still on the connection, and whether
    // it runs inside a savepoint (a transaction not begun for it), let go
    // once its end is read.
    QByteArray copying;
    bool copyingSavepoint = false;
    PGconn *copyingOn = nullptr;    // libpq's connection, the same until it closes

    Cursors() = default;
    Cursors(const Cursors &) = delete;
    Cursors &operator=(const Cursors &) = delete;
    ~Cursors() { forget(); }

    void drop(const QByteArray &name)
    {
        if (PGresult *r = kept.take(name))
            PQclear(r);
        const auto whole = wholes.find(name);
        if (whole != wholes.end()) {
            if (whole->row)
                PQfreemem(whole->row);
            wholes.erase(whole);
        }
    }

    // The connection closes: the server drops them all.
    void forget()
    {
        for (PGresult *r : std::as_const(kept))
            PQclear(r);
        kept.clear();
        for (const Whole &w : std::as_const(wholes))
            if (w.row)
                PQfreemem(w.row);
        wholes.clear();
        copying.clear();
        copyingSavepoint = false;
        copyingOn = nullptr;
        open.clear();
        ended.clear();
        ahead.clear();
        began = false;
    }
};
