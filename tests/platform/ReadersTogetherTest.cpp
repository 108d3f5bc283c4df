// Two readers that take a result in parts on one connection at once: a
// list read as the grid wants it (a DataSet in parts) and a stream of a
// procedure (SqlBulk::RowStream), whose next chunk is asked for ahead.
// Each gives all its rows in order whichever is opened or finishes first,
// the connection stays fit for plain statements and transactions of its
// own, a caller's transaction is never ended by a reader, and a reader
// given up half-way leaves nothing behind.
#include "support/TestDatabase.h"

#include "platform/DataSet.h"
#include "platform/Decimal.h"
#include "platform/Exceptions.h"
#include "platform/PgText.h"
#include "platform/SqlBulk.h"

#include <memory>

namespace {

// More rows than two of the stream's chunks, so that its reads ahead are
// on their way while the other reader runs.
constexpr int StreamRows = 45001;
constexpr int ListRows = 60;

// Row `id` holds `id` fen: 7 -> 0.07, 45001 -> 450.01.
Decimal amountOf(qint64 id)
{
    return Decimal::fromUnits(id * (Decimal::One / 100));
}

const QString StreamText = QStringLiteral("SELECT ID, AMT FROM R ORDER BY ID");
const QString ListText = QStringLiteral("SELECT ID, AMT FROM R WHERE ID <= %1 ORDER BY ID").arg(ListRows);

// The stream read a part at a time, each row checked as it comes.
struct Walk
{
    std::unique_ptr<SqlBulk::RowStream> stream;
    qint64 read = 0;
    qint64 wrong = 0;       // rows out of order or of the wrong amount
    qint64 firstWrong = 0;

    Walk(SqlConnection &connection) : stream(std::make_unique<SqlBulk::RowStream>(connection, StreamText)) {}

    // Reads up to `rows` rows; false once the end was read (the stream is
    // then closed).
    bool on(qint64 rows)
    {
        for (qint64 n = 0; n < rows; ++n) {
            if (!stream->next()) {
                stream.reset();
                return false;
            }
            ++read;
            if (stream->integer(0) != read || stream->decimal(1) != amountOf(read)) {
                if (!wrong++)
                    firstWrong = read;
            }
        }
        return true;
    }

    void toEnd()
    {
        while (on(10000)) {
        }
    }

    void expectAll() const
    {
        EXPECT_EQ(read, StreamRows);
        EXPECT_EQ(wrong, 0) << "first wrong row " << firstWrong;
    }
};

} // namespace

class ReadersTogether : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        conn->exec(QStringLiteral("CREATE TABLE R (ID INTEGER PRIMARY KEY, AMT NUMERIC(18,2))"));
        conn->exec(QStringLiteral("CREATE TABLE W (K INTEGER)"));
        conn->beginTransaction();
        SqlBulk::RowWriter in = SqlBulk::RowWriter::inserting(
            *conn, QStringLiteral("R"),
            {{QStringLiteral("ID"), QStringLiteral("INTEGER")}, {QStringLiteral("AMT"), QStringLiteral("NUMERIC(18,2)")}});
        for (qint64 id = 1; id <= StreamRows; ++id) {
            in.add(id).add(amountOf(id));
            in.endRow();
        }
        in.finish();
        conn->commit();
        reader = conn->readingConnection();
        ASSERT_NE(reader, nullptr);
    }

    // The first ListRows rows, 5 read at open; the rest by fetchMore().
    std::unique_ptr<DataSet> list()
    {
        auto ds = std::make_unique<DataSet>(conn.get(), ListText);
        ds->setReadOnly(true);
        ds->setReadAhead(5);
        ds->open();
        return ds;
    }

    // Every row of R, 5 read at open.
    std::unique_ptr<DataSet> longList()
    {
        auto ds = std::make_unique<DataSet>(conn.get(), StreamText);
        ds->setReadOnly(true);
        ds->setReadAhead(5);
        ds->open();
        return ds;
    }

    static void expectAllRows(const DataSet &ds)
    {
        EXPECT_TRUE(ds.allRead());
        ASSERT_EQ(ds.rowsRead(), StreamRows);
        for (int r = 0; r < StreamRows; ++r) {
            ASSERT_EQ(ds.rowValue(r, 0).toInt(), r + 1) << "row " << r;
            ASSERT_EQ(Decimal::fromVariant(ds.rowValue(r, 1)), amountOf(r + 1)) << "row " << r;
        }
    }

    static void readListToEnd(DataSet &ds)
    {
        for (int turn = 0; turn < 100 && ds.fetchMore(7); ++turn) {
        }
    }

    static void expectList(const DataSet &ds)
    {
        EXPECT_TRUE(ds.allRead());
        ASSERT_EQ(ds.rowsRead(), ListRows);
        for (int r = 0; r < ListRows; ++r) {
            ASSERT_EQ(ds.rowValue(r, 0).toInt(), r + 1) << "row " << r;
            EXPECT_EQ(Decimal::fromVariant(ds.rowValue(r, 1)), amountOf(r + 1)) << "row " << r;
        }
    }

    int written(SqlConnection &on, int key) const
    {
        return on.scalar(QStringLiteral("SELECT COUNT(*) FROM W WHERE K = ?"), {key}).toInt();
    }

    // Both readers done: the reading connection holds nothing open, runs a
    // plain statement and a transaction of its own, whose row the other
    // connection sees.
    void expectReaderFree(int key)
    {
        EXPECT_FALSE(reader->holdsRead());
        EXPECT_FALSE(reader->inTransaction());
        EXPECT_EQ(reader->scalar(QStringLiteral("SELECT COUNT(*) FROM R")).toInt(), StreamRows);
        reader->beginTransaction();
        reader->execCommand(QStringLiteral("INSERT INTO W (K) VALUES (?)"), {key});
        reader->commit();
        EXPECT_EQ(written(*conn, key), 1);
        EXPECT_FALSE(reader->holdsRead());
    }

    SqlConnection *reader = nullptr;
};

TEST_P(ReadersTogether, AListAndAStreamInterleavedEachGiveAllTheirRows)
{
    struct Case
    {
        bool listOpensFirst;
        bool listEndsFirst;
    };
    const Case cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    int key = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.listOpensFirst ? "list" : "stream") << " opened first, "
                                        << (c.listEndsFirst ? "list" : "stream") << " ends first");
        std::unique_ptr<DataSet> ds;
        std::unique_ptr<Walk> walk;
        if (c.listOpensFirst)
            ds = list();
        walk = std::make_unique<Walk>(*reader);
        // A row read: the stream's next chunk is on its way.
        ASSERT_TRUE(walk->on(1));
        if (!c.listOpensFirst)
            ds = list();
        // Read in parts, not all at once beside the stream.
        ASSERT_EQ(ds->rowsRead(), 5);
        ASSERT_FALSE(ds->allRead());
        for (int turn = 0; turn < 3; ++turn) {
            ASSERT_TRUE(ds->fetchMore(7));
            ASSERT_TRUE(walk->on(9000));
        }
        if (c.listEndsFirst) {
            readListToEnd(*ds);
            expectList(*ds);
            ds.reset();
            walk->toEnd();
            walk->expectAll();
        } else {
            walk->toEnd();
            walk->expectAll();
            walk.reset();
            readListToEnd(*ds);
            expectList(*ds);
        }
        ds.reset();
        walk.reset();
        expectReaderFree(++key);
    }
}

TEST_P(ReadersTogether, ACallersTransactionIsEndedByTheCallerOnly)
{
    for (const bool listBefore : {false, true}) {
        for (const bool commit : {false, true}) {
            SCOPED_TRACE(testing::Message() << (listBefore ? "a list open before, " : "") << (commit ? "commit" : "rollback"));
            const int key = (listBefore ? 10 : 20) + (commit ? 1 : 0);
            std::unique_ptr<DataSet> ds;
            if (listBefore)
                ds = list();
            reader->beginTransaction();
            reader->execCommand(QStringLiteral("INSERT INTO W (K) VALUES (?)"), {key});
            {
                Walk walk(*reader);
                ASSERT_TRUE(walk.on(1));
                // The caller's own statement while the stream's chunk is on its way.
                EXPECT_EQ(written(*reader, key), 1);
                walk.toEnd();
                walk.expectAll();
            }
            if (ds) {
                readListToEnd(*ds);
                expectList(*ds);
                ds.reset();
            }
            // Neither reader ended the caller's transaction.
            ASSERT_TRUE(reader->inTransaction());
            EXPECT_TRUE(reader->holdsRead());
            EXPECT_EQ(written(*reader, key), 1);
            EXPECT_EQ(written(*conn, key), 0);
            if (commit)
                reader->commit();
            else
                reader->rollback();
            EXPECT_FALSE(reader->holdsRead());
            EXPECT_EQ(written(*conn, key), commit ? 1 : 0);
            EXPECT_EQ(written(*reader, key), commit ? 1 : 0);
        }
    }
}

// A transaction begun on the connection while readers are open takes
// theirs over; its commit is the caller's and ends them on PostgreSQL
// (SQLite's statements outlive it): the rows they hold are given, then
// they are told, and the connection goes on.
TEST_P(ReadersTogether, ACallersTransactionBegunBesideReadersIsCommittedAndEndsThem)
{
    auto ds = list();
    auto longDs = longList();
    auto walk = std::make_unique<Walk>(*reader);
    ASSERT_TRUE(walk->on(1));
    reader->beginTransaction();
    reader->execCommand(QStringLiteral("INSERT INTO W (K) VALUES (?)"), {7});
    reader->commit();
    EXPECT_EQ(written(*conn, 7), 1);
    if (reader->isPostgres()) {
        EXPECT_THROW(walk->toEnd(), SqlError);
        EXPECT_GT(walk->read, 1);
        EXPECT_LT(walk->read, StreamRows);
        EXPECT_EQ(walk->wrong, 0) << "first wrong row " << walk->firstWrong;
        // The short list's rows had all come in ahead before the commit.
        readListToEnd(*ds);
        expectList(*ds);
        // The long one gives the rows it holds, then is told.
        EXPECT_THROW(
            while (longDs->fetchMore(7000)) {},
            SqlError);
        EXPECT_TRUE(longDs->allRead());
        EXPECT_LT(longDs->rowsRead(), StreamRows);
        for (int r = 0; r < longDs->rowsRead(); ++r)
            ASSERT_EQ(longDs->rowValue(r, 0).toInt(), r + 1) << "row " << r;
    } else {
        walk->toEnd();
        walk->expectAll();
        readListToEnd(*ds);
        expectList(*ds);
        while (longDs->fetchMore(7000)) {
        }
        expectAllRows(*longDs);
    }
    ds.reset();
    longDs.reset();
    walk.reset();
    expectReaderFree(8);
}

TEST_P(ReadersTogether, AReaderGivenUpHalfWayLeavesTheOtherAndTheConnectionAsTheyWere)
{
    struct Case
    {
        const char *name;
        bool listOpen;
        bool giveUpList;    // else the stream
        qint64 streamRead;  // rows of the stream read before
    };
    const Case cases[] = {
        {"stream alone, its first read ahead on its way", false, false, 1},
        {"stream alone, its second read ahead on its way", false, false, 20001},
        {"stream beside a list", true, false, 5},
        {"list beside a stream whose read ahead is on its way", true, true, 20001},
    };
    int key = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DataSet> ds;
        if (c.listOpen) {
            ds = list();
            ASSERT_TRUE(ds->fetchMore(7));
        }
        auto walk = std::make_unique<Walk>(*reader);
        ASSERT_TRUE(walk->on(c.streamRead));
        if (c.giveUpList) {
            ds->close();
            ds.reset();
            walk->toEnd();
            walk->expectAll();
        } else {
            walk.reset();
            if (ds) {
                readListToEnd(*ds);
                expectList(*ds);
                ds.reset();
            }
        }
        walk.reset();
        expectReaderFree(++key);
        // A stream opened afterwards reads from its own first row.
        Walk again(*reader);
        again.toEnd();
        again.expectAll();
    }
}

// Two lists of every row read in parts at once: on PostgreSQL each part
// comes from FETCHes through libpq with the next sent ahead, the parts
// crossing those FETCHes' bounds, and one list's FETCH is on its way
// whenever the other asks for its rows.
TEST_P(ReadersTogether, TwoLongListsInterleavedEachGiveAllTheirRows)
{
    int key = 200;
    for (const int part : {9000, 20000, 30001}) {
        SCOPED_TRACE(testing::Message() << "parts of " << part);
        auto a = longList();
        auto b = longList();
        bool aLeft = !a->allRead();
        bool bLeft = !b->allRead();
        for (int turn = 0; turn < 100 && (aLeft || bLeft); ++turn) {
            if (aLeft)
                aLeft = a->fetchMore(part);
            if (bLeft)
                bLeft = b->fetchMore(part + 1);
        }
        expectAllRows(*a);
        expectAllRows(*b);
        a.reset();
        b.reset();
        expectReaderFree(++key);
    }
}

// A long list given up half-way, with its own FETCH on its way or the
// other list's: the other reads on to its end, the connection is free.
TEST_P(ReadersTogether, ALongListGivenUpHalfWayLeavesTheOtherReadingOn)
{
    int key = 300;
    for (const bool lastAsked : {true, false}) {
        SCOPED_TRACE(lastAsked ? "the list that asked last given up" : "the other list given up");
        auto a = longList();
        auto b = longList();
        ASSERT_TRUE(a->fetchMore(9000));
        ASSERT_TRUE(b->fetchMore(25000));
        // b's next FETCH is on its way, a's was read and kept for it.
        std::unique_ptr<DataSet> &gone = lastAsked ? b : a;
        std::unique_ptr<DataSet> &kept = lastAsked ? a : b;
        gone->close();
        gone.reset();
        EXPECT_EQ(reader->scalar(QStringLiteral("SELECT COUNT(*) FROM W")).toInt(), key - 300);
        while (kept->fetchMore(7000)) {
        }
        expectAllRows(*kept);
        kept.reset();
        expectReaderFree(++key);
    }
}

NORVIK_ENGINE_TESTS(ReadersTogether);

// A whole read (one statement, Plan::Whole) beside a list and a stream on
// the same connection: it gives way to them (what it has left is kept),
// each gives all its rows, and one given up half-way ends neither the
// others' transaction nor their reads.
TEST_P(ReadersTogether, AWholeReadBesideAListAndAStreamEachGiveAllTheirRows)
{
    const auto wholeRead = [this] {
        return std::make_unique<SqlBulk::RowStream>(*reader, StreamText, QVariantList(),
                                                    SqlBulk::RowStream::Plan::Whole);
    };
    // The whole read's rows from `from` on, `rows` of them (negative: to
    // the end); how many came.
    const auto take = [](SqlBulk::RowStream &whole, qint64 from, qint64 rows) {
        qint64 n = 0;
        for (; rows < 0 || n < rows; ++n) {
            if (!whole.next())
                break;
            const qint64 id = from + n;
            if (whole.integer(0) != id || whole.decimal(1) != amountOf(id)) {
                ADD_FAILURE() << "whole read, row " << id;
                break;
            }
        }
        return n;
    };
    {
        std::unique_ptr<DataSet> ds = longList();
        Walk walk(*reader);
        ASSERT_TRUE(walk.on(3));
        auto whole = wholeRead();
        EXPECT_EQ(take(*whole, 1, 100), 100);
        // Another begun and given up while the first is read from memory,
        // before the list and the stream have fetched most of their rows.
        auto given = wholeRead();
        EXPECT_EQ(take(*given, 1, 10), 10);
        given.reset();
        ASSERT_TRUE(walk.on(25000));
        ds->fetchMore(7);
        EXPECT_EQ(take(*whole, 101, 20000), 20000);
        EXPECT_EQ(take(*whole, 20101, -1), StreamRows - 20100);
        whole.reset();
        walk.toEnd();
        walk.expectAll();
        ds->fetchAll();
        expectAllRows(*ds);
    }
    EXPECT_FALSE(reader->holdsRead());

    // The connection closing under a whole read: the read says so, and
    // giving it up after is safe. (A SQLite statement keeps its file open.)
    if (!reader->isPostgres())
        return;
    auto whole = wholeRead();
    EXPECT_EQ(take(*whole, 1, 5), 5);
    reader->close();
    EXPECT_THROW(whole->next(), Exception);
    whole.reset();
}

// A list declared in one view and its rest read at once by a statement of
// its own (a whole read past the rows the cursor gave): the statement sees
// the rows the cursor does, though another workstation took one of the
// first away meanwhile, and the cursor closed beside it leaves it going.
TEST_P(ReadersTogether, TheRestOfAListInOneViewReadAtOnceSeesTheListsRows)
{
    if (!reader->isPostgres())
        GTEST_SKIP() << "cursors of the server are PostgreSQL's";
    const QByteArray plain = reader->declareCursor(StreamText, {});
    EXPECT_FALSE(reader->inOneView(plain));
    reader->closeCursor(plain);

    const QByteArray cursor = reader->declareCursor(StreamText, QVariantList(), SqlConnection::CursorPlan::ListInOneView);
    QSqlQuery first = reader->fetchCursor(cursor, 5);
    qint64 id = 0;
    while (first.next())
        EXPECT_EQ(first.value(0).toLongLong(), ++id);
    SqlConnection::release(first);
    ASSERT_EQ(id, 5);
    ASSERT_TRUE(reader->inOneView(cursor));
    conn->exec(QStringLiteral("DELETE FROM R WHERE ID = 2"));

    const QByteArray rest = reader->startWhole(StreamText + QStringLiteral(" OFFSET ?"), {QByteArray("5")});
    reader->closeCursor(cursor);
    PgText::CopyRow row;
    char *line = nullptr;
    qsizetype length;
    while ((length = reader->takeWholeRow(rest, &line)) >= 0) {
        row.read(line, length);
        ++id;
        if (row.field(0).toByteArray().toLongLong() != id) {
            ADD_FAILURE() << "row " << id << " is line " << row.field(0).toByteArray().constData();
            break;
        }
    }
    EXPECT_EQ(id, StreamRows);
    reader->closeCursor(rest);
    EXPECT_FALSE(reader->holdsRead());
    EXPECT_EQ(reader->scalar(QStringLiteral("SELECT COUNT(*) FROM R")).toLongLong(), StreamRows - 1);
}

// A whole read in a transaction of the caller's sorts with more memory
// than a statement of the caller's would; once its end is read, the
// transaction goes on as the caller left it: its settings as they were,
// its work kept. Read to the end, or given up half-way.
TEST_P(ReadersTogether, AWholeReadInACallersTransactionLeavesItsSettingsAsTheyWere)
{
    if (!reader->isPostgres())
        GTEST_SKIP() << "a whole read by COPY is PostgreSQL's";
    for (const bool toEnd : {true, false}) {
        SCOPED_TRACE(toEnd ? "read to its end" : "given up");
        reader->beginTransaction();
        reader->exec(QStringLiteral("SET LOCAL work_mem = '1MB'"));
        reader->exec(QStringLiteral("DELETE FROM R WHERE ID = 3"));
        const QByteArray rest = reader->startWhole(StreamText + QStringLiteral(" OFFSET ?"), {QByteArray("0")});
        char *line = nullptr;
        qint64 rows = 0;
        while (toEnd || rows < 10) {
            if (reader->takeWholeRow(rest, &line) < 0)
                break;
            ++rows;
        }
        EXPECT_EQ(rows, toEnd ? StreamRows - 1 : 10);
        reader->closeCursor(rest);
        EXPECT_EQ(reader->scalar(QStringLiteral("SHOW work_mem")).toString().toStdString(), "1MB");
        EXPECT_EQ(reader->scalar(QStringLiteral("SELECT COUNT(*) FROM R")).toLongLong(), StreamRows - 1);
        reader->rollback();
        EXPECT_EQ(reader->scalar(QStringLiteral("SELECT COUNT(*) FROM R")).toLongLong(), StreamRows);
    }
    EXPECT_FALSE(reader->holdsRead());
}
