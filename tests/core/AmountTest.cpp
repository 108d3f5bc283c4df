/*
 * Checks how amounts are rounded, written out as Chinese capitals and summed over a data set's
 * columns. Rounding and wording cases start from decimal text, not from C++ doubles, so a case
 * lying exactly on a half is not shifted by binary storage. The sums run against a small real
 * table with NULLs in it, and those tests also watch what summing does to the data set itself: its
 * current row, pending edit and notifications.
 */
#include "core/syspublic.h"

#include "platform/DataSet.h"
#include "platform/MoneyText.h"
#include "support/DecimalLiteral.h"
#include "support/TestDatabase.h"

#include <QRandomGenerator>

#include <cmath>
#include <limits>

namespace {

// An exact figure as written: "1e15", "-2.5", "0.49999999".
WideDecimal wide(const char *text)
{
    const auto value = Money::parse(QString::fromLatin1(text));
    // A mistyped literal stops the test here, before the empty result is dereferenced.
    if (!value)
        throw Exception(QStringLiteral("not a number: %1").arg(QLatin1String(text)));
    return *value;
}

} // namespace

TEST(RoundHalfUp, HalvesGoUpAndNegativesAreCutTowardZero)
{
    // The results match adding 0.5 and dropping the fraction: 2.5 gives 3.0 and so 3, while -2.7
    // gives -2.2 and so -2, where a floor would give -3. The last row is 13646355.5 exactly; a
    // product formed in binary could land just below the half.
    const struct { const char *x; qint64 expected; } cases[] = {
        {"2.5", 3}, {"2.4999", 2}, {"0.5", 1}, {"0.49999999", 0}, {"0", 0},
        {"-2.5", -2}, {"-2.7", -2}, {"-0.5", 0},
        {"123456789012.5", 123456789013}, {"1e15", 1000000000000000},
        {"136463.555e2", 13646356},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundHalfUp(wide(c.x)), c.expected) << c.x;
}

TEST(RoundHalfUp, RefusesWhatNoIntegerHolds)
{
    // qint64 ends near 9.22e18, so 1e19 is out of range on either side.
    EXPECT_THROW(RoundHalfUp(wide("1e19")), Exception);
    EXPECT_THROW(RoundHalfUp(wide("-1e19")), Exception);
    // A double comes in only through WideDecimal::fromDouble, which refuses
    // what is no number.
    EXPECT_THROW(WideDecimal::fromDouble(std::numeric_limits<double>::quiet_NaN()), Exception);
    EXPECT_THROW(WideDecimal::fromDouble(std::numeric_limits<double>::infinity()), Exception);
}

TEST(MoneyToChinese, WritesAmountsInCapitals)
{
    // 零 marks zeros standing before a digit inside its own group of four: 1|0000|0001 has it,
    // 1|0000|1000 does not. 整 closes a text that has no fen. The sign survives rounding to zero,
    // and a negative half fen rounds away from zero (-2345.675 ends in 68 fen), unlike in
    // RoundHalfUp.
    const struct { const char *amount; const char16_t *text; } cases[] = {
        {"0", u"零圆整"},
        {"0.004", u"零圆整"},
        {"0.005", u"壹分"},
        {"0.5", u"伍角整"},
        {"10", u"壹拾圆整"},
        {"100.05", u"壹佰圆零伍分"},
        {"100.5", u"壹佰圆伍角整"},
        {"101", u"壹佰零壹圆整"},
        {"2345.67", u"贰仟叁佰肆拾伍圆陆角柒分"},
        {"20000.4", u"贰万圆肆角整"},
        {"105000", u"壹拾万伍仟圆整"},
        {"10010000", u"壹仟零壹万圆整"},
        {"100000000", u"壹亿圆整"},
        {"100001000", u"壹亿壹仟圆整"},
        {"1000000000000", u"壹万亿圆整"},
        {"-100", u"负壹佰圆整"},
        {"-0.001", u"负零圆整"},
        // beyond the worked values
        {"1000001.01", u"壹佰万零壹圆零壹分"},
        {"0.07", u"柒分"},
        {"1.2", u"壹圆贰角整"},
        // The half fen counts: 1.005 is 1.01, where a double holding it
        // (1.00499999...) would be 1.00.
        {"1.005", u"壹圆零壹分"},
        {"100000001", u"壹亿零壹圆整"},
        {"300000000.3", u"叁亿圆叁角整"},
        {"-2345.675", u"负贰仟叁佰肆拾伍圆陆角捌分"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MoneyToChinese(wide(c.amount)), QString::fromUtf16(c.text)) << c.amount;
}

TEST(MoneyToChinese, NeverWritesTwoZerosAndAlwaysEndsProperly)
{
    // The fixed seed repeats the same amounts on each run, so a failure can be reproduced.
    QRandomGenerator rng(20160101);
    for (int i = 0; i < 20000; ++i) {
        // Sparse digits make runs of zeros likely.
        qint64 cents = 0;
        // Fifteen places, each non-zero one time in three, keep the amount below 1e13 yuan, well
        // short of the 1e17 that is refused.
        for (int place = 0; place < 15; ++place) {
            cents *= 10;
            if (rng.bounded(3) == 0)
                cents += rng.bounded(1, 10);
        }
        const QString text = MoneyToChinese(WideDecimal::fromScaled(cents, 2));
        SCOPED_TRACE(cents);
        EXPECT_FALSE(text.contains(QStringLiteral("零零"))) << qPrintable(text);
        // 亿万 would appear if an empty group of four still wrote its unit, as in 1|0000|1000.
        EXPECT_FALSE(text.contains(QStringLiteral("亿万"))) << qPrintable(text);
        EXPECT_TRUE(text.endsWith(QChar(u'整')) || text.endsWith(QChar(u'分'))) << qPrintable(text);
        // Only zero itself may begin with 零; 7 cents must be 柒分, with no empty yuan part in front.
        if (cents != 0) {
            EXPECT_NE(text.front(), QChar(u'零')) << qPrintable(text);
        }
    }
}

TEST(MoneyToChinese, RefusesAmountsBeyondTheUnitTable)
{
    EXPECT_THROW(MoneyToChinese(wide("1e17")), Exception);
    EXPECT_THROW(MoneyToChinese(wide("-1e17")), Exception);
}

class FieldSumTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        conn->exec(QStringLiteral(
            "CREATE TABLE SUMT (ID INTEGER PRIMARY KEY, Amt DOUBLE PRECISION, taxjin DOUBLE PRECISION,"
            " QUANTITY DOUBLE PRECISION, TAXAMT DOUBLE PRECISION, UNITQTY DOUBLE PRECISION, V DOUBLE PRECISION)"));
        const QVariant null;
        const QVariantList rows[] = {
            {1, 10.5, 1.0, 2.0, 100.0, 7.0, 0.00004},
            {2, 20.25, 2.0, 3.0, 200.0, 8.0, 0.00001},
            {3, null, 4.0, null, 300.0, 9.0, null},
        };
        for (const auto &row : rows)
            conn->exec(QStringLiteral("INSERT INTO SUMT VALUES (?, ?, ?, ?, ?, ?, ?)"), row);

        // Left closed, so each test decides when to open it and can change the table first. The
        // ordering ties row positions to the IDs.
        ds = std::make_unique<DataSet>(conn.get(), QStringLiteral("SELECT * FROM SUMT ORDER BY ID"));
        ds->setWriteMode(WriteMode::Cached);
        ds->setUpdateTable(QStringLiteral("SUMT"), {QStringLiteral("ID")});
    }

    // Holds a raw pointer to the inherited connection; as a member of the derived class it is
    // destroyed before the base's members.
    std::unique_ptr<DataSet> ds;
};

TEST_P(FieldSumTest, ClosedOrEmptyDataSetSumsToZero)
{
    EXPECT_EQ(SumAmtField(ds.get()), 0.0_d);
    EXPECT_EQ(SumAmtField(nullptr), 0.0_d);
    conn->exec(QStringLiteral("DELETE FROM SUMT"));
    ds->open();
    EXPECT_EQ(SumDataSetField(ds.get(), QStringLiteral("V")), 0.0_d);
    EXPECT_FALSE(ds->controlsDisabled());
}

TEST_P(FieldSumTest, EachHelperSumsItsColumnWithNullsAsZero)
{
    ds->open();
    EXPECT_EQ(SumAmtField(ds.get()), 30.75_d);
    EXPECT_EQ(SumTaxJinField(ds.get()), 7.0_d);
    EXPECT_EQ(SumQuantityField(ds.get()), 5.0_d);
    EXPECT_EQ(SumTaxAmtField(ds.get()), 600.0_d);
    EXPECT_EQ(SumUnitQtyField(ds.get()), 24.0_d);
    EXPECT_EQ(SumDataSetField(ds.get(), QStringLiteral("unitqty")), 24.0_d);
    // V adds up to 0.00005, which rounds to 0.0001. Rounding each row to four places first would
    // give 0.
    EXPECT_EQ(SumDataSetFieldRounded(ds.get(), QStringLiteral("V")), 0.0001_d);
}

TEST_P(FieldSumTest, RowBeingEditedIsPostedAndCounted)
{
    ds->open();
    // Record numbers count from zero, so this is the row with ID 2: 10.5 + 100 = 110.5.
    ds->setRecNo(1);
    ds->edit();
    ds->setFieldValue(QStringLiteral("Amt"), 100.0);
    EXPECT_EQ(SumAmtField(ds.get()), 110.5_d);
    EXPECT_EQ(ds->state(), DataSetState::Browse);

    ds->append();
    ds->setFieldValue(QStringLiteral("ID"), 4);
    ds->setFieldValue(QStringLiteral("Amt"), 0.25);
    EXPECT_EQ(SumAmtField(ds.get()), 110.75_d);
    EXPECT_EQ(ds->recordCount(), 4);
    // The appended row stays current after the sum, just as an existing row does.
    EXPECT_EQ(ds->fieldValue(QStringLiteral("ID")).toInt(), 4);
}

TEST_P(FieldSumTest, CurrentRowAndDisplayComeBackAlsoWhenSummingFails)
{
    ds->open();
    DataSource source(ds.get());
    int notices = 0;
    QObject::connect(&source, &DataSource::dataChanged, [&] { ++notices; });
    ds->setRecNo(1);
    // Moving to the row may itself notify, so counting starts afresh here.
    notices = 0;

    EXPECT_EQ(SumQuantityField(ds.get()), 5.0_d);
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_FALSE(ds->controlsDisabled());
    EXPECT_LT(notices, ds->recordCount());      // no notice per row walked

    ds->setRecNo(2);
    EXPECT_THROW(SumDataSetField(ds.get(), QStringLiteral("NOSUCHFIELD")), DatabaseError);
    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_FALSE(ds->controlsDisabled());
}

NORVIK_ENGINE_TESTS(FieldSumTest);
