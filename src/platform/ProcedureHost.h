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
