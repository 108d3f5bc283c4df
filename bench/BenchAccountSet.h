#pragma once

// What the benchmarks share: the database's procedures and a fresh account
// set of the engine, dropped again at the end.
#include "database/AccountSet.h"
#include "database/ProcedureRegistry.h"
#include "database/Procedures.h"
#include "platform/SqlConnection.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <memory>

inline ProcedureRegistry &benchRegistry()
{
    static ProcedureRegistry r;
    static const bool filled = [] {
        registerAllProcedures(r);
        return true;
    }();
    Q_UNUSED(filled);
    return r;
}

// An empty account set whose books start in March 2026 (not started yet),
// with an open connection that calls the procedures.
struct BenchAccountSet
{
    QTemporaryDir dir;
    ConnectionParams params;
    std::unique_ptr<SqlConnection> conn;

    BenchAccountSet(SqlEngine engine, const char *tag)
    {
        const QString name = QStringLiteral("norvik_bench_%1_%2").arg(QLatin1String(tag)).arg(QCoreApplication::applicationPid());
        params = engine == SqlEngine::SQLite ? ConnectionParams::sqlite(dir.filePath(name + QStringLiteral(".db")))
                                             : ConnectionParams::postgres(qEnvironmentVariable("NORVIK_PG"), name);
        SqlConnection::dropDatabase(params);
        AccountSetInfo info;
        info.dbName = name;
        info.startDate = QDate(2026, 3, 1);
        AccountSet::create(params, info);
        conn = std::make_unique<SqlConnection>(params);
        conn->open();
        conn->setProcedureHost(&benchRegistry());
    }
    ~BenchAccountSet()
    {
        conn.reset();
        SqlConnection::dropDatabase(params);
    }
};
