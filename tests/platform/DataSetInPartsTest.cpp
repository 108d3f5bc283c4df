// A list read in parts on its connection's reading connection: the first
// rows at once, the rest as they are asked for, the same rows in the same
// order as a read of all of them; two lists read at once each keep their
// own rows, and one given up or failed leaves that connection free.
#include "support/TestDatabase.h"

#include "platform/DataSet.h"
#include "platform/Decimal.h"

#include <QDate>

#include <memory>

namespace {

const QString ListText = QStringLiteral("SELECT ID, NAME, AMT, D FROM P WHERE ID >= :FIRSTID AND D >= :SINCE ORDER BY ID");

// Line i: an amount of i yuan and i fen, on day i of 2026 (i <= 300).
Decimal amountOf(int id)
{
    return Decimal::fromUnits(qint64(id) * Decimal::One + qint64(id) * (Decimal::One / 100));
}

QDate dayOf(int id)
{
    return QDate(2026, 1, 1).addDays(id - 1);
}

} // namespace

class DataSetInParts : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        conn->exec(QStringLiteral("CREATE TABLE P (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), AMT NUMERIC(18,2), D DATE)"));
    }

    void fill(int rows)
    {
        conn->beginTransaction();
        for (int id = 1; id <= rows; ++id)
            conn->execCommand(QStringLiteral("INSERT INTO P (ID, NAME, AMT, D) VALUES (?, ?, ?, ?)"),
                              {id, QStringLiteral("盘螺 O'Neil %1").arg(id), QVariant::fromValue(amountOf(id)),
                               dayOf(id)});
        conn->commit();
    }

    // The list from line `from` on, `ahead` rows read at open.
    std::unique_ptr<DataSet> list(int ahead, int from = 1, const QString &sql = ListText)
    {
        auto ds = std::make_unique<DataSet>(conn.get(), sql);
        ds->setReadOnly(true);
        if (sql.contains(QLatin1String(":FIRSTID")))
            ds->setParam(QStringLiteral("FIRSTID"), from);
        if (sql.contains(QLatin1String(":SINCE")))
            ds->setParam(QStringLiteral("SINCE"), QDate(2025, 12, 31));
        ds->setReadAhead(ahead);
        ds->open();
        return ds;
    }

    // Lines `from` to `to`, each as written.
    static void expectLines(const DataSet &ds, int from, int to)
    {
        ASSERT_EQ(ds.rowsRead(), to - from + 1);
        for (int r = 0; r < ds.rowsRead(); ++r) {
            const int id = from + r;
            ASSERT_EQ(ds.rowValue(r, 0).toInt(), id) << "row " << r;
            EXPECT_EQ(ds.rowValue(r, 1).toString(), QStringLiteral("盘螺 O'Neil %1").arg(id));
            EXPECT_EQ(Decimal::fromVariant(ds.rowValue(r, 2)), amountOf(id)) << "line " << id;
            EXPECT_EQ(ds.rowValue(r, 3).toDate(), dayOf(id)) << "line " << id;
        }
    }

    // Reads on in parts of `part` until the end, at most `turns` times.
    static int readOn(DataSet &ds, int part, int turns = 1000)
    {
        int turn = 0;
        while (turn < turns && ds.fetchMore(part))
            ++turn;
        return turn;
    }

    bool readerHoldsRead() const
    {
        SqlConnection *reader = conn->readingConnection();
        return reader && reader->holdsRead();
    }
};

TEST_P(DataSetInParts, GivesEveryLineOnceInOrderWhateverTheParts)
{
    struct Case
    {
        int lines;
        int ahead;
        int part;
    };
    // No line, fewer than the first part, the first part exactly, one
    // over it, parts ending exactly at the last line and one past it.
    const Case cases[] = {{0, 3, 3}, {2, 3, 3}, {3, 3, 3}, {4, 3, 3}, {9, 3, 3}, {10, 3, 3}, {11, 1, 4}, {25, 7, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.ahead << " at once, parts of " << c.part);
        conn->exec(QStringLiteral("DELETE FROM P"));
        fill(c.lines);
        auto ds = list(c.ahead);
        EXPECT_EQ(ds->rowsRead(), std::min(c.ahead, c.lines));
        if (c.lines < c.ahead) {
            EXPECT_TRUE(ds->allRead());
        }
        readOn(*ds, c.part);
        EXPECT_TRUE(ds->allRead());
        expectLines(*ds, 1, c.lines);
        ds.reset();
        EXPECT_FALSE(readerHoldsRead());
    }
}

// What is read behind the first lines, a part or all that is left, comes
// from the whole text when it has the list's parameters in their places,
// past the lines read: on PostgreSQL, whose cursor is planned for the
// first rows. Its lines here are named apart to tell where each came from.
TEST_P(DataSetInParts, TakesWhatIsLeftAtOnceFromItsWholeText)
{
    fill(30);
    conn->exec(QStringLiteral("CREATE TABLE W (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), AMT NUMERIC(18,2), D DATE)"));
    conn->exec(QStringLiteral("INSERT INTO W (ID, NAME, AMT, D) SELECT ID, 'whole', AMT, D FROM P"));
    const QString whole = QStringLiteral("SELECT ID, NAME, AMT, D FROM W WHERE ID >= :FIRSTID AND D >= :SINCE ORDER BY ID");
    const QString otherPlaces = QStringLiteral("SELECT ID, NAME, AMT, D FROM W WHERE D >= :SINCE AND ID >= :FIRSTID ORDER BY ID");
    struct Case
    {
        int from;
        int ahead;
        int part;       // read before the rest is taken; 0: none
        QString whole;
        bool taken;     // on PostgreSQL
    };
    const Case cases[] = {
        {1, 3, 4, whole, true},
        {5, 2, 0, whole, true},
        {1, 3, 4, otherPlaces, false},
        {1, 3, 4, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << ", " << c.ahead << " at once, a part of " << c.part
                                        << ", " << c.whole.toStdString());
        DataSet ds(conn.get(), ListText);
        ds.setReadOnly(true);
        ds.setWholeSql(c.whole);
        ds.setParam(QStringLiteral("FIRSTID"), c.from);
        ds.setParam(QStringLiteral("SINCE"), QDate(2025, 12, 31));
        ds.setReadAhead(c.ahead);
        ds.open();
        ASSERT_EQ(ds.rowsRead(), c.ahead);
        if (c.part > 0) {
            ASSERT_TRUE(ds.fetchMore(c.part));
        }
        ASSERT_EQ(ds.rowsRead(), c.ahead + c.part);
        ds.fetchAll();
        ASSERT_TRUE(ds.allRead());
        ASSERT_EQ(ds.rowsRead(), 30 - c.from + 1);
        const bool fromWhole = c.taken && conn->isPostgres();
        for (int r = 0; r < ds.rowsRead(); ++r) {
            EXPECT_EQ(ds.rowValue(r, 0).toInt(), c.from + r) << "row " << r;
            EXPECT_EQ(Decimal::fromVariant(ds.rowValue(r, 2)), amountOf(c.from + r)) << "row " << r;
            EXPECT_EQ(ds.rowValue(r, 1).toString() == QLatin1String("whole"), fromWhole && r >= c.ahead) << "row " << r;
        }
    }
    EXPECT_FALSE(readerHoldsRead());
}

// A rest of many thousand lines taken at once: every line once, in order,
// its texts and amounts as written, a day or none.
TEST_P(DataSetInParts, ARestOfManyPartsTakenAtOnceGivesEveryLineInOrder)
{
    constexpr int lines = 45000;
    conn->exec(QStringLiteral("CREATE TABLE W (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), AMT NUMERIC(18,2), D DATE)"));
    conn->exec(QStringLiteral("INSERT INTO W (ID, NAME, AMT) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                              "SELECT i + 1 FROM n WHERE i < %1) SELECT i, '客户' || (i % 97), i * 0.01 FROM n")
                   .arg(lines));
    conn->exec(QStringLiteral("UPDATE W SET D = ? WHERE ID % 2 = 0"), {QDate(2026, 3, 1)});
    const QString text = QStringLiteral("SELECT ID, NAME, AMT, D FROM W WHERE ID >= :FIRSTID ORDER BY ID");
    DataSet ds(conn.get(), text);
    ds.setReadOnly(true);
    ds.setWholeSql(text);
    ds.setParam(QStringLiteral("FIRSTID"), 1);
    ds.setReadAhead(100);
    ds.open();
    ASSERT_EQ(ds.rowsRead(), 100);
    ds.fetchAll();
    ASSERT_TRUE(ds.allRead());
    ASSERT_EQ(ds.rowsRead(), lines);
    for (int r = 0; r < lines; ++r) {
        const int id = r + 1;
        ASSERT_EQ(ds.rowValue(r, 0).toInt(), id) << "row " << r;
        ASSERT_EQ(ds.rowValue(r, 1).toString(), QStringLiteral("客户%1").arg(id % 97)) << "row " << r;
        ASSERT_EQ(Decimal::fromVariant(ds.rowValue(r, 2)), Decimal::fromUnits(qint64(id) * 10000)) << "row " << r;
        ASSERT_EQ(ds.rowValue(r, 3).toDate(), id % 2 == 0 ? QDate(2026, 3, 1) : QDate()) << "row " << r;
    }
    EXPECT_FALSE(readerHoldsRead());
}

// A line another workstation takes away after the first part, one that
// part holds: the rest taken at once gives the lines as they were when the
// list was opened, none twice and none missing.
TEST_P(DataSetInParts, ALineTakenAwayBeforeTheRestIsTakenAtOnceShiftsNoLine)
{
    fill(30);
    std::unique_ptr<SqlConnection> other = db->connect();
    for (const bool withWhole : {false, true}) {
        SCOPED_TRACE(withWhole ? "from the whole text" : "from the list's own read");
        auto ds = std::make_unique<DataSet>(conn.get(), ListText);
        ds->setReadOnly(true);
        if (withWhole)
            ds->setWholeSql(ListText);
        ds->setParam(QStringLiteral("FIRSTID"), 1);
        ds->setParam(QStringLiteral("SINCE"), QDate(2025, 12, 31));
        ds->setReadAhead(5);
        ds->open();
        ASSERT_EQ(ds->rowsRead(), 5);
        other->exec(QStringLiteral("DELETE FROM P WHERE ID = 2"));
        ds->fetchAll();
        expectLines(*ds, 1, 30);
        ds.reset();
        other->exec(QStringLiteral("INSERT INTO P (ID, NAME, AMT, D) VALUES (?, ?, ?, ?)"),
                    {2, QStringLiteral("盘螺 O'Neil 2"), QVariant::fromValue(amountOf(2)), dayOf(2)});
    }
}

TEST_P(DataSetInParts, TwoListsReadAtOnceEachKeepTheirOwnLines)
{
    fill(30);
    // Both on the one reading connection, their parts taken in turn.
    auto early = list(4, 1);
    auto late = list(3, 21);
    ASSERT_EQ(early->rowsRead(), 4);
    ASSERT_EQ(late->rowsRead(), 3);
    for (int turn = 0; turn < 20 && !(early->allRead() && late->allRead()); ++turn) {
        early->fetchMore(5);
        late->fetchMore(2);
    }
    ASSERT_TRUE(early->allRead());
    ASSERT_TRUE(late->allRead());
    expectLines(*early, 1, 30);
    expectLines(*late, 21, 30);
    EXPECT_FALSE(readerHoldsRead());
}

// A list whose rest is taken at once while another list, opened first
// without a whole text, holds the reading connection's transaction: it
// reads its rest through its own cursor, the rows of a part fetched ahead
// and not yet given among them.
TEST_P(DataSetInParts, ARestTakenAtOnceBesideAnotherListGivesEveryLine)
{
    fill(30);
    auto first = list(4, 1);
    ASSERT_FALSE(first->allRead());
    DataSet second(conn.get(), ListText);
    second.setReadOnly(true);
    second.setWholeSql(ListText);
    second.setParam(QStringLiteral("FIRSTID"), 1);
    second.setParam(QStringLiteral("SINCE"), QDate(2025, 12, 31));
    second.setReadAhead(5);
    second.open();
    ASSERT_EQ(second.rowsRead(), 5);
    ASSERT_TRUE(second.fetchMore(3));
    second.fetchAll();
    expectLines(second, 1, 30);
    first->fetchAll();
    expectLines(*first, 1, 30);
    first.reset();
    second.close();
    EXPECT_FALSE(readerHoldsRead());
}

TEST_P(DataSetInParts, AListGivenUpPartWayLeavesTheReadingConnectionFree)
{
    fill(40);
    for (const bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "read again" : "closed");
        auto ds = list(5);
        ASSERT_FALSE(ds->allRead());
        ds->fetchMore(5);
        ASSERT_EQ(ds->rowsRead(), 10);
        EXPECT_TRUE(readerHoldsRead());
        if (reopen) {
            // The rest is given up and the list read from its start again.
            ds->close();
            ds->open();
            readOn(*ds, 7);
            expectLines(*ds, 1, 40);
        } else {
            ds->close();
        }
        ds.reset();
        EXPECT_FALSE(readerHoldsRead());
        SqlConnection *reader = conn->readingConnection();
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->scalar(QStringLiteral("SELECT COUNT(*) FROM P")).toInt(), 40);
    }
}

// A whole text that fails (PostgreSQL) raises at the first part behind
// the first rows, none of that part kept; a list given up before its rest
// is asked for lets its read go. Either way the reading connection is left
// free for the next list.
TEST_P(DataSetInParts, AWholeTextThatFailsOrIsGivenUpLeavesTheReadingConnectionFree)
{
    fill(20);
    const QString failing = conn->isPostgres()
                                ? QStringLiteral("SELECT ID, NAME, AMT, D FROM P WHERE ID >= :FIRSTID AND D >= :SINCE "
                                                 "AND 6 / (ID - 7) IS NOT NULL ORDER BY ID")
                                : ListText;
    struct Case
    {
        const char *what;
        QString whole;
        bool readOn;
    };
    const Case cases[] = {
        {"a whole text that fails, read on", failing, true},
        {"a whole text that fails, given up at once", failing, false},
        {"a whole text, given up at once", ListText, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto ds = std::make_unique<DataSet>(conn.get(), ListText);
        ds->setReadOnly(true);
        ds->setWholeSql(c.whole);
        ds->setParam(QStringLiteral("FIRSTID"), 1);
        ds->setParam(QStringLiteral("SINCE"), QDate(2025, 12, 31));
        ds->setReadAhead(3);
        ds->open();
        ASSERT_EQ(ds->rowsRead(), 3);
        if (c.readOn) {
            if (conn->isPostgres() && c.whole != ListText) {
                EXPECT_THROW(ds->fetchMore(4), SqlError);
                EXPECT_EQ(ds->rowsRead(), 3);
                EXPECT_TRUE(ds->allRead());
                expectLines(*ds, 1, 3);
            } else {
                readOn(*ds, 4);
                expectLines(*ds, 1, 20);
            }
        }
        ds.reset();
        EXPECT_FALSE(readerHoldsRead());
        auto next = list(4, 11);
        readOn(*next, 4);
        expectLines(*next, 11, 20);
        next.reset();
        EXPECT_FALSE(readerHoldsRead());
    }
}

TEST_P(DataSetInParts, ALineThatFailsEndsTheListAndTheNextListReadsAsBefore)
{
    fill(20);
    // Line 7's value cannot be made; the lines before it can.
    const QString failing = conn->isPostgres()
                                ? QStringLiteral("SELECT ID, 6 / (ID - 7) AS X FROM P")
                                : QStringLiteral("SELECT ID, json(CASE WHEN ID = 7 THEN 'not json' ELSE '1' END) AS X "
                                                 "FROM P");
    auto bad = list(3, 1, failing);
    ASSERT_EQ(bad->rowsRead(), 3);
    // PostgreSQL fetches ahead more than a part: the FETCH that meets the
    // line fails whole, and the parts it held with it.
    EXPECT_THROW(readOn(*bad, 3, 10), SqlError);
    // The failed part is not kept, no line from line 7 on is, and nothing
    // is left to read.
    EXPECT_EQ(bad->rowsRead() % 3, 0);
    EXPECT_LT(bad->rowsRead(), 7);
    for (int r = 0; r < bad->rowsRead(); ++r)
        EXPECT_EQ(bad->rowValue(r, 0).toInt(), r + 1) << "row " << r;
    EXPECT_TRUE(bad->allRead());
    EXPECT_FALSE(readerHoldsRead());

    auto good = list(4, 11);
    readOn(*good, 4);
    expectLines(*good, 11, 20);
}

NORVIK_ENGINE_TESTS(DataSetInParts);
