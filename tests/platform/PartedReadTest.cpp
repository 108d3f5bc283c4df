#include "support/TestDatabase.h"

#include "platform/BulkRead.h"
#include "platform/DataSetCells.h"
#include "platform/Decimal.h"
#include "platform/Exceptions.h"

#include <QDate>
#include <QSqlQuery>

#include <functional>
#include <limits>

namespace {

const QList<QMetaType::Type> kDeclared = {QMetaType::QString, QMetaType::Int, QMetaType::QString, QMetaType::Double};

// One kind of leading key: the key of the `i`th line.
struct KeyKind
{
    const char *name;
    const char *type;
    std::function<QVariant(int)> key;
    // Whether its keys leave room for more than one part.
    bool splits;
};

const QList<KeyKind> &keyKinds()
{
    static const QList<KeyKind> kinds = {
        // Fifty lines a day: every split falls on a day with lines.
        {"days", "DATE", [](int i) { return QVariant(QDate(2026, 3, 1).addDays(i % 9)); }, true},
        // Codes in two bunches far apart: the parts between get none.
        {"codes with a gap", "VARCHAR(10)",
         [](int i) {
             const int n = i % 2 ? 1 + i % 10 : 90 + i % 11;
             return QVariant(QStringLiteral("C%1").arg(n, 4, 10, QLatin1Char('0')));
         },
         true},
        {"whole numbers", "INTEGER", [](int i) { return QVariant(i * 7 % 1000 - 300); }, true},
        // Not ASCII: the splits are made of bytes of no key.
        {"names", "VARCHAR(10)",
         [](int i) { return QVariant(QString(QStringLiteral("甲乙丙丁戊己庚辛壬癸")[i % 10]) + QStringLiteral("钢")); },
         true},
        {"one key", "VARCHAR(10)", [](int) { return QVariant(QStringLiteral("K")); }, false},
    };
    return kinds;
}

constexpr int kLines = 450;
constexpr int kNulls = 10;

} // namespace

class PartedReadTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (conn->isPostgres())
            GTEST_SKIP() << "the parts are read on SQLite";
        reader = conn->readingConnection();
        ASSERT_NE(reader, nullptr);
    }

    // `kLines` lines keyed as `kind` keys them and `kNulls` of no key, in
    // no order; line i's amount is i / 4.
    void fill(const KeyKind &kind)
    {
        conn->exec(QStringLiteral("DROP TABLE IF EXISTS L"));
        conn->exec(QStringLiteral("CREATE TABLE L (K %1, SEQ INTEGER, NAME VARCHAR(20), AMT NUMERIC(18,2))")
                       .arg(QLatin1String(kind.type)));
        conn->exec(QStringLiteral("CREATE INDEX L_K ON L (K, SEQ)"));
        conn->beginTransaction();
        for (int i = 0; i < kLines + kNulls; ++i) {
            const int seq = (i * 37) % (kLines + kNulls);
            conn->execCommand(QStringLiteral("INSERT INTO L (K, SEQ, NAME, AMT) VALUES (?, ?, ?, ?)"),
                              {seq < kLines ? kind.key(seq) : QVariant(), seq, QStringLiteral("\"n%1\"").arg(seq),
                               QVariant::fromValue(Decimal::fromUnits(qint64(seq) * Decimal::One / 4))});
        }
        conn->commit();
    }

    static QString listSql(const QString &condition = QString())
    {
        return QStringLiteral("SELECT K, SEQ, json(NAME) AS NAME, AMT FROM L WHERE (L.SEQ >= 0 OR L.SEQ < 0)%1 "
                              "ORDER BY K, SEQ")
            .arg(condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition);
    }

    static PartedRead::Plan plan()
    {
        PartedRead::Plan plan;
        plan.keyColumn = 0;
        plan.keyExpression = QStringLiteral("L.K");
        plan.lastKey = QStringLiteral("SELECT K FROM L ORDER BY K DESC LIMIT 1");
        plan.part = [](const QString &condition) { return listSql(condition); };
        return plan;
    }

    // The list as one statement reads it, as declared.
    DataSetCells whole()
    {
        BulkCursor all(*conn, listSql(), {}, {}, kDeclared);
        RowSet read = all.first(std::numeric_limits<int>::max(), 0);
        return *read.cells;
    }

    // The first `first` rows read, and the rest behind them in parts.
    struct Read
    {
        RowSet rows;
        std::shared_ptr<PartedRead> rest;
    };
    Read start(int first, int parts = 4)
    {
        Read read;
        read.rest = PartedRead::before(*conn, parts);
        EXPECT_NE(read.rest, nullptr);
        auto head = std::make_shared<BulkCursor>(*reader, listSql(), QVariantList(), QString(), kDeclared);
        // One column more, as a dataset's calculated one.
        read.rows = head->first(first, 1);
        if (head->atEnd())
            read.rest.reset();
        else if (read.rest)
            read.rest->take(head, plan());
        return read;
    }

    static void readAll(Read &read, int part)
    {
        if (read.rest)
            while (read.rest->more(*read.rows.cells, part)) {
            }
    }

    static void expectRows(const DataSetCells &got, const DataSetCells &want)
    {
        ASSERT_EQ(got.rowCount(), want.rowCount());
        for (int r = 0; r < want.rowCount(); ++r) {
            for (int c = 0; c < want.width(); ++c) {
                const QVariant a = got.value(r, c), b = want.value(r, c);
                ASSERT_TRUE(a.typeId() == b.typeId() && a.isNull() == b.isNull() && a == b)
                    << "row " << r << ", column " << c << ": " << a.toString().toStdString() << " / "
                    << b.toString().toStdString();
            }
            ASSERT_FALSE(got.value(r, want.width()).isValid()) << "row " << r;
        }
    }

    // The amounts summed by hand: 0 + 1/4 + ... + (n - 1)/4.
    static Decimal sumOfAmounts(const DataSetCells &cells)
    {
        Decimal sum;
        for (int r = 0; r < cells.rowCount(); ++r)
            sum = sum + cells.value(r, 3).value<Decimal>();
        return sum;
    }

    SqlConnection *reader = nullptr;
};

// However the keys spread, with ties at every split, nulls and parts that
// get no line, the rows and their order are those of the list's own
// statement, whatever its first screen and however the rest is asked for.
TEST_P(PartedReadTest, ThePartsGiveTheListsRowsInItsOrder)
{
    const int lines = kLines + kNulls;
    const Decimal amounts = Decimal::fromUnits(qint64(lines) * (lines - 1) * Decimal::One / 8);
    for (const KeyKind &kind : keyKinds()) {
        SCOPED_TRACE(kind.name);
        fill(kind);
        const DataSetCells want = whole();
        ASSERT_EQ(want.rowCount(), lines);
        ASSERT_EQ(sumOfAmounts(want), amounts);
        // The nulls first, as SQLite orders them.
        for (int r = 0; r < kNulls; ++r)
            EXPECT_TRUE(want.value(r, 0).isNull());
        for (const auto &[first, part] : {std::pair{1, 3}, {kNulls + 1, 3}, {kNulls + 7, 1000},
                                          {kNulls, std::numeric_limits<int>::max()}, {100, 50}, {lines - 1, 10}}) {
            SCOPED_TRACE(testing::Message() << first << " first, " << part << " a part");
            Read read = start(first);
            int parts = 1;
            if (read.rest) {
                readAll(read, part);
                parts = read.rest->partsRead();
            }
            expectRows(*read.rows.cells, want);
            EXPECT_EQ(sumOfAmounts(*read.rows.cells), amounts);
            // A first screen of nulls gives no key to split from: the
            // statement reads on alone.
            if (kind.splits && first > kNulls && first < 300) {
                EXPECT_GT(parts, 1);
            }
            if (!kind.splits) {
                EXPECT_EQ(parts, 1);
            }
        }
        EXPECT_FALSE(reader->holdsRead());
    }
}

// Lines posted by another connection while the list is read show in no
// part: every part reads the books as the first screen did, whether the
// write came before the parts started or while they read.
TEST_P(PartedReadTest, AWriteDuringTheReadShowsInNoPart)
{
    fill(keyKinds()[0]);
    const DataSetCells want = whole();
    const auto post = [&](int seq, const QDate &day) {
        conn->exec(QStringLiteral("INSERT INTO L (K, SEQ, NAME, AMT) VALUES (?, ?, '\"new\"', 1)"), {day, seq});
    };
    {
        SCOPED_TRACE("before the parts start");
        Read read = start(kNulls + 20);
        post(9001, QDate(2026, 3, 8));
        post(9002, QDate(2026, 3, 2));
        readAll(read, 100);
        expectRows(*read.rows.cells, want);
    }
    const DataSetCells posted = whole();
    ASSERT_EQ(posted.rowCount(), want.rowCount() + 2);
    {
        SCOPED_TRACE("while they read");
        Read read = start(kNulls + 20);
        ASSERT_TRUE(read.rest);
        read.rest->more(*read.rows.cells, 5);
        EXPECT_GT(read.rest->partsRead(), 1);
        post(9003, QDate(2026, 3, 9));
        post(9004, QDate(2026, 3, 1));
        post(9005, QDate(2026, 3, 5));
        readAll(read, 100);
        expectRows(*read.rows.cells, posted);
    }
    EXPECT_EQ(whole().rowCount(), want.rowCount() + 5);
}

// A read given up half-way stops every part and leaves no connection
// holding the books as they were: the file's log is folded in whole.
TEST_P(PartedReadTest, CallingOffStopsEveryPart)
{
    fill(keyKinds()[2]);
    {
        Read read = start(kNulls + 3);
        ASSERT_TRUE(read.rest);
        read.rest->more(*read.rows.cells, 5);
        EXPECT_GT(read.rest->partsRead(), 1);
        EXPECT_EQ(read.rows.cells->rowCount(), kNulls + 8);
    }
    EXPECT_FALSE(reader->holdsRead());
    conn->exec(QStringLiteral("INSERT INTO L (K, SEQ) VALUES (5, 10000)"));
    QSqlQuery q = conn->exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_EQ(q.value(1).toInt(), q.value(2).toInt()) << "frames of the log left unfolded";
}

// A part that fails fails the read with its message; the rows of that
// call are not kept, those before it are.
TEST_P(PartedReadTest, APartThatFailsFailsTheReadWithItsMessage)
{
    fill(keyKinds()[2]);
    // A line far into the last part whose name is no JSON.
    conn->exec(QStringLiteral("UPDATE L SET NAME = 'oops' WHERE K = (SELECT MAX(K) FROM L)"));
    Read read = start(kNulls + 5);
    ASSERT_TRUE(read.rest);
    QString failure;
    int kept = 0;
    try {
        for (;;) {
            kept = read.rows.cells->rowCount();
            if (!read.rest->more(*read.rows.cells, 7))
                break;
        }
    } catch (const SqlError &e) {
        failure = e.message();
    }
    EXPECT_TRUE(failure.contains(QLatin1String("JSON"), Qt::CaseInsensitive)) << failure.toStdString();
    EXPECT_EQ(read.rows.cells->rowCount(), kept);
    EXPECT_LT(kept, kLines + kNulls);
    EXPECT_FALSE(read.rest->more(*read.rows.cells, 7));
}

NORVIK_ENGINE_TESTS(PartedReadTest);
