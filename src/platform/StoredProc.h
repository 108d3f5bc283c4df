#pragma once

#include "DataSet.h"
#include "ProcedureHost.h"

#include <QList>
#include <QString>

// A call of a stored procedure: a name and its parameters in order.
// execProc() runs it for its output parameters; open() shows the result set
// it produces as a read-only dataset.
class StoredProc : public DataSet
{
    Q_OBJECT
public:
    explicit StoredProc(QObject *parent = nullptr);
    StoredProc(SqlConnection *connection, const QString &procedureName, QObject *parent = nullptr);

    void setProcedureName(const QString &name);
    const QString &procedureName() const { return m_procedureName; }

    ProcParam &addParam(const QString &name, ParamDirection direction = ParamDirection::Input,
                        QMetaType::Type type = QMetaType::QString, int size = 0,
                        const QVariant &value = {});
    QList<ProcParam> &params() { return m_params; }
    const QList<ProcParam> &params() const { return m_params; }
    // Names compared without case, with or without the leading '@'.
    ProcParam *findParam(const QString &name);
    ProcParam *paramByName(const QString &name);    // DatabaseError when missing
    void clearParams() { m_params.clear(); }

    // Runs the procedure; output parameters are written back.
    void execProc();

protected:
    RowSet fetch() override;

private:
    void call(RowSet *result);

    QString m_procedureName;
    QList<ProcParam> m_params;
};

// Parameter names as procedures declare them, for comparing: no '@', upper case.
QString normalizedParamName(const QString &name);
