/*
 * Runs random writes against the database and, in step with them, against a model of the bills in
 * memory, then compares sums read through SQL with sums worked out from the model. Each helper
 * that writes a row must make the same change in the model, or the next comparison fails.
 * expectTotalsMatchBills refreshes the totals of a book before it reads them, and both sides are
 * turned into text so that a mismatch shows whole rows. The random choices all draw on one
 * generator, so an added or removed draw changes every later one.
 */
#include "database/AccountSet.h"
#include "database/DayTotals.h"
#include "platform/Decimal.h"
#include "platform/Money.h"
#include "support/TestDatabase.h"

#include <QDate>
#include <QMap>
#include <QSqlQuery>

#include <array>
#include <random>

// The other stock-in and stock-out bills' totals per day and item, and per
// month, against figures worked out here from the bills written: random
// bills, posted or not, edited, cancelled and deleted after posting.
class WarehouseDayTotalsTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        // The code of each item is its id with C in place of G; expected relies on this to get
        // from a line's goods to the GOODSCODE the views group by.
        conn->exec(QStringLiteral("INSERT INTO GOODS (GOODSID, CODE, NAME) VALUES ('G1', 'C1', 'a'), ('G2', 'C2', 'b'), "
                                  "('G3', 'C3', 'c')"));
    }

    struct Line
    {
        QString item;
        QString goods;
        QString store;
        int pieces = 0;
        Decimal weight;
        int priceType = 1;
        Decimal price;
    };
    // In the master table type is written to CLIENTID, employee to EMPID and department to
    // BUMENID.
    struct Bill
    {
        bool stockIn = true;
        QDate date;
        QString type;
        QString employee;
        QString department;
        bool posted = false;
        QList<Line> lines;
    };
    // Weight, pieces, amount.
    using Figures = std::array<Decimal, 3>;

    // Both ends are included, and from must not exceed to, so a caller that picks an index needs a
    // list that is not empty.
    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); }

    // The direction decides which pair of tables holds the bill, so stockIn must stay as it was
    // when the bill was written.
    static QString master(const Bill &b) { return b.stockIn ? QStringLiteral("STOREQTRKM") : QStringLiteral("STOREQTCKM"); }
    static QString detail(const Bill &b) { return b.stockIn ? QStringLiteral("STOREQTRKD") : QStringLiteral("STOREQTCKD"); }

    // A line's amount as its bill shows it: the weight or the pieces times
    // the price, to the cent; another price type has none. The prices are
    // whole tens for weights and cents for pieces, so no amount lies
    // half-way between two cents.
    static Decimal amount(const Line &l)
    {
        // For example 1.234 × 3010 = 3714.34: three decimals times a whole ten leave at most two,
        // so nothing is lost to rounding.
        if (l.priceType == 1)
            return Money::roundCents(l.weight * l.price);
        if (l.priceType == 0)
            return Money::roundCents(Decimal(l.pieces) * l.price);
        return Decimal();
    }

    Line randomLine(const QString &billId, int n)
    {
        static const char *const goods[] = {"G1", "G2", "G3"};
        Line l;
        l.item = QStringLiteral("%1-%2").arg(billId).arg(n);
        l.goods = QLatin1String(goods[pick(0, 2)]);
        l.store = pick(0, 1) ? QStringLiteral("S1") : QStringLiteral("S2");
        l.pieces = pick(0, 30);
        // The fraction is padded to three digits: 4 and 37 give 4.037, where unpadded they would
        // read 4.37.
        l.weight = *Decimal::parse(QStringLiteral("%1.%2").arg(pick(0, 9)).arg(pick(0, 999), 3, 10, QLatin1Char('0')));
        // About one line in six gets type 2, which adds weight and pieces to the sums but no
        // amount; the rest split evenly between 0 and 1.
        l.priceType = pick(0, 5) == 0 ? 2 : pick(0, 1);
        l.price = l.priceType == 1 ? Decimal(pick(300, 600) * 10)
                                   : *Decimal::parse(QStringLiteral("%1.%2").arg(pick(10, 99)).arg(pick(0, 99), 2, 10, QLatin1Char('0')));
        return l;
    }

    // Writes the database row only; the caller also has to put the line into the bill's lines.
    void writeLine(const Bill &b, const QString &billId, const Line &l)
    {
        conn->exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, PRICETYPE, UNITPRICE) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)").arg(detail(b)),
                   {l.item, billId, l.goods, l.store, l.pieces, l.weight.toVariant(), l.priceType,
                    l.price.toVariant()});
    }

    void newBill()
    {
        // The serial only grows, so the id of a deleted bill is not used again.
        const QString id = QStringLiteral("W%1").arg(++serial, 4, 10, QLatin1Char('0'));
        Bill b;
        b.stockIn = pick(0, 1);
        // Stopping at day 28 keeps the date valid in February too, and the months span those the
        // compared ranges cover.
        b.date = QDate(2026, pick(2, 4), pick(1, 28));
        b.type = pick(0, 1) ? QStringLiteral("T1") : QStringLiteral("T2");
        b.employee = pick(0, 1) ? QStringLiteral("E1") : QStringLiteral("E2");
        b.department = pick(0, 1) ? QStringLiteral("D1") : QStringLiteral("D2");
        for (int n = pick(1, 3); n > 0; --n)
            b.lines << randomLine(id, n);
        conn->exec(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID, EMPID, BUMENID, FLAGPOST) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, 0)").arg(master(b)),
                   {id, id, conn->toDb(b.date), b.date.toString(QStringLiteral("yyyyMM")), b.type, b.employee,
                    b.department});
        for (const Line &l : std::as_const(b.lines))
            writeLine(b, id, l);
        bills.insert(id, b);
    }

    void setPosted(const QString &id, bool posted)
    {
        // The operator would add an empty bill for an unknown id, so the id has to be one already
        // in the map.
        Bill &b = bills[id];
        conn->exec(QStringLiteral("UPDATE %1 SET FLAGPOST = ? WHERE BILLID = ?").arg(master(b)), {posted ? 1 : 0, id});
        b.posted = posted;
    }

    // One random write: a new bill, a posting or its cancel, or a change to
    // a posted bill's head or lines, or its deletion.
    void step()
    {
        const QStringList ids = bills.keys();
        // Of the nine actions two add a bill and two flip its posting, so these come up twice as
        // often as each of the others. With no bills left, the only choice is a new one.
        const int action = ids.isEmpty() ? 0 : pick(0, 8);
        if (action <= 1) {
            newBill();
            return;
        }
        const QString id = ids[pick(0, int(ids.size()) - 1)];
        // A reference into the map, so the changes below reach the model directly; it must not be
        // used once the bill is removed.
        Bill &b = bills[id];
        switch (action) {
        case 2:
        case 3: setPosted(id, !b.posted); break;
        case 4: {
            // The new date may fall in another month and the department always changes, so a
            // posted bill's figures must move between days, and at times between months.
            b.date = QDate(2026, pick(2, 4), pick(1, 28));
            b.department = b.department == QLatin1String("D1") ? QStringLiteral("D2") : QStringLiteral("D1");
            conn->exec(QStringLiteral("UPDATE %1 SET BILLDATE = ?, BUMENID = ? WHERE BILLID = ?").arg(master(b)),
                       {conn->toDb(b.date), b.department, id});
            break;
        }
        case 5: {
            Line &l = b.lines[pick(0, int(b.lines.size()) - 1)];
            // Only weight, goods, price type and price are taken from this line. The item number,
            // store and pieces stay, so the number 0 is never written.
            const Line other = randomLine(id, 0);
            l.weight = other.weight;
            l.goods = other.goods;
            l.priceType = other.priceType;
            l.price = other.price;
            conn->exec(QStringLiteral("UPDATE %1 SET QUANTITY = ?, GOODSID = ?, PRICETYPE = ?, UNITPRICE = ? WHERE ITEMNO = ?")
                           .arg(detail(b)),
                       {l.weight.toVariant(), l.goods, l.priceType, l.price.toVariant(), l.item});
            break;
        }
        case 6: {
            // The offset keeps the new number clear of 1 to 3, which newBill hands out.
            const Line l = randomLine(id, int(b.lines.size()) + 10 + pick(0, 1000));
            writeLine(b, id, l);
            b.lines << l;
            break;
        }
        case 7:
            // The last line is never taken, as the edit in case 5 needs at least one to pick from.
            if (b.lines.size() > 1) {
                const Line l = b.lines.takeAt(pick(0, int(b.lines.size()) - 1));
                conn->exec(QStringLiteral("DELETE FROM %1 WHERE ITEMNO = ?").arg(detail(b)), {l.item});
            }
            break;
        default:
            // The table names are worked out from b, so the model's entry is removed last.
            conn->exec(QStringLiteral("DELETE FROM %1 WHERE BILLID = ?").arg(detail(b)), {id});
            conn->exec(QStringLiteral("DELETE FROM %1 WHERE BILLID = ?").arg(master(b)), {id});
            bills.remove(id);
            break;
        }
    }

    // The goods summary's figures per item code of a book over a range,
    // worked out from the bills as written.
    QMap<QString, Figures> expected(bool stockIn, const QDate &first, const QDate &last, const QString &employee = {})
    {
        QMap<QString, Figures> sums;
        for (const Bill &b : std::as_const(bills)) {
            // Unposted bills count for nothing, both end dates belong to the range, and an empty
            // employee means no filter.
            if (b.stockIn != stockIn || !b.posted || b.date < first || b.date > last
                || (!employee.isEmpty() && b.employee != employee))
                continue;
            for (const Line &l : b.lines) {
                Figures &f = sums[QStringLiteral("C") + l.goods.mid(1)];
                f[0] += l.weight;
                f[1] += Decimal(l.pieces);
                f[2] += amount(l);
            }
        }
        return sums;
    }

    QMap<QString, Figures> read(const QString &sql)
    {
        QMap<QString, Figures> sums;
        QSqlQuery q = conn->prepareExact(sql);
        // A failed query is recorded as a test failure and gives an empty result, so the remaining
        // comparisons still run.
        if (!q.exec()) {
            ADD_FAILURE() << sql.toStdString();
            return sums;
        }
        while (q.next()) {
            Figures f;
            // Column 0 is the item code, so the query must select weight, pieces and amount after
            // it, in the order of Figures.
            for (int c = 0; c < 3; ++c)
                f[c] = SqlConnection::decimalValue(q, 1 + c);
            // A group of nothing but lines taken back leaves no row here.
            if (!(f[0].isZero() && f[1].isZero() && f[2].isZero()))
                sums.insert(q.value(0).toString(), f);
        }
        return sums;
    }

    static std::string text(const QMap<QString, Figures> &sums)
    {
        QStringList rows;
        // The map runs in key order, so equal sums give equal text. Groups of zeros are skipped
        // because a line with no weight and no pieces still makes an entry in expected.
        for (auto it = sums.begin(); it != sums.end(); ++it)
            if (!(it.value()[0].isZero() && it.value()[1].isZero() && it.value()[2].isZero()))
                rows << QStringLiteral("%1|%2|%3|%4").arg(it.key(), it.value()[0].toString(), it.value()[1].toString(),
                                                          it.value()[2].toString());
        return rows.join(QLatin1Char('\n')).toStdString();
    }

    // Each book's goods summary over ranges of whole months, days and both,
    // from the kept totals, the lines' view and the bills written alike.
    void expectTotalsMatchBills()
    {
        const struct
        {
            DayTotals::Book book;
            bool stockIn;
            const char *lines;
        } books[] = {{DayTotals::Book::StockIn, true, "VIEWQTRKGOODSCODE"},
                     {DayTotals::Book::StockOut, false, "VIEWQTCKGOODSCODE"}};
        const struct
        {
            QDate first, last;
        } ranges[] = {
            {QDate(2026, 3, 1), QDate(2026, 3, 31)},        // a whole month
            {QDate(2026, 2, 1), QDate(2026, 4, 30)},        // three
            {QDate(2026, 2, 10), QDate(2026, 3, 31)},       // days, then a month
            {QDate(2026, 3, 1), QDate(2026, 4, 17)},        // a month, then days
            {QDate(2026, 3, 5), QDate(2026, 3, 25)},        // no whole month
            {QDate(2026, 3, 12), QDate(2026, 3, 12)},       // one day
        };
        // The last placeholder takes a further condition that starts with " AND", or an empty
        // string for none.
        const QString summed = QStringLiteral("SELECT GOODSCODE, SUM(QUANTITY), SUM(UNITQTY), SUM(AMT) FROM %1 "
                                              "WHERE BILLDATE >= '%2' AND BILLDATE <= '%3'%4 GROUP BY GOODSCODE");
        for (const auto &b : books) {
            SCOPED_TRACE(b.lines);
            // One call per book is enough, since the ranges below only read.
            DayTotals::refresh(*conn, b.book);
            for (const auto &r : ranges) {
                SCOPED_TRACE(r.first.toString(Qt::ISODate).toStdString() + " .. " + r.last.toString(Qt::ISODate).toStdString());
                const QString first = r.first.toString(Qt::ISODate);
                const QString last = r.last.toString(Qt::ISODate);
                const std::string want = text(expected(b.stockIn, r.first, r.last));
                EXPECT_EQ(text(read(summed.arg(DayTotals::goodsView(b.book, r.first, r.last), first, last, QString()))), want);
                EXPECT_EQ(text(read(summed.arg(QLatin1String(b.lines), first, last, QString()))), want);
                // A salesman's from the month totals; a department's from the day totals.
                EXPECT_EQ(text(read(summed.arg(DayTotals::goodsView(b.book, r.first, r.last), first, last,
                                               QStringLiteral(" AND EMPID = 'E2'")))),
                          text(expected(b.stockIn, r.first, r.last, QStringLiteral("E2"))));
                // The model's sums have no department filter, so the lines' view, compared with
                // the bills above, serves as the measure here.
                EXPECT_EQ(text(read(summed.arg(b.stockIn ? QStringLiteral("VIEWQTRKGOODSTOTAL") : QStringLiteral("VIEWQTCKGOODSTOTAL"),
                                               first, last, QStringLiteral(" AND BUMENID = 'D1'")))),
                          text(read(summed.arg(QLatin1String(b.lines), first, last, QStringLiteral(" AND BUMENID = 'D1'")))));
            }
        }
    }

    // The fixed seed repeats the same run with the same standard library; how the distribution
    // maps the numbers may differ between libraries.
    std::mt19937 rng{20261214};
    QMap<QString, Bill> bills;
    int serial = 0;
};

TEST_P(WarehouseDayTotalsTest, KeptTotalsStayEqualToTheBillsThroughRandomWrites)
{
    for (int i = 0; i < 12; ++i)
        newBill();
    // keys() returns a list of its own, so setPosted can change the map during the loop.
    for (const QString &id : bills.keys())
        setPosted(id, true);
    expectTotalsMatchBills();
    for (int round = 0; round < 8; ++round) {
        for (int i = 0; i < 10; ++i)
            step();
        expectTotalsMatchBills();
        // Stops after the first round that fails, as the later rounds would build on the same
        // difference.
        if (HasFailure())
            return;
    }
}

// Books whose bills were written past the program get their totals anew
// from the lines.
TEST_P(WarehouseDayTotalsTest, RebuildWorksTheTotalsOutFromTheLines)
{
    for (int i = 0; i < 10; ++i)
        newBill();
    for (const QString &id : bills.keys())
        setPosted(id, true);
    // Empties the day and month tables of both directions, so figures left from the writes above
    // cannot satisfy the comparison.
    for (const char *table : {"STOCKINGOODSDAYTOTAL", "STOCKOUTGOODSDAYTOTAL", "STOCKINGOODSMONTHTOTAL",
                              "STOCKOUTGOODSMONTHTOTAL", "STOCKINTOTALDAY", "STOCKOUTTOTALDAY"})
        conn->exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    DayTotals::rebuild(*conn);
    expectTotalsMatchBills();
}

NORVIK_ENGINE_TESTS(WarehouseDayTotalsTest);
