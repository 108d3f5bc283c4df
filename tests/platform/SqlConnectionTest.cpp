#include "support/TestDatabase.h"

#include "support/DecimalLiteral.h"
#include "platform/Decimal.h"
#include "platform/DataSet.h"
#include "platform/ProcedureHost.h"
#include "platform/SqlCommand.h"
#include "platform/SqlFileCheck.h"

#include <QDate>
#include <QFile>
#include <QSqlRecord>

#include <functional>

#include <sqlite3.h>

class SqlConnectionTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        conn->exec(QStringLiteral("CREATE TABLE T (ID VARCHAR(20) PRIMARY KEY, NAME VARCHAR(50), QTY NUMERIC(18,4), D DATE)"));
    }
};

TEST_P(SqlConnectionTest, BoundValuesRoundTripAndNamesIgnoreCase)
{
    conn->exec(QStringLiteral("INSERT INTO T (ID, NAME, QTY, D) VALUES (?, ?, ?, ?)"),
               {QStringLiteral("1"), QStringLiteral("螺纹钢 O'Neil"), 12.5, QDate(2016, 3, 5)});
    QSqlQuery q = conn->exec(QStringLiteral("SELECT id, name, qty, d FROM t WHERE Name LIKE ?"),
                             {QStringLiteral("螺纹钢 o'%")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.record().indexOf(QStringLiteral("NAME")), 1);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("螺纹钢 O'Neil"));
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 12.5);
    EXPECT_EQ(q.value(3).toDate(), QDate(2016, 3, 5));
}

TEST_P(SqlConnectionTest, DuplicateKeyIsItsOwnErrorAndSavepointRecovers)
{
    conn->beginTransaction();
    EXPECT_TRUE(conn->inTransaction());
    conn->exec(QStringLiteral("INSERT INTO T (ID) VALUES ('A')"));
    const QString sp = conn->savepoint();
    EXPECT_THROW(conn->exec(QStringLiteral("INSERT INTO T (ID) VALUES ('A')")), DuplicateKeyError);
    conn->rollbackToSavepoint(sp);
    conn->exec(QStringLiteral("INSERT INTO T (ID) VALUES ('B')"));
    conn->commit();
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 2);

    try {
        conn->exec(QStringLiteral("SELECT * FROM NOSUCHTABLE"));
        FAIL();
    } catch (const DuplicateKeyError &) {
        FAIL() << "not a duplicate";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.className(), QStringLiteral("EOleException"));
        EXPECT_FALSE(e.message().isEmpty());
    }
}

// Statements run per row stay prepared on the connection: they must keep
// working after a failed run, a rollback and a change of the table.
TEST_P(SqlConnectionTest, KeptStatementsSurviveErrorsRollbacksAndSchemaChanges)
{
    const QString insert = QStringLiteral("INSERT INTO T (ID, QTY) VALUES (?, ?)");
    const QString row = QStringLiteral("SELECT * FROM T WHERE ID = ?");
    EXPECT_EQ(conn->execCommand(insert, {QStringLiteral("A"), 1}), 1);
    EXPECT_THROW(conn->execCommand(insert, {QStringLiteral("A"), 2}), DuplicateKeyError);
    EXPECT_EQ(conn->execCommand(insert, {QStringLiteral("B"), 2}), 1);

    conn->beginTransaction();
    EXPECT_EQ(conn->execCommand(insert, {QStringLiteral("C"), 3}), 1);
    EXPECT_EQ(conn->scalar(row, {QStringLiteral("C")}).toString(), QStringLiteral("C"));
    conn->rollback();
    EXPECT_FALSE(conn->scalar(row, {QStringLiteral("C")}).isValid());
    EXPECT_EQ(conn->execCommand(insert, {QStringLiteral("C"), 3}), 1);

    // The kept SELECT * must see the new column rather than fail on its old shape.
    conn->exec(QStringLiteral("ALTER TABLE T ADD COLUMN EXTRA INTEGER"));
    conn->execCommand(QStringLiteral("UPDATE T SET EXTRA = ? WHERE ID = ?"), {7, QStringLiteral("B")});
    QSqlQuery &q = conn->execCached(row, {QStringLiteral("B")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("EXTRA")).toInt(), 7);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT SUM(QTY) FROM T WHERE ID <> ?"), {QStringLiteral("Z")}).toDouble(), 6);
}

// A caller may hold one kept statement while it prepares others (the
// balance update and the removal of empty rows of a cancelled posting):
// adding statements must not move the ones already held.
TEST_P(SqlConnectionTest, KeptStatementStaysPutWhileOthersAreAdded)
{
    QSqlQuery &insert = conn->prepared(QStringLiteral("INSERT INTO T (ID, QTY) VALUES (?, ?)"));
    for (int i = 0; i < 200; ++i)
        conn->prepared(QStringLiteral("SELECT QTY + %1 FROM T WHERE ID = ?").arg(i));
    EXPECT_EQ(&insert, &conn->prepared(QStringLiteral("INSERT INTO T (ID, QTY) VALUES (?, ?)")));
    insert.bindValue(0, QStringLiteral("A"));
    insert.bindValue(1, 5);
    conn->execPrepared(insert);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT QTY + 1 FROM T WHERE ID = ?"), {QStringLiteral("A")}).toInt(), 6);
}

TEST_P(SqlConnectionTest, TransactionFlagAndScopes)
{
    EXPECT_THROW(conn->commit(), DatabaseError);
    {
        TransactionScope outer(*conn);
        conn->exec(QStringLiteral("INSERT INTO T (ID) VALUES ('A')"));
        {
            TransactionScope inner(*conn);     // a savepoint inside
            conn->exec(QStringLiteral("INSERT INTO T (ID) VALUES ('B')"));
        }                                      // not committed: rolled back to the savepoint
        EXPECT_THROW(conn->beginTransaction(), DatabaseError);
        outer.commit();
    }
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 1);
    {
        TransactionScope scope(*conn);
        conn->exec(QStringLiteral("INSERT INTO T (ID) VALUES ('C')"));
    }
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 1);
}

TEST_P(SqlConnectionTest, TwoWorkstationsQueueForWrites)
{
    auto other = db->connect();
    conn->beginTransaction();
    conn->exec(QStringLiteral("INSERT INTO T (ID) VALUES ('A')"));
    // The other workstation reads the committed state while we write.
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 0);
    conn->commit();
    other->beginTransaction();
    other->exec(QStringLiteral("INSERT INTO T (ID) VALUES ('B')"));
    other->commit();
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 2);
}

// A stored number comes back at its column's scale on both engines (0.1 + 0.2
// as a double, and 2.00005 half-way at four decimals), a bound Decimal
// keeps every digit, and PostgreSQL hands over all 17 digits of a NUMERIC.
TEST_P(SqlConnectionTest, NumericValuesReadAndBindExactly)
{
    const auto dec = [](const char *text) { return Decimal::parse(QString::fromLatin1(text)).value(); };
    conn->exec(QStringLiteral("CREATE TABLE N (ID INTEGER PRIMARY KEY, AMT NUMERIC(18,4), W NUMERIC(18,6))"));
    conn->exec(QStringLiteral("INSERT INTO N (ID, AMT, W) VALUES (?, ?, ?)"), {1, 0.1 + 0.2, 136463.555});
    conn->exec(QStringLiteral("INSERT INTO N (ID, AMT, W) VALUES (?, ?, ?)"),
               {2, 2.00005, QVariant::fromValue(dec("21.095"))});

    QSqlQuery q = conn->prepareExact(QStringLiteral("SELECT ID, AMT, W FROM N ORDER BY ID"));
    conn->execPrepared(q);
    EXPECT_EQ(SqlConnection::numericScales(q), (QList<int>{SqlConnection::NotNumeric, 4, 6}));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(SqlConnection::decimalValue(q, 1), dec("0.3"));
    EXPECT_EQ(SqlConnection::decimalValue(q, 2), dec("136463.555"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(SqlConnection::decimalValue(q, 1), dec("2.0001"));
    EXPECT_EQ(SqlConnection::decimalValue(q, 2), dec("21.095"));
    q.finish();

    EXPECT_EQ(conn->scalarDecimal(QStringLiteral("SELECT SUM(W) FROM N")), dec("136484.65"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM N WHERE W = ?"), {QVariant::fromValue(dec("21.095"))}).toInt(), 1);
    EXPECT_EQ(SqlConnection::quote(QVariant::fromValue(dec("-0.015"))), QStringLiteral("-0.015"));

    if (!conn->isPostgres())
        return;     // SQLite keeps NUMERIC as a double: 15 digits
    const Decimal big = dec("1234567890123.4567");
    conn->exec(QStringLiteral("INSERT INTO N (ID, AMT) VALUES (?, ?)"), {3, QVariant::fromValue(big)});
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT CAST(AMT AS VARCHAR(40)) FROM N WHERE ID = 3")).toString(),
              QStringLiteral("1234567890123.4567"));
    EXPECT_EQ(conn->scalarDecimal(QStringLiteral("SELECT AMT FROM N WHERE ID = ?"), {3}), big);
    conn->exec(QStringLiteral("INSERT INTO N (ID, AMT) VALUES (4, 987654321098.7654)"));
    EXPECT_EQ(conn->scalarDecimal(QStringLiteral("SELECT AMT FROM N WHERE ID = 4")), dec("987654321098.7654"));
    // The cached statement reads doubles again for scalar().
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT AMT FROM N WHERE ID = ?"), {3}).typeId(), QMetaType::Double);
}

// A sum taken in SQL is the exact decimal of its rows on both engines,
// whatever the order of the additions would leave in a double, and read
// the same through every way the program reads one: a statement's value, a
// data set's field and its footer sum. The figures were added by hand.
TEST_P(SqlConnectionTest, SqlSumsAreTheExactDecimalOfTheirRows)
{
    conn->exec(QStringLiteral("CREATE TABLE S (ID INTEGER PRIMARY KEY, G INTEGER, AMT NUMERIC(18,4), Q INTEGER)"));
    const struct
    {
        int group;
        const char *amounts[8];
        const char *sum;
    } cases[] = {
        // 0.1 + 0.2 + 0.3 is 0.6000000000000001 in doubles.
        {1, {"0.1", "0.2", "0.3"}, "0.6"},
        // Added in this order as doubles: ...317.14075, which rounds to .1408.
        {2, {"80701550211.1927", "-75830013207.6415", "92620414578.9487", "-62088858941.6713", "90409049932.8576",
             "-53816011659.0655", "87483826183.3275", "-88389460780.8075"},
         "71090496317.1407"},
        // Doubles leave 7.21929931640625.
        {3, {"17377714798.4125", "11482453316.8701", "39200825185.8008", "-68060993293.8641"}, "7.2193"},
    };
    int id = 0;
    for (const auto &c : cases)
        for (const char *amount : c.amounts)
            if (amount)
                conn->exec(QStringLiteral("INSERT INTO S (ID, G, AMT, Q) VALUES (?, ?, ?, ?)"),
                           {++id, c.group, QVariant::fromValue(Decimal::parse(QString::fromLatin1(amount)).value()), id});

    DataSet sums(conn.get(), QStringLiteral("SELECT G, SUM(AMT) AS TOTAL, SUM(Q) AS N FROM S GROUP BY G ORDER BY G"));
    sums.open();
    ASSERT_EQ(sums.recordCount(), 3);
    Decimal all;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.group);
        const Decimal sum = Decimal::parse(QString::fromLatin1(c.sum)).value();
        all += sum;
        EXPECT_EQ(conn->scalarDecimal(QStringLiteral("SELECT SUM(AMT) FROM S WHERE G = ?"), {c.group}), sum);
        EXPECT_EQ(sums.fieldByName(QStringLiteral("TOTAL"))->asDecimal(), sum);
        sums.next();
    }
    sums.first();
    EXPECT_EQ(sums.exactSum(sums.fieldByName(QStringLiteral("TOTAL"))->index()), all);
    // Whole numbers still sum to a whole number.
    EXPECT_EQ(sums.fieldByName(QStringLiteral("N"))->asInteger(), 6);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT SUM(Q) FROM S")).toLongLong(), 120);
    EXPECT_TRUE(conn->scalar(QStringLiteral("SELECT SUM(AMT) FROM S WHERE G = 9")).isNull());
}

// However a statement is run and however much of it is read, once the
// caller is done with it the connection keeps no read open: another
// workstation's write is seen at once and the next write goes through.
TEST_P(SqlConnectionTest, ReadsLeaveNothingOpenOnceDone)
{
    for (int i = 0; i < 3; ++i)
        conn->exec(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (?, 'x')"), {QString::number(i)});
    auto other = db->connect();
    const QString all = QStringLiteral("SELECT ID FROM T WHERE NAME = ? ORDER BY ID");
    const struct
    {
        const char *way;
        std::function<void()> read;
    } ways[] = {
        {"scalar", [&] { conn->scalar(all, {QStringLiteral("x")}); }},
        {"scalar without values", [&] { conn->scalar(QStringLiteral("SELECT ID FROM T ORDER BY ID")); }},
        {"scalarDecimal", [&] { conn->scalarDecimal(QStringLiteral("SELECT QTY FROM T WHERE NAME = ?"), {QStringLiteral("x")}); }},
        {"exec, first row", [&] {
             QSqlQuery q = conn->exec(all, {QStringLiteral("x")});
             q.next();
         }},
        {"exec without values, first row", [&] {
             QSqlQuery q = conn->exec(QStringLiteral("SELECT ID FROM T ORDER BY ID"));
             q.next();
         }},
        {"execCached, released", [&] {
             QSqlQuery &q = conn->execCached(all, {QStringLiteral("x")});
             q.next();
             SqlConnection::release(q);
         }},
        {"prepared, read to the end and released", [&] {
             QSqlQuery &q = conn->prepared(all);
             q.bindValue(0, QStringLiteral("x"));
             conn->execPrepared(q);
             while (q.next()) {
             }
             SqlConnection::release(q);
         }},
        {"execCommand", [&] { conn->execCommand(QStringLiteral("UPDATE T SET QTY = 1 WHERE NAME = ?"), {QStringLiteral("y")}); }},
        {"a data set", [&] {
             DataSet rows(conn.get(), QStringLiteral("SELECT * FROM T ORDER BY ID"));
             rows.open();
         }},
        {"readKept", [&] { readKept(*conn, conn->prepared(all), {QStringLiteral("x")}); }},
        {"transaction", [&] {
             TransactionScope scope(*conn);
             conn->scalar(all, {QStringLiteral("x")});
             scope.commit();
         }},
    };
    int n = 10;
    for (const auto &w : ways) {
        w.read();
        EXPECT_FALSE(conn->holdsRead()) << w.way;
        const QString id = QString::number(++n);
        other->exec(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (?, 'x')"), {id});
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE ID = ?"), {id}).toInt(), 1) << w.way;
        EXPECT_NO_THROW({
            TransactionScope write(*conn);
            conn->exec(QStringLiteral("UPDATE T SET QTY = ? WHERE ID = ?"), {n, id});
            write.commit();
        }) << w.way;
        EXPECT_FALSE(conn->holdsRead()) << w.way << " after writing";
        if (conn->holdsRead() || conn->inTransaction()) {
            // The next way starts afresh.
            conn->close();
            conn->open();
        }
    }
}

// A path typed with backslashes is stored as typed and found again, by
// every way a value reaches the database, also where the server and the
// database default to backslash escapes in string literals.
TEST_P(SqlConnectionTest, BackslashesAreStoredAsTypedWhateverTheServerDefault)
{
    if (conn->isPostgres()) {
        conn->exec(QStringLiteral("ALTER DATABASE %1 SET standard_conforming_strings TO off").arg(db->params().database));
        conn->exec(QStringLiteral("ALTER DATABASE %1 SET escape_string_warning TO off").arg(db->params().database));
    }
    auto ws = db->connect();     // a workstation opening after the change
    if (ws->isPostgres()) {
        // The setting really is off for a session that does not ask.
        auto admin = db->connect();
        QSqlDatabase plain = QSqlDatabase::cloneDatabase(admin->database(), QStringLiteral("plain-%1").arg(quintptr(this)));
        plain.setConnectOptions();
        ASSERT_TRUE(plain.open());
        {
            QSqlQuery q(plain);
            ASSERT_TRUE(q.exec(QStringLiteral("SHOW standard_conforming_strings")) && q.next());
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("off"));
        }
        plain.close();
        plain = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("plain-%1").arg(quintptr(this)));
    }
    const QString path = QStringLiteral("C:\\temp\\钢");
    ASSERT_EQ(path.size(), 9);
    ws->exec(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (?, ?)"), {QStringLiteral("1"), path});
    ws->exec(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (:id, :name)"),
             QVariantMap{{QStringLiteral("id"), QStringLiteral("2")}, {QStringLiteral("name"), path}});
    ws->execCommand(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (?, ?)"), {QStringLiteral("3"), path});
    runKept(*ws, ws->prepared(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (?, ?)")), {QStringLiteral("4"), path});
    {
        DataSet form(ws.get(), QStringLiteral("SELECT * FROM T ORDER BY ID"));
        form.setUpdateTable(QStringLiteral("T"), {QStringLiteral("ID")});
        form.open();
        form.append();
        form.setFieldValue(QStringLiteral("ID"), QStringLiteral("5"));
        form.setFieldValue(QStringLiteral("NAME"), path);
        form.post();
    }
    ws->exec(QStringLiteral("UPDATE T SET NAME = ") + SqlConnection::quote(path) + QStringLiteral(" WHERE ID = '6'"));
    ws->exec(QStringLiteral("INSERT INTO T (ID, NAME) VALUES ('6', ") + SqlConnection::quote(path) + QStringLiteral(")"));

    for (SqlConnection *c : {ws.get(), conn.get()}) {
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE NAME = ? AND LENGTH(NAME) = 9"), {path}).toInt(), 6);
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE NAME LIKE ? ESCAPE '!'"),
                            {QStringLiteral("%\\temp\\%")}).toInt(), 6);
        QSqlQuery q = c->exec(QStringLiteral("SELECT ID, NAME FROM T ORDER BY ID"));
        while (q.next())
            EXPECT_EQ(q.value(1).toString(), path) << "line " << q.value(0).toString().toStdString();
    }
}

NORVIK_ENGINE_TESTS(SqlConnectionTest);

TEST(SqlConnectionQuote, DoublesQuotesAndFormatsValues)
{
    EXPECT_EQ(SqlConnection::quote(QStringLiteral("O'Neil")), QStringLiteral("'O''Neil'"));
    EXPECT_EQ(SqlConnection::quote(QVariant()), QStringLiteral("NULL"));
    EXPECT_EQ(SqlConnection::quote(QVariant(QDate(2016, 1, 2))), QStringLiteral("'2016-01-02'"));
    EXPECT_EQ(SqlConnection::quote(QVariant(42)), QStringLiteral("42"));
}

TEST(SqlConnectionTranslate, LikeIgnoresCaseOnPostgresOnly)
{
    SqlConnection pg(ConnectionParams::postgres(QString(), QStringLiteral("x")));
    EXPECT_EQ(pg.translate(QStringLiteral("select 'like' from t where a like ? and b LIKE 'x' and c unlike")),
              QStringLiteral("select 'like' from t where a ILIKE ? and b ILIKE 'x' and c unlike"));
    SqlConnection lite(ConnectionParams::sqlite(QStringLiteral("x.db")));
    EXPECT_EQ(lite.translate(QStringLiteral("a like b")), QStringLiteral("a like b"));
}

TEST(ConnectionParamsLink, RoundTripsBothEngines)
{
    const auto lite = ConnectionParams::fromLinkString(ConnectionParams::sqlite(QStringLiteral("/d/a b.db")).toLinkString());
    EXPECT_EQ(lite.engine, SqlEngine::SQLite);
    EXPECT_EQ(lite.database, QStringLiteral("/d/a b.db"));
    const auto pg = ConnectionParams::fromLinkString(
        ConnectionParams::postgres(QStringLiteral("host=h port=5 dbname=ignored"), QStringLiteral("acc1")).toLinkString());
    EXPECT_EQ(pg.engine, SqlEngine::PostgreSQL);
    EXPECT_EQ(pg.database, QStringLiteral("acc1"));
    EXPECT_EQ(pg.pgOptions, QStringLiteral("host=h port=5"));
    EXPECT_THROW(ConnectionParams::fromLinkString(QStringLiteral("odbc:x")), DatabaseError);
}

namespace {

// Books of a few pages, made and closed; none looked them over.
QString booksMade(const QTemporaryDir &dir)
{
    const QString file = dir.filePath(QStringLiteral("books.db"));
    SqlConnection made(ConnectionParams::sqlite(file));
    made.open();
    made.exec(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, T VARCHAR(200))"));
    made.beginTransaction();
    for (int i = 0; i < 300; ++i)
        made.execCommand(QStringLiteral("INSERT INTO T (ID, T) VALUES (?, ?)"), {i, QString(150, QLatin1Char('x'))});
    made.commit();
    return file;
}

} // namespace

// The look for damage reads the whole file: once per file and process,
// again only when the file changed while none of our connections held it.
TEST(SqlConnectionDamageCheck, OnceWhileTheFileStaysAsWeLeftItAgainWhenChangedMeanwhile)
{
    QTemporaryDir dir;
    const QString file = booksMade(dir);
    const int start = SqlFileCheck::looks();
    SqlConnection first(ConnectionParams::sqlite(file));
    first.open();
    EXPECT_EQ(SqlFileCheck::looks(), start + 1) << "the first open looks";
    first.exec(QStringLiteral("DELETE FROM T WHERE ID < 10"));
    {
        SqlConnection second(ConnectionParams::sqlite(dir.path() + QStringLiteral("/./books.db")));
        second.open();
        EXPECT_EQ(second.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 290);
    }
    first.exec(QStringLiteral("DELETE FROM T WHERE ID < 20"));
    first.close();
    first.open();
    EXPECT_EQ(SqlFileCheck::looks(), start + 1) << "our own writes and closes do not call for a look";
    EXPECT_FALSE(SqlFileCheck::needsCheck(file));
    first.close();

    // Broken while nobody here held it: the next open looks and refuses it,
    // and keeps refusing it.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const int pageSize = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
    for (qsizetype page = 2; page < bytes.size() / pageSize; page += 3)
        bytes.replace(page * pageSize, 16, QByteArray(16, '\xff'));
    ASSERT_TRUE(f.seek(0));
    f.write(bytes);
    f.close();
    EXPECT_TRUE(SqlFileCheck::needsCheck(file));
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(first.open(), SqlError) << attempt;
        EXPECT_FALSE(first.isOpen());
    }
    EXPECT_EQ(SqlFileCheck::looks(), start + 3);
}

namespace {

// Books of a few pages that one open looked over and one close let go of.
QString booksLeftSound(const QTemporaryDir &dir)
{
    const QString file = booksMade(dir);
    // A file made empty is not looked over; the next open looks.
    SqlConnection again(ConnectionParams::sqlite(file));
    again.open();
    again.close();
    return file;
}

// Another program's connection, which this process knows nothing of.
sqlite3 *otherProgram(const QString &file)
{
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    return db;
}

void otherProgramRuns(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
}

} // namespace

// The next process needs no look at a file the last one left sound, while
// the file is as it was left; it looks when the file was written by another
// program since, when writes cut short lie in a journal beside it, and when
// it was broken meanwhile, which it refuses.
TEST(SqlConnectionDamageCheck, ANewProcessLooksOnlyWhenTheFileIsNotAsTheLastOneLeftIt)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &file)> meanwhile;
        bool looks;
        bool refused;
    };
    const auto breakPages = [](const QString &file) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        const int pageSize = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
        for (qsizetype page = 2; page < bytes.size() / pageSize; page += 3)
            bytes.replace(page * pageSize, 16, QByteArray(16, '\xff'));
        ASSERT_TRUE(f.seek(0));
        f.write(bytes);
    };
    sqlite3 *stillWriting = nullptr;
    const Case cases[] = {
        {"left alone", [](const QString &) {}, false, false},
        {"written by another program",
         [](const QString &file) {
             sqlite3 *db = otherProgram(file);
             otherProgramRuns(db, "DELETE FROM T WHERE ID < 5");
             sqlite3_close(db);
         },
         true, false},
        {"writes of another program still in the journal",
         [&stillWriting](const QString &file) {
             stillWriting = otherProgram(file);
             otherProgramRuns(stillWriting, "PRAGMA wal_autocheckpoint=0; DELETE FROM T WHERE ID < 5");
         },
         true, false},
        {"broken", breakPages, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = booksLeftSound(dir);
        c.meanwhile(file);
        SqlFileCheck::forgetAll();
        const int before = SqlFileCheck::looks();
        EXPECT_EQ(SqlFileCheck::needsCheck(file), c.looks);
        SqlConnection next(ConnectionParams::sqlite(file));
        if (c.refused) {
            EXPECT_THROW(next.open(), SqlError);
            // Nor does the process after it take it as sound.
            SqlFileCheck::forgetAll();
            EXPECT_TRUE(SqlFileCheck::needsCheck(file));
        } else {
            next.open();
            EXPECT_EQ(next.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), c.looks ? 295 : 300);
        }
        EXPECT_EQ(SqlFileCheck::looks(), before + (c.looks ? 1 : 0));
        next.close();
        if (stillWriting) {
            sqlite3_close(stillWriting);
            stillWriting = nullptr;
        }
    }
}

// A process that dies holding the file leaves nothing that spares the next
// one its look: the note of the last sound release goes as the file is opened.
TEST(SqlConnectionDamageCheck, HoldingTheFileTakesBackTheNoteOfItsSoundRelease)
{
    QTemporaryDir dir;
    const QString file = booksLeftSound(dir);
    const QString note = file + QStringLiteral("-sound");
    EXPECT_TRUE(QFile::exists(note));
    {
        SqlFileCheck::forgetAll();
        SqlConnection held(ConnectionParams::sqlite(file));
        held.open();
        EXPECT_FALSE(QFile::exists(note));
        held.exec(QStringLiteral("DELETE FROM T WHERE ID < 5"));
    }
    // Let go of cleanly again: the note is back, for the file as it is now.
    SqlFileCheck::forgetAll();
    EXPECT_FALSE(SqlFileCheck::needsCheck(file));
    // Dropped books take their note along.
    SqlConnection::dropDatabase(ConnectionParams::sqlite(file));
    EXPECT_FALSE(QFile::exists(note));
}
