#include "platform/DataSet.h"
#include "platform/DataSetCells.h"
#include "platform/Decimal.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>

namespace {

struct Case
{
    const char *name;
    QVariant value;
};

// What datasets hold: every kind a reader or a form writes, nulls of a
// type apart from no value, a null text apart from an empty one.
QList<Case> cases()
{
    return {
        {"no value", QVariant()},
        {"null text", QVariant(QMetaType::fromType<QString>())},
        {"null number", QVariant(QMetaType::fromType<double>())},
        {"null date", QVariant(QMetaType::fromType<QDate>())},
        {"text", QVariant(QStringLiteral("螺纹钢 HRB400"))},
        {"empty text", QVariant(QString(QLatin1String("")))},
        {"null string value", QVariant(QString())},
        {"exact number", QVariant::fromValue(Decimal::fromUnits(-1234567890123LL))},
        {"double", QVariant(2.675)},
        {"negative zero", QVariant(-0.0)},
        {"long", QVariant(qlonglong(-9000000000LL))},
        {"int", QVariant(-2147483647)},
        {"bool", QVariant(true)},
        {"date", QVariant(QDate(2026, 3, 15))},
        {"invalid date", QVariant(QDate())},
        {"date and time", QVariant(QDateTime(QDate(2026, 3, 15), QTime(8, 30, 15)))},
        {"date and time in UTC", QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC))},
        {"date and time at an offset", QVariant(QDateTime(QDate(2026, 3, 15), QTime(8, 0), Qt::OffsetFromUTC, 8 * 3600))},
        {"null date and time", QVariant(QMetaType::fromType<QDateTime>())},
        {"invalid date and time", QVariant(QDateTime())},
        {"bytes", QVariant(QByteArray("\x00\xff", 2))},
        {"float", QVariant(1.5f)},
    };
}

void expectSame(const QVariant &got, const QVariant &want, const char *name)
{
    EXPECT_EQ(got.typeId(), want.typeId()) << name;
    EXPECT_EQ(got.isValid(), want.isValid()) << name;
    EXPECT_EQ(got.isNull(), want.isNull()) << name;
    EXPECT_TRUE(got == want) << name;
    if (want.typeId() == QMetaType::QString) {
        EXPECT_EQ(got.toString().isNull(), want.toString().isNull()) << name;
    }
    if (want.typeId() == QMetaType::QDateTime) {
        EXPECT_EQ(got.toDateTime().timeSpec(), want.toDateTime().timeSpec()) << name;
        EXPECT_EQ(got.toDateTime().offsetFromUtc(), want.toDateTime().offsetFromUtc()) << name;
        EXPECT_EQ(got.toDateTime().time(), want.toDateTime().time()) << name;
    }
    if (want.typeId() == QMetaType::Double) {
        EXPECT_EQ(std::signbit(got.toDouble()), std::signbit(want.toDouble())) << name;
    }
}

} // namespace

TEST(DataSetCellsTest, EveryValueReadsBackAsTheVariantWritten)
{
    const QList<Case> all = cases();
    DataSetCells cells;
    cells.reset(int(all.size()));
    QVariantList row;
    for (const Case &c : all)
        row << c.value;
    cells.appendRow(row);
    // Written one by one over other values too, and as a whole row.
    cells.appendRow({});
    for (int i = 0; i < all.size(); ++i) {
        cells.setValue(1, i, QVariant(QStringLiteral("before")));
        cells.setValue(1, i, QVariant(QByteArray("x")));
        cells.setValue(1, i, all[i].value);
    }
    cells.appendRow({});
    cells.setRow(2, row);
    // A list handed over to be emptied: its texts are taken, the values the same.
    QVariantList handed = row;
    cells.appendRow(std::move(handed));
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < all.size(); ++i)
            expectSame(cells.value(r, i), all[i].value, all[i].name);
    const QVariantList back = cells.row(0);
    ASSERT_EQ(back.size(), all.size());
    for (int i = 0; i < all.size(); ++i)
        expectSame(back[i], all[i].value, all[i].name);
}

// A short list written down a column by place: each row holds the very
// value of its place, whatever the column held before (narrow numbers
// widened, exact numbers at a coarser step held finer, one kind or many);
// a place before the list or past it leaves the row as it was. A text of
// the list is held once however many rows name it.
TEST(DataSetCellsTest, AListedColumnWritesEachRowTheValueOfItsPlace)
{
    QList<QVariant> listed;
    for (const Case &c : cases())
        listed << c.value;
    listed << QVariant::fromValue(Decimal::fromUnits(1))                   // 0.000001
           << QVariant::fromValue(Decimal::fromUnits(-98765432109876543LL))
           << QVariant(QStringLiteral("盘螺 Φ8 HPB300"));
    const int places = int(listed.size());
    struct Before
    {
        const char *name;
        QVariant value;
    };
    // What the column held: nothing, small whole numbers, exact numbers of
    // whole yuan, one text.
    const Before befores[] = {
        {"empty", QVariant()},
        {"small whole", QVariant(qlonglong(3))},
        {"whole yuan", QVariant::fromValue(Decimal(12))},
        {"a text", QVariant(QStringLiteral("旧"))},
    };
    for (const Before &before : befores) {
        SCOPED_TRACE(before.name);
        DataSetCells cells;
        cells.reset(2);
        const int rows = 3 * places + 4;
        for (int r = 0; r < rows; ++r)
            cells.appendRow({r, before.value});
        // Places in a shuffled order, each three times, and two left alone.
        std::vector<int> which;
        for (int r = 0; r < rows; ++r)
            which.push_back(r == 5 ? -1 : r == 9 ? places + 2 : (r * 7) % places);
        const int from = 2;
        which.resize(size_t(rows - from));
        cells.setListed(1, from, listed, which);
        for (int r = 0; r < rows; ++r) {
            const int place = r < from ? -1 : which[size_t(r - from)];
            if (place < 0 || place >= places)
                expectSame(cells.value(r, 1), before.value, "left as it was");
            else
                expectSame(cells.value(r, 1), listed[place], cases().value(place, {"added", {}}).name);
            EXPECT_EQ(cells.value(r, 0).toInt(), r);
        }
        // Rows of one listed text share its one copy.
        const QString *first = nullptr;
        for (int r = from; r < rows; ++r) {
            if (which[size_t(r - from)] != places - 1)
                continue;
            const QString *text = cells.text(r, 1);
            ASSERT_NE(text, nullptr);
            if (!first)
                first = text;
            EXPECT_EQ(text, first) << r;
        }
    }
}

TEST(DataSetCellsTest, RowsMoveWithAllTheirCellsAndCopiesStayApart)
{
    DataSetCells cells;
    cells.reset(2);
    for (int i = 0; i < 4; ++i)
        cells.appendRow({QStringLiteral("r%1").arg(i), QVariant::fromValue(Decimal(i))});
    const DataSetCells kept = cells;

    cells.insertRow(1, {QStringLiteral("new")});
    cells.removeRow(3);             // r2
    cells.reorder({3, 0, 2, 1});    // r3, r0, r1, new
    cells.setValue(0, 1, QVariant::fromValue(Decimal(30)));

    const QStringList names{QStringLiteral("r3"), QStringLiteral("r0"), QStringLiteral("r1"), QStringLiteral("new")};
    const QList<QVariant> numbers{QVariant::fromValue(Decimal(30)), QVariant::fromValue(Decimal(0)),
                                  QVariant::fromValue(Decimal(1)), QVariant()};
    ASSERT_EQ(cells.rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(cells.value(r, 0).toString(), names[r]) << r;
        expectSame(cells.value(r, 1), numbers[r], "number");
    }
    // The copy taken before saw none of it.
    ASSERT_EQ(kept.rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(kept.value(r, 0).toString(), QStringLiteral("r%1").arg(r));
        expectSame(kept.value(r, 1), QVariant::fromValue(Decimal(r)), "kept number");
    }
    // Out of range: no value.
    EXPECT_FALSE(cells.value(4, 0).isValid());
    EXPECT_FALSE(cells.value(0, 2).isValid());
}

// A long read grows its columns many times over: every kind of cell (a
// text of its own, a kept variant, a number, a null) stays as written
// through the growing, a copy, and rows put in and taken out at the front
// and in the middle.
TEST(DataSetCellsTest, ALongColumnKeepsEveryCellThroughItsGrowing)
{
    constexpr int rows = 5000;
    const auto text = [](int i) { return QStringLiteral("单%1").arg(i); };
    const auto bytes = [](int i) { return QByteArray::number(i * 7); };
    DataSetCells cells;
    cells.reset(4);
    {
        DataSetCells::RowWriter out(cells);
        for (int i = 0; i < rows; ++i) {
            out.text(text(i));
            out.value(QVariant(bytes(i)));
            out.number(Decimal::fromUnits(qint64(i) * 10001));
            if (i % 3 == 0)
                out.null(QMetaType::fromType<QString>());
            out.endRow();
        }
    }
    const DataSetCells kept = cells;
    cells.insertRow(0, {QStringLiteral("首")});
    cells.removeRow(2501);          // the row written as 2500
    cells.insertRow(1000, {QVariant(), QVariant(QByteArray("中"))});

    // Row r of `cells` is row source(r) as written, or one put in (-1, -2).
    const auto source = [](int r) { return r == 0 ? -1 : r == 1000 ? -2 : r < 1000 ? r - 1 : r <= 2501 ? r - 2 : r - 1; };
    ASSERT_EQ(cells.rowCount(), rows + 1);
    for (int r = 0; r < cells.rowCount(); ++r) {
        const int i = source(r);
        if (i == -1) {
            EXPECT_EQ(cells.value(r, 0), QVariant(QStringLiteral("首")));
            EXPECT_FALSE(cells.value(r, 1).isValid());
            continue;
        }
        if (i == -2) {
            EXPECT_FALSE(cells.value(r, 0).isValid());
            EXPECT_EQ(cells.value(r, 1), QVariant(QByteArray("中")));
            continue;
        }
        ASSERT_EQ(cells.value(r, 0), QVariant(text(i))) << r;
        ASSERT_EQ(cells.value(r, 1), QVariant(bytes(i))) << r;
        ASSERT_EQ(cells.value(r, 2).value<Decimal>().units(), qint64(i) * 10001) << r;
        ASSERT_EQ(cells.isNullText(r, 3), i % 3 == 0) << r;
        ASSERT_EQ(cells.value(r, 3).isValid(), i % 3 == 0) << r;
    }
    // The copy taken before saw none of it.
    ASSERT_EQ(kept.rowCount(), rows);
    for (int i = 0; i < rows; i += 499) {
        EXPECT_EQ(kept.value(i, 0), QVariant(text(i)));
        EXPECT_EQ(kept.value(i, 1), QVariant(bytes(i)));
    }
}

TEST(DataSetCellsTest, ASharedTextIsHeldOnceAndAChangedOneApart)
{
    DataSetCells cells;
    cells.reset(1);
    const QString name = QStringLiteral("盘螺") + QString::number(8);
    for (int i = 0; i < 3; ++i)
        cells.appendRow({name});
    EXPECT_TRUE(cells.value(0, 0).toString().isSharedWith(cells.value(2, 0).toString()));
    QString changed = name;
    changed += QLatin1Char('X');
    cells.setValue(1, 0, changed);
    EXPECT_EQ(cells.value(1, 0).toString(), QStringLiteral("盘螺8X"));
    EXPECT_EQ(cells.value(0, 0).toString(), QStringLiteral("盘螺8"));
    EXPECT_EQ(cells.value(2, 0).toString(), QStringLiteral("盘螺8"));
}

// A bill's number written on its lines far apart (more texts between than
// a column's recent texts hold): one copy for all of them, whatever the
// caller hands over once the place is known, and another column given the
// same text shares that copy too.
TEST(DataSetCellsTest, ATextWrittenByItsPlaceIsOneCopyForEveryRowGivenIt)
{
    DataSetCells cells;
    cells.reset(2);
    const QString bill = QStringLiteral("RK-") + QString::number(2026031);
    quint32 places[2] = {0, 0};
    constexpr int Rows = 5000;
    {
        DataSetCells::RowWriter out(cells);
        for (int r = 0; r < Rows; ++r) {
            if (r % 2000 == 1) {
                const QString given = places[0] == 0 ? bill : QString();
                out.text(given, places[0]);
                out.text(given, places[1]);
            } else {
                out.text(QString::number(r));
                out.nullText();
            }
            out.endRow();
        }
    }
    ASSERT_EQ(cells.rowCount(), Rows);
    for (const int r : {1, 2001, 4001}) {
        SCOPED_TRACE(r);
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(cells.value(r, c), QVariant(bill));
            ASSERT_NE(cells.text(r, c), nullptr);
            EXPECT_TRUE(cells.text(r, c)->isSharedWith(*cells.text(1, 0)));
        }
    }
    for (const int r : {0, 2, 2000, 4002}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(cells.value(r, 0), QVariant(QString::number(r)));
        EXPECT_TRUE(cells.isNullText(r, 1));
    }
}

// The same of a text given as its bytes: a bill's number and a Chinese
// one written once for rows far apart, and an empty and a null one kept
// apart as the text written by its place keeps them.
TEST(DataSetCellsTest, BytesWrittenByTheirPlaceReadBackForEveryRowGivenThem)
{
    const QByteArray texts[] = {QByteArray("XS2026030001"), QStringLiteral("销售出库单").toUtf8(), QByteArray(""), QByteArray()};
    DataSetCells cells;
    cells.reset(1);
    quint32 places[std::size(texts)] = {};
    constexpr int Rows = 3000;
    {
        DataSetCells::RowWriter out(cells);
        for (int r = 0; r < Rows; ++r) {
            const size_t t = size_t(r) % std::size(texts);
            // Once placed, what the caller hands over is not read.
            const QByteArray given = places[t] == 0 ? texts[t] : QByteArray("?");
            out.text(given.isNull() ? nullptr : given.constData(), given.size(), places[t]);
            out.endRow();
        }
    }
    for (int r = 0; r < Rows; ++r) {
        const QByteArray &t = texts[size_t(r) % std::size(texts)];
        expectSame(cells.value(r, 0), QVariant(QString::fromUtf8(t)), ("row " + std::to_string(r)).c_str());
        if (HasFailure())
            return;
    }
}

namespace {

// Rows as a procedure hands them over: one number column at two places,
// one without a scale.
class PricedRows : public DataSet
{
protected:
    RowSet fetch() override
    {
        RowSet set;
        set.columns = {QStringLiteral("A"), QStringLiteral("B")};
        set.types = {QMetaType::Double, QMetaType::Double};
        set.scales = {2, -1};
        for (const QVariant &v : {QVariant::fromValue(Decimal::fromUnits(1004900)),
                                  QVariant::fromValue(Decimal::fromUnits(2254900)), QVariant(0.1),
                                  QVariant(QMetaType::fromType<double>())})
            set.rows.append({v, v});
        return set;
    }
};

} // namespace

TEST(DataSetCellsTest, AColumnSumsEachCellAsItReadsExactly)
{
    PricedRows rows;
    rows.open();
    // At two places: 1.00 + 2.25 + 0.10; without a scale: 1.0049 + 2.2549 + 0.1.
    EXPECT_EQ(rows.exactSum(0).toString(), QStringLiteral("3.35"));
    EXPECT_EQ(rows.exactSum(1).toString(), QStringLiteral("3.3598"));
    EXPECT_TRUE(rows.exactSum(2).isZero());
}

namespace {

// Rows handed over as they stand, read again on refresh.
class GivenRows : public DataSet
{
public:
    RowSet given;

protected:
    RowSet fetch() override { return given; }
};

RowSet rowsOf(const QStringList &columns, const QList<QMetaType::Type> &types, const QList<QVariantList> &rows)
{
    RowSet set;
    set.columns = columns;
    set.types = types;
    set.rows = rows;
    return set;
}

} // namespace

// A look-up fill over every row at once writes what the same look-up per
// row writes; a row without a match keeps what onCalcFields gave it.
TEST(DataSetCellsTest, ALookUpFillsWholeColumnsAsItWouldRowByRow)
{
    const QVariant noText{QMetaType::fromType<QString>()};
    GivenRows goods;
    goods.given = rowsOf({QStringLiteral("CODE"), QStringLiteral("FLAG"), QStringLiteral("NAME"), QStringLiteral("RATE")},
                         {QMetaType::QString, QMetaType::Int, QMetaType::QString, QMetaType::QString},
                         {{QStringLiteral("A"), 1, QStringLiteral("螺纹钢筋条"), QStringLiteral("1.5")},
                          {QStringLiteral("B"), 1, QStringLiteral("盘螺"), QStringLiteral("abc")},
                          {QStringLiteral("A"), 1, QStringLiteral("second"), QStringLiteral("9")},
                          {QStringLiteral("A"), 2, QStringLiteral("线材"), noText},
                          {QStringLiteral("N"), 1, noText, QStringLiteral("3")},
                          {noText, 1, QStringLiteral("无编码"), QStringLiteral("2")}});
    goods.open();
    const auto asNumber = [](const QVariant &v) { return v.isNull() ? 0.0 : v.toString().trimmed().toDouble(); };

    // One text in three rows, as a reader keeps a repeated text.
    const QString a = QString::fromLatin1("A");
    // byColumns: the fill over all rows; else the same look-up row by row.
    const auto lines = [&](bool byColumns) {
        auto rows = std::make_unique<GivenRows>();
        rows->given = rowsOf({QStringLiteral("GOODS"), QStringLiteral("FLAG")}, {QMetaType::QString, QMetaType::Int},
                             {{a, 1}, {QStringLiteral("B"), 1}, {a, 2}, {QStringLiteral("Z"), 1}, {noText, 1}, {a, 1},
                              {QStringLiteral("N"), 1}});
        rows->addCalculatedField(QStringLiteral("NAME"), FieldType::String, 4);
        rows->addCalculatedField(QStringLiteral("RATE"), FieldType::Float);
        rows->addCalculatedField(QStringLiteral("FIRST"), FieldType::String, 20);
        DataSet *ds = rows.get();
        const auto fields = [ds](const char *a, const char *b) {
            return QList<Field *>{ds->fieldByName(QLatin1String(a)), ds->fieldByName(QLatin1String(b))};
        };
        const QList<Field *> keys{goods.fieldByName(QStringLiteral("CODE")), goods.fieldByName(QStringLiteral("FLAG"))};
        rows->onCalcFields = [&goods, asNumber, keys, byColumns](DataSet &row) {
            EXPECT_FALSE(row.calculatingColumns());
            row.fieldByName(QStringLiteral("RATE"))->setValue(-1.0);
            if (byColumns)
                return;
            int r = goods.findRow(keys, {row.fieldByName(QStringLiteral("GOODS"))->value(),
                                         row.fieldByName(QStringLiteral("FLAG"))->value()});
            if (r >= 0) {
                row.fieldByName(QStringLiteral("NAME"))->setValue(goods.rowValue(r, 2));
                row.fieldByName(QStringLiteral("RATE"))->setValue(asNumber(goods.rowValue(r, 3)));
            }
            r = goods.findRow({keys[0]}, {row.fieldByName(QStringLiteral("GOODS"))->value()});
            if (r >= 0)
                row.fieldByName(QStringLiteral("FIRST"))->setValue(goods.rowValue(r, 2));
        };
        if (byColumns)
            rows->onCalcColumns = [&goods, asNumber, keys, ds, fields](DataSet &all) {
                EXPECT_TRUE(all.calculatingColumns());
                all.fillColumns(fields("GOODS", "FLAG"), goods, keys,
                                {{ds->fieldByName(QStringLiteral("NAME")), 2, nullptr},
                                 {ds->fieldByName(QStringLiteral("RATE")), 3, asNumber}});
                all.fillColumns({ds->fieldByName(QStringLiteral("GOODS"))}, goods, {keys[0]},
                                {{ds->fieldByName(QStringLiteral("FIRST")), 2, nullptr}});
            };
        rows->open();
        return rows;
    };
    const auto byColumns = lines(true);
    const auto byRows = lines(false);
    ASSERT_EQ(byColumns->recordCount(), 7);
    // The first look-up row of a key counts; the name is cut to its four places.
    const struct
    {
        const char *name;
        double rate;
        const char *first;
    } want[] = {{"螺纹钢筋", 1.5, "螺纹钢筋条"}, {"盘螺", 0, "盘螺"}, {"线材", 0, "螺纹钢筋条"},
                {nullptr, -1, nullptr}, {"无编码", 2, "无编码"}, {"螺纹钢筋", 1.5, "螺纹钢筋条"}, {nullptr, 3, nullptr}};
    for (int r = 0; r < 7; ++r) {
        SCOPED_TRACE(r);
        if (want[r].name)
            EXPECT_EQ(byColumns->rowValue(r, 2).toString(), QString::fromUtf8(want[r].name));
        else
            EXPECT_TRUE(byColumns->rowValue(r, 2).isNull());
        EXPECT_EQ(byColumns->rowValue(r, 3).toDouble(), want[r].rate);
        if (want[r].first)
            EXPECT_EQ(byColumns->rowValue(r, 4).toString(), QString::fromUtf8(want[r].first));
        for (int c = 0; c < byRows->fieldCount(); ++c) {
            const QVariant a = byColumns->rowValue(r, c);
            const QVariant b = byRows->rowValue(r, c);
            EXPECT_TRUE(a.typeId() == b.typeId() && a == b) << c << ": " << a.toString().toStdString() << " / "
                                                           << b.toString().toStdString();
        }
    }

    // Read again, the columns are filled again from the list as it is then.
    goods.close();
    goods.given.rows[0][2] = QStringLiteral("圆钢");
    goods.open();
    byColumns->refresh();
    EXPECT_EQ(byColumns->rowValue(0, 2).toString(), QStringLiteral("圆钢"));
    EXPECT_EQ(byColumns->rowValue(5, 4).toString(), QStringLiteral("圆钢"));
    EXPECT_EQ(byColumns->rowValue(3, 3).toDouble(), -1.0);
}

// A look-up by keys each their own (a bill's, two lines a bill) past the
// point where a column keeps them as their bytes, from a list whose keys
// and names are kept so too: each line gets its own bill's name, a line
// of a bill the list lacks none.
TEST(DataSetCellsTest, ALookUpByKeysEachTheirOwnFindsEachRowsOwn)
{
    constexpr int Bills = 5000, Missing = 777;
    const auto billOf = [](int n) { return QStringLiteral("B%1").arg(n, 6, 10, QLatin1Char('0')).toUtf8(); };
    const auto nameOf = [](int n) { return QStringLiteral("客户%1").arg(n); };
    const auto written = [](const QStringList &columns, int rows, const std::function<void(DataSetCells::RowWriter &, int)> &row) {
        RowSet set;
        set.columns = columns;
        set.types = QList<QMetaType::Type>(columns.size(), QMetaType::QString);
        set.cells = std::make_shared<DataSetCells>();
        set.cells->reset(int(columns.size()));
        DataSetCells::RowWriter out(*set.cells);
        for (int r = 0; r < rows; ++r) {
            row(out, r);
            out.endRow();
        }
        return set;
    };
    GivenRows bills;
    bills.given = written({QStringLiteral("ID"), QStringLiteral("NAME")}, Bills, [&](DataSetCells::RowWriter &out, int r) {
        const int n = Bills - 1 - r;
        const QByteArray id = billOf(n == Missing ? Bills : n), name = nameOf(n).toUtf8();
        out.text(id.constData(), id.size());
        out.text(name.constData(), name.size());
    });
    bills.open();
    GivenRows lines;
    lines.given = written({QStringLiteral("BILL")}, 2 * Bills, [&](DataSetCells::RowWriter &out, int r) {
        const QByteArray id = billOf(r / 2);
        out.text(id.constData(), id.size());
    });
    lines.addCalculatedField(QStringLiteral("NAME"), FieldType::String, 20);
    lines.onCalcColumns = [&](DataSet &all) {
        all.fillColumns({all.fieldByName(QStringLiteral("BILL"))}, bills, {bills.fieldByName(QStringLiteral("ID"))},
                        {{all.fieldByName(QStringLiteral("NAME")), 1, nullptr}});
    };
    lines.open();
    ASSERT_EQ(lines.recordCount(), 2 * Bills);
    for (int r = 0; r < lines.recordCount(); ++r) {
        const QVariant name = lines.rowValue(r, 1);
        if (r / 2 == Missing)
            ASSERT_TRUE(name.isNull()) << r;
        else
            ASSERT_EQ(name.toString(), nameOf(r / 2)) << r;
    }
}

namespace {

// A number's units (millionths) worked out by hand from its decimal text.
Decimal units(qint64 millionths)
{
    return Decimal::fromUnits(millionths);
}

} // namespace

// A column holds its cells narrow while they allow it and must give each
// back exactly once a wider or finer one comes: the values here come in
// an order that makes every earlier cell move (one-byte wholes, then two,
// four and eight bytes; whole yuan, then cents, then a millionth), some
// written over rows already filled, with texts, nulls and no value between
// that must not be touched by the numbers' moves.
TEST(DataSetCellsTest, NarrowCellsGiveBackEveryValueAfterWiderOnesCome)
{
    const QVariant nullText(QMetaType::fromType<QString>());
    const QString longText = QStringLiteral("热轧带肋钢筋 HRB400E Φ25×12000 首钢长治 ") + QString(300, QChar(0x94A2));
    // Per column, in the order written; the same values read back.
    const QList<QVariantList> columns{
        // Whole numbers of each width, both signs.
        {QVariant(qlonglong(0)), QVariant(qlonglong(-128)), QVariant(qlonglong(127)), QVariant(qlonglong(-129)),
         QVariant(qlonglong(40000)), QVariant(qlonglong(-2147483648LL)), QVariant(qlonglong(2147483648LL)),
         QVariant(qlonglong(std::numeric_limits<qint64>::min())), QVariant(qlonglong(std::numeric_limits<qint64>::max()))},
        // Exact numbers: 5, 4500, 0.5 (step to tenths), -12345.67 (cents),
        // 2.675, 0.000001 (millionths), then 999 999 999 999.999999.
        {QVariant::fromValue(units(5000000)), QVariant::fromValue(units(4500000000LL)),
         QVariant::fromValue(units(500000)), QVariant::fromValue(units(-12345670000LL)),
         QVariant::fromValue(units(2675000)), QVariant::fromValue(units(1)),
         QVariant::fromValue(units(999999999999999999LL))},
        // Numbers among texts, nulls and no value: only the numbers move.
        {QVariant::fromValue(units(3000000)), QVariant(QStringLiteral("盘螺")), nullText, QVariant(),
         QVariant::fromValue(units(-7000000)), QVariant(longText), QVariant::fromValue(units(1250000)),
         QVariant(QStringLiteral("盘螺")), QVariant::fromValue(units(0)), QVariant(qlonglong(100)),
         QVariant::fromValue(units(10))},
        // Days and texts of one kind each after the first cells.
        {QVariant(QDate(2026, 3, 1)), QVariant(QDate(1900, 1, 1)), QVariant(QDate(2026, 3, 31)), QVariant(true),
         QVariant(QDate(9999, 12, 31))},
    };
    qsizetype rows = 0;
    for (const QVariantList &c : columns)
        rows = std::max(rows, c.size());
    const auto want = [&](int c, int r) { return r < columns[c].size() ? columns[c][r] : QVariant(); };
    const auto check = [&](const DataSetCells &cells, const char *how) {
        SCOPED_TRACE(how);
        ASSERT_EQ(cells.rowCount(), rows);
        for (int c = 0; c < columns.size(); ++c)
            for (int r = 0; r < rows; ++r)
                expectSame(cells.value(r, c), want(c, r), qPrintable(QStringLiteral("column %1 row %2").arg(c).arg(r)));
    };

    // Row by row, as a reader fills.
    DataSetCells appended;
    appended.reset(int(columns.size()));
    for (int r = 0; r < rows; ++r) {
        QVariantList row;
        for (int c = 0; c < columns.size(); ++c)
            row << want(c, r);
        appended.appendRow(row);
    }
    check(appended, "appended");

    // Over rows filled first with the narrowest values, in the order of the
    // table: each write may move the cells before and after it.
    DataSetCells written;
    written.reset(int(columns.size()));
    for (int r = 0; r < rows; ++r)
        written.appendRow({QVariant(qlonglong(1)), QVariant::fromValue(Decimal(1)), QVariant::fromValue(Decimal(1)),
                           QVariant(QDate(2026, 3, 1))});
    const DataSetCells before = written;
    for (int r = 0; r < rows; ++r)
        written.setRow(r, {want(0, r), want(1, r), want(2, r), want(3, r)});
    check(written, "written over");
    // The copy taken before kept its own narrow cells.
    for (int r = 0; r < rows; ++r)
        expectSame(before.value(r, 1), QVariant::fromValue(Decimal(1)), "copy");

    // Put in at the front, one after another: the last written is first.
    DataSetCells inserted;
    inserted.reset(int(columns.size()));
    for (int r = int(rows) - 1; r >= 0; --r)
        inserted.insertRow(0, {want(0, r), want(1, r), want(2, r), want(3, r)});
    check(inserted, "inserted");

    // Units as held by a number cell, and a copy into a column of whole
    // numbers only: 2.675 stays 2.675.
    qint64 held = 0;
    ASSERT_TRUE(appended.number(4, 1, &held));
    EXPECT_EQ(held, 2675000);
    DataSetCells target;
    target.reset(1);
    target.appendRow({QVariant::fromValue(Decimal(8))});
    target.copyCell(0, 0, appended, 4, 1);
    expectSame(target.value(0, 0), QVariant::fromValue(units(2675000)), "copied cell");
    // Equal values name themselves alike however the column held them then.
    EXPECT_EQ(appended.identity(0, 2), inserted.identity(0, 2));
    EXPECT_NE(appended.identity(0, 2), appended.identity(4, 2));
}

// Sorting and finding read cells as they are held: a sort by a column of
// narrow numbers and texts, then a find, after a fill that changed the
// column's width and step part-way.
TEST(DataSetCellsTest, AFilledColumnSortsAndFindsByItsValues)
{
    GivenRows lines;
    QList<QVariantList> rows;
    // Amounts: whole yuan first, cents later, one past four bytes of cents.
    const qint64 amounts[] = {3000000, 12000000, -5000000, 1250000, 25000000000000LL, 990000, 0};
    const char *names[] = {"圆钢", "螺纹钢", "盘螺", "线材", "角钢", "工字钢", "槽钢"};
    for (int i = 0; i < 7; ++i)
        rows.append({QVariant::fromValue(units(amounts[i])), QString::fromUtf8(names[i])});
    lines.given = rowsOf({QStringLiteral("AMT"), QStringLiteral("NAME")}, {QMetaType::Double, QMetaType::QString}, rows);
    lines.given.scales = {2, -1};
    lines.setRowOrder([](const DataSet &read) {
        std::vector<int> order(size_t(read.recordCount()));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&read](int a, int b) {
            return read.rowValue(a, 0).value<Decimal>() < read.rowValue(b, 0).value<Decimal>();
        });
        return order;
    });
    lines.open();
    // By hand: -5, 0, 0.99, 1.25, 3, 12, 25 000 000.
    const char *sorted[] = {"盘螺", "槽钢", "工字钢", "线材", "圆钢", "螺纹钢", "角钢"};
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(lines.rowValue(r, 1).toString(), QString::fromUtf8(sorted[r])) << r;
    EXPECT_EQ(lines.rowValue(6, 0).value<Decimal>().units(), 25000000000000LL);
    const QList<Field *> key{lines.fieldByName(QStringLiteral("AMT"))};
    EXPECT_EQ(lines.findRow(key, {QVariant::fromValue(units(1250000))}), 3);
    EXPECT_EQ(lines.findRow(key, {QVariant::fromValue(units(990000))}), 2);
    EXPECT_EQ(lines.findRow(key, {QVariant::fromValue(units(980000))}), -1);
    const QList<Field *> name{lines.fieldByName(QStringLiteral("NAME"))};
    EXPECT_EQ(lines.findRow(name, {QStringLiteral("角钢")}), 6);
}

// A writer's rows may leave their last columns unwritten (a dataset's
// calculated ones, or a short row): every column still holds a cell for
// every row, without a value, and rows after them land where they belong.
TEST(DataSetCellsTest, RowsLeavingTheirLastColumnsUnwrittenKeepEveryColumnInStep)
{
    // Columns written per row: runs of one width, a width changing each
    // row, none at all, and a column (4) never written by a writer.
    const int widths[] = {4, 4, 1, 1, 1, 4, 0, 2, 2, 3, 3, 4, 1, 0, 0, 2};
    constexpr int kWidth = 5;
    const auto text = [](int r, int c) { return QStringLiteral("行%1列%2").arg(r).arg(c); };
    DataSetCells cells;
    cells.reset(kWidth);
    const int rows = int(std::size(widths));
    // Two writers, the second taking up where the first left.
    for (const auto &[from, to] : {std::pair{0, 7}, std::pair{7, rows}}) {
        DataSetCells::RowWriter out(cells);
        for (int r = from; r < to; ++r) {
            for (int c = 0; c < widths[r]; ++c)
                out.text(text(r, c));
            out.endRow();
        }
    }
    cells.appendRow({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                     QStringLiteral("e")});
    ASSERT_EQ(cells.rowCount(), rows + 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kWidth; ++c) {
            if (c < widths[r])
                EXPECT_EQ(cells.value(r, c), QVariant(text(r, c))) << r << "," << c;
            else
                EXPECT_FALSE(cells.hasValue(r, c)) << r << "," << c;
        }
    EXPECT_EQ(cells.row(rows), (QVariantList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                             QStringLiteral("d"), QStringLiteral("e")}));
    // A cell left without a value takes one like any other.
    cells.setValue(rows - 1, 4, QVariant::fromValue(Decimal::fromUnits(1500000)));
    EXPECT_EQ(cells.value(rows - 1, 4).value<Decimal>().units(), 1500000);
    EXPECT_FALSE(cells.hasValue(rows - 2, 4));
    EXPECT_EQ(cells.value(rows, 4), QVariant(QStringLiteral("e")));
}

// A look-up row serving many rows gives each of them the same value, of
// any kind, whether the fill writes it by its cell or makes it again, and
// a row written again later leaves the others theirs; a number of a finer
// scale coming later does not change the ones before.
TEST(DataSetCellsTest, ALookUpRowGivesEveryRowItServesTheSameValue)
{
    const QList<Case> all = cases();
    GivenRows list;
    QList<QVariantList> listRows;
    for (int i = 0; i < all.size(); ++i)
        listRows.append({QStringLiteral("K%1").arg(i), all[i].value});
    // Numbers into a field of no scale: 7, then 0.5, then a millionth.
    const qint64 amounts[] = {7000000, 500000, 1};
    for (int i = 0; i < 3; ++i)
        listRows.append({QStringLiteral("N%1").arg(i), QVariant::fromValue(Decimal::fromUnits(amounts[i]))});
    list.given = rowsOf({QStringLiteral("ID"), QStringLiteral("VALUE")}, {QMetaType::QString, QMetaType::QByteArray},
                        listRows);
    list.open();

    // Each key three times, far apart, and a key the list lacks between.
    QList<QVariantList> lineRows;
    QStringList keys;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < all.size(); ++i)
            keys << QStringLiteral("K%1").arg((i * 7 + round) % all.size());
        keys << QStringLiteral("none");
    }
    for (const char *key : {"N0", "N0", "N1", "N0", "N2", "N0", "N1", "N2"})
        keys << QString::fromLatin1(key);
    for (const QString &key : std::as_const(keys))
        lineRows.append({key, int(lineRows.size())});
    GivenRows lines;
    lines.given = rowsOf({QStringLiteral("ID"), QStringLiteral("SEQ")}, {QMetaType::QString, QMetaType::Int}, lineRows);
    // A later fill-in writing one row alone, each value's first, with a
    // value kept as a variant.
    GivenRows later;
    QList<QVariantList> laterRows;
    for (int i = 0; i < all.size(); ++i)
        laterRows.append({int(keys.indexOf(QStringLiteral("K%1").arg(i))), QByteArray("later")});
    later.given = rowsOf({QStringLiteral("SEQ"), QStringLiteral("VALUE")}, {QMetaType::Int, QMetaType::QByteArray},
                         laterRows);
    later.open();
    lines.addCalculatedField(QStringLiteral("ASIS"), FieldType::Unknown);
    lines.addCalculatedField(QStringLiteral("MADE"), FieldType::Unknown);
    lines.addCalculatedField(QStringLiteral("KEPT"), FieldType::Unknown);
    lines.addCalculatedField(QStringLiteral("AMOUNT"), FieldType::Float);
    lines.onCalcColumns = [&list, &later](DataSet &rows) {
        const auto same = [](const QVariant &v) { return v; };
        const QList<Field *> rowKey{rows.fieldByName(QStringLiteral("ID"))};
        const QList<Field *> listKey{list.fieldByName(QStringLiteral("ID"))};
        rows.fillColumns(rowKey, list, listKey,
                         {{rows.fieldByName(QStringLiteral("ASIS")), 1, nullptr},
                          {rows.fieldByName(QStringLiteral("MADE")), 1, same},
                          {rows.fieldByName(QStringLiteral("KEPT")), 1, same, QStringLiteral("same")}});
        rows.fillColumns(rowKey, list, listKey, {{rows.fieldByName(QStringLiteral("AMOUNT")), 1, nullptr}});
        rows.fillColumns({rows.fieldByName(QStringLiteral("SEQ"))}, later, {later.fieldByName(QStringLiteral("SEQ"))},
                         {{rows.fieldByName(QStringLiteral("MADE")), 1, nullptr}});
    };
    lines.open();
    ASSERT_EQ(lines.recordCount(), keys.size());
    for (int r = 0; r < keys.size(); ++r) {
        const QString &key = keys[r];
        SCOPED_TRACE(key.toStdString());
        if (key == QLatin1String("none")) {
            for (int c = 2; c <= 5; ++c)
                EXPECT_FALSE(lines.rowValue(r, c).isValid()) << c;
            continue;
        }
        if (key.startsWith(QLatin1Char('N')))
            continue;
        const Case &c = all[key.mid(1).toInt()];
        const bool first = keys.indexOf(key) == r;
        if (first)
            EXPECT_EQ(lines.rowValue(r, 3), QVariant(QByteArray("later"))) << c.name;
        for (int column = 2; column <= 4; ++column) {
            if (first && column == 3)
                continue;
            const QVariant got = lines.rowValue(r, column);
            if (!c.value.isValid() || c.value.isNull())
                EXPECT_FALSE(got.isValid() && !got.isNull()) << c.name;
            else
                expectSame(got, c.value, c.name);
        }
    }
    const std::pair<const char *, qint64> numbers[] = {{"N0", 7000000}, {"N1", 500000}, {"N2", 1}};
    for (int r = 0; r < keys.size(); ++r)
        for (const auto &[key, want] : numbers)
            if (keys[r] == QLatin1String(key))
                EXPECT_EQ(lines.rowValue(r, 5).value<Decimal>().units(), want) << r;
}

// Rows appended from other cells, a stretch at a time and from several
// sources: each cell reads as the value written there, whatever the cells
// here held before (numbers at a coarser step, narrower whole numbers,
// one kind only), texts a reader wrote as UTF-8 repeated or each its own,
// and the columns the sources lack given no value.
TEST(DataSetCellsTest, RowsAppendedFromOtherCellsReadAsTheyWereWritten)
{
    const QList<Case> all = cases();
    const int width = int(all.size());
    // Here: a row of every kind, then one whose numbers are whole and
    // coarse, and two columns more than the sources have.
    DataSetCells here;
    here.reset(width + 3);
    QVariantList first;
    for (const Case &c : all)
        first << c.value;
    first << QVariant(QStringLiteral("盘螺")) << QVariant(qlonglong(5)) << QVariant::fromValue(Decimal::fromUnits(100000000));
    here.appendRow(first);
    QVariantList coarse(width + 3, QVariant(1));
    coarse[width + 2] = QVariant::fromValue(Decimal::fromUnits(200000000));
    here.appendRow(coarse);
    std::vector<QVariantList> want = {first, coarse};

    // Each source: the cases in turn down each column, a text of a few
    // (a unit) and one of its own per row (a bill's number), both as a
    // reader writes them, and an exact number of a finer step each row.
    const auto source = [&](int rows, int shift, DataSetCells &cells) {
        cells.reset(width + 2);
        DataSetCells::RowWriter out(cells);
        for (int r = 0; r < rows; ++r) {
            QVariantList row;
            for (int c = 0; c < width; ++c) {
                const QVariant &v = all[(r + c + shift) % width].value;
                out.value(v);
                row << v;
            }
            const QByteArray unit = QStringLiteral("吨%1").arg((r + shift) % 3).toUtf8();
            out.text(unit.constData(), unit.size());
            const QByteArray bill = QStringLiteral("XS%1-%2").arg(shift).arg(r, 6, 10, QLatin1Char('0')).toUtf8();
            out.text(bill.constData(), bill.size());
            out.endRow();
            row << QString::fromUtf8(unit) << QString::fromUtf8(bill) << QVariant();
            want.push_back(row);
        }
    };
    DataSetCells one, two;
    // Past the look a reader takes before it stops pooling own texts.
    source(5000, 0, one);
    source(7, 3, two);
    DataSetCells::TextPlaces places;
    here.appendRows(one, 0, 1, places);
    here.appendRows(one, 1, 2999, places);
    here.appendRows(one, 3000, 2000, places);
    here.appendRows(two, 0, 7, places);
    ASSERT_EQ(here.rowCount(), int(want.size()));
    ASSERT_EQ(here.width(), width + 3);
    for (int r = 0; r < here.rowCount(); ++r)
        for (int c = 0; c < here.width(); ++c) {
            const std::string name = "row " + std::to_string(r) + ", column " + std::to_string(c);
            expectSame(here.value(r, c), want[size_t(r)][c], name.c_str());
            if (HasFailure())
                return;
        }
    // One copy of each unit however many rows and sources bring it.
    const QString *a = here.text(2, width);
    const QString *b = here.text(2 + 5000 + 3, width);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    quint32 pa = 0, pb = 0;
    ASSERT_TRUE(here.textIndex(2, width, &pa) && here.textIndex(2 + 5000 + 3, width, &pb));
    EXPECT_EQ(pa, pb);
}

// Texts a reader gives each its own (bill numbers), before the column
// finds them so and after: Chinese ones, a line's text shared with the line before, lengths
// that take one, two and three bytes to write, and a null and an empty text
// among them. Each reads back as written, in copies and moved rows too, and
// a look-up copies them into another column within its longest.
TEST(DataSetCellsTest, TextsEachTheirOwnReadBackAsWritten)
{
    const auto textOf = [](int r) {
        if (r == 100)
            return QString(130, QLatin1Char('y'));
        if (r == 8500)
            return QString(200, QChar(u'钢'));          // 600 bytes
        if (r == 8501)
            return QString(20000, QLatin1Char('x'));
        if (r % 1000 == 7)
            return QStringLiteral("销售出库XS2026-%1").arg(r / 2);
        return QStringLiteral("XS2026-%1").arg(r / 2, 7, 10, QLatin1Char('0'));    // two lines a bill
    };
    constexpr int Rows = 9000;
    DataSetCells cells;
    cells.reset(1);
    {
        DataSetCells::RowWriter out(cells);
        for (int r = 0; r < Rows; ++r) {
            if (r == 8600) {
                out.nullText();
            } else if (r == 8602) {
                out.text("", 0);
            } else {
                const QByteArray utf8 = textOf(r).toUtf8();
                out.text(utf8.constData(), utf8.size());
            }
            out.endRow();
        }
    }
    const auto want = [&](int r) {
        return r == 8600 ? QVariant(QMetaType::fromType<QString>()) : r == 8602 ? QVariant(QLatin1String("")) : QVariant(textOf(r));
    };
    const auto expectAll = [&](const DataSetCells &got, const std::vector<int> &rowOf) {
        for (int r = 0; r < got.rowCount(); ++r) {
            expectSame(got.value(r, 0), want(rowOf[size_t(r)]), ("row " + std::to_string(r)).c_str());
            if (HasFailure())
                return;
        }
    };
    std::vector<int> rowOf(Rows);
    std::iota(rowOf.begin(), rowOf.end(), 0);
    expectAll(cells, rowOf);

    // A copy changed in one row; then rows moved and removed.
    DataSetCells copy = cells;
    copy.setValue(10, 0, QStringLiteral("改"));
    EXPECT_EQ(copy.value(10, 0).toString(), QStringLiteral("改"));
    EXPECT_EQ(copy.value(11, 0).toString(), textOf(11));
    expectSame(cells.value(10, 0), want(10), "row 10 of the original");
    std::vector<int> order(rowOf.rbegin(), rowOf.rend());
    cells.reorder(order);
    cells.removeRow(0);
    order.erase(order.begin());
    expectAll(cells, order);

    // Copied by a look-up into a column of 14 characters at most.
    DataSetCells to;
    to.reset(1);
    const struct
    {
        int row;        // as written
        bool copied;
    } copies[] = {{8501, false}, {7, true}, {8, true}, {9, true}, {4007, false}, {8500, false}, {8998, true}};
    for (int i = 0; i < int(std::size(copies)); ++i)
        to.appendRow({QVariant()});
    DataSetCells::TextCopy texts(to, 0, cells, 0, 14);
    for (int i = 0; i < int(std::size(copies)); ++i) {
        SCOPED_TRACE(copies[i].row);
        ASSERT_EQ(texts.copy(i, Rows - 2 - copies[i].row), copies[i].copied);
        if (copies[i].copied)
            expectSame(to.value(i, 0), want(copies[i].row), "copied");
    }
    EXPECT_EQ(to.value(1, 0).toString(), QStringLiteral("销售出库XS2026-3"));
    EXPECT_EQ(to.value(3, 0).toString(), QStringLiteral("XS2026-0000004"));
}
