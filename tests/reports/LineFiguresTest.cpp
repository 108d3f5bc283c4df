// The figures of a sales or purchase line worked out by the row (a row
// calculated alone, as one edited) and over whole columns (rows read,
// whole or in parts) are the same, and are the ones worked out by hand:
// amount = discount % × price × pieces (price type 0) or weight (1),
// amount with tax and tax from the unrounded amount, each to cents by the
// rule (a half up, a negative value cut toward zero).
#include "support/TestDatabase.h"

#include "platform/DataSet.h"
#include "platform/Decimal.h"
#include "reports/LineFigures.h"

#include <memory>
#include <optional>

namespace {

struct Expected
{
    const char *name;       // PRICETYPENAME
    const char *taxPrice;
    // nullptr: no value (a price type that prices nothing)
    const char *amount;
    const char *withTax;
    const char *tax;
};

// PRICETYPE, UNITQTY, QUANTITY, UNITPRICE, DISC, TAXRATE (nullptr: NULL),
// and what the line shows.
struct Line
{
    std::optional<int> priceType;
    const char *pieces, *weight, *price, *discount, *rate;
    Expected shown;
};

const Line Lines[] = {
    // 3850 × 2.345 = 9028.25; × 1.13 = 10201.9225; × 0.13 = 1173.6725
    {1, "7", "2.345", "3850", "100", "13", {"重量", "4350.5", "9028.25", "10201.92", "1173.67"}},
    // 0.9 × 12.345 × 3 pieces (not the weight) = 33.3315; × 1.17 = 38.997855; × 0.17 = 5.666355
    {0, "3", "9.999", "12.345", "90", "17", {"数量", "14.44", "33.33", "39", "5.67"}},
    // half a cent up
    {0, "1", "0", "0.125", "100", "0", {"数量", "0.13", "0.13", "0.13", "0"}},
    // a return: -0.125 and -0.1375 cut toward zero; the price with tax 0.275 up
    {1, "0", "-0.5", "0.25", "100", "10", {"重量", "0.28", "-0.12", "-0.13", "-0.01"}},
    // a price type that prices nothing: its price with tax only
    {2, "4", "1", "100", "100", "13", {"", "113", nullptr, nullptr, nullptr}},
    // nulls: price type 0, no pieces, no discount, no tax rate
    {std::nullopt, nullptr, "8", "5", nullptr, nullptr, {"数量", "5", "0", "0", "0"}},
    // 0.975 × 4321.5 × 1.234567 = 5201.8017582375; 4321.5 × 1.13 = 4883.295
    {1, "2", "1.234567", "4321.5", "97.5", "13", {"重量", "4883.3", "5201.8", "5878.04", "676.23"}},
    // -2 × 3333.335 = -6666.67; × 1.13 = -7533.3371; × 0.13 = -866.6671; 3766.66855
    {0, "-2", "-1.5", "3333.335", "100", "13", {"数量", "3766.67", "-6666.67", "-7533.33", "-866.66"}},
    // past 128 bits of millionths: 999999 × 999999 = 999998000001; × 1.13 = 1129997740001.13; × 0.13 = 129999740000.13
    {1, "1", "999999", "999999", "100", "13",
     {"重量", "1129998.87", "999998000001", "1129997740001.13", "129999740000.13"}},
};

QVariant numberOrNull(const char *text)
{
    return text ? QVariant::fromValue(*Decimal::parse(QString::fromLatin1(text))) : QVariant();
}

} // namespace

class LineFiguresTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        conn->exec(QStringLiteral("CREATE TABLE L (ID INTEGER PRIMARY KEY, PRICETYPE INTEGER, UNITQTY NUMERIC(18,6), "
                                  "QUANTITY NUMERIC(18,6), UNITPRICE NUMERIC(18,6), DISC NUMERIC(18,6), "
                                  "TAXRATE NUMERIC(18,6))"));
        int id = 0;
        for (const Line &l : Lines)
            conn->exec(QStringLiteral("INSERT INTO L (ID, PRICETYPE, UNITQTY, QUANTITY, UNITPRICE, DISC, TAXRATE) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {++id, l.priceType ? QVariant(*l.priceType) : QVariant(), numberOrNull(l.pieces),
                        numberOrNull(l.weight), numberOrNull(l.price), numberOrNull(l.discount), numberOrNull(l.rate)});
    }

    // The lines with their figures by the row, or by the column when
    // `byColumn` (`ahead` rows read at open, the rest in parts of two).
    // `typeless`: read as expressions, whose numbers SQLite hands over as
    // whole numbers and doubles, as it does those of the line views.
    std::unique_ptr<DataSet> lines(bool byColumn, int ahead = 0, bool typeless = false)
    {
        const QString sql = typeless ? QStringLiteral("SELECT ID, PRICETYPE + 0 AS PRICETYPE, UNITQTY + 0 AS UNITQTY, "
                                                      "QUANTITY + 0 AS QUANTITY, UNITPRICE + 0 AS UNITPRICE, "
                                                      "DISC + 0 AS DISC, TAXRATE + 0 AS TAXRATE FROM L ORDER BY ID")
                                     : QStringLiteral("SELECT * FROM L ORDER BY ID");
        auto ds = std::make_unique<DataSet>(conn.get(), sql);
        ds->addCalculatedField(QStringLiteral("PRICETYPENAME"), FieldType::String, 100);
        for (const char *name : {"taxprice", "AMT", "TAXJIN", "TAXAMT"})
            ds->addCalculatedDecimal(QLatin1String(name), 2);
        ds->onCalcFields = [](DataSet &row) { LineFigures::fillRow(row, true); };
        if (byColumn) {
            ds->onCalcColumns = [](DataSet &rows) { LineFigures::fillColumns(rows, true); };
            ds->setCalcColumnsOnly(true);
        }
        if (ahead > 0) {
            ds->setReadOnly(true);
            ds->setReadAhead(ahead);
        }
        ds->open();
        while (ds->fetchMore(2)) {
        }
        return ds;
    }

    static QString figure(DataSet &ds, const char *field)
    {
        const QVariant v = ds.fieldByName(QLatin1String(field))->value();
        return v.isNull() ? QStringLiteral("null") : Decimal::fromVariant(v).toString();
    }

    static void expectShown(DataSet &ds, const char *how)
    {
        ASSERT_EQ(ds.recordCount(), int(std::size(Lines))) << how;
        for (int r = 0; r < ds.recordCount(); ++r) {
            ds.setRecNo(r);
            const Expected &e = Lines[r].shown;
            const auto text = [](const char *t) { return t ? QString::fromUtf8(t) : QStringLiteral("null"); };
            EXPECT_EQ(ds.fieldByName(QStringLiteral("PRICETYPENAME"))->asString(), QString::fromUtf8(e.name))
                << how << " line " << r + 1;
            EXPECT_EQ(figure(ds, "taxprice"), text(e.taxPrice)) << how << " line " << r + 1;
            EXPECT_EQ(figure(ds, "AMT"), text(e.amount)) << how << " line " << r + 1;
            EXPECT_EQ(figure(ds, "TAXAMT"), text(e.withTax)) << how << " line " << r + 1;
            EXPECT_EQ(figure(ds, "TAXJIN"), text(e.tax)) << how << " line " << r + 1;
        }
    }
};

TEST_P(LineFiguresTest, ByTheRowAndByTheColumnTheLinesShowTheFiguresWorkedOutByHand)
{
    expectShown(*lines(false), "by the row");
    expectShown(*lines(true), "by the column");
    expectShown(*lines(true, 3), "by the column, read in parts");
    expectShown(*lines(false, 0, true), "by the row, typeless");
    expectShown(*lines(true, 0, true), "by the column, typeless");
}

// A list filled by the column still works a row out when it is posted:
// 3850 × 1 tonne = 3850; × 1.13 = 4350.5; × 0.13 = 500.5.
TEST_P(LineFiguresTest, ARowPostedInAListFilledByTheColumnIsWorkedOutAgain)
{
    auto ds = lines(true);
    ds->setUpdateTable(QStringLiteral("L"), {QStringLiteral("ID")});
    ds->setWriteMode(WriteMode::Cached);
    ds->first();
    ds->edit();
    ds->fieldByName(QStringLiteral("QUANTITY"))->setAsDecimal(Decimal(1));
    ds->post();
    EXPECT_EQ(figure(*ds, "AMT"), QStringLiteral("3850"));
    EXPECT_EQ(figure(*ds, "TAXAMT"), QStringLiteral("4350.5"));
    EXPECT_EQ(figure(*ds, "TAXJIN"), QStringLiteral("500.5"));
    ds->next();
    EXPECT_EQ(figure(*ds, "AMT"), QStringLiteral("33.33"));
}

NORVIK_ENGINE_TESTS(LineFiguresTest);
