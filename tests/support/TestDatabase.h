#pragma once

#include "platform/SqlConnection.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

// The engines SQL tests run on: SQLite always, PostgreSQL when NORVIK_PG
// holds libpq connection options.
std::vector<SqlEngine> testEngines();
std::string engineName(const testing::TestParamInfo<SqlEngine> &info);
QString postgresOptions();

// A fresh, empty database of its own, dropped again on destruction.
class ScratchDatabase
{
public:
    explicit ScratchDatabase(SqlEngine engine, const QString &tag = QStringLiteral("t"));
    ~ScratchDatabase();

    const ConnectionParams &params() const { return m_params; }
    // Another database on the same server or in the same folder, dropped
    // with this one.
    ConnectionParams sibling(const QString &tag);
    // A new open connection: another workstation on the same database.
    std::unique_ptr<SqlConnection> connect() const;

private:
    QTemporaryDir m_dir;
    ConnectionParams m_params;
    std::vector<ConnectionParams> m_siblings;
};

// Base of every test that touches SQL: runs once per engine with a fresh
// database and an open connection.
class EngineTest : public testing::TestWithParam<SqlEngine>
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<ScratchDatabase> db;
    std::unique_ptr<SqlConnection> conn;
};

#define NORVIK_ENGINE_TESTS(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(testEngines()), engineName)
