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
        EXPECT_THROW(readListToEnd(*ds), SqlError);
        EXPECT_TRUE(ds->allRead());
    } else {
        walk->toEnd();
        walk->expectAll();
        readListToEnd(*ds);
        expectList(*ds);
    }
    ds.reset();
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

NORVIK_ENGINE_TESTS(ReadersTogether);
