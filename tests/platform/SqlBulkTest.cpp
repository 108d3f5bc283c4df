/*
 * Round-trips rows through the bulk write and read calls and checks that the values come back
 * exactly. Rows go in as whole lists through insertRows and updateRows, or value by value through
 * a RowWriter, which needs endRow() after each row and finish() after the last; the tests begin
 * and end the transaction around these writes themselves. A RowStream then reads the table with
 * one next() per row, in its default plan or as a whole read. The later tests abandon or break
 * reads and writers half-way and check that the connection and the caller's transaction can still
 * be used.
 */
#include "support/TestDatabase.h"

#include "platform/Decimal.h"
#include "platform/Exceptions.h"
#include "platform/SqlBulk.h"

// Gives each test a fresh connection setup with table B, whose key is the pair K1 and K2. Neither
// half has to be unique alone, which lets the tests tell an update by the whole key from one that
// matches half of it.
class SqlBulkTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The base SetUp() has to run first, because conn is used here. NAME, AMT and QTY allow
        // nulls; the two key columns do not.
        conn->exec(QStringLiteral("CREATE TABLE B (K1 VARCHAR(10) NOT NULL, K2 INTEGER NOT NULL, NAME VARCHAR(40), "
                                  "AMT NUMERIC(18,4), QTY NUMERIC(18,6), PRIMARY KEY (K1, K2))"));
    }

    // The order is part of the contract: values are matched to columns by position, both in the
    // row lists and in the add calls. The tests also pick from this list by index, 0 and 1 for the
    // key, 2 for NAME and 3 for AMT.
    const QList<SqlBulk::Column> columns{{QStringLiteral("K1"), QStringLiteral("VARCHAR(10)")},
                                         {QStringLiteral("K2"), QStringLiteral("INTEGER")},
                                         {QStringLiteral("NAME"), QStringLiteral("VARCHAR(40)")},
                                         {QStringLiteral("AMT"), QStringLiteral("NUMERIC(18,4)")},
                                         {QStringLiteral("QTY"), QStringLiteral("NUMERIC(18,6)")}};

    // The parsed result is dereferenced without a check, so the text must be a valid decimal. The
    // variant carries a Decimal rather than a double, which keeps the digits exact.
    static QVariant dec(const char *text) { return QVariant::fromValue(*Decimal::parse(QString::fromLatin1(text))); }
};

// Texts that COPY must escape, nulls, negative and large exact values go
// in and come back unchanged; the stream reads them in key order.
TEST_P(SqlBulkTest, RowsGoInAndComeBackExactly)
{
    conn->beginTransaction();
    // The second row has nulls in NAME and QTY, the third an empty text in NAME, so a mix-up of
    // null and empty shows in the read below.
    SqlBulk::insertRows(*conn, QStringLiteral("B"), columns,
                        {{QStringLiteral("a"), 1, QStringLiteral("tab\there\\back\nline 'q' 螺纹钢"), dec("-0.0050"),
                          dec("1234567.654321")},
                         {QStringLiteral("a"), 2, QVariant(), dec("987654321.1234"), QVariant()},
                         {QStringLiteral("b"), 1, QStringLiteral(""), dec("0"), dec("-12.5")}});
    conn->commit();

    // No row has 'z' in K1, so the condition keeps all three rows while a bound value still passes
    // through the stream.
    SqlBulk::RowStream q(*conn, QStringLiteral("SELECT K1, K2, NAME, AMT, QTY FROM B WHERE K1 <> ? ORDER BY K1, K2"),
                         {QStringLiteral("z")});
    struct Expected
    {
        const char *k1;
        qint64 k2;
        QString name;
        // Kept apart from the name because a null QString equals an empty one in Qt, so comparing
        // texts could not tell the second row's null from the third row's empty text.
        bool nameNull;
        const char *amt;
        const char *qty;
    };
    // A null QTY is expected to read as zero, as in the second row. The amount sent as -0.0050 is
    // compared with -0.005: trailing zeros do not change a decimal's value.
    const Expected expected[] = {
        {"a", 1, QStringLiteral("tab\there\\back\nline 'q' 螺纹钢"), false, "-0.005", "1234567.654321"},
        {"a", 2, {}, true, "987654321.1234", "0"},
        {"b", 1, {}, false, "0", "-12.5"},
    };
    for (const Expected &e : expected) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text(0), QLatin1String(e.k1));
        EXPECT_EQ(q.integer(1), e.k2);
        EXPECT_EQ(q.isNull(2), e.nameNull);
        if (!e.nameNull) {
            EXPECT_EQ(QString::fromUtf8(q.bytes(2)), e.name);
        }
        EXPECT_EQ(q.decimal(3), *Decimal::parse(QString::fromLatin1(e.amt))) << e.k1 << e.k2;
        EXPECT_EQ(q.decimal(4), *Decimal::parse(QString::fromLatin1(e.qty))) << e.k1 << e.k2;
    }
    // Catches a surplus row, which the loop over the expected rows would not notice.
    EXPECT_FALSE(q.next());
}

// Bulk rows write a null text and an invalid date as empty texts on both
// engines (kept statements bind a null text as null).
TEST_P(SqlBulkTest, ANullTextGoesInAsAnEmptyText)
{
    conn->exec(QStringLiteral("CREATE TABLE BD (K INTEGER PRIMARY KEY, T VARCHAR(10), D VARCHAR(10))"));
    conn->beginTransaction();
    // The first row holds a text and a date that are typed but null or invalid; the second holds
    // variants without a type. The former must arrive as empty texts, the latter as NULL.
    SqlBulk::insertRows(*conn, QStringLiteral("BD"),
                        {{QStringLiteral("K"), QStringLiteral("INTEGER")}, {QStringLiteral("T"), QStringLiteral("VARCHAR(10)")},
                         {QStringLiteral("D"), QStringLiteral("VARCHAR(10)")}},
                        {{1, QString(), QDate()}, {2, QVariant(), QVariant()}});
    conn->commit();
    SqlBulk::RowStream q(*conn, QStringLiteral("SELECT T, D FROM BD ORDER BY K"));
    ASSERT_TRUE(q.next());
    // The null flags carry the weight here: the text comparisons below would also pass for NULL if
    // it read as an empty text.
    EXPECT_FALSE(q.isNull(0));
    EXPECT_FALSE(q.isNull(1));
    EXPECT_EQ(q.text(0), QString());
    EXPECT_EQ(q.text(1), QString());
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.isNull(0));
    EXPECT_TRUE(q.isNull(1));
}

// Only the rows named by the whole key change; a stream over more rows
// than one chunk reads every row once.
TEST_P(SqlBulkTest, UpdateByCompositeKeyAndLongStream)
{
    conn->beginTransaction();
    QList<QVariantList> rows;
    // K1 cycles through k0, k1 and k2 while K2 counts up, so 0 belongs to k0, and 24997, which
    // leaves 1 when divided by 3, belongs to k1.
    for (int i = 0; i < 25000; ++i)
        rows.append({QStringLiteral("k%1").arg(i % 3), i, QVariant(), dec("1.5"), dec("2")});
    SqlBulk::insertRows(*conn, QStringLiteral("B"), columns, rows);
    // Each row lists the key values first and then the new values, here AMT before NAME, unlike
    // the table's order. The pair (k1, 0) does not exist, though k1 and 0 both occur; matching on
    // K2 alone would let its 9 reach the row that should hold -7.25.
    SqlBulk::updateRows(*conn, QStringLiteral("B"),
                        {{QStringLiteral("K1"), QStringLiteral("VARCHAR(10)")}, {QStringLiteral("K2"), QStringLiteral("INTEGER")}},
                        {{QStringLiteral("AMT"), QStringLiteral("NUMERIC(18,4)")}, {QStringLiteral("NAME"), QStringLiteral("VARCHAR(40)")}},
                        {{QStringLiteral("k0"), 0, dec("-7.25"), QStringLiteral("x")},
                         {QStringLiteral("k1"), 0, dec("9"), QStringLiteral("not there")},
                         {QStringLiteral("k1"), 24997, dec("0.0001"), QVariant()}});
    conn->commit();

    EXPECT_EQ(conn->scalarDecimal(QStringLiteral("SELECT AMT FROM B WHERE K1 = 'k0' AND K2 = 0")), *Decimal::parse(u"-7.25"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT NAME FROM B WHERE K1 = 'k0' AND K2 = 0")).toString(), QStringLiteral("x"));
    EXPECT_EQ(conn->scalarDecimal(QStringLiteral("SELECT AMT FROM B WHERE K1 = 'k1' AND K2 = 24997")),
              *Decimal::parse(u"0.0001"));
    // Exactly two rows may have lost their 1.5. A match on K1 alone would have changed thousands.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM B WHERE AMT = 1.5")).toInt(), 25000 - 2);

    SqlBulk::RowStream q(*conn, QStringLiteral("SELECT K2, AMT FROM B ORDER BY K2"));
    // K2 runs from 0 without gaps, so comparing it with a counter exposes a row that is skipped,
    // repeated or out of order. After the loop the counter equals the number of rows read.
    qint64 expected = 0;
    Decimal sum;
    while (q.next()) {
        ASSERT_EQ(q.integer(0), expected++);
        sum += q.decimal(1);
    }
    EXPECT_EQ(expected, 25000);
    // 24998 rows of 1.5, then -7.25 and 0.0001
    EXPECT_EQ(sum, *Decimal::parse(u"37489.7501"));
}

// Values written one by one come back as the list writes give them: exact
// decimals either side of zero, escaped texts, nulls; an update touches
// only the rows its keys name.
TEST_P(SqlBulkTest, WriterTakesTypedValues)
{
    conn->beginTransaction();
    {
        // The insert writer is finished before the update writer starts, since the update names
        // the row (a, 2) that this writer puts in.
        SqlBulk::RowWriter in = SqlBulk::RowWriter::inserting(*conn, QStringLiteral("B"), columns);
        // One add call per column, in the order of the column list; endRow() closes the row after
        // the fifth value.
        in.addText(u"a").add(qint64(1)).addText(u"tab\there\\back 螺纹钢").add(*Decimal::parse(u"-0.05")).add(Decimal(3));
        in.endRow();
        in.addText(u"a").add(qint64(2)).addNull().add(*Decimal::parse(u"-987654321.0001")).add(*Decimal::parse(u"0.000001"));
        in.endRow();
        in.addText(u"b").add(qint64(3)).addText(u"").add(Decimal()).addNull();
        in.endRow();
        in.finish();
        // The key columns come first and the columns to set second, so each row below is given as
        // K1, K2, AMT, NAME.
        SqlBulk::RowWriter up = SqlBulk::RowWriter::updating(
            *conn, QStringLiteral("B"), {columns[0], columns[1]}, {columns[3], columns[2]});
        up.addText(u"a").add(qint64(2)).add(*Decimal::parse(u"12.5")).addText(u"x\ny");
        up.endRow();
        // The table has a row with K1 'b' and one with K2 1, but not the pair. Matching on either
        // half would put 9 and a null name into a row the expectations below leave untouched.
        up.addText(u"b").add(qint64(1)).add(Decimal(9)).addNull();    // no such row
        up.endRow();
        up.finish();
    }
    conn->commit();

    struct Expected
    {
        qint64 k2;
        QString name;
        bool nameNull;
        const char *amt;
        const char *qty;
    };
    // The second row mixes both writers: AMT and NAME come from the update, while QTY keeps the
    // inserted 0.000001 because it is not among the columns set. In the third, a default Decimal
    // is stored as 0, and the null QTY reads as 0.
    const Expected expected[] = {
        {1, QStringLiteral("tab\there\\back 螺纹钢"), false, "-0.05", "3"},
        {2, QStringLiteral("x\ny"), false, "12.5", "0.000001"},
        {3, {}, false, "0", "0"},
    };
    SqlBulk::RowStream q(*conn, QStringLiteral("SELECT K2, NAME, AMT, QTY FROM B ORDER BY K2"));
    for (const Expected &e : expected) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(0), e.k2);
        EXPECT_EQ(q.isNull(1), e.nameNull) << e.k2;
        EXPECT_EQ(QString::fromUtf8(q.bytes(1)), e.name) << e.k2;
        EXPECT_EQ(q.decimal(2), *Decimal::parse(QString::fromLatin1(e.amt))) << e.k2;
        EXPECT_EQ(q.decimal(3), *Decimal::parse(QString::fromLatin1(e.qty))) << e.k2;
    }
    EXPECT_FALSE(q.next());
}

// An update told that its rows all meet a condition (with values bound
// to it) writes them as one without it does; the text written as UTF-8.
TEST_P(SqlBulkTest, UpdateOfRowsMeetingAConditionWritesThem)
{
    conn->beginTransaction();
    SqlBulk::insertRows(*conn, QStringLiteral("B"), columns,
                        {{QStringLiteral("a"), 1, QStringLiteral("x"), dec("1"), dec("1")},
                         {QStringLiteral("a"), 2, QStringLiteral("y"), dec("2"), dec("2")},
                         {QStringLiteral("b"), 1, QStringLiteral("z"), dec("3"), dec("3")}});
    {
        // The two markers take their values in order, giving K1 = 'a' and QTY < 5. Both updated
        // rows meet this with quantities 1 and 2; the row (b, 1) does not and is not named by the
        // update either.
        SqlBulk::RowWriter up = SqlBulk::RowWriter::updating(*conn, QStringLiteral("B"), {columns[0], columns[1]},
                                                             {columns[3], columns[2]}, QStringLiteral("B.K1 = ? AND B.QTY < ?"),
                                                             {QStringLiteral("a"), dec("5")});
        const QByteArray name = QStringLiteral("螺纹钢").toUtf8();
        // The rows are given against key order, 2 before 1, and each must still reach its own
        // record.
        up.addUtf8("a").add(qint64(2)).add(*Decimal::parse(u"-0.0001")).addUtf8(name);
        up.endRow();
        up.addText(u"a").add(qint64(1)).add(*Decimal::parse(u"7.25")).addUtf8("");
        up.endRow();
        up.finish();
    }
    conn->commit();
    SqlBulk::RowStream q(*conn, QStringLiteral("SELECT K1, K2, NAME, AMT FROM B ORDER BY K1, K2"));
    // The null QString stands for the empty name written to (a, 1), as the two compare equal. The
    // last entry is the row that was not updated.
    const std::tuple<const char *, qint64, QString, const char *> expected[] = {
        {"a", 1, QString(), "7.25"}, {"a", 2, QStringLiteral("螺纹钢"), "-0.0001"}, {"b", 1, QStringLiteral("z"), "3"}};
    for (const auto &[k1, k2, name, amt] : expected) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text(0), QLatin1String(k1));
        EXPECT_EQ(q.integer(1), k2);
        EXPECT_EQ(QString::fromUtf8(q.bytes(2)), name) << k2;
        EXPECT_EQ(q.decimal(3), *Decimal::parse(QString::fromLatin1(amt))) << k2;
    }
    EXPECT_FALSE(q.next());
}

// A row of the wrong width is refused, and a writer given up half-way
// leaves the connection fit for the rollback and what follows.
TEST_P(SqlBulkTest, WriterGivenUpLeavesTheConnectionUsable)
{
    conn->beginTransaction();
    {
        // The inner scope ends the writer's life before the rollback, without finish() having been
        // called.
        SqlBulk::RowWriter in = SqlBulk::RowWriter::inserting(*conn, QStringLiteral("B"), columns);
        in.addText(u"a").add(qint64(1)).addNull().add(Decimal(1)).add(Decimal(2));
        in.endRow();
        // Two values where the column list asks for five, so endRow() must raise instead of
        // passing on a short row.
        in.addText(u"a").add(qint64(2));
        EXPECT_THROW(in.endRow(), DatabaseError);
    }
    conn->rollback();
    // The complete first row has to be gone as well, not just the refused one.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM B")).toInt(), 0);
    conn->beginTransaction();
    // A second bulk insert on the same connection shows that nothing of the abandoned one is still
    // in progress.
    SqlBulk::insertRows(*conn, QStringLiteral("B"), columns, {{QStringLiteral("c"), 5, QVariant(), dec("1"), dec("2")}});
    conn->commit();
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM B")).toInt(), 1);
}

// A whole read gives each value as written: numbers of every scale, nulls,
// texts with what COPY escapes, Chinese, dates; figures worked out by hand.
TEST_P(SqlBulkTest, WholeReadGivesEveryValueExactly)
{
    // One numeric column for each scale from 0 to 6, so that the placing of the decimal point is
    // tried at each of them.
    conn->exec(QStringLiteral("CREATE TABLE W (K INTEGER PRIMARY KEY, N0 NUMERIC(18,0), N1 NUMERIC(18,1), "
                              "N2 NUMERIC(18,2), N3 NUMERIC(18,3), N4 NUMERIC(18,4), N5 NUMERIC(18,5), "
                              "N6 NUMERIC(18,6), T VARCHAR(60), D DATE)"));
    QList<SqlBulk::Column> w{{QStringLiteral("K"), QStringLiteral("INTEGER")}};
    // Builds N0 to N6 in the table's order. With K at index 0, the number of scale i is read at 1
    // + i, T at 8 and D at 9.
    for (int scale = 0; scale <= 6; ++scale)
        w.append({QStringLiteral("N%1").arg(scale), QStringLiteral("NUMERIC(18,%1)").arg(scale)});
    w.append({QStringLiteral("T"), QStringLiteral("VARCHAR(60)")});
    w.append({QStringLiteral("D"), QStringLiteral("DATE")});
    struct Row
    {
        int k;
        // A nullptr stands for NULL; other entries are decimal texts for N0 to N6.
        const char *numbers[7];
        QVariant text;
        QDate day;
    };
    // The text \N in the last row is the marker COPY uses for NULL in its text format, so it must
    // be escaped on the way in to come back as two characters. Values such as -0.5 have a whole
    // part of 0, which cannot carry the minus sign by itself.
    const Row rows[] = {
        {1, {"-12", "-0.5", "1234567.89", "-0.001", "987654321.1234", "0.00001", "-1.000001"},
         QStringLiteral("tab\there\\back\nline 'q' 螺纹钢"), QDate(2026, 3, 9)},
        {2, {"0", "0", "0", "0", "0", "0", "0"}, QStringLiteral(""), QDate(2026, 12, 31)},
        {3, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, QVariant(), QDate()},
        {4, {"999999999999", "0.1", "-0.01", "12.345", "-0.0001", "3.14159", "0.000001"},
         QStringLiteral("\\N"), QDate(2000, 2, 29)},
    };
    QList<QVariantList> values;
    for (const Row &r : rows) {
        QVariantList v{r.k};
        for (const char *n : r.numbers)
            v << (n ? dec(n) : QVariant());
        // An invalid date is swapped for an empty variant, because a bulk write turns an invalid
        // QDate into an empty text, which is not a value for a DATE column.
        v << r.text << (r.day.isValid() ? QVariant(r.day) : QVariant());
        values << v;
    }
    conn->beginTransaction();
    SqlBulk::insertRows(*conn, QStringLiteral("W"), w, values);
    conn->commit();

    // No row has key 99, so all four are read, with a bound value on the whole-read path.
    SqlBulk::RowStream q(*conn, QStringLiteral("SELECT K, N0, N1, N2, N3, N4, N5, N6, T, D FROM W WHERE K <> ? ORDER BY K"),
                         {99}, SqlBulk::RowStream::Plan::Whole);
    for (const Row &r : rows) {
        ASSERT_TRUE(q.next()) << r.k;
        EXPECT_EQ(q.integer(0), r.k);
        for (int i = 0; i < 7; ++i) {
            // Checked apart from the value, since a null number reads as zero and would otherwise
            // pass for the zeros of the second row.
            EXPECT_EQ(q.isNull(1 + i), !r.numbers[i]) << r.k << " N" << i;
            EXPECT_EQ(q.decimal(1 + i), r.numbers[i] ? *Decimal::parse(QString::fromLatin1(r.numbers[i])) : Decimal())
                << r.k << " N" << i;
        }
        EXPECT_EQ(q.isNull(8), r.text.isNull()) << r.k;
        if (!r.text.isNull()) {
            EXPECT_EQ(QString::fromUtf8(q.bytes(8)), r.text.toString()) << r.k;
        }
        EXPECT_EQ(q.isNull(9), !r.day.isValid()) << r.k;
        if (r.day.isValid()) {
            // The first ten characters hold the year, month and day; cutting there drops a time
            // part if an engine adds one.
            EXPECT_EQ(QDate::fromString(QString::fromUtf8(q.bytes(9)).left(10), Qt::ISODate), r.day) << r.k;
        }
    }
    EXPECT_FALSE(q.next());
}

// A whole read holds its connection only until another statement wants
// it: what is left is read then and kept, in order, and the statement and
// another reader on the same connection run meanwhile.
TEST_P(SqlBulkTest, WholeReadGivesWayToOtherStatements)
{
    QList<QVariantList> rows;
    // K2 is unique from 1 to 3000, so sorting by it alone fixes the order in both readers below.
    for (int k = 1; k <= 3000; ++k)
        rows << QVariantList{QStringLiteral("k"), k, QStringLiteral("名%1").arg(k), dec("1.5"), QVariant()};
    conn->beginTransaction();
    SqlBulk::insertRows(*conn, QStringLiteral("B"), columns, rows);
    conn->commit();

    SqlBulk::RowStream whole(*conn, QStringLiteral("SELECT K2, NAME FROM B ORDER BY K2"), {},
                             SqlBulk::RowStream::Plan::Whole);
    ASSERT_TRUE(whole.next());
    EXPECT_EQ(whole.integer(0), 1);
    // Runs with 2999 rows of the whole read still to come; keys 2991 to 3000 make the ten.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM B WHERE K2 > ?"), {2990}).toInt(), 10);
    SqlBulk::RowStream other(*conn, QStringLiteral("SELECT K2 FROM B WHERE K2 > ? ORDER BY K2 DESC"), {2998});
    // Row 1 was taken before the other statements ran, so the loop must go on with 2, with nothing
    // lost or repeated at the handover.
    qint64 expected = 2;
    while (whole.next()) {
        ASSERT_EQ(whole.integer(0), expected);
        ASSERT_EQ(QString::fromUtf8(whole.bytes(1)), QStringLiteral("名%1").arg(expected));
        // Steps the second reader in the middle of the first one's loop. Row 1001 must follow
        // here, and the second reader must keep its place until its next step after the loop.
        if (expected == 1000) {
            ASSERT_TRUE(other.next());
            EXPECT_EQ(other.integer(0), 3000);
        }
        ++expected;
    }
    EXPECT_EQ(expected, 3001);
    ASSERT_TRUE(other.next());
    EXPECT_EQ(other.integer(0), 2999);
    EXPECT_FALSE(other.next());
}

// A whole read given up half-way or failing leaves its connection free
// and a transaction of the caller's going on; one of its own is ended.
TEST_P(SqlBulkTest, WholeReadGivenUpOrFailingLeavesTheConnectionAsItWas)
{
    QList<QVariantList> rows;
    for (int k = 1; k <= 20000; ++k)
        rows << QVariantList{QStringLiteral("k"), k, QStringLiteral("some text to make the rows longer %1").arg(k),
                             dec("2.25"), dec("0.5")};
    conn->beginTransaction();
    SqlBulk::insertRows(*conn, QStringLiteral("B"), columns, rows);
    conn->commit();
    const QString all = QStringLiteral("SELECT K2, NAME, AMT FROM B ORDER BY K2");

    {
        // Leaving this scope after two of 20000 rows is what gives the read up; the checks after
        // it need the stream destroyed.
        SqlBulk::RowStream q(*conn, all, {}, SqlBulk::RowStream::Plan::Whole);
        ASSERT_TRUE(q.next());
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(0), 2);
    }
    EXPECT_FALSE(conn->holdsRead());
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM B")).toInt(), 20000);

    // The error is expected from the constructor, before a next() call, and the failed read must
    // not keep hold of the connection.
    EXPECT_THROW(SqlBulk::RowStream(*conn, QStringLiteral("SELECT NOSUCH FROM B"), {}, SqlBulk::RowStream::Plan::Whole),
                 SqlError);
    EXPECT_FALSE(conn->holdsRead());

    // Inside the caller's transaction: its write stays and is committed.
    conn->beginTransaction();
    // K1 'm' sets this uncommitted row apart from the 'k' rows, so the count further down shows
    // whether the caller's transaction survived the reads.
    SqlBulk::insertRows(*conn, QStringLiteral("B"), columns, {{QStringLiteral("m"), 1, QVariant(), dec("1"), dec("1")}});
    {
        SqlBulk::RowStream q(*conn, all, {}, SqlBulk::RowStream::Plan::Whole);
        ASSERT_TRUE(q.next());
    }
    // PostgreSQL refuses further statements in a transaction after an error unless it goes back to
    // a savepoint, so the later count and commit would fail if this error reached the caller's
    // transaction.
    EXPECT_THROW(SqlBulk::RowStream(*conn, QStringLiteral("SELECT NOSUCH FROM B"), {}, SqlBulk::RowStream::Plan::Whole),
                 SqlError);
    // Limited to PostgreSQL because SQLite gives NULL for a division by zero and would raise
    // nothing. The divisor is zero just for K2 = 20000, and the condition on K1 leaves out the 'm'
    // row.
    if (conn->isPostgres()) {
        // Failing after its first rows went: a division by zero at the end.
        SqlBulk::RowStream q(*conn, QStringLiteral("SELECT 1 / (20000 - K2) FROM B WHERE K1 = ?"),
                             {QStringLiteral("k")}, SqlBulk::RowStream::Plan::Whole);
        EXPECT_THROW(
            {
                while (q.next()) {
                }
            },
            SqlError);
    }
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM B WHERE K1 = ?"), {QStringLiteral("m")}).toInt(), 1);
    conn->commit();
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM B")).toInt(), 20001);
    EXPECT_FALSE(conn->holdsRead());
}

// The rows are the books as they were when the read began: a bill another
// workstation writes meanwhile is not among them.
TEST_P(SqlBulkTest, WholeReadSeesTheBooksAsTheyWereWhenItBegan)
{
    QList<QVariantList> rows;
    for (int k = 1; k <= 5000; ++k)
        rows << QVariantList{QStringLiteral("k"), k, QVariant(), dec("1"), QVariant()};
    conn->beginTransaction();
    SqlBulk::insertRows(*conn, QStringLiteral("B"), columns, rows);
    conn->commit();
    std::unique_ptr<SqlConnection> other = db->connect();

    // The row added below, ('a', 0), sorts ahead of the 'k' rows. A read that fetched later parts
    // by position from the live table would be shifted by it and give a row twice.
    SqlBulk::RowStream q(*conn, QStringLiteral("SELECT K2 FROM B ORDER BY K1, K2"), {}, SqlBulk::RowStream::Plan::Whole);
    ASSERT_TRUE(q.next());
    other->exec(QStringLiteral("INSERT INTO B (K1, K2) VALUES ('a', 0)"));
    // A statement on the same connection meanwhile: PostgreSQL's sees the
    // new bill (the read's rows left are kept first); SQLite's shares the
    // open read's view.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM B")).toInt(), conn->isPostgres() ? 5001 : 5000);
    // Starts at 1 for the row already read. A total of 5001 would mean that the new row, or a
    // repeated one, had slipped in.
    int read = 1;
    while (q.next())
        ++read;
    EXPECT_EQ(read, 5000);
}

NORVIK_ENGINE_TESTS(SqlBulkTest);
