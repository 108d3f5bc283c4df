/*
 * Checks the functions that read an account set's settings from ACCINFO, accoptions and DanWei,
 * and the lookup that tells whether a record exists. Tests change rows through conn and read them
 * back through the data module's own connection, so a value must really travel through the
 * database. The getters share one scratch query, which has to be closed after use and stay usable
 * after an error. A missing row yields an empty or zero value, whereas a getter whose query fails
 * throws; the record lookup answers false in both cases.
 */
#include "core/SysParams.h"
#include "core/UDmData.h"
#include "database/AccountSet.h"
#include "platform/DataSet.h"
#include "platform/SqlConnection.h"
#include "support/DecimalLiteral.h"
#include "support/TestDatabase.h"

#include <functional>

// A fresh account set (schema and seed rows, no demo data) behind the data
// module's connection.
class SysParamsTest : public EngineTest
{
protected:
    // The order matters: the base supplies the database, the upgrade creates the tables and seed
    // rows, and only then does the data module connect with the same parameters.
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        dm = std::make_unique<TDmData>();
        dm->cntRemote->setParams(db->params());
        dm->cntRemote->open();
    }

    void TearDown() override
    {
        // The data module goes first, so its connection is closed before the base takes the test
        // database down.
        dm.reset();
        EngineTest::TearDown();
    }

    // Only updates: a name that has no row in accoptions changes nothing and raises no error.
    void setOption(const char *name, const QString &value)
    {
        conn->exec(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = ?"),
                   {value, QLatin1String(name)});
    }

    // The getters take no connection argument and work through this module, so it has to exist
    // before one is called.
    std::unique_ptr<TDmData> dm;
};

namespace {

struct TextGetter
{
    const char *name;
    std::function<QString()> get;
};

// The position in this list decides the test value: YYYYMM gets v0, CW_YYYYMM v1, and so on to v5.
// As the values differ, a getter that reads another option's row is caught. Each name must match
// an optionname in the seed rows.
const TextGetter kOptionGetters[] = {
    {"YYYYMM", GetCurrentPeriod},
    {"CW_YYYYMM", GetCurrentCWPeriod},
    {"BILLNOFLAG", GetBillNoFlag},
    {"ZhongLiangXZ", GetWeightLimitAlarm},
    {"XSPriceXZ", GetMinPriceAlarm},
    {"FuKuCunOUTQty", GetStockCheckByQty},
};

} // namespace

TEST_P(SysParamsTest, ReadsTheAccountSetsSettingsEachTime)
{
    conn->exec(QStringLiteral("UPDATE ACCINFO SET STATUS = 1, JISUANAPRICE = 1, STOREHSFS = 1, CG_TAXRATE = 13, "
                              "XS_TAXRATE = 17.5, XSPriceN = 2, CW_STATUS = 1, VERSION = '2.3', "
                              "DANWEINAME = '华东钢铁', ADDRESSPHONE = '上海 021-1234' WHERE GUID = '0001'"));
    conn->exec(QStringLiteral("UPDATE DanWei SET 税务登记号 = '310101', 开户银行及帐号 = '工行 6222' WHERE 单位编码 = '0001'"));
    // The picture's name is kept in MEMO, not in optionvalue like the options in the list above.
    conn->exec(QStringLiteral("UPDATE accoptions SET MEMO = 'main.png' WHERE optionname = 'MainPicture'"));
    int n = 0;
    for (const TextGetter &g : kOptionGetters)
        setOption(g.name, QStringLiteral("v%1").arg(n++));

    EXPECT_EQ(IsAccountStarted(), 1);
    EXPECT_TRUE(IsCostRecalcPending());
    EXPECT_EQ(GetStoreCostingMode(), 1);
    EXPECT_EQ(GetPurchaseTaxRate(), 13_d);
    EXPECT_EQ(GetSalesTaxRate(), 17.5_d);
    EXPECT_EQ(ReadSalesPriceSetting(), Decimal(2));
    EXPECT_EQ(IsFinanceStarted(), 1);
    EXPECT_EQ(GetDbVersion(), QStringLiteral("2.3"));
    EXPECT_EQ(GetMainPicture(), QStringLiteral("main.png"));
    n = 0;
    for (const TextGetter &g : kOptionGetters)
        EXPECT_EQ(g.get(), QStringLiteral("v%1").arg(n++)) << g.name;
    EXPECT_EQ(GetAccInfoText(QStringLiteral("DANWEINAME")), QStringLiteral("华东钢铁"));
    EXPECT_EQ(GetAccInfoText(QStringLiteral("ADDRESSPHONE")), QStringLiteral("上海 021-1234"));
    // These two names are not answered from ACCINFO: cGroupID gives the tax registration number
    // and cGroupName the bank and account, both from DanWei.
    EXPECT_EQ(GetAccInfoText(QStringLiteral("cGroupID")), QStringLiteral("310101"));
    EXPECT_EQ(GetAccInfoText(QStringLiteral("cGroupName")), QStringLiteral("工行 6222"));
    // Names are matched by case. One that is not recognised gives two blanks, which differs from
    // the empty string returned when the row is missing.
    EXPECT_EQ(GetAccInfoText(QStringLiteral("danweiname")), QStringLiteral("  "));
    // The shared scratch query is left closed, ready for its next user.
    EXPECT_FALSE(dm->qryTemp->isActive());

    // Nothing is cached.
    setOption("YYYYMM", QStringLiteral("201604"));
    EXPECT_EQ(GetCurrentPeriod(), QStringLiteral("201604"));
}

TEST_P(SysParamsTest, NullsAndMissingRows)
{
    conn->exec(QStringLiteral("UPDATE ACCINFO SET STATUS = NULL, CW_STATUS = NULL, VERSION = NULL, "
                              "XS_TAXRATE = NULL, JISUANAPRICE = NULL WHERE GUID = '0001'"));
    setOption("YYYYMM", QString());
    // An SQL NULL here and a null QString in the line before: both must read back as an empty
    // string.
    conn->exec(QStringLiteral("UPDATE accoptions SET optionvalue = NULL WHERE optionname = 'CW_YYYYMM'"));
    EXPECT_EQ(IsAccountStarted(), 0);
    EXPECT_EQ(IsFinanceStarted(), 0);
    // A NULL version reads as 1.8, but with no ACCINFO row at all the result is empty, as checked
    // further down.
    EXPECT_EQ(GetDbVersion(), QStringLiteral("1.8"));
    EXPECT_EQ(GetSalesTaxRate(), Decimal());
    EXPECT_FALSE(IsCostRecalcPending());
    EXPECT_EQ(GetCurrentPeriod(), QString());
    EXPECT_EQ(GetCurrentCWPeriod(), QString());

    // From here the rows themselves are missing, not just their values; the getters fall back to
    // 0, false or an empty string instead of throwing.
    conn->exec(QStringLiteral("DELETE FROM ACCINFO"));
    conn->exec(QStringLiteral("DELETE FROM accoptions"));
    conn->exec(QStringLiteral("DELETE FROM DanWei"));
    EXPECT_EQ(IsAccountStarted(), 0);
    EXPECT_EQ(IsFinanceStarted(), 0);
    EXPECT_EQ(GetStoreCostingMode(), 0);
    EXPECT_FALSE(IsCostRecalcPending());
    EXPECT_EQ(GetPurchaseTaxRate(), Decimal());
    EXPECT_EQ(ReadSalesPriceSetting(), Decimal());
    EXPECT_EQ(GetDbVersion(), QString());
    EXPECT_EQ(GetMainPicture(), QString());
    for (const TextGetter &g : kOptionGetters)
        EXPECT_EQ(g.get(), QString()) << g.name;
    EXPECT_EQ(GetAccInfoText(QStringLiteral("DANWEINAME")), QString());
    EXPECT_EQ(GetAccInfoText(QStringLiteral("cGroupID")), QString());
}

TEST_P(SysParamsTest, AGetterWhoseQueryFailsRaises)
{
    // Renamed rather than dropped: views of the account set depend on it.
    conn->exec(QStringLiteral("ALTER TABLE accoptions RENAME TO accoptions_gone"));
    // A failed query must not pass for an empty period, so the error reaches the caller.
    EXPECT_THROW(GetCurrentPeriod(), SqlError);
    // The scratch query is usable again afterwards.
    EXPECT_EQ(IsAccountStarted(), 0);
}

TEST_P(SysParamsTest, RecordExists)
{
    conn->exec(QStringLiteral("INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('S1', '01', '一号库')"));
    // Without a key or NOT NULL column the table can hold a row that matches on B while its first
    // column is null; such a row counts as not found.
    conn->exec(QStringLiteral("CREATE TABLE LOOSE (A VARCHAR(10), B VARCHAR(10))"));
    conn->exec(QStringLiteral("INSERT INTO LOOSE (A, B) VALUES (NULL, 'x')"));
    // The condition is appended to the query as SQL text, which is why it begins with a blank and
    // AND.
    struct Case
    {
        const char *table, *field, *value, *condition;
        bool expected;
    };
    const Case cases[] = {
        {"STORE", "CODE", "01", "", true},
        {"STORE", "CODE", "02", "", false},
        {"STORE", "CODE", "01", " AND STORENAME = '二号库'", false},
        {"STORE", "CODE", "01", " AND STORENAME = '一号库'", true},
        {"STORE", "CODE", "01' OR '1'='1", "", false},          // the value is bound, never pasted
        {"LOOSE", "B", "x", "", false},                         // first column null
        {"NOSUCHTABLE", "CODE", "01", "", false},               // an error counts as no row
        {"STORE", "CODE", "01", " AND NOSUCHCOLUMN = 1", false},
    };
    // Value and condition are decoded as UTF-8 because some hold Chinese text, which Latin-1 would
    // garble; table and field names are plain ASCII.
    for (const Case &c : cases)
        EXPECT_EQ(RecordExists(QLatin1String(c.table), QLatin1String(c.field), QString::fromUtf8(c.value),
                               QString::fromUtf8(c.condition)),
                  c.expected)
            << c.table << " " << c.value << c.condition;
}

NORVIK_ENGINE_TESTS(SysParamsTest);
