/*
 * Runs random but repeatable sequences of bills against a test database and compares the stored
 * figures with the same figures worked out a second way. The first test drives runPeriod, which
 * writes, posts and cancels stock bills and calls the expect... helpers; these add up the ledger
 * DETAILBILLFLOW or the line views again and compare the result with balances, layers, totals and
 * reports. The checks of issue costs and layers follow a recost of the period. The second test
 * refreshes the day totals from several threads, and the third follows cash accounts and carriers
 * in whole cents. Data comes from one seeded generator, so the order of pick calls shapes a whole
 * run.
 */
#include "CashBillFixture.h"

#include "database/BillKinds.h"
#include "database/DayTotals.h"
#include "platform/Money.h"
#include "platform/StoredProc.h"

#include <array>
#include <mutex>
#include <random>
#include <thread>

// Random periods of receipts, deliveries beyond the stock, returns of both
// kinds, back-dated bills and cancelled postings, with the books checked
// after every step.
class StockInvariantTest : public CashBillFixture
{
protected:
    // The checks below depend on how the items are set up here: G2 is the one looked up in
    // STOCKLAYER, G3 is expected at one price for the period, and G1 keeps the method it has from
    // the base fixture and is expected at the moving average.
    void SetUp() override
    {
        CashBillFixture::SetUp();
        addGoods(QStringLiteral("G3"), 3);
        setMethod(QStringLiteral("G2"), 6);
    }

    // Values are drawn as whole numbers and then scaled, which fixes their decimals: weights from
    // 0.001 to 4.000, prices from 500.00 to 1500.00, and for one line in four a freight of 0.01 to
    // 50.00. Weights are large beside the opening stock of the first test, so deliveries soon run
    // past what is on hand.
    StockLine randomLine()
    {
        static const QStringList goods{QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")};
        static const QStringList stores{QStringLiteral("S1"), QStringLiteral("S2")};
        StockLine l;
        l.goods = goods[pick(0, 2)];
        l.store = stores[pick(0, 1)];
        l.qty = pick(1, 4000) / 1000.0;
        l.unitQty = pick(1, 20);
        l.price = pick(50000, 150000) / 100.0;
        l.freight = pick(0, 3) == 0 ? pick(1, 5000) / 100.0 : 0;
        return l;
    }

    // Both ends are included, and `from` must not be above `to`, so callers check that a list is
    // not empty before picking an index from it. Each call advances the shared generator: one pick
    // added or removed changes all the random data after it.
    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); }

    // FIFO layers hold exactly the stock of the FIFO item.
    void expectLayersMatchStock(const QString &p)
    {
        // COALESCE turns the NULL that SUM gives for a month without rows into 0, so an item with
        // no layers agrees with a balance of 0.
        EXPECT_EQ(exact("SELECT COALESCE(SUM(QTY), 0) FROM STOCKLAYER WHERE YYYYMM = ? AND GOODSID = 'G2'", {p}), exact("SELECT COALESCE(SUM(EQTY), 0) FROM GOODSINIT WHERE YYYYMM = ? AND GOODSID = 'G2'", {p}));
        EXPECT_EQ(exact("SELECT COALESCE(SUM(AMOUNT), 0) FROM STOCKLAYER WHERE YYYYMM = ? AND GOODSID = 'G2'", {p}), exact("SELECT COALESCE(SUM(EAMOUNT), 0) FROM GOODSINIT WHERE YYYYMM = ? AND GOODSID = 'G2'", {p}));
        // Values written into the lines the run re-values are the ledger's.
        for (const char *lines : {"STOREXSCKD", "STOREXSTHD"})
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 l JOIN DETAILBILLFLOW d ON d.DETAILBILLFLOWID = "
                                            "l.DETAILBILLFLOWID WHERE ABS(l.APRICE - d.APRICE) > 0.0001")
                                 .arg(QLatin1String(lines)).toUtf8()).toInt(), 0) << lines;
    }

    // Grouped rows of `sql` as text, the first `keys` columns as read, the
    // others exactly.
    QStringList groups(const QString &sql, int keys)
    {
        // The rows stay in the order the query returns them and are compared as a list, so the SQL
        // has to sort by its keys.
        QSqlQuery q = conn->prepareExact(sql);
        // ADD_FAILURE records the error and goes on, since the ASSERT macros cannot be used in a
        // function that returns a value. A failed query then gives an empty list.
        if (!q.exec())
            ADD_FAILURE() << sql.toStdString();
        QStringList rows;
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < q.record().count(); ++c)
                row << (c < keys ? q.value(c).toString() : SqlConnection::decimalValue(q, c).toString());
            rows << row.join(QLatin1Char('|'));
        }
        return rows;
    }

    // The sales and purchase totals per day, brought up to date, add up to
    // what the lines of the report views add up to, per every key they keep.
    void expectDayTotalsMatchLines()
    {
        // The keys serve as columns, grouping and sort order alike, so two sources with the same
        // keys give their rows in the same order. `from` stands right before GROUP BY and may
        // therefore carry a WHERE of its own, as the gross profit check below does.
        const auto grouped = [](const QString &keys, const QString &sums, const QString &from) {
            return QStringLiteral("SELECT %1, %2 FROM %3 GROUP BY %1 ORDER BY %1").arg(keys, sums, from);
        };
        const QString figures = QStringLiteral("SUM(QUANTITY), SUM(UNITQTY), SUM(AMT), SUM(TAXAMT)");
        const QString owed = QStringLiteral("SUM(AMT), SUM(TAXAMT), SUM(VendorHKSum)");
        const struct
        {
            // Each book is compared with more than one source: `lines` for weight and pieces per
            // day, `partnerRows` for the amounts owed, `goodsLines` for the figures per store and
            // item.
            DayTotals::Book book;
            const char *partner, *days, *goodsDays, *goodsMonths, *lines, *goodsLines, *partnerRows;
        } books[] = {
            {DayTotals::Book::Sales, "CLIENTID, ClientFlag", "SALESDAYTOTAL", "SALESGOODSDAYTOTAL", "SALESGOODSMONTHTOTAL", "VIEWXSCK_2011",
             "VIEWXSCKGOODSCODE", "VIEWXSCK_CLIENTTOTAL"},
            {DayTotals::Book::Purchases, "VENDORID, VendorFlag", "PURCHASEDAYTOTAL", "PURCHASEGOODSDAYTOTAL", "PURCHASEGOODSMONTHTOTAL", "VIEWCGRK",
             "VIEWCGRKGOODSCODE", "VIEWCGRK_VENDORTOTAL"},
        };
        for (const auto &b : books) {
            SCOPED_TRACE(b.days);
            // The refresh has to come before the comparisons, because bills posted or changed
            // since the last one are not yet expected in the totals.
            DayTotals::refresh(*conn, b.book);
            // Six key columns, as the partner stands for two: its id and its flag. With store and
            // item added there are eight. The second argument of groups must match these counts,
            // or a figure would be read as a key or a key as a figure.
            const QString day = QStringLiteral("BILLDATE, BILLTYPE, %1, EMPID, BUMENID").arg(QLatin1String(b.partner));
            const QString goods = day + QStringLiteral(", STOREID, GOODSID");
            const QString quantities = QStringLiteral("SUM(QUANTITY), SUM(UNITQTY)");
            EXPECT_EQ(groups(grouped(day, quantities, QLatin1String(b.days)), 6),
                      groups(grouped(day, quantities, QLatin1String(b.lines)), 6));
            EXPECT_EQ(groups(grouped(day, owed, QLatin1String(b.days)), 6),
                      groups(grouped(day, owed, QLatin1String(b.partnerRows)), 6));
            EXPECT_EQ(groups(grouped(goods, figures, QLatin1String(b.goodsDays)), 8),
                      groups(grouped(goods, figures, QLatin1String(b.goodsLines)), 8));
            expectMonthTotalsMatchLines(b.book, QLatin1String(b.goodsMonths), QLatin1String(b.goodsLines));
        }
        // The gross profit's rows per bill add up to the day totals its
        // footers read.
        const QString day = QStringLiteral("BILLDATE, BILLTYPE, CLIENTID, ClientFlag, EMPID, BUMENID");
        // Day rows with LINES at 0 are left out, since they have no lines behind them for the
        // profit view to show.
        EXPECT_EQ(groups(grouped(day, QStringLiteral("SUM(AMT), SUM(COSTAMT), SUM(PROFITAMT)"),
                                 QStringLiteral("SALESDAYTOTAL WHERE LINES > 0")),
                         6),
                  groups(grouped(day, QStringLiteral("SUM(XSAMT), SUM(XSCBAMT), SUM(MLRAMT)"),
                                 QStringLiteral("VIEWXSCKBILLPROFIT")),
                         6));
    }

    // Weight, pieces, amount, amount with tax; for sales the cost and the
    // margin as the gross-profit summaries work them out per line besides.
    using Figures = std::array<Decimal, 6>;

    // The goods totals per month, the goods summaries' view of ranges with
    // and without whole months, and the sales' costs per client, against
    // the lines' figures added up here.
    void expectMonthTotalsMatchLines(DayTotals::Book book, const QString &months, const QString &lines)
    {
        // Purchases have no cost or margin here: their last two figures stay zero, and `count`
        // keeps them out of both the queries and the text that is compared.
        const bool sales = book == DayTotals::Book::Sales;
        const int count = sales ? 6 : 4;
        const QString summed = sales ? QStringLiteral("QUANTITY, UNITQTY, AMT, TAXAMT, COSTAMT, PROFITAMT")
                                     : QStringLiteral("QUANTITY, UNITQTY, AMT, TAXAMT");
        struct Line
        {
            QDate day;
            QString key;        // kind, salesman, store, item
            QString code;
            QString client;
            QString bill;       // sales: id and kind
            Figures figures;
        };
        QList<Line> all;
        {
            // The rest of the function reads these columns by position: 0 to 6 are the keys, 7 to
            // 10 the four common figures, 11 the cost price, 12 the ledger's cost and 13 the bill.
            // Purchases select "0, 0" for 11 and 12 so that BILLID stays at 13.
            QSqlQuery q = conn->prepareExact(QStringLiteral("SELECT BILLDATE, BILLTYPE, EMPID, STOREID, GOODSID, GOODSCODE, %1, "
                                                            "QUANTITY, UNITQTY, AMT, TAXAMT, %2, BILLID FROM %3")
                                                 .arg(sales ? QStringLiteral("CLIENTID") : QStringLiteral("VENDORID"),
                                                      sales ? QStringLiteral("APRICE, COSTAMT") : QStringLiteral("0, 0"), lines));
            ASSERT_TRUE(q.exec());
            while (q.next()) {
                Line l{q.value(0).toDate(),
                       QStringList{q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toString()}
                           .join(QLatin1Char('|')),
                       q.value(5).toString(), q.value(6).toString(),
                       q.value(13).toString() + QLatin1Char('|') + q.value(1).toString(), {}};
                for (int c = 0; c < 4; ++c)
                    l.figures[c] = SqlConnection::decimalValue(q, 7 + c);
                if (sales) {
                    // Weight times the cost price to the cent, or the ledger
                    // row's cost for a line of pieces alone; a line never
                    // costed adds nothing.
                    const Decimal qty = l.figures[0];
                    const Decimal amount = l.figures[2];
                    // A NULL price has to be told from a price of zero before it is turned into a
                    // Decimal: with NULL the line keeps zero for both cost and margin, while with
                    // a zero price the margin is the whole amount.
                    const bool costed = !q.value(11).isNull();
                    const Decimal price = SqlConnection::decimalValue(q, 11);
                    const Decimal ledgerCost = SqlConnection::decimalValue(q, 12);
                    // The summaries round in SQL: a half away from zero.
                    const auto cents = [](const WideDecimal &v) {
                        return v < WideDecimal() ? -Money::roundCents(-v) : Money::roundCents(v);
                    };
                    if (qty.isZero()) {
                        // Without weight, weight times price would be 0 whatever the pieces cost,
                        // so the ledger's amount is used.
                        l.figures[4] = ledgerCost;
                        l.figures[5] = cents(WideDecimal(amount - ledgerCost));
                    } else if (costed) {
                        l.figures[4] = cents(qty * price);
                        // The margin is rounded from the exact difference and not taken from the
                        // rounded cost, so the two need not add up to the amount. Weight 0.5 at a
                        // cost price of 0.01 is exactly 0.005; with an amount of 1.00 the cost
                        // becomes 0.01 and the margin, from 0.995, becomes 1.00.
                        l.figures[5] = cents(WideDecimal(amount) - qty * price);
                    }
                }
                all << l;
            }
        }
        const auto add = [](Figures &to, const Figures &from) {
            for (size_t c = 0; c < to.size(); ++c)
                to[c] += from[c];
        };
        // QMap walks its keys in sorted order, so two maps with equal contents give equal text
        // however their rows arrived. That is why the queries passed to `read` need no ORDER BY.
        const auto asText = [count](const QMap<QString, Figures> &sums) {
            QStringList rows;
            for (auto it = sums.begin(); it != sums.end(); ++it) {
                QString row = it.key();
                for (int c = 0; c < count; ++c)
                    row += QLatin1Char('|') + it.value()[c].toString();
                rows << row;
            }
            return rows.join(QLatin1Char('\n')).toStdString();
        };
        // Expects `keys` key columns followed by exactly `count` figures in the order of Figures,
        // and gives the same text form as asText does for the sums made here.
        const auto read = [&](const QString &sql, int keys) {
            QMap<QString, Figures> sums;
            QSqlQuery q = conn->prepareExact(sql);
            if (!q.exec())
                ADD_FAILURE() << sql.toStdString();
            while (q.next()) {
                QStringList key;
                // Five keys mark the query on the month table, whose first column is a date and is
                // cut to its month. Another query with five keys would have its first column
                // treated as a date too.
                for (int c = 0; c < keys; ++c)
                    key << (c == 0 && keys == 5 ? q.value(c).toDate().toString(QStringLiteral("yyyy-MM"))
                                                : q.value(c).toString());
                Figures f;
                for (int c = 0; c < count; ++c)
                    f[c] = SqlConnection::decimalValue(q, keys + c);
                // Rows that end up with the same key text are added together instead of the later
                // one replacing the earlier. A NULL key reads as an empty text and so falls
                // together with an empty one.
                add(sums[key.join(QLatin1Char('|'))], f);
            }
            return asText(sums);
        };

        // The gross profit's rows per bill: each bill's amount, cost and
        // margin, its lines' added up here (weight and tax left out).
        if (sales) {
            // Keyed by bill id and kind together, in the order the query below selects them, as
            // ids are not assumed to be unique across kinds.
            QMap<QString, Figures> perBill;
            for (const Line &l : std::as_const(all)) {
                Figures f{};
                for (const int c : {2, 4, 5})
                    f[c] = l.figures[c];
                add(perBill[l.bill], f);
            }
            // The literal zeros fill the places of weight, pieces and tax, which are left at zero
            // on the other side as well, so that amount, cost and margin land in slots 2, 4 and 5.
            EXPECT_EQ(read(QStringLiteral("SELECT BILLID, BILLTYPE, 0, 0, XSAMT, 0, XSCBAMT, MLRAMT FROM VIEWXSCKBILLPROFIT"), 2),
                      asText(perBill));
        }

        // Lines without a valid date belong to no month and are skipped.
        QMap<QString, Figures> perMonth;
        for (const Line &l : std::as_const(all))
            if (l.day.isValid())
                add(perMonth[l.day.toString(QStringLiteral("yyyy-MM")) + QLatin1Char('|') + l.key], l.figures);
        // After the month, the key columns must come in the order in which Line::key joins them:
        // kind, salesman, store, item.
        EXPECT_EQ(read(QStringLiteral("SELECT BILLDATE, BILLTYPE, NULLIF(EMPID, ''), NULLIF(STOREID, ''), NULLIF(GOODSID, ''), "
                                      "%1 FROM %2").arg(summed, months), 5),
                  asText(perMonth));

        // Each column adds ", SUM(...)" with its comma in front, so the text can be put directly
        // after the one key column of the queries below.
        QString sums;
        for (const QString &column : summed.split(QStringLiteral(", ")))
            sums += QStringLiteral(", SUM(%1)").arg(column);
        // Both ends of a range are included. DayTotals::goodsView chooses the source by the range,
        // so whole months at the start, at the end, throughout and nowhere are each tried.
        const struct
        {
            QDate first, last;
        } ranges[] = {
            {QDate(2026, 3, 1), QDate(2026, 4, 30)},        // whole months
            {QDate(2026, 3, 10), QDate(2026, 4, 30)},       // days, then a month
            {QDate(2026, 3, 1), QDate(2026, 4, 17)},        // a month, then days
            {QDate(2026, 2, 20), QDate(2026, 3, 31)},
            {QDate(2026, 3, 5), QDate(2026, 3, 25)},        // no whole month
        };
        for (const auto &r : ranges) {
            SCOPED_TRACE(r.first.toString(Qt::ISODate).toStdString() + " .. " + r.last.toString(Qt::ISODate).toStdString());
            const QString dates = QStringLiteral("BILLDATE >= '%1' AND BILLDATE <= '%2'")
                                      .arg(r.first.toString(Qt::ISODate), r.last.toString(Qt::ISODate));
            QMap<QString, Figures> perGoods;
            QMap<QString, Figures> perClient;
            // The lines are filtered by the day itself, without regard to months, so the sums do
            // not depend on how goodsView splits the range.
            for (const Line &l : std::as_const(all))
                if (l.day >= r.first && l.day <= r.last) {
                    add(perGoods[l.code], l.figures);
                    add(perClient[l.client], l.figures);
                }
            // The date condition is applied to whatever source goodsView names, including one made
            // for whole months, so its rows must carry a BILLDATE that falls inside the range.
            EXPECT_EQ(read(QStringLiteral("SELECT GOODSCODE%1 FROM %2 WHERE %3 GROUP BY GOODSCODE")
                               .arg(sums, DayTotals::goodsView(book, r.first, r.last), dates),
                           1),
                      asText(perGoods));
            // The client summaries count only clients with lines.
            if (sales)
                EXPECT_EQ(read(QStringLiteral("SELECT CLIENTID%1 FROM SALESDAYTOTAL WHERE %2 AND LINES > 0 GROUP BY CLIENTID")
                                   .arg(sums, dates),
                               1),
                          asText(perClient));
        }
    }

    // The kinds a step writes, by the letter its posted bills are kept under.
    static const char *table(QChar kind)
    {
        // 'P' has no case of its own and is covered by the default. A new letter in runPeriod
        // needs a case here, or its bills would be treated as purchase returns.
        switch (kind.toLatin1()) {
        case 'R': return Receipt;
        case 'D': return Delivery;
        case 'S': return SalesReturn;
        default: return PurchaseReturn;
        }
    }

    // Each issue is worth its weight at the method's cost: G1 at the moving
    // average of what is on hand before it (the issue that empties the
    // stock takes all that is left), G3 at one price for the period.
    // Issues beyond the stock are re-valued by the receipt that covers them
    // and are left out.
    void expectIssuesAtTheMethodsCost(const QString &p)
    {
        struct Row
        {
            bool in;
            Decimal qty;
            Decimal amount;
            int fixed;
        };
        // The order by date and then by row id is the order in which the moving average is
        // followed, so a back-dated bill takes its place among the earlier days and not at the
        // end.
        const auto rows = [&](const char *goods) {
            QList<Row> list;
            QSqlQuery q = exec("SELECT INOUTFLAG, QTY, AMOUNT, COSTFIXED FROM DETAILBILLFLOW WHERE YYYYMM = ? AND GOODSID = ? "
                               "AND BILLTYPE <> -1 ORDER BY BILLDATE, DETAILBILLFLOWID",
                               {p, QString::fromLatin1(goods)});
            while (q.next())
                list.append({q.value(0).toInt() > 0, Decimal::fromVariant(q.value(1)), Decimal::fromVariant(q.value(2)),
                             q.value(3).toInt()});
            return list;
        };
        // Adds up the item over all stores, so the costs checked below are per item, not per
        // store. The column name is put into the text because a bound parameter cannot stand for a
        // column.
        const auto opening = [&](const char *goods, const char *column) {
            return Decimal::fromVariant(scalar(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM GOODSINIT WHERE YYYYMM = ? "
                                                              "AND GOODSID = ?").arg(QString::fromLatin1(column)).toUtf8(),
                                               {p, QString::fromLatin1(goods)}));
        };
        // At the start of each turn of the loop, `qty` and `value` are what is on hand just before
        // that row, in the ledger's own figures.
        Decimal qty = opening("G1", "BQTY");
        Decimal value = opening("G1", "BAMOUNT");
        for (const Row &r : rows("G1")) {
            // Purchase returns (fixed) leave at their own value.
            if (!r.in && r.fixed == 0 && qty >= r.qty && qty > Decimal()) {
                // With 3 on hand worth 100.00, an issue of 1 is expected at 33.33, which leaves 2
                // worth 66.67. An issue of 2 then takes the whole 66.67, so no cents stay behind
                // on an empty stock. Multiplying before dividing, in the wide type, leaves the
                // rounding to the end.
                const Decimal expected = qty == r.qty ? value : Money::roundCents(WideDecimal(value) * r.qty / qty);
                EXPECT_EQ(r.amount, expected) << "G1 issue of " << r.qty.toString().toStdString();
                ++issuesChecked;
            }
            // Rows that were not checked still move the stock. The ledger's amount is used and not
            // the expected one, so one wrong issue is reported once and does not make all later
            // ones differ.
            qty += r.in ? r.qty : -r.qty;
            value += r.in ? r.amount : -r.amount;
        }

        qty = opening("G3", "BQTY");
        value = opening("G3", "BAMOUNT");
        if (qty < Decimal())
            return;                     // a carried shortfall is covered first
        const QList<Row> monthly = rows("G3");
        // The period's price comes from the opening stock and the incoming rows whose cost is
        // fixed. Incoming rows without a fixed cost are left out, as they do not shape the price.
        for (const Row &r : monthly)
            if (r.in && r.fixed == 1) {
                qty += r.qty;
                value += r.amount;
            }
        // Without a positive weight there is no price to work out, and the division below would
        // have no valid divisor.
        if (qty <= Decimal())
            return;
        // When the stock runs out, the last issue takes the cents rounding
        // left behind.
        Decimal left = opening("G3", "BQTY");
        // Stays -1 when the period has no issue at the method's cost, and then matches no index in
        // the loop below.
        qsizetype lastIssue = -1;
        for (qsizetype i = 0; i < monthly.size(); ++i) {
            // Here all rows count, fixed or not, so that after the loop `left` is the closing
            // weight of the period.
            left += monthly[i].in ? monthly[i].qty : -monthly[i].qty;
            if (!monthly[i].in && monthly[i].fixed == 0)
                lastIssue = i;
        }
        for (qsizetype i = 0; i < monthly.size(); ++i)
            if (!monthly[i].in && monthly[i].fixed == 0 && !(i == lastIssue && left.isZero())) {
                // An opening of 3 worth 3300.00 and a receipt of 2 for 2000.00 make 5300.00 for 5,
                // so an issue of 1.5 is expected at 1590.00, whatever its date in the period.
                EXPECT_EQ(monthly[i].amount, Money::roundCents(WideDecimal(monthly[i].qty) * value / qty)) << "G3";
            }
    }

    // 库存汇总表 of whole periods reads what the balance rows keep; of part
    // of a period, the ledger's rows. Either way, per item (over all stores,
    // or over one) its opening, receipts, issues and closing are those the
    // ledger's rows add up to here: the opening stock's rows and the rows
    // dated before the range make the opening, the others of the range move
    // the stock in or out.
    void expectMovementSummaryMatchesLedger(const QDate &begin, const QDate &end)
    {
        // The code is looked up from the bill kinds, so the test follows the table instead of
        // repeating a number.
        const int opening = BillKinds::onlyOf(BillKind::Posting::Opening).code;
        struct Sums
        {
            // Each array holds MQTY, QTY and AMOUNT in that order, the order of the query's
            // columns 5 to 7 and of the field names given to `shown`.
            std::array<Decimal, 3> opening, in, out;
        };
        for (const QString &store : {QStringLiteral("0000"), QStringLiteral("S2")}) {
            SCOPED_TRACE((store + QLatin1Char(' ') + begin.toString(Qt::ISODate) + QLatin1Char(' ')
                          + end.toString(Qt::ISODate)).toStdString());
            QMap<QString, Sums> expected;
            QSqlQuery q = conn->prepareExact(QStringLiteral(
                "SELECT GOODSID, STOREID, BILLDATE, BILLTYPE, INOUTFLAG, MQTY, QTY, AMOUNT FROM DETAILBILLFLOW"));
            ASSERT_TRUE(q.exec());
            while (q.next()) {
                // "0000" switches the store filter off. Ids are trimmed before they are compared,
                // so padding from the database does not matter.
                if (store != QLatin1String("0000") && q.value(1).toString().trimmed() != store)
                    continue;
                const QDate date = q.value(2).toDate();
                // Opening rows count whatever their date. Other rows after the range are skipped
                // before the map is touched, so an item with nothing but later rows gets no entry
                // and is not expected in the list.
                if (date > end && q.value(3).toInt() != opening)
                    continue;
                Sums &s = expected[q.value(0).toString().trimmed()];
                const bool issue = q.value(4).toInt() < 0;
                // The kind and the date are tested before the direction: an issue dated before the
                // range belongs to the opening, not to the issues.
                std::array<Decimal, 3> &into = q.value(3).toInt() == opening || date < begin ? s.opening
                                               : issue                                      ? s.out
                                                                                            : s.in;
                // Issues in the range are kept as positive figures and taken off when the closing
                // is worked out, while earlier ones must reduce the opening at once. With 5 at the
                // start, an issue of 2 before the range gives an opening of 3; inside the range it
                // gives an opening of 5, issues of 2 and a closing of 3.
                const bool subtract = issue && &into == &s.opening;
                for (int i = 0; i < 3; ++i) {
                    const Decimal v = SqlConnection::decimalValue(q, 5 + i);
                    into[size_t(i)] += subtract ? -v : v;
                }
            }
            StoredProc sp(conn.get(), QStringLiteral("STOREYYYYMMDD"));
            const QVariantMap in{{QStringLiteral("@STOREID"), store},
                                 {QStringLiteral("@Begin_Date"), begin.toString(Qt::ISODate)},
                                 {QStringLiteral("@End_date"), end.toString(Qt::ISODate)},
                                 {QStringLiteral("@YYYYMM"), period()},
                                 {QStringLiteral("@DBFLAG"), 1},
                                 {QStringLiteral("@INF_COSTINGTYPEID"), 0}};
            // The registry decides which parameters are passed and with what type, direction and
            // size. One that has no entry in `in` is given the text "GGGG".
            for (const ProcedureParam &pp : registry.find(QStringLiteral("STOREYYYYMMDD"))->params)
                sp.addParam(pp.name, pp.direction, pp.type, pp.size, in.value(pp.name, QStringLiteral("GGGG")));
            sp.open();
            int listed = 0;
            for (sp.first(); !sp.eof(); sp.next()) {
                ++listed;
                const QString goods = sp.fieldByName(QStringLiteral("GOODSID"))->asString().trimmed();
                // value() gives zeros for an unknown item without adding it. The [] operator would
                // insert it, and the count compared after the loop would then agree with a list
                // that has an item too many.
                const Sums s = expected.value(goods);
                const auto shown = [&sp](const char *m, const char *q, const char *a) {
                    return std::array<Decimal, 3>{sp.fieldByName(QLatin1String(m))->asDecimal(),
                                                  sp.fieldByName(QLatin1String(q))->asDecimal(),
                                                  sp.fieldByName(QLatin1String(a))->asDecimal()};
                };
                std::array<Decimal, 3> closing;
                for (size_t i = 0; i < 3; ++i)
                    closing[i] = s.opening[i] + s.in[i] - s.out[i];
                EXPECT_EQ(shown("MBQTY", "BQTY", "BAMOUNT"), s.opening) << goods.toStdString();
                EXPECT_EQ(shown("MINQTY", "INQTY", "INAMOUNT"), s.in) << goods.toStdString();
                EXPECT_EQ(shown("MOUTQTY", "OUTQTY", "OUTAMOUNT"), s.out) << goods.toStdString();
                EXPECT_EQ(shown("MEQTY", "EQTY", "EAMOUNT"), closing) << goods.toStdString();
            }
            // The loop follows the procedure's rows, so an item that the procedure leaves out
            // shows up in this count and not in the comparisons above.
            EXPECT_EQ(listed, expected.size());
        }
    }

    // `p` is a year and month such as 202603. Of twelve equally likely actions, one cancels a
    // posted bill, four write a receipt, four a delivery, one a sales return and two a purchase
    // return. While nothing is posted, the cancelling action writes a receipt instead. An ASSERT
    // that fails ends this function, not the test that called it.
    void runPeriod(const QString &p, int steps)
    {
        // Bills are kept as a kind letter followed by the id. The list belongs to one call, so a
        // later period never cancels bills of an earlier one.
        QStringList posted;
        for (int step = 0; step < steps; ++step) {
            const int action = pick(0, 11);
            if (action == 0 && !posted.isEmpty()) {
                // Taking the bill out of the list keeps it from being cancelled a second time.
                const QString id = posted.takeAt(pick(0, int(posted.size()) - 1));
                const char *table = StockInvariantTest::table(id.front());
                const TallyResult r = cancel(table, id.mid(1));
                ASSERT_EQ(r.flag, 2) << r.reason.toStdString();
                // The user then deletes the bill, or the month-end would wait for it.
                const QString master = QString::fromLatin1(table);
                // The name of the lines' table is that of the bill's table with its last letter
                // replaced by D. The lines are deleted while their bill still exists.
                exec(QStringLiteral("DELETE FROM %1 WHERE BILLID = ?").arg(master.chopped(1) + QLatin1Char('D')).toUtf8(), {id.mid(1)});
                exec(QStringLiteral("DELETE FROM %1 WHERE BILLID = ?").arg(master).toUtf8(), {id.mid(1)});
            } else {
                const QChar kind = QLatin1Char(action <= 4 ? 'R' : action <= 8 ? 'D' : action == 9 ? 'S' : 'P');
                const char *table = StockInvariantTest::table(kind);
                StockBillOptions o;
                // Days stop at 28 so that the date is valid in any month.
                o.date = QDate(p.left(4).toInt(), p.mid(4).toInt(), pick(1, 28));     // often before bills posted earlier
                o.cash = pick(0, 3) == 0;
                QList<StockLine> lines;
                for (int i = pick(1, 3); i > 0; --i)
                    lines << randomLine();
                const QString id = bill(table, lines, o);
                // One bill in three is posted and cancelled before it is posted for good. The
                // first snapshot is taken after the bill is written, so what is compared is the
                // effect of posting and cancelling alone. The post that follows then also shows
                // that a cancelled bill can be posted again.
                if (pick(0, 2) == 0) {
                    const std::string before = snapshot(allStockTables());
                    ASSERT_EQ(post(table, id).flag, 2);
                    ASSERT_EQ(cancel(table, id).flag, 2);
                    ASSERT_EQ(snapshot(allStockTables()), before) << "step " << step;
                }
                const TallyResult r = post(table, id);
                ASSERT_EQ(r.flag, 2) << r.reason.toStdString();
                posted << kind + id;
                // What the bill forms write on a posted bill.
                if ((kind == QLatin1Char('D') || kind == QLatin1Char('R')) && pick(0, 1) == 0)
                    exec(QStringLiteral("UPDATE %1 SET VendorHKSum = ? WHERE BILLID = ?").arg(QLatin1String(table)).toUtf8(),
                         {pick(1, 99999) / 100.0, id});
            }
            expectBalancesMatchLedger(p);
            // The balances are compared after each step, the totals after every third one and
            // after each recost, so a refresh usually has several steps to take in at once.
            if (step % 3 == 2)
                expectDayTotalsMatchLines();
            // With 40 steps this runs after the 10th, 20th, 30th and 40th. The totals are compared
            // again after the recost because it can change costs and margins of lines already
            // counted.
            if (step % 10 == 9) {
                ASSERT_EQ(recost(p), 2);
                expectDayTotalsMatchLines();
                expectBalancesMatchLedger(p);
                const QDate first(p.left(4).toInt(), p.mid(4).toInt(), 1);
                expectMovementSummaryMatchesLedger(first, first.addMonths(1).addDays(-1));
                // The first day falls on the 2nd to the 21st and the last on the 22nd to the 28th,
                // so the range is never empty and never the whole month.
                expectMovementSummaryMatchesLedger(first.addDays(pick(1, 20)), first.addDays(pick(21, 27)));
                expectLayersMatchStock(p);
                // The expected costs hold for a period that has just been re-costed. Between
                // recosts, back-dated bills can leave issues at earlier prices, so this is not
                // checked after each step.
                expectIssuesAtTheMethodsCost(p);
            }
        }
    }

    // The fixed seed makes a failing step repeatable. GoogleTest builds a new fixture object for
    // each test, so each one starts from the beginning of the same sequence.
    std::mt19937 rng{20260312};
    int issuesChecked = 0;              // over the whole run: early runs may have none
};

// Closes a random March, undoes the closing, closes it again and goes on into April, so the
// balances carried forward are used by further bills and not just compared.
TEST_P(StockInvariantTest, RandomPeriodsKeepTheBooksConsistent)
{
    startBooks({{.qty = 8, .price = 1000}, {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .qty = 5, .price = 900},
                {.goods = QStringLiteral("G3"), .qty = 3, .price = 1100}});
    runPeriod(QStringLiteral("202603"), 40);
    ASSERT_EQ(recost(QStringLiteral("202603")), 2);
    // Taken after the recost, so that the comparison below shows nothing but what the month-end
    // and its undo leave behind.
    const std::string costed = snapshot(allStockTables());

    // Month-end then its undo leave March as it was.
    ASSERT_EQ(call(QStringLiteral("SM_DataToNext"), {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202603")}})
                  .value(QStringLiteral("@IsSuccess")).toInt(), 1);
    // The undo is given the month that was opened, 202604, whereas the month-end is given the
    // month it closes, 202603.
    ASSERT_EQ(call(QStringLiteral("SM_DataToNextDel"), {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202604")}})
                  .value(QStringLiteral("@IsSuccess")).toString(), QStringLiteral("1"));
    EXPECT_EQ(snapshot(allStockTables()), costed);

    // April opens with March's closing, layers included.
    ASSERT_EQ(call(QStringLiteral("SM_DataToNext"), {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202603")}})
                  .value(QStringLiteral("@IsSuccess")).toInt(), 1);
    runPeriod(QStringLiteral("202604"), 20);
    ASSERT_EQ(recost(QStringLiteral("202604")), 2);
    expectBalancesMatchLedger(QStringLiteral("202604"));
    expectLayersMatchStock(QStringLiteral("202604"));
    expectDayTotalsMatchLines();
    // By now both months hold bills, so these ranges cover two whole periods, a part of March with
    // the whole of April, and April alone with its opening carried over.
    expectMovementSummaryMatchesLedger(QDate(2026, 3, 1), QDate(2026, 4, 30));
    expectMovementSummaryMatchesLedger(QDate(2026, 3, 12), QDate(2026, 4, 30));
    expectMovementSummaryMatchesLedger(QDate(2026, 4, 1), QDate(2026, 4, 30));
    // The moving-average check passes over issues that the stock does not cover. Without this line
    // a run in which it passed over all of them would still succeed.
    EXPECT_GT(issuesChecked, 0);
}

// Workstations bring the totals up to date at once, each from the days
// the others noted too: each day's goods totals are taken off their month
// and added again once, and none of them waits on another for ever.
TEST_P(StockInvariantTest, WorkstationsRefreshingTheTotalsAtOnceKeepThemEqualToTheLines)
{
    startBooks({{.qty = 50, .price = 1000}, {.goods = QStringLiteral("G2"), .store = QStringLiteral("S2"), .qty = 50, .price = 900},
                {.goods = QStringLiteral("G3"), .qty = 50, .price = 1100}});
    // Guards `errors` while the threads run. It is read without the lock further down, after all
    // of them have been joined.
    std::mutex lock;
    QStringList errors;
    for (int round = 0; round < 3; ++round) {
        for (int b = 0; b < 10; ++b) {
            StockBillOptions o;
            o.date = QDate(2026, 3, pick(1, 28));
            // About one bill in four is a sales return, and the rest are split evenly between
            // deliveries and receipts, so both books have new days to take in.
            const char *table = pick(0, 3) == 0 ? SalesReturn : pick(0, 1) ? Delivery : Receipt;
            postNew(table, {randomLine(), randomLine()}, o);
        }
        std::vector<std::thread> threads;
        // `t` is captured by value because the loop goes on changing it while the thread runs.
        // What is captured by reference outlives the threads, as they are joined before the round
        // ends.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                // An exception that leaves a thread's function ends the whole process, so it is
                // turned into text here and reported by the main thread.
                try {
                    // Each thread opens its own connection, as Qt allows a database connection to
                    // be used just in the thread that created it.
                    SqlConnection own(db->params());
                    own.open();
                    for (int i = 0; i < 2; ++i)
                        DayTotals::refresh(own, (t + i) % 2 ? DayTotals::Book::Sales : DayTotals::Book::Purchases);
                } catch (const std::exception &e) {
                    std::lock_guard guard(lock);
                    errors << QString::fromUtf8(e.what());
                }
            });
        for (auto &t : threads)
            t.join();
        ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        expectDayTotalsMatchLines();
    }
}

// Random transfers, freight payments, expenses and incomes, cash purchases
// and sales with forklift freight, refused ones and cancelled ones: every
// account and carrier holds what the bills say,
// worked out here in whole mills and cents.
TEST_P(StockInvariantTest, RandomCashBillsKeepAccountsAndCarriersWithTheirLedgers)
{
    startBooks({});
    const QStringList accounts{QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3")};
    const QStringList carriers{QStringLiteral("Y1"), QStringLiteral("Y2")};
    // Starts empty, so the test relies on accounts and carriers beginning at zero. Whole cents
    // keep the expected side free of floating-point error.
    QMap<QString, qint64> expected;     // cents per account and carrier
    struct Posted
    {
        const char *table;
        QString id;
        // Kept with the bill so that cancelling can take off exactly what posting added.
        QMap<QString, qint64> moves;
    };
    QList<Posted> posted;
    const auto cents = [](qint64 c) { return QString::number(c / 100.0, 'f', 2); };
    for (int step = 0; step < 60; ++step) {
        // 0 cancels a posted bill, 1 to 3 make a transfer, 4 and 5 a freight payment, 6 and 7 an
        // expense, 8 and 9 an income, 10 a cash purchase and 11 a cash sale. While nothing is
        // posted, 0 makes a transfer.
        const int action = pick(0, 11);
        if (action >= 10) {
            // A cash purchase or sale of one line, its forklift paid to a
            // carrier: the same accounts and carriers move.
            const bool sale = action == 11;
            const qint64 mills = pick(1, 20000);
            const qint64 priceCents = pick(100, 500000);
            const qint64 forkliftCents = pick(0, 3000);
            StockBillOptions o;
            o.cash = true;
            o.account = accounts[pick(0, 2)];
            o.forklift = carriers[pick(0, 1)];
            o.forkliftPrice = forkliftCents / 100.0;
            StockLine line;
            line.qty = mills / 1000.0;
            line.price = priceCents / 100.0;
            // Without tax, the amount that moves on the account is simply weight times price.
            line.taxRate = 0;
            const char *table = sale ? Delivery : Receipt;
            const QString id = bill(table, {line}, o);
            const TallyResult r = post(table, id);
            ASSERT_EQ(r.flag, 2) << r.reason.toStdString();
            QMap<QString, qint64> moves;
            // Mills times cents is a thousand times the amount in cents, and adding 500 before the
            // integer division rounds half up. A weight of 1.500 at 3.33 is 1500 × 333 = 499500;
            // with 500 added and divided by 1000 that makes 500 cents. A sale adds to the account
            // and a purchase takes from it.
            moves[o.account] += (sale ? 1 : -1) * ((mills * priceCents + 500) / 1000);
            // The carrier's balance goes up for a purchase and a sale alike, by the forklift price
            // times the weight.
            moves[o.forklift] += (mills * forkliftCents + 500) / 1000;
            for (auto it = moves.cbegin(); it != moves.cend(); ++it)
                expected[it.key()] += it.value();
            posted.append({table, id, moves});
        } else if (action == 0 && !posted.isEmpty()) {
            const Posted p = posted.takeAt(pick(0, int(posted.size()) - 1));
            ASSERT_EQ(cancel(p.table, p.id).flag, 2);
            for (auto it = p.moves.cbegin(); it != p.moves.cend(); ++it)
                expected[it.key()] -= it.value();
        } else {
            CashBill b;
            QMap<QString, qint64> moves;
            bool refused = false;
            if (action <= 3) {
                b.table = Transfer;
                b.from = accounts[pick(0, 2)];
                b.to = accounts[pick(0, 2)];
                const qint64 amount = pick(1, 500000);
                b.amount = cents(amount);
                // A transfer to the same account must be turned down. Its two moves would cancel
                // out, so the balance alone could not show whether it had been posted.
                refused = b.from == b.to;
                moves[b.from] -= amount;
                moves[b.to] += amount;
            } else if (action <= 5) {
                b.table = FreightPayment;
                b.from = carriers[pick(0, 1)];
                b.account = accounts[pick(0, 2)];
                // One payment in four pays nothing and one in three writes something off,
                // independently of each other. Even one with both at zero is expected to be
                // posted.
                const qint64 paid = pick(0, 3) == 0 ? 0 : pick(1, 200000);
                const qint64 off = pick(0, 2) == 0 ? pick(1, 5000) : 0;
                b.amount = cents(paid);
                b.writtenOff = cents(off);
                // The amount written off lowers the carrier's balance but takes no money from the
                // account: 100.00 paid with 2.00 written off moves the carrier by -102.00 and the
                // account by -100.00.
                moves[b.from] -= paid + off;
                moves[b.account] -= paid;
            } else {
                const bool income = action >= 8;
                b.table = income ? Income : Expense;
                b.from = accounts[pick(0, 2)];
                // Line amounts in mills; the total is rounded half up once.
                qint64 mills = 0;
                for (int i = pick(1, 3); i > 0; --i) {
                    const qint64 m = pick(1, 2000000);
                    mills += m;
                    b.lines.append({QStringLiteral("01"), QString::number(m / 1000.0, 'f', 3)});
                }
                // Two lines of 0.004 make 8 mills, and (8 + 5) / 10 gives 1 cent, while rounding
                // each line by itself would give 0. The sum therefore has to be kept in mills
                // until here.
                moves[b.from] += (income ? 1 : -1) * ((mills + 5) / 10);
            }
            const QString id = cashBill(b);
            const TallyResult r = post(b.table, id);
            if (refused) {
                // A refused bill adds nothing to `expected` and is not kept for cancelling. If it
                // moved a balance all the same, the comparison of a following step would show it.
                ASSERT_EQ(r.flag, 0);
                EXPECT_EQ(r.reason, QStringLiteral("转出帐户和转入帐户不能相同，不能记帐"));
                continue;
            }
            ASSERT_EQ(r.flag, 2) << r.reason.toStdString();
            for (auto it = moves.cbegin(); it != moves.cend(); ++it)
                expected[it.key()] += it.value();
            posted.append({b.table, id, moves});
        }
        // All accounts and carriers are compared, not just those of the current bill, so a
        // movement booked on the wrong one is noticed too. value() gives 0 for one that has not
        // moved yet.
        for (const QString &a : accounts)
            EXPECT_EQ(bank(a), expected.value(a)) << "step " << step << " " << a.toStdString();
        for (const QString &c : carriers)
            EXPECT_EQ(carrier(c), expected.value(c)) << "step " << step << " " << c.toStdString();
    }
}

NORVIK_ENGINE_TESTS(StockInvariantTest);
