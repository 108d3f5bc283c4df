/*
 * Gives each SQL test a database of its own on each available engine. SetUp creates a
 * ScratchDatabase and connects to it; TearDown closes that connection and then drops the database
 * with its siblings. PostgreSQL joins the engines only if NORVIK_PG is more than blanks.
 */
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QAtomicInt>

namespace {
QAtomicInt g_serial;
}

QString postgresOptions()
{
    return qEnvironmentVariable("NORVIK_PG").trimmed();
}

std::vector<SqlEngine> testEngines()
{
    std::vector<SqlEngine> engines{SqlEngine::SQLite};
    if (!postgresOptions().isEmpty())
        engines.push_back(SqlEngine::PostgreSQL);
    return engines;
}

std::string engineName(const testing::TestParamInfo<SqlEngine> &info)
{
    return info.param == SqlEngine::SQLite ? "SQLite" : "PostgreSQL";
}

ScratchDatabase::ScratchDatabase(SqlEngine engine, const QString &tag)
{
    // The process id keeps parallel runs apart and the serial keeps databases within a run apart,
    // e.g. norvik_t_4711_0, then norvik_t_4711_1.
    const QString name = QStringLiteral("norvik_%1_%2_%3")
                             .arg(tag)
                             .arg(QCoreApplication::applicationPid())
                             .arg(g_serial.fetchAndAddRelaxed(1));
    if (engine == SqlEngine::SQLite)
        m_params = ConnectionParams::sqlite(m_dir.filePath(name + QStringLiteral(".db")));
    else
        m_params = ConnectionParams::postgres(postgresOptions(), name);
    // Process ids recur, so a run that died may have left a database of this name on the server.
    SqlConnection::dropDatabase(m_params);
    SqlConnection::createDatabase(m_params);
}

ScratchDatabase::~ScratchDatabase()
{
    // An exception leaving a destructor would end the whole test run, so a failed drop becomes a
    // test failure.
    try {
        for (const auto &p : m_siblings)
            SqlConnection::dropDatabase(p);
        SqlConnection::dropDatabase(m_params);
    } catch (const std::exception &e) {
        ADD_FAILURE() << "cannot drop scratch database: " << e.what();
    }
}

ConnectionParams ScratchDatabase::sibling(const QString &tag)
{
    // Only names and records the sibling; creating it is up to the caller. For SQLite the folder
    // and suffix come off first: norvik_t_4711_0.db with tag b gives norvik_t_4711_0_b.
    ConnectionParams p = m_params.withDatabase(m_params.engine == SqlEngine::SQLite
                                                   ? QFileInfo(m_params.database).completeBaseName() + QLatin1Char('_') + tag
                                                   : m_params.database + QLatin1Char('_') + tag);
    m_siblings.push_back(p);
    return p;
}

std::unique_ptr<SqlConnection> ScratchDatabase::connect() const
{
    auto c = std::make_unique<SqlConnection>(m_params);
    c->open();
    return c;
}

void EngineTest::SetUp()
{
    db = std::make_unique<ScratchDatabase>(GetParam());
    conn = db->connect();
}

void EngineTest::TearDown()
{
    // The connection goes first, as PostgreSQL by default refuses to drop a database with open
    // sessions.
    conn.reset();
    db.reset();
}
