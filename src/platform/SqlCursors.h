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
    // The cursor whose FETCH was sent and not read: nothing else is on
    // the connection meanwhile.
    QByteArray ahead;
    // FETCH results read off the connection before their cursor asked.
    QHash<QByteArray, PGresult *> kept;

    Cursors() = default;
    Cursors(const Cursors &) = delete;
    Cursors &operator=(const Cursors &) = delete;
    ~Cursors() { forget(); }

    void drop(const QByteArray &name)
    {
        if (PGresult *r = kept.take(name))
            PQclear(r);
    }

    // The connection closes: the server drops them all.
    void forget()
    {
        for (PGresult *r : std::as_const(kept))
            PQclear(r);
        kept.clear();
        open.clear();
        ended.clear();
        ahead.clear();
        began = false;
    }
};
