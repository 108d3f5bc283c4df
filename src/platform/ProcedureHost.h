#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class DataSetCells;
class SqlConnection;

enum class ParamDirection { Input, Output, InputOutput, ReturnValue };

// One parameter of a stored-procedure call, in declaration order.
struct ProcParam
{
    QString name;                       // with or without the leading '@'
    ParamDirection direction = ParamDirection::Input;
    QMetaType::Type type = QMetaType::QString;
    int size = 0;
    QVariant value;
};

// The rows of a result not read yet, handed over to be read as they are
// wanted (a long report shows its first rows before the rest is made).
class RowStream
{
public:
    virtual ~RowStream() = default;
    // Up to `most` further rows appended to `cells`; false when none is
    // left. A failure raises, the rows of that part not kept.
    virtual bool more(DataSetCells &cells, int most) = 0;
    // As RowSet::shownTypes, over every row read so far.
    virtual QList<QMetaType::Type> shownTypes() const = 0;
    // The connection it reads on: the rest is given up when it closes.
    virtual SqlConnection *connection() const = 0;
};

// A read-only result set produced by a procedure.
struct RowSet
{
    QStringList columns;
    QList<QMetaType::Type> types;       // one per column
    QList<QVariantList> rows;
    // Per column the declared scale of a NUMERIC column (0 to 6), or -1;
    // may be empty.
    QList<int> scales;
    // Per column, when the reader noted it: the type of the first value
    // that is neither null nor a whole number, else of the last whole
    // number, else UnknownType (no value). Spares a pass over every row.
    QList<QMetaType::Type> shownTypes;
    // The rows kept by column instead of in `rows`, when a reader made
    // them so (for a dataset; may be wider than the columns).
    std::shared_ptr<DataSetCells> cells;
    // Set by the caller: it takes the rows in parts and wants this many
    // at once (0: every row). A procedure that can may then give the
    // first of them in `cells` and the rest in `rest`.
    int firstRows = 0;
    std::shared_ptr<RowStream> rest;
};

// The server side of stored procedures. The database layer installs one;
// SqlConnection, StoredProc and SqlCommand call procedures through it.
class ProcedureHost
{
public:
    virtual ~ProcedureHost() = default;

    virtual bool hasProcedure(const QString &name) const = 0;

    // Runs the procedure on the caller's connection. Output and return-value
    // parameters are written back into params; a result set, when the
    // procedure has one and result is not null, goes into result.
    virtual void call(SqlConnection &connection, const QString &name,
                      QList<ProcParam> &params, RowSet *result) = 0;

    // The host used by connections that have none of their own.
    static ProcedureHost *defaultHost();
    static void setDefaultHost(ProcedureHost *host);
};
