#pragma once

#include "platform/Decimal.h"
#include "platform/ProcedureHost.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

class SqlConnection;

// One declared parameter of a procedure.
struct ProcedureParam
{
    QString name;                       // as declared, with the '@'
    ParamDirection direction = ParamDirection::Input;
    QMetaType::Type type = QMetaType::QString;
    int size = 0;
};

// What a procedure body sees of one call: its inputs, its outputs, the
// caller's connection and, when the caller wants one, a result set.
class ProcedureContext
{
public:
    ProcedureContext(SqlConnection &connection, QList<ProcParam> &params, RowSet *result);

    SqlConnection &connection() const { return m_connection; }

    // Inputs by declared name (with or without '@'). Null reads as ""/0.
    QVariant value(const QString &name) const;
    QString text(const QString &name) const { return value(name).toString(); }
    int integer(const QString &name) const { return value(name).toInt(); }
    // Exact: the decimal a number input stands for (six decimals).
    Decimal number(const QString &name) const { return Decimal::fromVariant(value(name)); }
    bool isNull(const QString &name) const;

    void setOutput(const QString &name, const QVariant &value);

    bool wantsResult() const { return m_result != nullptr; }
    // The rows the caller wants at once when it takes the result in parts
    // (RowSet::firstRows), else 0: the rest may go in RowSet::rest.
    int firstRows() const { return m_result ? m_result->firstRows : 0; }
    void setResult(RowSet rows);
    // The result set so far, for a body that works out columns of the rows
    // a shared reader gave it; none when the caller wants no rows.
    RowSet *result() const { return m_result; }
    // The rows of a query, as a result set.
    RowSet query(const QString &sql, const QVariantList &values = {}) const;

    // Adds one to the counter row `counter` and returns the new value; the
    // row starts at 1. Runs under the row's write lock, so concurrent callers
    // never get the same value. Needs a writing procedure (a transaction).
    qint64 nextCounter(const QString &counter) const;
    // The same on any table with a key column and an integer column.
    qint64 nextCounter(const QString &table, const QString &keyColumn,
                       const QVariant &key, const QString &valueColumn) const;

private:
    ProcParam &param(const QString &name) const;

    SqlConnection &m_connection;
    QList<ProcParam> &m_params;
    RowSet *m_result;
};

// A procedure as the database offers it: its contract and its body.
struct Procedure
{
    QString name;
    QList<ProcedureParam> params;
    bool writes = false;                // runs in a transaction of its own
    std::function<void(ProcedureContext &)> body;
    // A report: every read of the call sees one state of the books
    // (OneView), so a balance and the rows after it agree.
    bool oneView = false;
};

// The database's procedures, by name (case-insensitive; a ";1" group number
// is ignored). Writing procedures run in one transaction, or in a savepoint
// of the caller's, and leave nothing behind when they fail.
class ProcedureRegistry : public ProcedureHost
{
public:
    void add(Procedure procedure);
    const Procedure *find(const QString &name) const;
    QStringList names() const;

    bool hasProcedure(const QString &name) const override;
    void call(SqlConnection &connection, const QString &name,
              QList<ProcParam> &params, RowSet *result) override;

    // The name a call is looked up by: no owner prefix, no group number.
    static QString key(const QString &name);

private:
    QHash<QString, Procedure> m_procedures;
};

// The counter table the key and number procedures share.
inline constexpr const char *CounterTable = "KeyCounter";
