/*
 * Draws keys, bill numbers and item codes through stored procedures registered with the
 * connection, and checks the exact values returned. The fixture makes a demo account set and an
 * empty bill table, then attaches the registry; small wrappers turn positional outputs into a
 * string or a number. Many expected values are worked out from row counts taken before the draws,
 * so the order of draws within a test matters: a successful draw moves a counter that the next one
 * goes on from. One test draws from several connections at once.
 */
#include "database/AccountSet.h"
#include "database/DemoData.h"
#include "database/KeyProcedures.h"
#include "database/ProcedureRegistry.h"
#include "platform/StoredProc.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSet>

#include <future>
#include <utility>

namespace {

// The width is a minimum: padded(7, 2) is 07, but padded(100, 2) is 100.
QString padded(qint64 n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// Calls a procedure the way the client does: every parameter by position,
// the outputs read back from the positions after the inputs.
QVariantList call(SqlConnection &conn, const QString &name, const QStringList &inputs, int outputs = 1)
{
    StoredProc proc(&conn, name);
    for (const QString &value : inputs)
        proc.addParam(QString(), ParamDirection::Input, QMetaType::QString, 0, value);
    for (int i = 0; i < outputs; ++i)
        proc.addParam(QString(), ParamDirection::Output);
    proc.execProc();
    QVariantList values;
    // Outputs start at the index after the last input, so the number asked for must fit the
    // procedure.
    for (qsizetype i = inputs.size(); i < proc.params().size(); ++i)
        values << proc.params()[i].value;
    return values;
}

} // namespace

// The demo account set, with a bill table of the test's own.
class KeyProceduresTest : public EngineTest
{
protected:
    // The steps build on each other: the base set-up comes first because db and conn are used
    // here, the demo data goes into the account set just created, and the procedures are
    // registered before the connection gets the registry.
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::create(db->params(), DemoData::accountSetInfo());
        DemoData::generate(*conn);
        conn->exec(QStringLiteral("CREATE TABLE KEYTESTBILL (BILLID VARCHAR(20) NOT NULL PRIMARY KEY, CODE VARCHAR(30))"));
        registerKeyProcedures(registry);
        conn->setProcedureHost(&registry);
    }

    QString key(const char *procedure, const QString &table)
    {
        return call(*conn, QString::fromLatin1(procedure), {table}).value(0).toString();
    }
    QString billNo(const QString &date, const QString &prefix = QStringLiteral("XK"),
                   const QString &table = QStringLiteral("KEYTESTBILL"))
    {
        return call(*conn, QStringLiteral("GET_BILL_NO"), {table, date, prefix}).value(0).toString();
    }
    int checkBillNo(const QString &code)
    {
        return call(*conn, QStringLiteral("Check_BILL_NO"), {QStringLiteral("KEYTESTBILL"), code}).value(0).toInt();
    }
    void storeBill(const QString &id, const QString &code)
    {
        conn->exec(QStringLiteral("INSERT INTO KEYTESTBILL (BILLID, CODE) VALUES (?, ?)"), {id, code});
    }
    int count(const QString &sql, const QVariantList &values = {})
    {
        return conn->scalar(sql, values).toInt();
    }

    // Connections are given its address, so it has to outlive their calls.
    ProcedureRegistry registry;
};

TEST_P(KeyProceduresTest, BillNumberFollowsTheOptionAndCountsPerPrefixAndPeriod)
{
    // In order, on one table: each row continues the counters the rows above left.
    const struct {
        // Flag 1 counts by month: XK, 201603 and four digits. Flag 0 or empty counts by day: XK,
        // 20160305 and four digits. The counters are separate: the last row gives 0003 after the
        // 0002 of its month, unmoved by the draws by day in between. Spaces around its date are
        // dropped.
        const char *flag;
        const char *date;
        const char *prefix;
        const char *expected;
    } cases[] = {
        {"1", "2016-03-05", "XK", "XK2016030001"},
        {"1", "2016-03-20", "XK", "XK2016030002"},     // same month
        {"1", "2016-03-05", "XS", "XS2016030001"},     // own prefix
        {"1", "2016-04-01", "XK", "XK2016040001"},     // next month
        {"0", "2016-03-05", "XK", "XK201603050001"},
        {"", "2016-03-05", "XK", "XK201603050002"},    // empty counts as by day
        {"0", "2016-03-06", "XK", "XK201603060001"},
        {"1", " 2016-03-05 ", "XK", "XK2016030003"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.flag), QLatin1String(c.date), QLatin1String(c.prefix)).toStdString());
        // An UPDATE adds no row, so the option must already be in the account set.
        conn->exec(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = 'BILLNOFLAG'"),
                   {QString::fromLatin1(c.flag)});
        EXPECT_EQ(billNo(QString::fromLatin1(c.date), QString::fromLatin1(c.prefix)), QLatin1String(c.expected));
    }
}

TEST_P(KeyProceduresTest, BillNumberSkipsStoredNumbersAndCheckSeesThem)
{
    // Stored before the period's first draw: the counter starts after it.
    storeBill(QStringLiteral("1"), QStringLiteral("XK2016030001"));
    // The option is not set in this test; the expected numbers rely on counting by month.
    EXPECT_EQ(billNo(QStringLiteral("2016-03-05")), QStringLiteral("XK2016030002"));
    // Stored meanwhile by another way in: stepped over.
    storeBill(QStringLiteral("2"), QStringLiteral("XK2016030003"));
    EXPECT_EQ(billNo(QStringLiteral("2016-03-05")), QStringLiteral("XK2016030004"));

    // The check goes by the rows of the bill table, not by the counter.
    EXPECT_EQ(checkBillNo(QStringLiteral("XK2016030003")), 1);
    EXPECT_EQ(checkBillNo(QStringLiteral("XK2016030002")), 0);     // drawn, never saved
    EXPECT_EQ(checkBillNo(QStringLiteral("XK2016030099")), 0);
}

TEST_P(KeyProceduresTest, MalformedBillDateRaisesAndUsesUpNoNumber)
{
    // Month and day need two digits and dashes, and the day must exist, which 30 February does
    // not. The valid draw afterwards still gives 0001, so none of the six failures moved the
    // counter.
    for (const char *date : {"2016-3-5", "20160305", "2016-02-30", "", "2016-03-05x", "2016/03/05"})
        EXPECT_THROW(billNo(QString::fromLatin1(date)), SqlError) << date;
    EXPECT_EQ(billNo(QStringLiteral("2016-03-05")), QStringLiteral("XK2016030001"));
}

TEST_P(KeyProceduresTest, RejectsTableNamesThatAreNotPlainIdentifiers)
{
    // The other inputs are well formed and the output counts fit, so the table name is the one
    // thing to refuse.
    const struct {
        const char *procedure;
        QStringList otherInputs;
        int outputs;
    } procedures[] = {
        {"GETKEYVALUE", {}, 1},
        {"GETKEYVALUE00", {}, 1},
        {"GETKEYVALUE4", {}, 1},
        {"GETKEYCodeKEYVALUE", {QStringLiteral("01")}, 2},
        {"GET_BILL_NO", {QStringLiteral("2016-03-05"), QStringLiteral("XK")}, 1},
        {"Check_BILL_NO", {QStringLiteral("XK2016030001")}, 1},
    };
    for (const auto &p : procedures) {
        for (const char *table : {"GOODS; DROP TABLE GOODS", "GOODS--", "1GOODS", "GOODS G", "", "货品"}) {
            SCOPED_TRACE(std::string(p.procedure) + " " + table);
            // The message is checked as well as the type, because a database error about an
            // unknown table would also be an SqlError without showing that the name itself was
            // refused.
            try {
                call(*conn, QString::fromLatin1(p.procedure), QStringList{QString::fromUtf8(table)} + p.otherInputs, p.outputs);
                ADD_FAILURE() << "accepted";
            } catch (const SqlError &e) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Invalid table name"))) << e.what();
            }
        }
    }
    // GOODS still has its rows, so the text after the semicolon was not run.
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM GOODS")), 0);

    // A plain name of no bill table: no number can be drawn or checked there.
    EXPECT_THROW(billNo(QStringLiteral("2016-03-05"), QStringLiteral("XK"), QStringLiteral("NOSUCHBILL")), SqlError);
    EXPECT_THROW(call(*conn, QStringLiteral("Check_BILL_NO"), {QStringLiteral("NOSUCHBILL"), QStringLiteral("X")}), SqlError);
}

TEST_P(KeyProceduresTest, KeysContinueAfterStoredRows)
{
    // The demo's keys are expected to run from 1 without gaps, so the row count is also the
    // highest key: with 20 items the next is 00000021.
    const int goods = count(QStringLiteral("SELECT COUNT(*) FROM GOODS"));
    EXPECT_EQ(key("GETKEYVALUE", QStringLiteral("GOODS")), padded(goods + 1, 8));
    EXPECT_EQ(key("GETKEYVALUE", QStringLiteral("goods")), padded(goods + 2, 8));     // one counter per table

    // A key stored past the counter is stepped over.
    const int clients = count(QStringLiteral("SELECT COUNT(*) FROM CLIENT"));
    conn->exec(QStringLiteral("INSERT INTO CLIENT (CLIENTID, CODE, NAME) VALUES (?, 'X', 'X')"), {padded(clients + 1, 8)});
    EXPECT_EQ(key("GETKEYVALUE", QStringLiteral("CLIENT")), padded(clients + 2, 8));

    // Rows without a counter (an import): the counter starts after them.
    const int vendors = count(QStringLiteral("SELECT COUNT(*) FROM VENDOR"));
    conn->exec(QStringLiteral("DELETE FROM KeyCounter WHERE CounterName = 'VENDOR'"));
    EXPECT_EQ(key("GETKEYVALUE", QStringLiteral("VENDOR")), padded(vendors + 1, 8));

    // A name that is no table only names a counter.
    EXPECT_EQ(key("GETKEYVALUE", QStringLiteral("NOSUCHTABLE")), QStringLiteral("00000001"));
    EXPECT_EQ(key("GETKEYVALUE", QStringLiteral("NOSUCHTABLE")), QStringLiteral("00000002"));
}

TEST_P(KeyProceduresTest, ShortKeysFillTheirWidthAndGrowPastIt)
{
    const int units = count(QStringLiteral("SELECT COUNT(*) FROM UNIT"));
    // This draw also leaves a counter for UNIT, which the UPDATE further down needs, as it would
    // not add one. The same goes for STORE.
    EXPECT_EQ(key("GETKEYVALUE00", QStringLiteral("UNIT")), padded(units + 1, 2));
    const int stores = count(QStringLiteral("SELECT COUNT(*) FROM STORE"));
    EXPECT_EQ(key("GETKEYVALUE4", QStringLiteral("STORE")), padded(stores + 1, 4));

    // After "99" the hundredth key is "100", and a stored "101" is stepped over.
    conn->exec(QStringLiteral("UPDATE KeyCounter SET CounterValue = 98 WHERE CounterName = 'UNIT'"));
    conn->exec(QStringLiteral("INSERT INTO UNIT (UNITID, CODE, UNITNAME) VALUES ('101', '101', 'x')"));
    EXPECT_EQ(key("GETKEYVALUE00", QStringLiteral("UNIT")), QStringLiteral("99"));
    EXPECT_EQ(key("GETKEYVALUE00", QStringLiteral("UNIT")), QStringLiteral("100"));
    EXPECT_EQ(key("GETKEYVALUE00", QStringLiteral("UNIT")), QStringLiteral("102"));
    conn->exec(QStringLiteral("UPDATE KeyCounter SET CounterValue = 9998 WHERE CounterName = 'STORE'"));
    EXPECT_EQ(key("GETKEYVALUE4", QStringLiteral("STORE")), QStringLiteral("9999"));
    EXPECT_EQ(key("GETKEYVALUE4", QStringLiteral("STORE")), QStringLiteral("10000"));
}

TEST_P(KeyProceduresTest, NewItemCodeAndKeyFollowTheCategory)
{
    // The code is the category without its dots plus a serial of five digits: with 3 items in
    // 01.01 the next code is 010100004. The key comes from the GOODS counter, whatever the
    // category.
    auto codeAndKey = [&](const QString &category) {
        const QVariantList out = call(*conn, QStringLiteral("GETKEYCodeKEYVALUE"), {QStringLiteral("GOODS"), category}, 2);
        return std::make_pair(out.value(0).toString(), out.value(1).toString());
    };
    const int goods = count(QStringLiteral("SELECT COUNT(*) FROM GOODS"));
    const int inCategory = count(QStringLiteral("SELECT COUNT(*) FROM GOODS WHERE LCODE = '01.01'"));
    // In an empty category, going on after stored items would not be tested.
    ASSERT_GT(inCategory, 0);

    // The demo's items hold the first serials of their category; no counter yet.
    EXPECT_EQ(codeAndKey(QStringLiteral("01.01")), std::make_pair(QStringLiteral("0101") + padded(inCategory + 1, 5), padded(goods + 1, 8)));
    EXPECT_EQ(codeAndKey(QStringLiteral("01.01")), std::make_pair(QStringLiteral("0101") + padded(inCategory + 2, 5), padded(goods + 2, 8)));
    // The root has a serial of its own, so its code is 00 and 00001, while the key goes on at
    // goods + 3.
    EXPECT_EQ(codeAndKey(QStringLiteral("00")), std::make_pair(QStringLiteral("0000001"), padded(goods + 3, 8)));

    // A missing category gives nothing and uses up no key.
    const auto none = std::make_pair(QString(), QString());
    EXPECT_EQ(codeAndKey(QStringLiteral("09.01")), none);
    EXPECT_EQ(codeAndKey(QString()), none);
    EXPECT_EQ(key("GETKEYVALUE", QStringLiteral("GOODS")), padded(goods + 4, 8));
}

TEST_P(KeyProceduresTest, CategoryParentAndWhetherItExists)
{
    // The demo has 01, 01.01, 01.02, 02 ... 06, 04.01, 04.02 under the root 00.
    const struct {
        const char *code;
        const char *parent;
        int exists;
    } cases[] = {
        {"01.01.07", "01.01", 1},
        {"04.03", "04", 1},
        {"07", "00", 1},
        {"09.01", "09", 0},
        {"04.02.01.05", "04.02.01", 0},
        {"00", "", 0},
        {"01..02", "", 0},
        {"01.", "", 0},
        {"", "", 0},
    };
    for (const auto &c : cases) {
        const QVariantList out = call(*conn, QStringLiteral("GET_GoodsTypeNew_PrevNO"), {QString::fromLatin1(c.code)}, 2);
        EXPECT_EQ(out.value(0).toString(), QLatin1String(c.parent)) << c.code;
        EXPECT_EQ(out.value(1).toInt(), c.exists) << c.code;
    }
}

TEST_P(KeyProceduresTest, ConcurrentWorkstationsDrawDistinctKeysAndNumbers)
{
    constexpr int Workstations = 4;
    constexpr int DrawsEach = 25;
    // One thread per workstation: a connection belongs to the thread that opened it.
    auto workstation = [&] {
        // The connection and the drawn lists are local to the thread. The registry is shared by
        // all of them and was filled before they start.
        SqlConnection own(db->params());
        own.setProcedureHost(&registry);
        own.open();
        std::pair<QStringList, QStringList> drawn;
        for (int i = 0; i < DrawsEach; ++i) {
            drawn.first << call(own, QStringLiteral("GETKEYVALUE"), {QStringLiteral("KEYTESTBILL")}).value(0).toString();
            drawn.second << call(own, QStringLiteral("GET_BILL_NO"),
                                 {QStringLiteral("KEYTESTBILL"), QStringLiteral("2016-03-05"), QStringLiteral("XK")})
                                .value(0)
                                .toString();
        }
        return drawn;
    };
    std::vector<std::future<std::pair<QStringList, QStringList>>> runs;
    // launch::async forces a thread for each; the default policy may put the work off until get,
    // where the draws would run one after another.
    for (int t = 0; t < Workstations; ++t)
        runs.push_back(std::async(std::launch::async, workstation));
    QStringList keys;
    QStringList numbers;
    // If get throws, the remaining threads are still waited for, as a future from std::async
    // blocks in its destructor.
    for (auto &run : runs) {
        const auto drawn = run.get();       // rethrows a workstation's error
        keys += drawn.first;
        numbers += drawn.second;
    }

    ASSERT_EQ(keys.size(), Workstations * DrawsEach);
    ASSERT_EQ(numbers.size(), Workstations * DrawsEach);
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), numbers.size());
    // With 100 draws in all, both series reach 100: the threads shared one counter for keys and
    // another for bill numbers.
    EXPECT_TRUE(keys.contains(padded(Workstations * DrawsEach, 8)));
    EXPECT_TRUE(numbers.contains(QStringLiteral("XK201603") + padded(Workstations * DrawsEach, 4)));
}

NORVIK_ENGINE_TESTS(KeyProceduresTest);
