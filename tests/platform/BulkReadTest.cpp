#include "support/TestDatabase.h"

#include "platform/BulkRead.h"
#include "platform/DataSetCells.h"
#include "platform/Decimal.h"

#include <QDateTime>
#include <QSqlQuery>

#include <limits>

namespace {

// The rows a read kept by column, as lists again.
RowSet asLists(RowSet set)
{
    if (set.cells) {
        for (int r = 0; r < set.cells->rowCount(); ++r)
            set.rows.append(set.cells->row(r).mid(0, set.columns.size()));
        set.cells.reset();
    }
    return set;
}

// The rows each kind of dataset reads, side by side.
struct PlainSet : DataSet
{
    using DataSet::DataSet;
    RowSet rows() { return asLists(fetch()); }
};

struct BulkSet : BulkDataSet
{
    using BulkDataSet::BulkDataSet;
    RowSet rows() { return asLists(fetch()); }
};

// The driver's rows, read as lists.
RowSet listRows(SqlConnection &conn, const QString &sql)
{
    return BulkRead::rows(conn, sql);
}

// Every cell the same variant: type, nullness, value (a time also its zone).
void expectSameRows(const RowSet &plain, const RowSet &bulk)
{
    ASSERT_EQ(plain.columns, bulk.columns);
    ASSERT_EQ(plain.types, bulk.types);
    ASSERT_EQ(plain.scales, bulk.scales);
    ASSERT_EQ(plain.rows.size(), bulk.rows.size());
    for (qsizetype r = 0; r < plain.rows.size(); ++r) {
        ASSERT_EQ(plain.rows[r].size(), bulk.rows[r].size()) << "row " << r;
        for (qsizetype c = 0; c < plain.rows[r].size(); ++c) {
            const QVariant &a = plain.rows[r][c];
            const QVariant &b = bulk.rows[r][c];
            const std::string where = "row " + std::to_string(r) + ", " + plain.columns[c].toStdString();
            EXPECT_EQ(a.typeId(), b.typeId()) << where;
            EXPECT_EQ(a.isNull(), b.isNull()) << where;
            EXPECT_TRUE(a == b) << where << ": " << a.toString().toStdString() << " / " << b.toString().toStdString();
            if (a.typeId() == QMetaType::QDateTime && !a.isNull()) {
                EXPECT_EQ(a.toDateTime().offsetFromUtc(), b.toDateTime().offsetFromUtc()) << where;
            }
        }
    }
}

QVariant dec(const char *text)
{
    return QVariant::fromValue(Decimal::parse(QString::fromLatin1(text)).value());
}

} // namespace

class BulkReadTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        const QString blob = conn->isPostgres() ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
        conn->exec(QStringLiteral("CREATE TABLE B (ID VARCHAR(10) PRIMARY KEY, NAME VARCHAR(50), UNIT VARCHAR(8), "
                                  "N INTEGER, BIG BIGINT, Q NUMERIC(18,4), R NUMERIC(18,6), U NUMERIC, "
                                  "F DOUBLE PRECISION, D DATE, TS TIMESTAMP, OK SMALLINT, PIC %1)")
                       .arg(blob));
        const QString insert = QStringLiteral("INSERT INTO B (ID, NAME, UNIT, N, BIG, Q, R, U, F, D, TS, OK, PIC) "
                                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        conn->exec(insert, {QStringLiteral("A1"), QStringLiteral("螺纹钢 O'Neil"), QStringLiteral("支"), 7,
                            qlonglong(9000000000), dec("12.3456"),
                            dec("-0.000001"),
                            dec("3.14159"), 2.5, QDate(2026, 3, 1),
                            QDateTime(QDate(2026, 3, 1), QTime(8, 30, 15, 250)), 1,
                            QByteArray("\x00\xff\x01 pic", 8)});
        conn->exec(QStringLiteral("INSERT INTO B (ID) VALUES ('A2')"));
        conn->exec(insert, {QStringLiteral("A3"), QString(QLatin1String("")), QStringLiteral("捆"), -2147483647,
                            qlonglong(-9000000000), dec("-0.5"),
                            dec("0"), dec("100"), -1e-9, QDate(2003, 7, 1),
                            QDateTime(QDate(2049, 12, 31), QTime(23, 59, 59)), 0, QByteArray()});
        // Enough rows that repeated texts are pooled and unique ones are not.
        conn->beginTransaction();
        for (int i = 0; i < 600; ++i)
            conn->execCommand(QStringLiteral("INSERT INTO B (ID, NAME, UNIT, N, Q) VALUES (?, ?, ?, ?, ?)"),
                              {QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0')),
                               QStringLiteral("盘螺%1").arg(i % 7), i % 3 ? QVariant(QStringLiteral("吨")) : QVariant(),
                               i, QVariant::fromValue(Decimal::fromUnits(qint64(i) * 1234567))});
        conn->commit();
    }

    void expectSameRead(const QString &sql)
    {
        PlainSet plain(conn.get(), sql);
        BulkSet bulk(conn.get(), sql);
        expectSameRows(plain.rows(), bulk.rows());
        // Kept by column or as lists, the same values.
        expectSameRows(listRows(*conn, sql), bulk.rows());
    }
};

TEST_P(BulkReadTest, ReadsTheValuesTheDriverReads)
{
    // Numbers of more digits or decimals than a cell holds as they are.
    conn->exec(QStringLiteral("INSERT INTO B (ID, R, U) VALUES ('A4', -123456789012.5, 98765432109876.1234567)"));
    conn->exec(QStringLiteral("INSERT INTO B (ID, Q, U) VALUES ('A5', 0.5, 0.1234565)"));
    // Days of a year before 1000 and on the last of February of a leap year.
    conn->exec(QStringLiteral("INSERT INTO B (ID, D) VALUES (?, ?)"), {QStringLiteral("A6"), QDate(999, 12, 31)});
    conn->exec(QStringLiteral("INSERT INTO B (ID, D) VALUES (?, ?)"), {QStringLiteral("A7"), QDate(2024, 2, 29)});
    expectSameRead(QStringLiteral("SELECT * FROM B ORDER BY ID"));
    // Expressions, and a result of one row and of none.
    expectSameRead(QStringLiteral("SELECT ID, N + 1 AS N1, Q * 2 AS Q2, NAME || UNIT AS NU, COUNT(*) OVER () AS K "
                                  "FROM B ORDER BY ID"));
    // Texts mostly unique, some the same as the row before, empty after
    // others and null.
    expectSameRead(QStringLiteral("SELECT ID, 'L' || CAST(CAST(N AS BIGINT) * 2 / 3 AS VARCHAR(24)) AS X, "
                                  "CASE WHEN N % 10 IN (3, 4) THEN '' ELSE ID END AS Y FROM B ORDER BY N, ID"));
    expectSameRead(QStringLiteral("SELECT * FROM B WHERE ID = 'A1'"));
    expectSameRead(QStringLiteral("SELECT * FROM B WHERE ID = 'none'"));
}

TEST_P(BulkReadTest, SqliteKeepsWhateverTypeEachValueWasStoredAs)
{
    if (!conn->isSQLite())
        GTEST_SKIP() << "only SQLite stores a text in a number column";
    conn->exec(QStringLiteral("INSERT INTO B (ID, NAME, N, Q, F, D) VALUES ('Z1', 12, 'x', 'abc', 3, '2026-13-45')"));
    conn->exec(QStringLiteral("INSERT INTO B (ID, N, Q, F) VALUES ('Z2', 2.5, 7, X'00')"));
    expectSameRead(QStringLiteral("SELECT * FROM B ORDER BY ID"));
}

TEST_P(BulkReadTest, OpensAndRefreshesLikeADataSetAndSharesRepeatedTexts)
{
    const QString sql = QStringLiteral("SELECT * FROM B ORDER BY ID");
    DataSet plain(conn.get(), sql);
    BulkDataSet bulk(conn.get(), sql);
    for (DataSet *ds : {&plain, static_cast<DataSet *>(&bulk)}) {
        ds->addCalculatedField(QStringLiteral("LABEL"), FieldType::String, 60);
        ds->onCalcFields = [](DataSet &row) {
            row.fieldByName(QStringLiteral("LABEL"))
                ->setAsString(row.fieldByName(QStringLiteral("NAME"))->asString() + QLatin1Char('/')
                              + row.fieldByName(QStringLiteral("Q"))->asDecimal().toString());
        };
        ds->open();
    }
    ASSERT_EQ(bulk.recordCount(), 603);
    ASSERT_EQ(bulk.fieldCount(), plain.fieldCount());
    for (int f = 0; f < plain.fieldCount(); ++f) {
        EXPECT_EQ(bulk.field(f)->fieldName(), plain.field(f)->fieldName());
        EXPECT_EQ(bulk.field(f)->dataType(), plain.field(f)->dataType()) << f;
        EXPECT_EQ(bulk.field(f)->scale(), plain.field(f)->scale()) << f;
    }
    const auto sameCells = [&] {
        for (int r = 0; r < plain.recordCount(); ++r)
            for (int f = 0; f < plain.fieldCount(); ++f)
                ASSERT_EQ(bulk.rowDisplayText(r, f), plain.rowDisplayText(r, f)) << r << "/" << f;
    };
    sameCells();
    // G0005: 5 * 1.234567 = 6.172835, read at the column's four places.
    ASSERT_TRUE(bulk.locate(QStringLiteral("ID"), QStringLiteral("G0005")));
    EXPECT_EQ(bulk.fieldByName(QStringLiteral("LABEL"))->asString(), QStringLiteral("盘螺5/6.1728"));
    EXPECT_EQ(bulk.fieldByName(QStringLiteral("Q"))->asDecimal(), Decimal::parse(QStringLiteral("6.1728")).value());

    // Equal texts of a column are one string; a changed cell is its own.
    const int name = bulk.fieldByName(QStringLiteral("NAME"))->index();
    ASSERT_TRUE(bulk.locate(QStringLiteral("ID"), QStringLiteral("G0012")));
    const int g12 = bulk.recNo();
    ASSERT_TRUE(bulk.locate(QStringLiteral("ID"), QStringLiteral("G0019")));
    const int g19 = bulk.recNo();
    EXPECT_EQ(bulk.rowValue(g12, name).toString(), QStringLiteral("盘螺5"));
    EXPECT_TRUE(bulk.rowValue(g12, name).toString().isSharedWith(bulk.rowValue(g19, name).toString()));

    conn->exec(QStringLiteral("UPDATE B SET NAME = ? WHERE ID = 'G0012'"), {QStringLiteral("盘螺十二")});
    plain.refresh();
    bulk.refresh();
    sameCells();
    EXPECT_EQ(bulk.rowValue(g12, name).toString(), QStringLiteral("盘螺十二"));
    EXPECT_EQ(bulk.rowValue(g19, name).toString(), QStringLiteral("盘螺5"));
}

// A month of lines names a few thousand clients over and over, spread over
// the rows, beside a bill number of each line's own: each client's text is
// one copy however far apart its rows, and every text reads as stored.
TEST_P(BulkReadTest, AClientsTextIsOneCopyOverAMonthOfLines)
{
    constexpr int lines = 20000;
    constexpr int clients = 3000;
    conn->exec(QStringLiteral("CREATE TABLE L (ID INTEGER PRIMARY KEY, CODE VARCHAR(12), CLIENT VARCHAR(20))"));
    conn->exec(QStringLiteral("INSERT INTO L (ID, CODE, CLIENT) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                              "SELECT i + 1 FROM n WHERE i < %1) SELECT i, 'XS' || i, "
                              "CASE WHEN i % 97 = 0 THEN NULL ELSE '客户' || ((i * 7919) % %2) END FROM n")
                   .arg(lines)
                   .arg(clients));
    const RowSet set = BulkRead::rows(*conn, QStringLiteral("SELECT CODE, CLIENT FROM L ORDER BY ID"), 0,
                                      BulkRead::Into::Cells);
    ASSERT_TRUE(set.cells);
    const DataSetCells &cells = *set.cells;
    ASSERT_EQ(cells.rowCount(), lines);
    std::vector<QString> first(clients);
    int shared = 0;
    for (int r = 0; r < lines; ++r) {
        const int i = r + 1;
        ASSERT_EQ(cells.value(r, 0), QVariant(QStringLiteral("XS%1").arg(i))) << r;
        if (i % 97 == 0) {
            ASSERT_TRUE(cells.isNullText(r, 1)) << r;
            continue;
        }
        const QString text = cells.value(r, 1).toString();
        const int client = int((qint64(i) * 7919) % clients);
        ASSERT_EQ(text, QStringLiteral("客户%1").arg(client)) << r;
        QString &seen = first[size_t(client)];
        if (seen.isNull())
            seen = text;
        else if (text.isSharedWith(seen))
            ++shared;
        else
            ADD_FAILURE() << "row " << r << ": " << qPrintable(text) << " held twice";
    }
    // 20 000 lines less the NULLs (206), less one first row of each client.
    EXPECT_EQ(shared, lines - lines / 97 - clients);
}

TEST_P(BulkReadTest, AnErrorPartWayFailsTheReadAndLeavesTheConnectionUsable)
{
    // The third value cannot be made: the first two rows have gone out.
    const QString sql = conn->isPostgres()
                            ? QStringLiteral("SELECT 6 / (N - 2) AS X FROM (VALUES (1), (3), (2), (4)) AS V(N)")
                            : QStringLiteral("SELECT json(J) AS X FROM (SELECT '1' AS J UNION ALL SELECT '2' "
                                             "UNION ALL SELECT 'not json' UNION ALL SELECT '4')");
    for (bool inTransaction : {false, true}) {
        if (inTransaction)
            conn->beginTransaction();
        BulkSet bulk(conn.get(), sql);
        EXPECT_THROW(bulk.rows(), SqlError);
        if (inTransaction) {
            conn->rollback();
        }
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM B")).toInt(), 603);
        expectSameRead(QStringLiteral("SELECT ID, NAME FROM B ORDER BY ID"));
    }
}

// Read in parts on the reading connection (on PostgreSQL from a cursor of
// the server, a FETCH ahead through libpq), whatever the parts, the rows
// are those read at once.
TEST_P(BulkReadTest, ReadInPartsGivesTheRowsReadAtOnce)
{
    SqlConnection *reader = conn->readingConnection();
    ASSERT_NE(reader, nullptr);
    conn->exec(QStringLiteral("INSERT INTO B (ID, R, U) VALUES ('A4', -123456789012.5, 98765432109876.1234567)"));
    const QString sql = QStringLiteral("SELECT * FROM B ORDER BY ID");
    PlainSet plain(conn.get(), sql);
    const RowSet all = plain.rows();
    ASSERT_EQ(all.rows.size(), 604);
    // The first part, then parts until the end; -1: every row left.
    const QList<int> partsOf[] = {{1, 1, 600, 5}, {5, 7, 100, -1}, {700}, {3, 0, 2, 598}};
    for (const QList<int> &parts : partsOf) {
        testing::Message trace;
        for (int p : parts)
            trace << p << " ";
        SCOPED_TRACE(trace);
        BulkCursor cursor(*reader, sql, {});
        RowSet read = cursor.first(parts[0], 0);
        for (qsizetype i = 1; i < parts.size(); ++i)
            cursor.more(*read.cells, parts[i] < 0 ? std::numeric_limits<int>::max() : parts[i]);
        while (cursor.more(*read.cells, 50)) {
        }
        EXPECT_TRUE(cursor.atEnd());
        expectSameRows(all, asLists(read));
    }
    EXPECT_FALSE(reader->holdsRead());
}

// With the types a report declares for its first columns, each value read
// in parts is what BulkRead::writeAs() makes of the driver's, and the
// columns after them are not kept. The rows read, for a look by hand.
DataSetCells readAsDeclared(SqlConnection &conn, const QString &sql, const QList<QMetaType::Type> &declared,
                            int expectedRows)
{
    SqlConnection *reader = conn.readingConnection();
    EXPECT_NE(reader, nullptr);
    if (!reader)
        return {};
    // What the driver gives, written as declared.
    DataSetCells expected;
    expected.reset(int(declared.size()));
    {
        QSqlQuery q = conn.prepareExact(sql);
        conn.execPrepared(q);
        const QList<int> scales = SqlConnection::numericScales(q);
        DataSetCells::RowWriter out(expected);
        while (q.next()) {
            for (int c = 0; c < declared.size(); ++c)
                BulkRead::writeAs(out, q.value(c), declared[c], scales.value(c, SqlConnection::NotNumeric));
            out.endRow();
        }
    }
    EXPECT_EQ(expected.rowCount(), expectedRows);
    DataSetCells last;
    for (const int first : {1, 4, 700}) {
        SCOPED_TRACE(testing::Message() << first << " rows first");
        BulkCursor cursor(*reader, sql, {}, {}, declared);
        RowSet read = cursor.first(first, 0);
        EXPECT_EQ(read.columns.size(), declared.size());
        EXPECT_EQ(read.types, declared);
        EXPECT_EQ(cursor.shownTypes(), declared);
        cursor.more(*read.cells, 2);
        cursor.more(*read.cells, std::numeric_limits<int>::max());
        EXPECT_EQ(read.cells->width(), declared.size());
        EXPECT_EQ(read.cells->rowCount(), expected.rowCount());
        if (read.cells->width() != declared.size() || read.cells->rowCount() != expected.rowCount())
            return {};
        for (int r = 0; r < expected.rowCount(); ++r) {
            const QVariantList want = expected.row(r);
            const QVariantList got = read.cells->row(r);
            for (qsizetype c = 0; c < want.size(); ++c) {
                EXPECT_EQ(want[c].typeId(), got[c].typeId()) << "row " << r << ", column " << c;
                EXPECT_EQ(want[c].isNull(), got[c].isNull()) << "row " << r << ", column " << c;
                EXPECT_TRUE(want[c] == got[c]) << "row " << r << ", column " << c << ": "
                                               << want[c].toString().toStdString() << " / "
                                               << got[c].toString().toStdString();
            }
        }
        last = *read.cells;
    }
    EXPECT_FALSE(reader->holdsRead());
    return last;
}

TEST_P(BulkReadTest, ReadInPartsAsDeclaredWritesWhatTheDriversValuesMake)
{
    const QString sql = QStringLiteral("SELECT ID, NAME, N, BIG, Q, U, F, D, TS, R, OK, UNIT FROM B ORDER BY ID");
    const QList<QMetaType::Type> declared = {
        QMetaType::QString, QMetaType::QString, QMetaType::Int,   QMetaType::QString, QMetaType::Double,
        QMetaType::Double,  QMetaType::Double,  QMetaType::QDate, QMetaType::QDate,   QMetaType::QString,
        QMetaType::Int};
    const DataSetCells read = readAsDeclared(*conn, sql, declared, 603);
    ASSERT_EQ(read.rowCount(), 603);
    // The first rows by hand: A1 as inserted, A2 all null but its key.
    const QVariantList a1 = read.row(0);
    EXPECT_EQ(a1[0].toString(), QStringLiteral("A1"));
    EXPECT_EQ(a1[1].toString(), QStringLiteral("螺纹钢 O'Neil"));
    EXPECT_EQ(a1[2].typeId(), QMetaType::Int);
    EXPECT_EQ(a1[2].toInt(), 7);
    EXPECT_EQ(a1[3].toString(), QStringLiteral("9000000000"));
    EXPECT_EQ(a1[4], dec("12.3456"));
    EXPECT_EQ(a1[7].toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(a1[8].toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(a1[10].toInt(), 1);
    const QVariantList a2 = read.row(1);
    EXPECT_EQ(a2[0].toString(), QStringLiteral("A2"));
    for (qsizetype c = 1; c < a2.size(); ++c)
        EXPECT_TRUE(a2[c].isNull()) << "column " << c;
}

// SQLite keeps each value as it was stored, whatever the column: read as
// declared, each is still what writeAs() makes of the driver's value.
TEST_P(BulkReadTest, ReadAsDeclaredTakesSqlitesValuesOfAnyStoredKind)
{
    if (!conn->isSQLite())
        GTEST_SKIP() << "only SQLite stores a text in a number column";
    // A text, a real and a blob in number columns; a number and a blob
    // declared as text; a whole number past an int and past a decimal; a
    // day of another form, one with a Chinese letter in it; a number of
    // more decimals than its column's.
    conn->exec(QStringLiteral("INSERT INTO B (ID, NAME, N, BIG, Q, U, F, D, TS, R, OK) VALUES "
                              "('Z1', 12, 'x', 9223372036854775807, 'abc', 7, 3, '2026-13-45', '2026/03/01', "
                              "12.5, 3000000000)"));
    conn->exec(QStringLiteral("INSERT INTO B (ID, NAME, N, BIG, Q, U, F, D, TS, R, OK) VALUES "
                              "('Z2', 2.25, 2.5, X'00', 0.12345, 2.5, 9223372036854775807, '2026年03-01', "
                              "'2026-03-0', 0.0000015, -2147483648)"));
    conn->exec(QStringLiteral("INSERT INTO B (ID, NAME, N, Q, U, F, D, R) VALUES "
                              "('Z3', X'41', 2147483648, -0.00005, -7, -2.5, '2026-03-01 23:59:59', '1.25')"));
    const QString sql = QStringLiteral("SELECT ID, NAME, N, BIG, Q, U, F, D, TS, R, OK, UNIT FROM B ORDER BY ID");
    const QList<QMetaType::Type> declared = {
        QMetaType::QString, QMetaType::QString, QMetaType::Int,   QMetaType::Double, QMetaType::Double,
        QMetaType::Double,  QMetaType::Double,  QMetaType::QDate, QMetaType::QDate,  QMetaType::Double,
        QMetaType::Int};
    const DataSetCells read = readAsDeclared(*conn, sql, declared, 606);
    ASSERT_EQ(read.rowCount(), 606);
    // By hand, the last three rows (Z1-Z3 sort after the G rows).
    const QVariantList z1 = read.row(603), z2 = read.row(604), z3 = read.row(605);
    ASSERT_EQ(z1[0].toString(), QStringLiteral("Z1"));
    EXPECT_EQ(z1[1].toString(), QStringLiteral("12"));
    EXPECT_EQ(z1[5].typeId(), QMetaType::Double);       // NUMERIC of no scale: a double
    EXPECT_EQ(z1[5].toString(), QStringLiteral("7"));
    EXPECT_EQ(z1[7].toDate(), QDate());                 // month 13: no day
    EXPECT_EQ(z1[9], dec("12.5"));
    EXPECT_EQ(z1[9].metaType(), QMetaType::fromType<Decimal>());
    EXPECT_EQ(z2[4], dec("0.1235"));                    // to its column's four places, half up
    EXPECT_EQ(z2[9], dec("0.000002"));
    EXPECT_EQ(z2[10].toInt(), std::numeric_limits<int>::min());
    EXPECT_EQ(z3[4], dec("0"));                         // a half rounds up, toward the larger
    EXPECT_EQ(z3[7].toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(z3[9], dec("1.25"));                      // a text in a number column, read as its number
}

NORVIK_ENGINE_TESTS(BulkReadTest);
