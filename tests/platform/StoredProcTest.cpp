/*
 * Runs StoredProc against a procedure written in C++ instead of one in the database, on each
 * engine the suite is instantiated for. SetUp hooks the host into the connection and declares
 * three parameters; execProc() and open() then both end in the host's call(), which works on the
 * parameters by position and fills rows when given a result set. The tests read outputs back by
 * name and rows through the data set interface.
 */
#include "platform/StoredProc.h"
#include "platform/SqlConnection.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// One procedure, "SPLIT_NAME": @FULL in -> @FIRST out, @COUNT in-out
// (incremented); its result set lists the words of @FULL.
class SplitHost : public ProcedureHost
{
public:
    bool hasProcedure(const QString &name) const override
    {
        return name.compare(QLatin1String("SPLIT_NAME"), Qt::CaseInsensitive) == 0;
    }
    void call(SqlConnection &, const QString &name, QList<ProcParam> &params, RowSet *result) override
    {
        // Must come before params is indexed: the unknown-procedure test clears the parameters
        // first, so params[0] would be out of range.
        if (!hasProcedure(name))
            throw SqlError(QStringLiteral("Could not find stored procedure '%1'.").arg(name));
        ++calls;
        const QStringList words = params[0].value.toString().split(QLatin1Char(' '));
        params[1].value = words.value(0);
        params[2].value = params[2].value.toInt() + 1;
        if (result) {
            result->columns = {QStringLiteral("POS"), QStringLiteral("WORD")};
            result->types = {QMetaType::Int, QMetaType::QString};
            // POS counts from 1: the fixture's text splits into three words, so the last row is
            // (3, "Φ12").
            for (int i = 0; i < words.size(); ++i)
                result->rows.append({i + 1, words[i]});
        }
    }
    // Counts only calls that passed the name check.
    int calls = 0;
};

} // namespace

class StoredProcTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        conn->setProcedureHost(&host);
        proc = std::make_unique<StoredProc>(conn.get(), QStringLiteral("split_name"));
        // Keep this order: the host takes 0 as the text, 1 as the first word and 2 as the counter,
        // 41 becoming 42.
        proc->addParam(QStringLiteral("@FULL"), ParamDirection::Input, QMetaType::QString, 50,
                       QStringLiteral("螺纹钢 HRB400 Φ12"));
        proc->addParam(QStringLiteral("@FIRST"), ParamDirection::Output, QMetaType::QString, 20);
        proc->addParam(QStringLiteral("@COUNT"), ParamDirection::InputOutput, QMetaType::Int, 0, 41);
    }
    void TearDown() override
    {
        // proc holds a raw pointer to conn, so it goes before the base class tears down.
        proc.reset();
        EngineTest::TearDown();
    }
    SplitHost host;
    std::unique_ptr<StoredProc> proc;
};

TEST_P(StoredProcTest, ExecProcWritesOutputsBack)
{
    proc->execProc();
    // Lookup works without the @ and in another case.
    EXPECT_EQ(proc->paramByName(QStringLiteral("FIRST"))->value, QVariant(QStringLiteral("螺纹钢")));
    EXPECT_EQ(proc->paramByName(QStringLiteral("@count"))->value.toInt(), 42);
    EXPECT_EQ(proc->findParam(QStringLiteral("@MISSING")), nullptr);
    EXPECT_THROW(proc->paramByName(QStringLiteral("MISSING")), DatabaseError);

    proc->clearParams();
    EXPECT_TRUE(proc->params().isEmpty());
    proc->setProcedureName(QStringLiteral("NO_SUCH_PROC"));
    try {
        proc->execProc();
        FAIL() << "unknown procedure ran";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Could not find stored procedure 'NO_SUCH_PROC'."));
    }
}

TEST_P(StoredProcTest, OpenShowsTheResultSetReadOnly)
{
    proc->open();
    ASSERT_EQ(proc->recordCount(), 3);
    proc->last();
    EXPECT_EQ(proc->fieldByName(QStringLiteral("word"))->asString(), QStringLiteral("Φ12"));
    EXPECT_EQ(proc->fieldByName(QStringLiteral("POS"))->asInteger(), 3);
    EXPECT_TRUE(proc->isReadOnly());
    EXPECT_THROW(proc->edit(), DatabaseError);
    // Refresh calls the procedure again.
    proc->refresh();
    EXPECT_EQ(host.calls, 2);
    proc->close();
}

NORVIK_ENGINE_TESTS(StoredProcTest);
