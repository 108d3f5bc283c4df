/*
 * Checks the way a set of books comes into being, from the text of its schema scripts to a demo
 * company that can post bills. The plain tests split and expand scripts as text or scratch files
 * and need no database. The parameterised ones run on a database engine, most of them building
 * fresh sibling databases so that creation, demo data and upgrades start from nothing. Bills are
 * inserted as rows and then posted through stored procedures, in that order, and the result is
 * read back from the stock tables. The last tests feed small made-up scripts to the upgrade and
 * count which of them run.
 */
#include "database/AccountSet.h"
#include "support/DecimalLiteral.h"
#include "database/Catalogue.h"
#include "database/DemoData.h"
#include "database/Schema.h"
#include "platform/Decimal.h"
#include "platform/JobProgress.h"
#include "platform/Money.h"
#include "platform/StoredProc.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

// A semicolon ends a statement only when nothing but blanks or a carriage return follows it on the
// line, so the one inside 'a;b' does not split. Comment lines are dropped together with their own
// semicolons, a script of comments alone gives an empty list, and a last statement without a
// semicolon still counts.
TEST(SchemaScript, SplitsOnSemicolonAtLineEnd)
{
    const struct {
        const char *script;
        QStringList statements;
    } cases[] = {
        {"CREATE TABLE A (X INTEGER);\n-- a comment;\nINSERT INTO A VALUES (1);\n",
         {QStringLiteral("CREATE TABLE A (X INTEGER)"), QStringLiteral("INSERT INTO A VALUES (1)")}},
        {"CREATE VIEW V AS\nSELECT X FROM A\n  WHERE X > 0;", {QStringLiteral("CREATE VIEW V AS\nSELECT X FROM A\n  WHERE X > 0")}},
        {"INSERT INTO A VALUES ('a;b');\r\nINSERT INTO A VALUES (2) ;  \r\n",
         {QStringLiteral("INSERT INTO A VALUES ('a;b')"), QStringLiteral("INSERT INTO A VALUES (2)")}},
        {"  -- only comments\n\n", {}},
        {"DELETE FROM A", {QStringLiteral("DELETE FROM A")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Schema::splitStatements(QString::fromUtf8(c.script)), c.statements);
    }
}

// A schema script of its own in a scratch folder, rewritten per case.
struct ScratchScript
{
    QTemporaryDir dir;
    // Initialised from dir, so it has to stay declared after it: members are initialised in order
    // of declaration.
    QString path = dir.filePath(QStringLiteral("accountset-999-test.sql"));
    void write(const char *text) const
    {
        QFile file(path);
        // A fatal assertion leaves only this function; the calling test goes on after a failed
        // write. Opening with WriteOnly empties the file, so a second write replaces the first
        // script whole.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

// A script's "@name" line stands for the group's columns, so the tables
// are what they were when each script named every column; a name that is no
// group stops the script.
TEST(SchemaScript, ColumnGroupsStandForTheirColumns)
{
    ScratchScript script;
    const QString &path = script.path;
    const auto write = [&script](const char *text) { script.write(text); };
    write("CREATE TABLE T (\n    @related-bill-line\n    X INTEGER\n);\n");
    // The whole text is compared, so indentation and column order count as well. The group's last
    // line, AMT, keeps its comma here because X follows it.
    EXPECT_EQ(Schema::loadScript(path), QStringLiteral("CREATE TABLE T (\n"
                                                       "    ITEMNO VARCHAR(20) NOT NULL PRIMARY KEY,\n"
                                                       "    BILLID VARCHAR(20) NOT NULL,\n"
                                                       "    REBILLID VARCHAR(20),\n"
                                                       "    REBILLTYPE INTEGER,\n"
                                                       "    REBILLCODE VARCHAR(30),\n"
                                                       "    REBILLDATE DATE,\n"
                                                       "    REBILLSUMAMT NUMERIC(18,4) DEFAULT 0,\n"
                                                       "    REBILLDISCAMT NUMERIC(18,4) DEFAULT 0,\n"
                                                       "    AMT NUMERIC(18,4) DEFAULT 0,\n"
                                                       "    X INTEGER\n);\n"));
    write("CREATE TABLE T (\n    @no-such-group\n    X INTEGER\n);\n");
    EXPECT_THROW(Schema::loadScript(path), DatabaseError);
}

// "@name(a | b)" fills the group's {1}, {2} with the values given; a group
// that closes its table drops its last comma; a value left unfilled stops
// the script.
TEST(SchemaScript, GroupsTakeValuesAndCloseTables)
{
    ScratchScript script;
    const QString &path = script.path;
    const auto write = [&script](const char *text) { script.write(text); };
    // Blanks around the values are trimmed and their case is kept: {1} becomes VENDORID and {2}
    // becomes VendorFlag. @money-line is the last entry before the closing bracket, so its DISC
    // line ends without a comma, which SQL would reject there.
    write("CREATE TABLE T (\n    @day-total-keys( VENDORID | VendorFlag )\n    X INTEGER\n);\n"
          "CREATE TABLE L (\n    @money-line\n);\n");
    EXPECT_EQ(Schema::loadScript(path), QStringLiteral("CREATE TABLE T (\n"
                                                       "    BILLDATE DATE,\n"
                                                       "    BILLTYPE INTEGER NOT NULL,\n"
                                                       "    VENDORID VARCHAR(20),\n"
                                                       "    VendorFlag INTEGER,\n"
                                                       "    EMPID VARCHAR(20),\n"
                                                       "    BUMENID VARCHAR(20),\n"
                                                       "    X INTEGER\n);\n"
                                                       "CREATE TABLE L (\n"
                                                       "    ITEMNO VARCHAR(20) NOT NULL PRIMARY KEY,\n"
                                                       "    BILLID VARCHAR(20) NOT NULL,\n"
                                                       "    STOREID VARCHAR(20),\n"
                                                       "    MEMO VARCHAR(50),\n"
                                                       "    QUANTITY NUMERIC(18,4) DEFAULT 0,\n"
                                                       "    DISC NUMERIC(18,4) DEFAULT 0\n);\n"));
    // The group wants two values and gets one, so {2} stays open and loading must throw rather
    // than hand broken SQL to the database.
    write("CREATE TABLE T (\n    @day-total-keys(VENDORID)\n    X INTEGER\n);\n");
    EXPECT_THROW(Schema::loadScript(path), DatabaseError);
}

// Books record a script by its number alone: two files of one number would
// leave the second unrun on every set of books that ran the first.
TEST(SchemaScript, EachComponentNumbersItsFilesOnce)
{
    // Takes the digits between the first and second hyphen: accountset-999-test.sql gives 999. A
    // name of another shape captures nothing and counts as 0, so two such names would be reported
    // as sharing a number.
    static const QRegularExpression number(QStringLiteral("^[^-]+-(\\d+)-"));
    for (const QString &component : {QStringLiteral("accountset"), QStringLiteral("catalogue")}) {
        const QStringList files = Schema::scriptFiles(component);
        // Without this an empty folder would pass, since the loop below would have nothing to
        // compare.
        ASSERT_FALSE(files.isEmpty()) << component.toStdString();
        QHash<int, QString> seen;
        for (const QString &path : files) {
            const QString name = QFileInfo(path).fileName();
            // Compared as a number and not as text, so 007 and 7 would count as the same script.
            const int n = number.match(name).captured(1).toInt();
            EXPECT_FALSE(seen.contains(n)) << name.toStdString() << " and "
                                           << seen.value(n).toStdString() << " share number " << n;
            seen.insert(n, name);
        }
    }
}

class AccountSetTest : public EngineTest
{
protected:
    // WHERE 1 = 0 fetches no rows, so the query succeeds or fails on the table name itself. Every
    // SqlError reads as "no such table", so call it outside a transaction: in one that PostgreSQL
    // has already aborted, even an existing table would seem absent.
    bool tableExists(const QString &table)
    {
        try {
            conn->exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
            return true;
        } catch (const SqlError &) {
            return false;
        }
    }
};

// The demo company starts ready for work: opening stock posted, the books
// started, a purchase and a sale posted; the next sale posts at once.
TEST_P(AccountSetTest, DemoAccountSetStartsReadyForTheDaysWork)
{
    const ConnectionParams demoAt = db->sibling(QStringLiteral("demo"));
    DemoData::ensureDemo(db->sibling(QStringLiteral("cat")), demoAt);
    SqlConnection demo(demoAt);
    demo.open();
    EXPECT_EQ(demo.scalar(QStringLiteral("SELECT STATUS FROM ACCINFO WHERE GUID = '0001'")).toInt(), 1);
    for (const char *table : {"STORECSHM", "STORECGRKM", "STOREXSCKM"})
        EXPECT_EQ(demo.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FLAGPOST = 1").arg(QLatin1String(table))).toInt(), 1)
            << table;
    // Stock worked out from the movements: INOUTFLAG gives each movement its sign and MQTY its
    // pieces, so 50 counted in and 10 sold sum to 40.
    const auto pieces = [&](const char *goods, const char *store) {
        return demo.scalar(QStringLiteral("SELECT SUM(INOUTFLAG * MQTY) FROM DETAILBILLFLOW WHERE GOODSID = ? AND STOREID = ?"),
                           {QString::fromLatin1(goods), QString::fromLatin1(store)})
            .toInt();
    };
    // Item 1: 50 counted into the main warehouse, 10 sold; item 2: 60 counted, 30 bought.
    EXPECT_EQ(pieces("00000001", "0001"), 40);
    EXPECT_EQ(pieces("00000002", "0001"), 90);
    // A new line takes the item's own store: the one its stock is in.
    for (const char *goods : {"00000001", "00000002", "00000003"}) {
        const QString store =
            demo.scalar(QStringLiteral("SELECT STOREID FROM GOODS WHERE GOODSID = ?"), {QString::fromLatin1(goods)}).toString();
        // The byte array behind constData() is a temporary that lives until the full expression
        // ends, long enough for pieces to copy it. A pointer kept in a variable would dangle.
        EXPECT_GT(pieces(goods, store.trimmed().toLatin1().constData()), 0) << goods;
    }

    // The day's next sale: five pieces of item 1 to client 2.
    const QString period = demo.scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = 'YYYYMM'")).toString();
    // The bill takes its month from the YYYYMM option read above, so it falls in the period the
    // books are open for.
    demo.exec(QStringLiteral("INSERT INTO STOREXSCKM (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID) VALUES ('N1', 'N1', ?, ?, '00000002')"),
              {demo.toDb(QDate::currentDate()), period});
    // UNITQTY holds pieces and QUANTITY tonnes; the stock check further down expects a drop of 5,
    // not of 0.5.
    demo.exec(QStringLiteral("INSERT INTO STOREXSCKD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, UNITPRICE) "
                             "VALUES ('N1-1', 'N1', '00000001', '0001', 5, 0.5, 1, 4000)"));
    // Posting is given the bill's id and the name of its master table, so both rows above must be
    // in place first. The two output parameters bring back a message and a result code.
    StoredProc tally(&demo, QStringLiteral("STORE_Tally"));
    tally.addParam(QStringLiteral("@BILLID"), ParamDirection::Input, QMetaType::QString, 30, QStringLiteral("N1"));
    tally.addParam(QStringLiteral("@TABLENAME"), ParamDirection::Input, QMetaType::QString, 30, QStringLiteral("STOREXSCKM"));
    tally.addParam(QStringLiteral("@RETURNSTRING00"), ParamDirection::Output, QMetaType::QString, 60);
    tally.addParam(QStringLiteral("@flagreturn00"), ParamDirection::Output, QMetaType::Int);
    tally.execProc();
    // The tests take 2 as the code for a posted bill; on anything else the procedure's own message
    // is printed with the failure.
    EXPECT_EQ(tally.paramByName(QStringLiteral("@flagreturn00"))->value.toInt(), 2)
        << tally.paramByName(QStringLiteral("@RETURNSTRING00"))->value.toString().toStdString();
    // 40 pieces before the sale, less the 5 just posted.
    EXPECT_EQ(pieces("00000001", "0001"), 35);

    // Its stock sits between the limits, in pieces: no alarm at the first log-in.
    StoredProc alarm(&demo, QStringLiteral("STORELEDGER_BJ"));
    alarm.addParam(QStringLiteral("@YYYYMM"), ParamDirection::Input, QMetaType::QString, 10, period);
    alarm.addParam(QStringLiteral("@Flag"), ParamDirection::Input, QMetaType::Int, 0, 3);
    alarm.open();
    EXPECT_EQ(alarm.recordCount(), 0);
}

// The demo's purchase and sale carry the totals their forms show, and the
// demo ships a cutting structure a cutting bill can be made and posted with.
TEST_P(AccountSetTest, DemoBillsCarryTheirTotalsAndACuttingBillPostsFromStock)
{
    const ConnectionParams demoAt = db->sibling(QStringLiteral("demo"));
    DemoData::ensureDemo(db->sibling(QStringLiteral("cat")), demoAt);
    SqlConnection demo(demoAt);
    demo.open();
    const auto dec = [](const QVariant &v) { return Decimal::fromVariant(v); };
    for (const auto &[master, prefix] : {std::pair{"STORECGRKM", "RK"}, std::pair{"STOREXSCKM", "XK"}}) {
        SCOPED_TRACE(master);
        const QString table = QLatin1String(master);
        // Line tables are named like their master with D in place of the final M: STORECGRKM gives
        // STORECGRKD.
        const QString lines = table.chopped(1) + QLatin1Char('D');
        QSqlQuery bill = demo.exec(QStringLiteral("SELECT BILLID, CODE, VendorHKSum, GeXiangFYSum, SumQuanTITY, SUMAMT FROM %1")
                                       .arg(table));
        ASSERT_TRUE(bill.next());
        EXPECT_TRUE(bill.value(1).toString().startsWith(QLatin1String(prefix))) << bill.value(1).toString().toStdString();
        // Worked out here: tonnes = pieces × kg a piece / 1000; with tax =
        // tonnes × price × (100 + rate) / 100, to cents.
        Decimal weight, money;
        // RATE comes from the goods row and is the weight of one piece in kilograms; the other
        // factors come from the bill line. The inner join drops a line whose goods are unknown,
        // which the count check below would show.
        QSqlQuery line = demo.exec(QStringLiteral("SELECT d.UNITQTY, g.RATE, d.UNITPRICE, d.TAXRATE, d.DISC, d.QUANTITY "
                                                  "FROM %1 d JOIN GOODS g ON g.GOODSID = d.GOODSID WHERE d.BILLID = ?")
                                       .arg(lines),
                                   {bill.value(0)});
        int count = 0;
        while (line.next()) {
            ++count;
            // Moving the point three places left turns kilograms into tonnes: 10 pieces of 10.656
            // kg make 106.56 kg, or 0.10656 t.
            const Decimal tonnes =
                Money::round((dec(line.value(0)) * dec(line.value(1))).shifted(-3), 6);
            // Each factor is widened before multiplying, so the full product is formed before
            // rounding. With 0.10656 t at 4000 and a rate of 17, it is 0.10656 * 4000 * 117 / 100
            // = 498.7008, rounded to 498.70.
            const Decimal taxed = Money::roundCents(
                (WideDecimal(tonnes) * WideDecimal(dec(line.value(2))) * WideDecimal(Decimal::fromWhole(100) + dec(line.value(3))))
                    .shifted(-2));
            EXPECT_EQ(dec(line.value(5)), tonnes);
            EXPECT_EQ(dec(line.value(4)), Decimal::fromWhole(100));     // no discount
            weight += tonnes;
            // Lines are rounded first and added afterwards. Two lines of 1.004 total 2.00 this way
            // but 2.01 if the sum were rounded, so the order decides whether the bill's total
            // matches.
            money += taxed;
        }
        // Keeps the comparisons below from passing on an empty bill, where both sums would be
        // zero.
        EXPECT_EQ(count, 2);
        EXPECT_GT(money, Decimal());
        EXPECT_EQ(dec(bill.value(2)), money);           // 应付供应货款总计 / 应收客户货款总计
        EXPECT_EQ(dec(bill.value(3)), money);           // 各项费用款总计: no freight
        EXPECT_EQ(dec(bill.value(4)), weight);
        EXPECT_EQ(dec(bill.value(5)), money);           // what posting booked
    }

    // Ten rebars of 6 m for a client, cut from the 12 m bars in stock.
    const auto goodsOf = [&](const char *spec, int metres) {
        // Finds goods by name, size, grade and length instead of by a fixed id, so the test does
        // not depend on the order in which the demo numbers its items. No match gives an empty
        // string, which the assertions below catch.
        return demo.scalar(QStringLiteral("SELECT GOODSID FROM GOODS WHERE NAME = ? AND SPECNAME = ? AND modelNAME = 'HRB400' "
                                          "AND ChangDuMi = ?"),
                           {QStringLiteral("螺纹钢"), QString::fromUtf8(spec), metres})
            .toString();
    };
    const QString piece = goodsOf("Φ16", 6), material = goodsOf("Φ16", 12);
    ASSERT_FALSE(piece.isEmpty());
    ASSERT_FALSE(material.isEmpty());
    // The 6 m piece needs rows in BOMTREE, since the cutting bill derives its material from that
    // structure.
    EXPECT_GT(demo.scalar(QStringLiteral("SELECT COUNT(*) FROM BOMTREE WHERE GOODSID = ?"), {piece}).toInt(), 0);
    const QString period = demo.scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = 'YYYYMM'")).toString();
    // Reads the period's balance in GOODSINIT, unlike the earlier test, which adds up movements.
    // COALESCE turns the NULL that SUM gives over no rows into 0, so goods without a balance row
    // count as none in stock.
    const auto stock = [&](const QString &goods) {
        return demo.scalar(QStringLiteral("SELECT COALESCE(SUM(EMQTY), 0) FROM GOODSINIT WHERE YYYYMM = ? AND GOODSID = ?"),
                           {period, goods})
            .toInt();
    };
    // Read before the bill exists, so the final check measures the change and does not rely on how
    // much the demo stocks.
    const int materialBefore = stock(material);
    demo.exec(QStringLiteral("INSERT INTO STOREQGDM (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, VENDORID, BILLTYPE) "
                             "VALUES ('Q1', 'QG1', ?, ?, '00000001', '0001', 202)"),
              {demo.toDb(QDate::currentDate()), period});
    // The line asks for the finished pieces only; the bars to cut are worked out by CREAT_QGD.
    demo.exec(QStringLiteral("INSERT INTO STOREQGDD (ITEMNO, BILLID, GOODSID, UNITQTY, QUANTITY) VALUES ('Q1-1', 'Q1', ?, 10, 0.1)"),
              {piece});
    // Fills STOREQGDS with the material the bill consumes. It has to run after the order line is
    // inserted and before posting, which takes that material out of stock.
    StoredProc build(&demo, QStringLiteral("CREAT_QGD"));
    build.addParam(QStringLiteral("@BILLID"), ParamDirection::Input, QMetaType::QString, 20, QStringLiteral("Q1"));
    build.addParam(QStringLiteral("@flagreturn"), ParamDirection::Output, QMetaType::Short);
    build.execProc();
    QSqlQuery taken = demo.exec(QStringLiteral("SELECT GOODSID, UNITQTY, STOREID FROM STOREQGDS WHERE BILLID = 'Q1'"));
    ASSERT_TRUE(taken.next());
    EXPECT_EQ(taken.value(0).toString(), material);
    EXPECT_EQ(taken.value(1).toInt(), 5);                 // two 6 m pieces from a 12 m bar
    // The material line must name a store, or posting would not know where to take the bars from.
    EXPECT_FALSE(taken.value(2).toString().trimmed().isEmpty());
    // One kind of piece cut from one kind of bar gives a single material line; a second row would
    // mean that stock is taken twice.
    EXPECT_FALSE(taken.next());

    StoredProc tally(&demo, QStringLiteral("STORE_Tally"));
    tally.addParam(QStringLiteral("@BILLID"), ParamDirection::Input, QMetaType::QString, 30, QStringLiteral("Q1"));
    tally.addParam(QStringLiteral("@TABLENAME"), ParamDirection::Input, QMetaType::QString, 30, QStringLiteral("STOREQGDM"));
    tally.addParam(QStringLiteral("@RETURNSTRING00"), ParamDirection::Output, QMetaType::QString, 60);
    tally.addParam(QStringLiteral("@flagreturn00"), ParamDirection::Output, QMetaType::Int);
    tally.execProc();
    EXPECT_EQ(tally.paramByName(QStringLiteral("@flagreturn00"))->value.toInt(), 2)
        << tally.paramByName(QStringLiteral("@RETURNSTRING00"))->value.toString().toStdString();
    // Posting moves both sides: ten pieces come in, from a balance that was zero, and five bars go
    // out.
    EXPECT_EQ(stock(piece), 10);
    EXPECT_EQ(stock(material), materialBefore - 5);
}

TEST_P(AccountSetTest, ScriptRunsWhollyOrNotAtAll)
{
    // The first two statements are valid and the third names a table that does not exist, so the
    // failure comes after work has already been done. Both engines can roll back CREATE TABLE,
    // which is why A must be gone as well.
    EXPECT_THROW(Schema::runScript(*conn, QStringLiteral("CREATE TABLE A (X INTEGER);\nINSERT INTO A VALUES (1);\n"
                                                         "INSERT INTO NOWHERE VALUES (1);")),
                 SqlError);
    EXPECT_FALSE(tableExists(QStringLiteral("A")));
    // This also gives the check above its meaning: in a transaction left open and aborted on
    // PostgreSQL, every query fails and tableExists would say false whatever had happened to A.
    EXPECT_FALSE(conn->inTransaction());
}

// A storage setting only PostgreSQL knows runs there and is left out on
// SQLite, where it would be a syntax error.
TEST_P(AccountSetTest, PostgresOnlyStatementRunsOnPostgresOnly)
{
    // The marker comment at the head of a statement ties it to one engine. The INSERT after it
    // shows that leaving the statement out does not stop the rest of the script.
    Schema::runScript(*conn, QStringLiteral("CREATE TABLE A (X INTEGER);\n"
                                            "/* PostgreSQL */ ALTER TABLE A SET (fillfactor = 70);\n"
                                            "INSERT INTO A VALUES (1);"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM A")).toInt(), 1);
    if (conn->isPostgres()) {
        // PostgreSQL folds unquoted names to lower case, so table A is listed as 'a', and its
        // arrays count from 1.
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT reloptions[1] FROM pg_class WHERE relname = 'a'")).toString(),
                  QStringLiteral("fillfactor=70"));
    }
}

TEST_P(AccountSetTest, DemoAccountSetIsCreatedOnceAndListed)
{
    const ConnectionParams catalogueAt = db->sibling(QStringLiteral("cat"));
    const ConnectionParams demoAt = db->sibling(QStringLiteral("demo"));
    const DemoData::Outcome first = DemoData::ensureDemo(catalogueAt, demoAt);
    EXPECT_TRUE(first.catalogueCreated);
    EXPECT_TRUE(first.accountSetCreated);
    EXPECT_TRUE(first.demoGenerated);

    // The second call finds both databases in place and must leave them alone; each of the three
    // flags reports work done by that call, not the state found.
    const DemoData::Outcome second = DemoData::ensureDemo(catalogueAt, demoAt);
    EXPECT_FALSE(second.catalogueCreated);
    EXPECT_FALSE(second.accountSetCreated);
    EXPECT_FALSE(second.demoGenerated);

    Catalogue catalogue(catalogueAt);
    // On a catalogue that is already there, open is expected to return false.
    EXPECT_FALSE(catalogue.open());
    const QList<AccountSetEntry> sets = catalogue.accountSets(QStringLiteral("NORVIKXP"));
    // One entry after two calls shows that the second did not list the set again. The fatal check
    // also guards the indexing below.
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets[0].dbname, QStringLiteral("NorvikDemo"));
    EXPECT_EQ(sets[0].fullname, QStringLiteral("演示帐套"));
    // A new database must carry the highest script number as its version; otherwise the next
    // upgrade would take scripts that had already run for pending ones.
    EXPECT_EQ(Schema::version(catalogue.connection(), QStringLiteral("catalogue")),
              Schema::latestVersion(QStringLiteral("catalogue")));

    SqlConnection demo(demoAt);
    demo.open();
    EXPECT_EQ(Schema::version(demo, AccountSet::component()), Schema::latestVersion(AccountSet::component()));
    EXPECT_EQ(demo.scalar(QStringLiteral("SELECT DANWEINAME FROM ACCINFO WHERE GUID = '0001'")).toString(),
              DemoData::accountSetInfo().companyName);
    const QString period = AccountSet::period(QDate::currentDate());
    // The stock period and the CW_YYYYMM period are separate options, and both start at the month
    // of today's date.
    EXPECT_EQ(demo.scalar(QStringLiteral("select optionvalue from accoptions where optionname = 'YYYYMM'")).toString(), period);
    EXPECT_EQ(demo.scalar(QStringLiteral("select optionvalue from accoptions where optionname = 'CW_YYYYMM'")).toString(), period);
    EXPECT_EQ(demo.scalar(QStringLiteral("select optionvalue from accoptions where optionname = 'BILLNOFLAG'")).toString(), QStringLiteral("1"));
    EXPECT_EQ(demo.scalar(QStringLiteral("SELECT User_Name FROM Users WHERE UserID = '0001'")).toString(), QStringLiteral("系统管理员"));
    EXPECT_EQ(demo.scalar(QStringLiteral("SELECT COUNT(*) FROM INF_COSTINGTYPE WHERE INF_COSTINGTYPEID IN (1, 2, 3, 6)")).toInt(), 4);
    // Compared with the counts of the first call, as the second generated nothing.
    EXPECT_EQ(demo.scalar(QStringLiteral("SELECT COUNT(*) FROM GOODS")).toInt(), first.counts.goods);
}

TEST_P(AccountSetTest, SchemaAnswersTheLookupTexts)
{
    const ConnectionParams at = db->sibling(QStringLiteral("set"));
    ASSERT_TRUE(AccountSet::create(at, DemoData::accountSetInfo()));
    // From here on conn points at the new set instead of the fixture's own database, so the
    // lookups below run on the tables just created and filled.
    conn = std::make_unique<SqlConnection>(at);
    conn->open();
    DemoData::generate(*conn);

    // Texts the forms run, as they write them.
    const char *texts[] = {
        "select * from STORE  where liuhFlag <>1 order by code",
        "select *  from GOODS ",
        "select * from GoodsTypeNew Order by Lcode",
        "select VENDORID,name,code from VENDOR order by code",
        "select VENDORID,name,code,VendorFlag,CONTATOR,PHONE from VIEWVENDOR order by code",
        "select CLIENTid,name,code,CLIENTFlag ,CONTATOR,PHONE from VIEWCLIENT order by code",
        "select *  from EMPLOY order by code",
        "SELECT * FROM EMPtype ORDER BY CODE",
        "select *\nfrom area",
        "select *  from BUMEN ",
        "SELECT * FROM chandi ORDER BY CODE",
        "select * from CaiZhi",
        "select * from UNIT",
        "select *  from RUKUTYPE",
        "select *  from chUKUTYPE",
        "select *\nfrom INTYPE",
        "select *\nfrom OUTTYPE",
        "select *  from BANK",
        "select *  from PAYTYPE",
        "select *  from YunShuDW",
        "select * from INF_COSTINGTYPE",
        "select * from INVOICETYPE",
        "Select *   from Iteminfo where Detailflag=1",
        "select * from Credtype where currSet=1",
        "select * from SFKTYPE  WHERE FLAG=1",
        "select * from LEV",
        "SELECT * FROM SEX ",
        "SELECT * from SYSTEM",
        "Select STATUS  from  ACCINFO   where GUID =  '0001'",
        "Select   XS_TAXRATE   from  ACCINFO where GUID = '0001'",
        "select MEMO from accoptions where optionname = 'MainPicture'",
        "Select 税务登记号  from  DanWei  where 单位编码 =  '0001'",
        "select * from USERS order by USERID",
        "Select Control_Name from FunctionM where Control_Owner='F' and function_Id in (Select s.Function_ID "
        "from Security s,FunctionM fm where fm.Function_ID=s.Function_ID and s.UserID='0001' and s.CanAccess=0 "
        "and fm.Program_Name='NORVIKXP')",
    };
    // Only that each text runs is checked, not what it returns. A failure prints the text and the
    // loop goes on, so one run shows every text that breaks. The texts are decoded as UTF-8
    // because one of them uses Chinese column names.
    for (const char *text : texts)
        EXPECT_NO_THROW(conn->exec(QString::fromUtf8(text))) << text;

    // The top area lists the partners of every area below it, and no others.
    const QString byArea = QStringLiteral(" select G.* from Areatree T, CLIENT G where (T.indirect_no=?) and "
                                          "(T.self_no=G.AreaID) order by Code");
    // Areatree pairs an area, indirect_no, with the areas under it, self_no. One join therefore
    // reaches partners at any depth without recursion.
    QSqlQuery east = conn->exec(byArea, {QStringLiteral("0001")});
    int eastCount = 0;
    while (east.next()) {
        ++eastCount;
        // The lookup by name in QSqlRecord ignores case, which matters because PostgreSQL returns
        // the column as areaid.
        EXPECT_NE(east.value(east.record().indexOf(QStringLiteral("AREAID"))).toString(), QStringLiteral("0006"));
    }
    EXPECT_GT(eastCount, 0);
    // The clients under 0001 and those of 0006 must add up to all clients. A client missed by the
    // tree, or returned twice by the join, breaks the sum.
    EXPECT_EQ(eastCount + conn->scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENT WHERE AREAID = '0006'")).toInt(),
              conn->scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENT")).toInt());
    // A vendor that also buys is offered among the clients, flagged.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM VIEWCLIENT WHERE CLIENTFlag = 1")).toInt(),
              conn->scalar(QStringLiteral("SELECT COUNT(*) FROM VENDOR WHERE HeSuanFlag = 1")).toInt());
}

TEST_P(AccountSetTest, DemoGoodsAreSteelWithWeightsAndScaleDeterministically)
{
    // The set is created in the fixture's own database, the one conn is already open on, so
    // generate can use that connection directly.
    AccountSet::create(db->params(), DemoData::accountSetInfo());
    const DemoCounts counts = DemoData::generate(*conn);
    EXPECT_EQ(counts.categories, 10);
    EXPECT_EQ(counts.stores, 4);
    EXPECT_GE(counts.goods, 40);

    // Name, grade and size are shared by bars of different lengths, so the length is needed to
    // pick one row.
    QSqlQuery rebar = conn->exec(QStringLiteral("SELECT MiZhong, ChangDuMi, RATE, UNIT, LCODE FROM GOODS "
                                                "WHERE NAME = ? AND modelNAME = ? AND SPECNAME = ? AND ChangDuMi = 12"),
                                 {QStringLiteral("螺纹钢"), QStringLiteral("HRB400"), QStringLiteral("Φ12")});
    ASSERT_TRUE(rebar.next());
    EXPECT_EQ(Decimal::fromVariant(rebar.value(0)), 0.888_d);
    // The weight of a piece is weight per metre times length: 0.888 * 12 = 10.656, kept exact by
    // the decimal type.
    EXPECT_EQ(Decimal::fromVariant(rebar.value(2)), 10.656_d);      // kilograms per 12 m bar
    EXPECT_EQ(rebar.value(3).toString(), QStringLiteral("支"));
    EXPECT_EQ(rebar.value(4).toString(), QStringLiteral("01.01"));
    // Categories form a tree through Prevno: 01.01 hangs under 01, and 01 under the root 00.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT Prevno FROM GoodsTypeNew WHERE LCODE = '01.01'")).toString(), QStringLiteral("01"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT Prevno FROM GoodsTypeNew WHERE LCODE = '01'")).toString(), QStringLiteral("00"));

    // Scaled up: many items, unique codes, the same rows for the same seed.
    auto scaled = [&](const QString &tag) {
        // Each tag gets a database of its own, so the second run cannot see or reuse rows of the
        // first.
        const ConnectionParams at = db->sibling(tag);
        AccountSet::create(at, DemoData::accountSetInfo());
        SqlConnection c(at);
        c.open();
        // Only the two counts are changed; everything else keeps its default, the same for both
        // runs, which is what makes their rows comparable.
        DemoOptions options;
        options.goodsCount = 700;
        options.clientCount = 30;
        EXPECT_EQ(DemoData::generate(c, options).goods, 700);
        // 700 distinct codes among 700 goods means that no code repeats once the generator goes
        // past its basic range.
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(DISTINCT CODE) FROM GOODS")).toInt(), 700);
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(DISTINCT NAME) FROM CLIENT")).toInt(), 30);
        QStringList rows;
        // Without ORDER BY the engine may return rows in any order, and two equal databases could
        // then compare as different.
        QSqlQuery q = c.exec(QStringLiteral("SELECT GOODSID, CODE, NAME, SPECNAME, MAKEAREA, DSPRICE, RATE FROM GOODS ORDER BY GOODSID"));
        while (q.next())
            rows << QStringLiteral("%1|%2|%3|%4|%5|%6|%7").arg(q.value(0).toString(), q.value(1).toString(),
                                                              q.value(2).toString(), q.value(3).toString(),
                                                              q.value(4).toString(), q.value(5).toString(),
                                                              q.value(6).toString());
        return rows;
    };
    EXPECT_EQ(scaled(QStringLiteral("a")), scaled(QStringLiteral("b")));
}

// GoogleTest expands parameterised suites at start-up, after all static registration, so the cases
// further down belong to this suite too.
NORVIK_ENGINE_TESTS(AccountSetTest);

namespace {

// A schema file of a made-up component in `dir`.
QString probeFile(const QTemporaryDir &dir, const char *name, const char *sql)
{
    // The file is closed when f goes out of scope on return, so the script is complete on disk
    // before the upgrade reads it. EXPECT is used because a fatal assertion cannot stand in a
    // function that returns a value.
    QFile f(dir.filePath(QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sql);
    return f.fileName();
}

} // namespace

// Files landed in another order than their numbers: a file numbered below the
// highest one run still runs once; a database from before files were recorded
// one by one runs nothing twice.
TEST_P(AccountSetTest, UpgradeRunsEveryFileNotRunYetWhateverItsNumber)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto file = [&dir](const char *name, const char *sql) { return probeFile(dir, name, sql); };
    // The first script creates the table that the others insert into, and each of those adds its
    // own number. The sum of X therefore tells which scripts ran and how often.
    const QString one = file("probe-001-a.sql", "CREATE TABLE PROBE_A (X INTEGER);\n");
    const QString three = file("probe-003-c.sql", "INSERT INTO PROBE_A VALUES (3);\n");
    const QString two = file("probe-002-b.sql", "INSERT INTO PROBE_A VALUES (2);\n");
    const QString component = QStringLiteral("probe");

    EXPECT_EQ(Schema::upgrade(*conn, component, {one, three}), 2);
    // Script 2 is lower than the recorded version 3 but has not run, so it is the one picked up;
    // comparing with the version alone would skip it for good.
    EXPECT_EQ(Schema::upgrade(*conn, component, {one, two, three}), 1);
    EXPECT_EQ(Schema::upgrade(*conn, component, {one, two, three}), 0);
    // 3 + 2 = 5; a second run of script 3 would make it 8, and a second run of script 1 would fail
    // on the existing table.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT SUM(X) FROM PROBE_A")).toInt(), 5);
    // The version is the highest number run, not the latest: script 2 ran last and it stays at 3.
    EXPECT_EQ(Schema::version(*conn, component), 3);

    // Recorded by version only: everything up to it counts as run.
    conn->exec(QStringLiteral("DELETE FROM SchemaScript WHERE Component = ?"), {component});
    const QString four = file("probe-004-d.sql", "INSERT INTO PROBE_A VALUES (4);\n");
    // With the single records gone, version 3 vouches for scripts 1 to 3, and only script 4 is
    // left to run.
    EXPECT_EQ(Schema::upgrade(*conn, component, {one, two, three, four}), 1);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT SUM(X) FROM PROBE_A")).toInt(), 9);
}

// An upgrade tells the waiting window how far it is: the n-th of the files
// still to run, counted without those that ran before.
TEST_P(AccountSetTest, UpgradeCountsTheFilesItRunsForTheWaitWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto file = [&dir](const char *name, const char *sql) { return probeFile(dir, name, sql); };
    const QString one = file("probe-001-a.sql", "CREATE TABLE PROBE_A (X INTEGER);\n");
    const QString two = file("probe-002-b.sql", "INSERT INTO PROBE_A VALUES (2);\n");
    const QString three = file("probe-003-c.sql", "INSERT INTO PROBE_A VALUES (3);\n");
    const QString component = QStringLiteral("probe");
    QStringList told;
    // The callback writes to told by reference, so told is declared first and outlives the
    // listener. The listener is a named object so that it lasts through all three upgrades below.
    const JobProgress::Listening listening([&told](const QString &step, int done, int total) {
        told << QStringLiteral("%1 %2/%3").arg(step).arg(done).arg(total);
    });
    Schema::upgrade(*conn, component, {one});
    EXPECT_EQ(told, QStringList{QStringLiteral("数据库升级 1/1")});
    told.clear();
    // Script 1 has already run, so the total is 2 and not 3, and the count starts again at 1.
    Schema::upgrade(*conn, component, {one, two, three});
    // The extra brackets keep the macro from reading the comma inside the braces as one between
    // its own arguments.
    EXPECT_EQ(told, (QStringList{QStringLiteral("数据库升级 1/2"), QStringLiteral("数据库升级 2/2")}));
    told.clear();
    Schema::upgrade(*conn, component, {one, two, three});
    // With nothing to run, the listener is not called at all, not even with a count of zero.
    EXPECT_TRUE(told.isEmpty());
}
