#include "database/ProcedureContract.h"
#include "database/ProcedureRegistry.h"
#include "database/Procedures.h"
#include "platform/SqlCommand.h"
#include "platform/StoredProc.h"
#include "support/DecimalLiteral.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

ProcedureParam in(const char *name, QMetaType::Type type = QMetaType::QString, int size = 20)
{
    return {QString::fromLatin1(name), ParamDirection::Input, type, size};
}
ProcedureParam out(const char *name, QMetaType::Type type = QMetaType::QString, int size = 20)
{
    return {QString::fromLatin1(name), ParamDirection::Output, type, size};
}

int rowCount(SqlConnection &conn, const QString &where = QStringLiteral("1=1"))
{
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM LOG WHERE ") + where).toInt();
}

} // namespace

// A registry of the test's own procedures over a LOG table.
class ProcedureRegistryTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        conn->exec(QStringLiteral("CREATE TABLE LOG (TEXT VARCHAR(50))"));
        // @A in, @SUM out (integer), @TEXT in-out: "<@TEXT>/<@B>".
        registry.add({QStringLiteral("ADD_TWO"),
                      {in("@A", QMetaType::Int), out("@SUM", QMetaType::Int), in("@B", QMetaType::Int),
                       {QStringLiteral("@TEXT"), ParamDirection::InputOutput, QMetaType::QString, 50}},
                      false,
                      [](ProcedureContext &c) {
                          c.setOutput(QStringLiteral("SUM"), c.integer(QStringLiteral("@A")) + c.integer(QStringLiteral("b")));
                          c.setOutput(QStringLiteral("@TEXT"),
                                      c.text(QStringLiteral("@TEXT")) + QLatin1Char('/') + c.text(QStringLiteral("@B")));
                      }});
        // Writes its argument; fails after writing when asked to.
        registry.add({QStringLiteral("LOG_TEXT"), {in("@TEXT"), in("@FAIL", QMetaType::Int), out("@DONE", QMetaType::Int)}, true,
                      [](ProcedureContext &c) {
                          c.connection().exec(QStringLiteral("INSERT INTO LOG (TEXT) VALUES (?)"),
                                              {c.text(QStringLiteral("@TEXT"))});
                          c.setOutput(QStringLiteral("@DONE"), 1);
                          if (c.integer(QStringLiteral("@FAIL")))
                              throw SqlError(QStringLiteral("refused"));
                      }});
        conn->setProcedureHost(&registry);
    }

    void callLog(const QString &text, int fail)
    {
        SqlCommand::execute(*conn, QStringLiteral("exec LOG_TEXT %1, %2").arg(SqlConnection::quote(text)).arg(fail));
    }

    ProcedureRegistry registry;
};

TEST_P(ProcedureRegistryTest, FindsNamesIgnoringCaseOwnerAndGroupNumber)
{
    for (const char *name : {"ADD_TWO", "add_two", "Add_Two;1", "dbo.ADD_TWO", " ADD_TWO "})
        EXPECT_TRUE(registry.hasProcedure(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(registry.hasProcedure(QStringLiteral("ADD_TWO_X")));

    QList<ProcParam> none;
    try {
        registry.call(*conn, QStringLiteral("XYZ"), none, nullptr);
        FAIL() << "unknown procedure ran";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Could not find stored procedure 'XYZ'."));
    }
}

// A call names its parameters: they bind by name in any order, and the
// declaration's names, types and sizes are the ones the body sees.
TEST_P(ProcedureRegistryTest, BindsByNameInAnyOrderAndWritesOutputsBack)
{
    StoredProc proc(conn.get(), QStringLiteral("add_two;1"));
    proc.addParam(QStringLiteral("b"), ParamDirection::Input, QMetaType::Int, 0, 2);
    proc.addParam(QStringLiteral("@TEXT"), ParamDirection::InputOutput, QMetaType::QString, 3, QStringLiteral("t"));
    proc.addParam(QStringLiteral("@SUM"), ParamDirection::Output);
    proc.addParam(QStringLiteral("@A"), ParamDirection::Input, QMetaType::QString, 0, QStringLiteral("40"));
    proc.execProc();
    EXPECT_EQ(proc.paramByName(QStringLiteral("@SUM"))->value, QVariant(42));
    EXPECT_EQ(proc.paramByName(QStringLiteral("TEXT"))->value, QVariant(QStringLiteral("t/2")));
    EXPECT_EQ(proc.paramByName(QStringLiteral("@SUM"))->type, QMetaType::Int);

    // Outputs the call does not list are still written back; so is the
    // in-out parameter, which a call may leave out.
    StoredProc inputsOnly(conn.get(), QStringLiteral("ADD_TWO"));
    inputsOnly.addParam(QStringLiteral("@B"), ParamDirection::Input, QMetaType::Int, 0, 5);
    inputsOnly.addParam(QStringLiteral("@A"), ParamDirection::Input, QMetaType::Int, 0, 1);
    inputsOnly.execProc();
    EXPECT_EQ(inputsOnly.params().size(), 4);
    EXPECT_EQ(inputsOnly.paramByName(QStringLiteral("@SUM"))->value, QVariant(6));
}

// Every way a named call can be wrong is refused at the call, with the
// procedure and the parameter in the message, and the body does not run.
TEST_P(ProcedureRegistryTest, AWrongNamedCallFailsLoudly)
{
    const auto param = [](const char *name, const QVariant &value, ParamDirection direction = ParamDirection::Input) {
        return ProcParam{QString::fromLatin1(name), direction, QMetaType::QString, 0, value};
    };
    const struct
    {
        const char *what;
        QList<ProcParam> params;
        const char *named;
    } cases[] = {
        {"unknown name", {param("@A", 1), param("@B", 2), param("@C", 3)}, "@C"},
        {"misspelt name", {param("@A", 1), param("@BB", 2)}, "@BB"},
        {"missing input", {param("@A", 1)}, "@B"},
        {"given twice", {param("@A", 1), param("@B", 2), param("a", 3)}, "a"},
        {"not a number", {param("@A", QStringLiteral("forty")), param("@B", 2)}, "@A"},
        {"output of an input", {param("@A", 1), param("@B", 2, ParamDirection::Output)}, "@B"},
        {"a name missing among names", {param("@A", 1), param("", 2)}, "ADD_TWO"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QList<ProcParam> params = c.params;
        try {
            registry.call(*conn, QStringLiteral("ADD_TWO"), params, nullptr);
            ADD_FAILURE() << "the call ran";
        } catch (const SqlError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("ADD_TWO"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.named))) << e.message().toStdString();
        }
        EXPECT_EQ(params.size(), c.params.size());      // nothing written back
    }
    // A writing procedure refused this way leaves nothing behind.
    QList<ProcParam> log{param("@TEXT", QStringLiteral("x")), param("@FAIL", 0), param("@DONEX", 0)};
    EXPECT_THROW(registry.call(*conn, QStringLiteral("LOG_TEXT"), log, nullptr), SqlError);
    EXPECT_EQ(rowCount(*conn), 0);
}

// Calls without names bind by position: command texts fill the inputs
// only, a positional list every parameter in turn.
TEST_P(ProcedureRegistryTest, UnnamedCallsBindByPosition)
{
    QList<ProcParam> args{{QString(), ParamDirection::Input, QMetaType::QString, 0, 1},
                          {QString(), ParamDirection::Input, QMetaType::QString, 0, 2},
                          {QString(), ParamDirection::Input, QMetaType::QString, 0, QStringLiteral("t")}};
    registry.call(*conn, QStringLiteral("ADD_TWO"), args, nullptr);
    EXPECT_EQ(args[1].name, QStringLiteral("@SUM"));
    EXPECT_EQ(args[1].value, QVariant(3));
    EXPECT_EQ(args[3].value, QVariant(QStringLiteral("t/2")));

    QList<ProcParam> positional{{QString(), ParamDirection::Input, QMetaType::QString, 0, 40},
                                {QString(), ParamDirection::Output, QMetaType::QString, 0, {}},
                                {QString(), ParamDirection::Input, QMetaType::QString, 0, 2}};
    registry.call(*conn, QStringLiteral("ADD_TWO"), positional, nullptr);
    EXPECT_EQ(positional[1].value, QVariant(42));

    args.append(args.first());
    EXPECT_THROW(registry.call(*conn, QStringLiteral("ADD_TWO"), args, nullptr), SqlError);
}

TEST_P(ProcedureRegistryTest, WritingProcedureLeavesNothingWhenItFails)
{
    callLog(QStringLiteral("kept"), 0);
    EXPECT_THROW(callLog(QStringLiteral("dropped"), 1), SqlError);
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(rowCount(*conn), 1);
    EXPECT_EQ(rowCount(*conn, QStringLiteral("TEXT = 'kept'")), 1);

    // Outputs of a failed call do not reach the caller.
    StoredProc proc(conn.get(), QStringLiteral("LOG_TEXT"));
    proc.addParam(QStringLiteral("@TEXT"), ParamDirection::Input, QMetaType::QString, 0, QStringLiteral("x"));
    proc.addParam(QStringLiteral("@FAIL"), ParamDirection::Input, QMetaType::Int, 0, 1);
    proc.addParam(QStringLiteral("@DONE"), ParamDirection::Output, QMetaType::Int);
    EXPECT_THROW(proc.execProc(), SqlError);
    EXPECT_TRUE(proc.paramByName(QStringLiteral("@DONE"))->value.isNull());
}

TEST_P(ProcedureRegistryTest, InsideTheCallersTransactionUsesASavepoint)
{
    conn->beginTransaction();
    conn->exec(QStringLiteral("INSERT INTO LOG (TEXT) VALUES ('caller')"));
    EXPECT_THROW(callLog(QStringLiteral("failed"), 1), SqlError);
    // The caller's transaction survives the failed call (PostgreSQL would
    // refuse every further statement without the savepoint).
    ASSERT_TRUE(conn->inTransaction());
    callLog(QStringLiteral("succeeded"), 0);
    conn->commit();
    EXPECT_EQ(rowCount(*conn), 2);
    EXPECT_EQ(rowCount(*conn, QStringLiteral("TEXT = 'failed'")), 0);

    // A successful call belongs to the caller's transaction: its rollback undoes it.
    conn->beginTransaction();
    callLog(QStringLiteral("undone"), 0);
    conn->rollback();
    EXPECT_EQ(rowCount(*conn, QStringLiteral("TEXT = 'undone'")), 0);
}

TEST_P(ProcedureRegistryTest, ResultSetOpensAsADataset)
{
    registry.add({QStringLiteral("LIST_LOG"), {in("@FROM")}, false, [](ProcedureContext &c) {
                      if (c.wantsResult())
                          c.setResult(c.query(QStringLiteral("SELECT TEXT FROM LOG WHERE TEXT >= ? ORDER BY TEXT"),
                                              {c.text(QStringLiteral("@FROM"))}));
                  }});
    for (const char *text : {"a", "b", "c"})
        callLog(QString::fromLatin1(text), 0);
    StoredProc proc(conn.get(), QStringLiteral("LIST_LOG"));
    proc.addParam(QStringLiteral("@FROM"), ParamDirection::Input, QMetaType::QString, 0, QStringLiteral("b"));
    proc.open();
    ASSERT_EQ(proc.recordCount(), 2);
    EXPECT_EQ(proc.fieldByName(QStringLiteral("text"))->asString(), QStringLiteral("b"));
    proc.execProc();    // without a result set wanted, nothing is fetched
}

TEST_P(ProcedureRegistryTest, AQueryThatFailsPartWayGivesNoRows)
{
    // The third value cannot be made once the first two rows have gone out.
    const bool pg = conn->isPostgres();
    const QString sql = pg ? QStringLiteral("SELECT 6 / (N - CAST(? AS INTEGER)) AS X FROM (VALUES (1), (3), (2), (4)) AS V(N)")
                           : QStringLiteral("SELECT json(J) AS X FROM (SELECT '1' AS J UNION ALL SELECT '2' "
                                            "UNION ALL SELECT ? UNION ALL SELECT '4')");
    registry.add({QStringLiteral("PART_READ"), {in("@K")}, false, [sql](ProcedureContext &c) {
                      c.setResult(c.query(sql, {c.value(QStringLiteral("@K"))}));
                  }});
    StoredProc proc(conn.get(), QStringLiteral("PART_READ"));
    proc.addParam(QStringLiteral("@K"), ParamDirection::Input, QMetaType::QString, 0,
                  pg ? QStringLiteral("9") : QStringLiteral("3"));
    proc.open();
    ASSERT_EQ(proc.recordCount(), 4);
    proc.close();

    proc.paramByName(QStringLiteral("@K"))->value = (pg ? QStringLiteral("2") : QStringLiteral("not json"));
    EXPECT_THROW(proc.open(), SqlError);
    EXPECT_FALSE(proc.isActive());
    EXPECT_EQ(proc.recordCount(), 0);
}

// A procedure declared once: the registry entry is made from the contract,
// and so is the typed call. The call's struct lists its members in an order
// of its own; they still reach the parameters they are tied to.
namespace {

struct AddIn
{
    int b = 0;
    QString text;
    int a = 0;
};
struct AddOut
{
    std::optional<int> sum;
    QString text;
    std::optional<Decimal> exact;
};

const ProcedureContract<AddIn, AddOut> &addContract()
{
    static const ProcedureContract<AddIn, AddOut> contract{
        "ADD_TYPED",
        {::in("@A", &AddIn::a), ::out("@SUM", &AddOut::sum), ::in("@B", &AddIn::b),
         inOut("@TEXT", &AddIn::text, &AddOut::text, 50), ::out("@EXACT", &AddOut::exact)}};
    return contract;
}

} // namespace

TEST_P(ProcedureRegistryTest, ADeclaredProcedureIsCalledByItsTypedCall)
{
    registry.add(addContract().procedure([](ProcedureContext &c) {
        const int a = c.integer(QStringLiteral("@A"));
        const int b = c.integer(QStringLiteral("@B"));
        c.setOutput(QStringLiteral("@SUM"), a + b);
        c.setOutput(QStringLiteral("@TEXT"), c.text(QStringLiteral("@TEXT")) + QLatin1Char('/') + QString::number(b));
        if (a > 0)
            c.setOutput(QStringLiteral("@EXACT"), Decimal::fromUnits(1234567891).toVariant());
    }));

    // The entry's contract is the declaration's, parameter by parameter.
    const Procedure *entry = registry.find(QStringLiteral("add_typed"));
    ASSERT_NE(entry, nullptr);
    const QList<ProcedureParam> declared = addContract().params();
    ASSERT_EQ(entry->params.size(), 5);
    for (qsizetype i = 0; i < declared.size(); ++i) {
        EXPECT_EQ(entry->params[i].name, declared[i].name);
        EXPECT_EQ(entry->params[i].direction, declared[i].direction);
        EXPECT_EQ(entry->params[i].type, declared[i].type);
        EXPECT_EQ(entry->params[i].size, declared[i].size);
    }
    EXPECT_EQ(entry->params[1].type, QMetaType::Int);
    EXPECT_EQ(entry->params[3].direction, ParamDirection::InputOutput);

    const AddOut out = addContract().call(*conn, {.b = 2, .text = QStringLiteral("t"), .a = 40});
    EXPECT_EQ(out.sum, 42);
    EXPECT_EQ(out.text, QStringLiteral("t/2"));
    EXPECT_EQ(out.exact, Decimal::fromUnits(1234567891));

    // An output the body leaves unset comes back as none.
    const AddOut none = addContract().call(*conn, {.b = 5, .a = -1});
    EXPECT_EQ(none.sum, 4);
    EXPECT_FALSE(none.exact.has_value());
}

// Amounts travel as Decimals both ways: a figure of more digits than a
// double holds reaches the body whole and comes back whole; a text that is
// no number is refused at the call.
TEST_P(ProcedureRegistryTest, DecimalParametersTravelExactlyBothWays)
{
    struct AmountIn
    {
        Decimal amount;
    };
    struct TwiceOut
    {
        std::optional<Decimal> twice;
    };
    const ProcedureContract<AmountIn, TwiceOut> twice{
        "TWICE", {in("@AMOUNT", &AmountIn::amount), out("@TWICE", &TwiceOut::twice)}};
    Decimal seen;
    registry.add(twice.procedure([&seen](ProcedureContext &c) {
        seen = c.number(QStringLiteral("@AMOUNT"));
        c.setOutput(QStringLiteral("@TWICE"), QVariant::fromValue(seen + seen));
    }));
    // 18 significant digits: a double keeps 15 to 17 of them.
    EXPECT_EQ(twice.call(*conn, {123456789012.345678_d}).twice, 246913578024.691356_d);
    EXPECT_EQ(seen, 123456789012.345678_d);

    StoredProc byText(conn.get(), QStringLiteral("TWICE"));
    byText.addParam(QStringLiteral("@AMOUNT"), ParamDirection::Input, QMetaType::QString, 20, QStringLiteral("0.1"));
    byText.addParam(QStringLiteral("@TWICE"), ParamDirection::Output, QMetaType::Double);
    byText.execProc();
    EXPECT_EQ(Decimal::fromVariant(byText.paramByName(QStringLiteral("@TWICE"))->value), 0.2_d);

    StoredProc noNumber(conn.get(), QStringLiteral("TWICE"));
    noNumber.addParam(QStringLiteral("@AMOUNT"), ParamDirection::Input, QMetaType::QString, 20, QStringLiteral("forty"));
    EXPECT_THROW(noNumber.execProc(), SqlError);
}

// A typed call whose contract is not the installed procedure's (a renamed
// parameter, one of another type, an output the procedure does not have)
// is refused at the call, naming the parameter, before the body runs.
TEST_P(ProcedureRegistryTest, ATypedCallThatDoesNotMatchTheProcedureFailsLoudly)
{
    struct TextIn
    {
        QString a;
        QString b;
    };
    struct IntIn
    {
        int a = 0;
        int b = 0;
    };
    struct SumOut
    {
        std::optional<int> sum;
        std::optional<int> rest;
    };
    const ProcedureContract<IntIn, SumOut> renamed{"ADD_TWO", {in("@A", &IntIn::a), in("@BB", &IntIn::b)}};
    const ProcedureContract<TextIn, SumOut> mistyped{"ADD_TWO", {in("@A", &TextIn::a), in("@B", &TextIn::b)}};
    const ProcedureContract<IntIn, SumOut> unknownOutput{
        "ADD_TWO", {in("@A", &IntIn::a), in("@B", &IntIn::b), out("@REST", &SumOut::rest)}};
    const struct
    {
        const char *what;
        std::function<void()> call;
        const char *named;
    } cases[] = {
        {"renamed", [&] { renamed.call(*conn, {1, 2}); }, "@BB"},
        {"mistyped", [&] { mistyped.call(*conn, {QStringLiteral("forty"), QStringLiteral("2")}); }, "@A"},
        {"unknown output", [&] { unknownOutput.call(*conn, {1, 2}); }, "@REST"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "the call ran";
        } catch (const SqlError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("ADD_TWO"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.named))) << e.message().toStdString();
        }
    }
    // The same call with the declared names runs.
    const ProcedureContract<IntIn, SumOut> matching{
        "ADD_TWO", {in("@B", &IntIn::b), out("@SUM", &SumOut::sum), in("@A", &IntIn::a)}};
    EXPECT_EQ(matching.call(*conn, {.a = 40, .b = 2}).sum, 42);
}

TEST(ProgramProcedures, InstalledAsTheDefaultHost)
{
    ProcedureRegistry &registry = installProcedures();
    EXPECT_EQ(ProcedureHost::defaultHost(), &registry);
    EXPECT_TRUE(registry.hasProcedure(QStringLiteral("update_data")));
    SqlConnection conn;
    QList<ProcParam> none;
    registry.call(conn, QStringLiteral("UPDATE_DATA"), none, nullptr);   // a no-op: needs no database
}

NORVIK_ENGINE_TESTS(ProcedureRegistryTest);
