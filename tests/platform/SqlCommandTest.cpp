/*
 * Checks how a command text is recognised as a procedure call or as plain SQL, and how kept
 * prepared statements behave when run outside the driver's own path. The parser is tried alone
 * first, then through SqlCommand with a host that records its calls. The remaining tests run kept
 * statements with runKept and readKept, compare them with the driver's results, and hold writes
 * back in a KeptPipeline or, up to the commit, in a KeptCommitFold. Table contents read back
 * afterwards show which writes went out and in what order.
 */
#include "platform/Decimal.h"
#include "platform/SqlCommand.h"
#include "platform/SqlConnection.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QSqlQuery>

namespace {

// Knows two procedures and records what it was asked to run.
class RecordingHost : public ProcedureHost
{
public:
    // Case is ignored, so a command typed in lower case still finds its procedure.
    bool hasProcedure(const QString &name) const override
    {
        return name.compare(QLatin1String("Bs_Update_AREATree"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("DANJuXiaoShu_SET"), Qt::CaseInsensitive) == 0;
    }
    // An unknown name raises before anything is recorded, so calls lists just the accepted ones.
    // The name is stored as it was typed, not as it is registered.
    void call(SqlConnection &, const QString &name, QList<ProcParam> &params, RowSet *) override
    {
        if (!hasProcedure(name))
            throw SqlError(QStringLiteral("Could not find stored procedure '%1'.").arg(name));
        calls.append(name);
        lastParams = params;
    }
    QStringList calls;
    // Overwritten by each accepted call, so it belongs to the last entry in calls.
    QList<ProcParam> lastParams;
};

// Gives the parser the same two names as the host, without needing a connection.
bool known(const QString &name)
{
    return RecordingHost().hasProcedure(name);
}

// The name and arguments are compared only when isCall is true; the other cases leave them empty.
struct ParseCase
{
    const char *text;
    bool isCall;
    const char *name;
    QVariantList arguments;
};

} // namespace

TEST(SqlCommandParse, CallTexts)
{
    // After exec or execute a name need not be registered, while a bare name counts as a call only
    // if the lookup knows it. Quoted arguments stay texts, so '2' gives "2", and unquoted -12 and
    // 3.5 become numbers. A doubled quote gives one, the N prefix and the closing semicolon are
    // dropped, and a prefix such as dbo. or a suffix such as ;1 stays in the name.
    const ParseCase cases[] = {
        {"exec DANJuXiaoShu_SET '2','3'", true, "DANJuXiaoShu_SET", {QStringLiteral("2"), QStringLiteral("3")}},
        {"EXEC Update_GoodsTypeNew_fullname_ALL ", true, "Update_GoodsTypeNew_fullname_ALL", {}},
        {"execute GETKEYVALUE 'STOREXSCKM'", true, "GETKEYVALUE", {QStringLiteral("STOREXSCKM")}},
        {"exec dbo.STORE_Calculate_Aprice;1 '201603'", true, "dbo.STORE_Calculate_Aprice;1", {QStringLiteral("201603")}},
        {"Bs_Update_AREATree '0001' ", true, "Bs_Update_AREATree", {QStringLiteral("0001")}},
        {"exec P 'O''Brien', N'钢材', NULL, -12, 3.5 ;", true, "P",
         {QStringLiteral("O'Brien"), QStringLiteral("钢材"), QVariant(), -12, 3.5}},
        {"exec P ''", true, "P", {QString()}},
        // Not calls: plain SQL, and a bare name nobody registered.
        {"update accoptions set optionvalue = 1 where optionname ='BILLNOFLAG'", false, "", {}},
        {"Unknown_Proc '1'", false, "", {}},
        {"DELETE FROM GOODS", false, "", {}},
        // A registered name followed by something that is no argument list.
        {"Bs_Update_AREATree = 1", false, "", {}},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.text);
        const auto call = parseProcedureCall(QString::fromUtf8(c.text), known);
        ASSERT_EQ(call.has_value(), c.isCall);
        if (!call)
            continue;
        EXPECT_EQ(call->name, QString::fromUtf8(c.name));
        ASSERT_EQ(call->arguments.size(), c.arguments.size());
        for (qsizetype i = 0; i < c.arguments.size(); ++i) {
            // Nullness is compared on its own so that NULL and the empty text '' cannot pass for
            // each other.
            EXPECT_EQ(call->arguments[i].isNull(), c.arguments[i].isNull()) << i;
            EXPECT_EQ(call->arguments[i], c.arguments[i]) << i;
        }
    }
}

TEST(SqlCommandParse, MalformedExecRaises)
{
    // The word exec settles that a call is meant, so a bad remainder raises instead of being
    // handed back as plain SQL. The cases are a missing name, an open quote, a missing comma, a
    // trailing comma and a named argument.
    for (const char *text : {"exec", "exec P 'unclosed", "exec P '1' '2'", "exec P 1,", "exec P @x = 1"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseProcedureCall(QString::fromUtf8(text), known), SqlError);
    }
}

class SqlCommandTest : public EngineTest
{
};

TEST_P(SqlCommandTest, RunsSqlOrCallsTheProcedure)
{
    RecordingHost host;
    conn->setProcedureHost(&host);
    conn->exec(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    conn->exec(QStringLiteral("INSERT INTO T (A) VALUES (1)"));
    conn->exec(QStringLiteral("INSERT INTO T (A) VALUES (2)"));

    // The update touches both rows and returns 2. The same object then takes a procedure call as
    // its new text and returns -1, as there is no row count to give.
    SqlCommand command(conn.get(), QStringLiteral("UPDATE T SET A = A + 10"));
    EXPECT_EQ(command.execute(), 2);
    EXPECT_TRUE(host.calls.isEmpty());

    command.setCommandText(QStringLiteral("bs_update_areatree '0003' "));
    EXPECT_EQ(command.execute(), -1);
    ASSERT_EQ(host.calls, QStringList{QStringLiteral("bs_update_areatree")});
    ASSERT_EQ(host.lastParams.size(), 1);
    EXPECT_EQ(host.lastParams[0].value, QVariant(QStringLiteral("0003")));
    EXPECT_EQ(host.lastParams[0].direction, ParamDirection::Input);
    EXPECT_TRUE(host.lastParams[0].name.isEmpty());

    // Caught by hand because the message is checked too. With exec in front the text is a call
    // even though XYZ is unknown, so the refusal comes from the host.
    try {
        SqlCommand::execute(*conn, QStringLiteral("exec XYZ 1"));
        FAIL() << "unknown procedure ran";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Could not find stored procedure 'XYZ'."));
    }
    // The host lives on this function's stack while the connection belongs to the fixture, so the
    // pointer must be cleared before the function returns.
    conn->setProcedureHost(nullptr);
}

// Kept statements run past the driver must store and read what the
// driver's own binding and reading give, and fail as it fails.
TEST_P(SqlCommandTest, KeptStatementsBindAndReadAsTheDriver)
{
    conn->exec(QStringLiteral("CREATE TABLE K (ID VARCHAR(10) PRIMARY KEY, N BIGINT, Q NUMERIC(18,6), T VARCHAR(20), "
                              "D VARCHAR(10))"));
    QSqlQuery &insert = conn->prepared(QStringLiteral("INSERT INTO K (ID, N, Q, T, D) VALUES (?, ?, ?, ?, ?)"));
    // The values do not match their column types on purpose of binding alone: a date goes into a
    // text column, true into a BIGINT, and 1 << 40 is too large for 32 bits. Row B has a null text
    // where row C has an empty one, and C ends with a null that has a type.
    const QList<QVariantList> rows{
        {QStringLiteral("A"), 7, 1.25, QStringLiteral("螺纹钢"), QDate(2026, 3, 10)},
        {QStringLiteral("B"), qlonglong(1) << 40, QVariant::fromValue(*Decimal::parse(u"0.000001")),
         QString(), QVariant()},
        {QStringLiteral("C"), true, 0.1, QStringLiteral(""), QVariant(QMetaType(QMetaType::QString))},
    };
    for (const QVariantList &row : rows)
        runKept(*conn, insert, row);
    // Repeats key A. The insert of D after it shows that the same statement can be run again after
    // a failure.
    EXPECT_THROW(runKept(*conn, insert, rows[0]), DuplicateKeyError);
    runKept(*conn, insert, {QStringLiteral("D"), 1, 2, QStringLiteral("x"), QStringLiteral("y")});

    const QString select = QStringLiteral("SELECT ID, N, Q, T, D FROM K WHERE ID <> ? ORDER BY ID");
    // Left half read by the driver: the kept run must start afresh.
    QSqlQuery &open = conn->execCached(select, {QStringLiteral("Z")});
    ASSERT_TRUE(open.next());
    const KeptRows kept = readKept(*conn, conn->prepared(select), {QStringLiteral("D")});
    // Put in upper case first, because PostgreSQL folds unquoted column names to lower case.
    EXPECT_EQ(kept.shape->names.join(QLatin1Char(',')).toUpper(), QStringLiteral("ID,N,Q,T,D"));
    // Lookup by name ignores case and gives -1 for a name that is not there.
    EXPECT_EQ(kept.column(QStringLiteral("q")), 2);
    EXPECT_EQ(kept.column(QStringLiteral("nope")), -1);
    ASSERT_EQ(kept.rows.size(), 3);

    QSqlQuery driver = conn->exec(select, {QStringLiteral("D")});
    for (const QVariantList &row : kept.rows) {
        ASSERT_TRUE(driver.next());
        for (int c = 0; c < 5; ++c) {
            SCOPED_TRACE(QStringLiteral("%1/%2").arg(row[0].toString()).arg(c).toStdString());
            // Compared as null flag and text, since the two ways of reading may give variants of
            // different types for the same value.
            EXPECT_EQ(row[c].isNull(), driver.value(c).isNull());
            EXPECT_EQ(row[c].toString(), driver.value(c).toString());
        }
    }
    // Fixed expectations on top of the comparison, which alone would also pass if both ways of
    // reading were wrong alike.
    EXPECT_EQ(kept.rows[0][3].toString(), QStringLiteral("螺纹钢"));
    EXPECT_EQ(kept.rows[0][4].toString(), QStringLiteral("2026-03-10"));
    EXPECT_EQ(kept.rows[1][1].toLongLong(), qlonglong(1) << 40);
    EXPECT_DOUBLE_EQ(kept.rows[1][2].toDouble(), 0.000001);
    // A kept statement stores a null QString as NULL but an empty one as an empty text.
    EXPECT_TRUE(kept.rows[1][3].isNull());
    EXPECT_FALSE(kept.rows[2][3].isNull());
    EXPECT_EQ(kept.rows[2][1].toInt(), 1);
    EXPECT_TRUE(kept.rows[2][4].isNull());
}

// Writes held back in a pipeline go out in order before the next read, a
// failing one takes none of the later ones with it unnoticed, and a scope
// left by an exception sends nothing.
TEST_P(SqlCommandTest, PipelinedWritesKeepTheirOrderAndFailLoudly)
{
    conn->exec(QStringLiteral("CREATE TABLE P (ID VARCHAR(10) PRIMARY KEY, N INTEGER)"));
    QSqlQuery &insert = conn->prepared(QStringLiteral("INSERT INTO P (ID, N) VALUES (?, ?)"));
    // Each run appends a digit, so the number spells the order of the writes: 1, then 2, then 3
    // gives 123, while swapping the last two would give 132.
    QSqlQuery &bump = conn->prepared(QStringLiteral("UPDATE P SET N = N * 10 + ? WHERE ID = ?"));
    QSqlQuery &read = conn->prepared(QStringLiteral("SELECT ID, N FROM P ORDER BY ID"));
    const auto numbers = [&] {
        QStringList seen;
        for (const QVariantList &row : readKept(*conn, read, {}).rows)
            seen << row[0].toString() + QLatin1Char('=') + row[1].toString();
        return seen.join(QLatin1Char(' '));
    };

    conn->beginTransaction();
    {
        KeptPipeline together(*conn);
        runKept(*conn, insert, {QStringLiteral("A"), 1});
        runKept(*conn, bump, {2, QStringLiteral("A")});
        // A read in between sees what was sent before it.
        EXPECT_EQ(numbers(), QStringLiteral("A=12"));
        runKept(*conn, bump, {3, QStringLiteral("A")});
        runKept(*conn, insert, {QStringLiteral("B"), 4});
    }
    // Closing the block sent the last two writes. The insert of B and the 3 appended to A must
    // both be there before the commit.
    EXPECT_EQ(numbers(), QStringLiteral("A=123 B=4"));
    conn->commit();

    conn->beginTransaction();
    EXPECT_THROW(
        {
            KeptPipeline together(*conn);
            runKept(*conn, bump, {5, QStringLiteral("B")});
            runKept(*conn, insert, {QStringLiteral("A"), 9});      // the key is taken
            runKept(*conn, bump, {6, QStringLiteral("B")});
        },
        DuplicateKeyError);
    // B has to stay at 4 afterwards. Had the bumps of the failed block survived, it would read 45
    // or 456.
    conn->rollback();
    EXPECT_EQ(numbers(), QStringLiteral("A=123 B=4"));

    conn->beginTransaction();
    try {
        KeptPipeline together(*conn);
        runKept(*conn, insert, {QStringLiteral("C"), 7});
        // Serves to leave the pipeline's scope by an exception while the insert of C is waiting;
        // the empty handler is enough because only the effect on the table matters.
        throw DatabaseError(QStringLiteral("the step declined"));
    } catch (const DatabaseError &) {
    }
    conn->rollback();
    // Nothing held back comes out with the next transaction's writes.
    conn->beginTransaction();
    {
        KeptPipeline together(*conn);
        runKept(*conn, insert, {QStringLiteral("D"), 8});
    }
    conn->commit();
    EXPECT_EQ(numbers(), QStringLiteral("A=123 B=4 D=8"));
}

// Writes held back for the COMMIT are seen by any statement in between
// and are committed, or fail, with it.
TEST_P(SqlCommandTest, WritesHeldForTheCommitGoOutWithIt)
{
    conn->exec(QStringLiteral("CREATE TABLE H (ID VARCHAR(10) PRIMARY KEY, N INTEGER)"));
    QSqlQuery &insert = conn->prepared(QStringLiteral("INSERT INTO H (ID, N) VALUES (?, ?)"));
    QSqlQuery &read = conn->prepared(QStringLiteral("SELECT ID FROM H ORDER BY ID"));
    const auto ids = [&] {
        QStringList seen;
        for (const QVariantList &row : readKept(*conn, read, {}).rows)
            seen << row[0].toString();
        return seen.join(QLatin1Char(' '));
    };

    // No beginTransaction() is called here: beginReading opens the transaction together with this
    // first read, as the next check confirms.
    EXPECT_EQ(beginReading(*conn, read, {}).rows.size(), 0);
    ASSERT_TRUE(conn->inTransaction());
    {
        // Must enclose both the pipelines and the commit, so that B, still waiting when its
        // pipeline closes, can go out with the COMMIT.
        KeptCommitFold fold(*conn);
        {
            KeptPipeline together(*conn);
            runKept(*conn, insert, {QStringLiteral("A"), 1});
        }
        // A plain statement sends what waits first.
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM H WHERE ID = ?"), {QStringLiteral("A")}).toInt(), 1);
        {
            KeptPipeline together(*conn);
            runKept(*conn, insert, {QStringLiteral("B"), 2});
        }
        conn->commit();
    }
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(ids(), QStringLiteral("A B"));

    // A held write that fails fails the COMMIT (SQLite: the write itself):
    // nothing of the transaction stays, and the connection goes on.
    beginReading(*conn, read, {});
    EXPECT_THROW(
        {
            KeptCommitFold fold(*conn);
            {
                KeptPipeline together(*conn);
                runKept(*conn, insert, {QStringLiteral("C"), 3});
                runKept(*conn, insert, {QStringLiteral("A"), 4});     // the key is taken
            }
            conn->commit();
        },
        DuplicateKeyError);
    // Where the COMMIT itself failed the transaction may already be over; where the write failed
    // first, commit() was not reached and the transaction is still open.
    if (conn->inTransaction())
        conn->rollback();
    EXPECT_EQ(ids(), QStringLiteral("A B"));

    // Held writes of a transaction that goes back are dropped with it.
    beginReading(*conn, read, {});
    {
        KeptCommitFold fold(*conn);
        {
            KeptPipeline together(*conn);
            runKept(*conn, insert, {QStringLiteral("D"), 5});
        }
        // Called while the fold is still alive, with D waiting. The insert of E in the next
        // transaction then shows that D was not carried over.
        conn->rollback();
    }
    conn->beginTransaction();
    runKept(*conn, insert, {QStringLiteral("E"), 6});
    conn->commit();
    EXPECT_EQ(ids(), QStringLiteral("A B E"));
}

// A table that changes its columns is read with its new ones: what was
// kept for the old statement goes with it.
TEST_P(SqlCommandTest, KeptReadFollowsAChangedTable)
{
    conn->exec(QStringLiteral("CREATE TABLE W (ID VARCHAR(10) PRIMARY KEY, A INTEGER)"));
    conn->exec(QStringLiteral("INSERT INTO W (ID, A) VALUES ('x', 1)"));
    // The star makes the column list depend on the table, so the same text must give a different
    // shape after the ALTER.
    const QString select = QStringLiteral("SELECT * FROM W WHERE ID = ?");
    EXPECT_EQ(readKept(*conn, conn->prepared(select), {QStringLiteral("x")}).column(QStringLiteral("B")), -1);
    conn->exec(QStringLiteral("ALTER TABLE W ADD B INTEGER"));
    conn->exec(QStringLiteral("UPDATE W SET B = 5"));
    // The statement is asked for again by its text instead of reusing a reference from before the
    // change, as what was kept for the old one may be gone.
    const KeptRows kept = readKept(*conn, conn->prepared(select), {QStringLiteral("x")});
    // B comes third, after ID and A. The check stops the test on a mismatch because the next line
    // reads index 2 directly.
    ASSERT_EQ(kept.column(QStringLiteral("B")), 2);
    EXPECT_EQ(kept.rows[0][2].toInt(), 5);
}

NORVIK_ENGINE_TESTS(SqlCommandTest);
