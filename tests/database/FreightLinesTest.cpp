/*
 * Runs a database and an in-memory model of the same bills side by side, and compares the freight
 * rows and day totals after writes. Helpers send a change to the connection and make the same
 * change in the map of bills; expected rows and totals are worked out from that map, the actual
 * ones read by SQL. Both sides are flattened to ordered text, so field order and number format
 * have to agree between the two. A test brings the schema up, writes bills, then compares. A
 * helper that changed one side alone would make the next comparison fail.
 */
#include "database/AccountSet.h"
#include "database/DayTotals.h"
#include "database/Schema.h"
#include "platform/Decimal.h"
#include "platform/Money.h"
#include "support/TestDatabase.h"

#include <QDate>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>

#include <random>

// The freight list's kept rows (FREIGHTLINE) and its totals per day and
// carrier (FREIGHTDAYTOTAL) against rows worked out here from the purchase
// receipts and sales deliveries written: random bills, posted or not, their
// heads and lines edited, lines moved, cancelled and deleted after posting.
class FreightLinesTest : public EngineTest
{
protected:
    // One of a head's two freight slots. A null or blank id means the slot gives no row, whatever
    // its car and price hold.
    struct Carrier
    {
        QString id;     // null, blank or a carrier
        QString car;
        Decimal price;
    };
    struct Line
    {
        QString item;
        QString goods;  // null or blank: no row
        Decimal weight;
    };
    // The model's copy of one head and its lines. The BILLID is not held here: it is part of the
    // map's key, and idOf gets it back.
    struct Bill
    {
        bool receipt = true;
        QString code;
        QDate date;
        QString partner;
        QVariant flag;      // the partner's flag, null read as 0
        QString oldCode;
        QString direction;
        // Slot 0 is written to the ChaChe columns of the head, slot 1 to the PanYun columns.
        Carrier slot[2];
        bool posted = false;
        QList<Line> lines;
    };

    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); }

    static QString master(const Bill &b) { return b.receipt ? QStringLiteral("STORECGRKM") : QStringLiteral("STOREXSCKM"); }
    static QString detail(const Bill &b) { return b.receipt ? QStringLiteral("STORECGRKD") : QStringLiteral("STOREXSCKD"); }

    // A null string is sent as an SQL NULL typed as text, an empty one as an empty string. Both
    // reach the tables, and the list has to treat both as blank.
    static QVariant text(const QString &s) { return s.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s); }

    Decimal weight()
    {
        // The second part is filled to three digits, so 7 and 45 give 7.045 and not 7.45. Weights
        // run from 0.000 to 20.999.
        return *Decimal::parse(QStringLiteral("%1.%2").arg(pick(0, 20)).arg(pick(0, 999), 3, 10, QLatin1Char('0')));
    }

    Carrier randomCarrier()
    {
        // Three of the seven entries name no carrier. Y3 stands twice, and both slots of a head
        // can draw the same carrier.
        static const char *const ids[] = {nullptr, "", "  ", "Y1", "Y2", "Y3", "Y3"};
        const char *id = ids[pick(0, 6)];
        Carrier c;
        c.id = id ? QString::fromLatin1(id) : QString();
        c.car = pick(0, 3) ? QStringLiteral("鲁A%1").arg(pick(1, 9)) : QString();
        c.price = *Decimal::parse(QStringLiteral("%1.%2").arg(pick(5, 40)).arg(pick(0, 99), 2, 10, QLatin1Char('0')));
        return c;
    }

    Line randomLine(const QString &billId, int n)
    {
        static const char *const goods[] = {"G1", "G2", "G3", "G3", "G2", "", nullptr};
        const char *g = goods[pick(0, 6)];
        return {QStringLiteral("%1-%2").arg(billId).arg(n), g ? QString::fromLatin1(g) : QString(), weight()};
    }

    void writeLine(const Bill &b, const QString &billId, const Line &l)
    {
        conn->exec(QStringLiteral("INSERT INTO %1 (ITEMNO, BILLID, STOREID, GOODSID, QUANTITY) VALUES (?, ?, 'S1', ?, ?)")
                       .arg(detail(b)),
                   {l.item, billId, text(l.goods), l.weight.toVariant()});
    }

    // One list of values serves both statements: the columns stand in the same order in each, and
    // BILLID comes last because the UPDATE needs it in its WHERE. A column added to one statement
    // must be added to the other and to the values, at the same place.
    void writeHead(const Bill &b, const QString &id, bool insert)
    {
        const QString partner = b.receipt ? QStringLiteral("VENDORID") : QStringLiteral("CLIENTID");
        const QString flag = b.receipt ? QStringLiteral("VendorFlag") : QStringLiteral("ClientFlag");
        const QVariantList values{b.code, conn->toDb(b.date), b.date.toString(QStringLiteral("yyyyMM")), text(b.partner),
                                  b.flag, text(b.oldCode), text(b.direction), text(b.slot[0].id), text(b.slot[0].car),
                                  b.slot[0].price.toVariant(), text(b.slot[1].id), text(b.slot[1].car),
                                  b.slot[1].price.toVariant(), b.posted ? 1 : 0, id};
        if (insert)
            conn->exec(QStringLiteral("INSERT INTO %1 (CODE, BILLDATE, YYYYMM, %2, %3, OLDBILLCODE, YunFeiZhiFuFX, ChaCheSID, "
                                      "ChaCheSCarNO, ChaChePrice, PanYunSID, PanYunSCarNO, PanYunPrice, FLAGPOST, BILLID) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                           .arg(master(b), partner, flag),
                       values);
        else
            conn->exec(QStringLiteral("UPDATE %1 SET CODE = ?, BILLDATE = ?, YYYYMM = ?, %2 = ?, %3 = ?, OLDBILLCODE = ?, "
                                      "YunFeiZhiFuFX = ?, ChaCheSID = ?, ChaCheSCarNO = ?, ChaChePrice = ?, PanYunSID = ?, "
                                      "PanYunSCarNO = ?, PanYunPrice = ?, FLAGPOST = ? WHERE BILLID = ?")
                           .arg(master(b), partner, flag),
                       values);
    }

    void newBill(bool posted = false)
    {
        // Receipts and deliveries share keys and numbers now and then: each
        // kind keys its bills apart.
        const int n = ++serial;
        // A serial divisible by seven reuses the number before it: serial 7 gives B0006 again. If
        // a receipt B0006 is in the map the new bill becomes a delivery, otherwise a receipt.
        const QString id = QStringLiteral("B%1").arg(n % 7 == 0 ? n - 1 : n, 4, 10, QLatin1Char('0'));
        Bill b;
        b.receipt = n % 7 == 0 ? !bills.contains(key(true, id)) : pick(0, 1) == 1;
        if (bills.contains(key(b.receipt, id)))
            return;
        b.code = QStringLiteral("X%1").arg(pick(1, 60), 3, 10, QLatin1Char('0'));
        // Days stop at 28, so the date is valid in February too.
        b.date = QDate(2026, pick(2, 4), pick(1, 28));
        b.partner = pick(0, 5) ? QStringLiteral("P%1").arg(pick(1, 3)) : QString();
        // One draw in four gives a null flag; null and 0 must look the same in the list.
        b.flag = pick(0, 3) == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(pick(0, 1));
        b.oldCode = pick(0, 1) ? QStringLiteral("OLD%1").arg(n) : QString();
        b.direction = pick(0, 1) ? QStringLiteral("我方") : QString();
        b.slot[0] = randomCarrier();
        b.slot[1] = randomCarrier();
        b.posted = posted;
        for (int i = pick(1, 3); i > 0; --i)
            b.lines << randomLine(id, i);
        writeHead(b, id, true);
        for (const Line &l : std::as_const(b.lines))
            writeLine(b, id, l);
        bills.insert(key(b.receipt, id), b);
    }

    // A posted bill of the kind whose lines all give rows for both
    // carriers; its key.
    QString fullBill(bool receipt)
    {
        // The prefix F keeps these keys apart from the B keys of newBill, though both count with
        // the same serial.
        const QString id = QStringLiteral("F%1").arg(++serial, 4, 10, QLatin1Char('0'));
        Bill b;
        b.receipt = receipt;
        b.code = QStringLiteral("X%1").arg(serial, 3, 10, QLatin1Char('0'));
        b.date = QDate(2026, 3, 10);
        b.partner = QStringLiteral("P1");
        b.flag = 0;
        // Y1 earns 12.345 * 35.5 = 438.2475, rounded to 438.25, plus 2.5 * 35.5 = 88.75, together
        // 527.00. Y2 earns 158.02 + 32.00 = 190.02.
        b.slot[0] = {QStringLiteral("Y1"), QStringLiteral("鲁A1"), *Decimal::parse(u"35.5")};
        b.slot[1] = {QStringLiteral("Y2"), QStringLiteral("鲁B2"), *Decimal::parse(u"12.8")};
        b.posted = true;
        b.lines = {{id + QStringLiteral("-1"), QStringLiteral("G1"), *Decimal::parse(u"12.345")},
                   {id + QStringLiteral("-2"), QStringLiteral("G2"), *Decimal::parse(u"2.5")}};
        writeHead(b, id, true);
        for (const Line &l : std::as_const(b.lines))
            writeLine(b, id, l);
        bills.insert(key(receipt, id), b);
        return key(receipt, id);
    }

    // The first character tells the kind, the text after the bar is the BILLID: receipt B0006 is
    // 1|B0006, delivery B0006 is 2|B0006. idOf cuts off two characters and step compares the
    // first, so both depend on this form.
    static QString key(bool receipt, const QString &id) { return (receipt ? QStringLiteral("1|") : QStringLiteral("2|")) + id; }
    static QString idOf(const QString &key) { return key.mid(2); }

    // One column of a head alone, as a form saves what changed: the
    // column-th of those the list reads, of the carrier slot given.
    void setHeadColumn(const QString &k, int column, int slotIndex)
    {
        // A reference into the map, so the model takes the value that the UPDATE sends. The key
        // must be present, as operator[] would otherwise add an empty bill.
        Bill &b = bills[k];
        Carrier &slot = b.slot[slotIndex];
        const Carrier other = randomCarrier();
        const bool first = slotIndex == 0;
        QString name;
        QVariant value;
        switch (column) {
        // The shift stays within the month, so YYYYMM needs no change: day 19 becomes 22, day 28
        // becomes 19.
        case 0: name = QStringLiteral("BILLDATE"); b.date = b.date.addDays(b.date.day() < 20 ? 3 : -9); value = conn->toDb(b.date); break;
        case 1: name = QStringLiteral("CODE"); b.code = QStringLiteral("X%1").arg(pick(61, 99), 3, 10, QLatin1Char('0')); value = b.code; break;
        case 2:
            name = b.receipt ? QStringLiteral("VENDORID") : QStringLiteral("CLIENTID");
            b.partner = QStringLiteral("Q%1").arg(pick(1, 99));
            value = b.partner;
            break;
        case 3:
            name = b.receipt ? QStringLiteral("VendorFlag") : QStringLiteral("ClientFlag");
            // Null counts as 0, so it turns to 1 just as a written 0 does.
            b.flag = b.flag.isNull() || b.flag.toInt() == 0 ? 1 : 0;
            value = b.flag;
            break;
        case 4: name = QStringLiteral("OLDBILLCODE"); b.oldCode = QStringLiteral("NEW%1").arg(pick(1, 99)); value = b.oldCode; break;
        case 5: name = QStringLiteral("YunFeiZhiFuFX"); b.direction = QStringLiteral("对方%1").arg(pick(1, 99)); value = b.direction; break;
        case 6:
            name = first ? QStringLiteral("ChaCheSID") : QStringLiteral("PanYunSID");
            // Y3 turns to blanks, which takes the slot's rows away. Anything else, blank or a
            // carrier, turns to Y3, which adds rows or moves them to another carrier's total.
            slot.id = slot.id == QLatin1String("Y3") ? QStringLiteral("  ") : QStringLiteral("Y3");
            value = slot.id;
            break;
        case 7: name = first ? QStringLiteral("ChaCheSCarNO") : QStringLiteral("PanYunSCarNO"); slot.car = QStringLiteral("苏E%1").arg(pick(1, 99)); value = slot.car; break;
        default: name = first ? QStringLiteral("ChaChePrice") : QStringLiteral("PanYunPrice"); slot.price = other.price; value = slot.price.toVariant(); break;
        }
        conn->exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE BILLID = ?").arg(master(b), name), {value, idOf(k)});
    }

    // A line's weight, goods or key alone.
    void setLineColumn(const QString &k, int lineIndex, int column)
    {
        Bill &b = bills[k];
        Line &l = b.lines[lineIndex];
        const Line other = randomLine(idOf(k), 20 + ++serial);
        // The stored key is kept before the switch, because the last case overwrites l.item and
        // the UPDATE must still find the row under its old key.
        const QString item = l.item;
        QString name;
        QVariant value;
        switch (column) {
        case 0: name = QStringLiteral("QUANTITY"); l.weight = other.weight; value = l.weight.toVariant(); break;
        case 1:
            name = QStringLiteral("GOODSID");
            // G3 becomes null, which removes the line's rows; other goods or none become G3, so a
            // line without rows can gain them.
            l.goods = l.goods == QLatin1String("G3") ? QString() : QStringLiteral("G3");
            value = text(l.goods);
            break;
        default: name = QStringLiteral("ITEMNO"); l.item = other.item; value = l.item; break;
        }
        conn->exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE ITEMNO = ?").arg(detail(b), name), {value, item});
    }

    // One random write: a new bill, a posting or its cancel, a change to a
    // head's freight, partner, date or numbers, to a line's goods or
    // weight, a line added, taken off, moved to another bill of its kind,
    // or the bill deleted.
    void step()
    {
        const QStringList keys = bills.keys();
        // Single columns of heads and lines most often: each is watched apart.
        static const int actions[] = {0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8, 9, 10, 11};
        // With no bills left, adding one is all that can be done. Of the fifteen entries three
        // lead to action 4 and two to action 5.
        const int action = keys.isEmpty() ? 0 : actions[pick(0, int(std::size(actions)) - 1)];
        if (action == 0 || action == 11) {
            newBill(pick(0, 1) == 1);
            return;
        }
        const QString k = keys[pick(0, int(keys.size()) - 1)];
        const QString id = idOf(k);
        Bill &b = bills[k];
        switch (action) {
        // Both cases toggle: an unposted bill is posted, a posted one cancelled, so its rows
        // appear or vanish while its lines stay unchanged.
        case 1:
        case 2:
            b.posted = !b.posted;
            conn->exec(QStringLiteral("UPDATE %1 SET FLAGPOST = ? WHERE BILLID = ?").arg(master(b)), {b.posted ? 1 : 0, id});
            break;
        case 3:
            b.slot[pick(0, 1)] = randomCarrier();
            writeHead(b, id, false);
            break;
        case 4: setHeadColumn(k, pick(0, 8), pick(0, 1)); break;
        case 5:
            // Lines can be deleted or moved away until a bill has none, and pick needs a range
            // that is not empty.
            if (!b.lines.isEmpty())
                setLineColumn(k, pick(0, int(b.lines.size()) - 1), pick(0, 2));
            break;
        case 6: {
            const Line l = randomLine(id, 10 + ++serial);
            writeLine(b, id, l);
            b.lines << l;
            break;
        }
        case 7:
            if (!b.lines.isEmpty()) {
                const Line l = b.lines.takeAt(pick(0, int(b.lines.size()) - 1));
                conn->exec(QStringLiteral("DELETE FROM %1 WHERE ITEMNO = ?").arg(detail(b)), {l.item});
            }
            break;
        case 8: {
            // A line moved to another bill of the same kind.
            QStringList same;
            // The two kinds keep their lines in different tables, so changing BILLID can move a
            // line within its kind but not across.
            for (const QString &other : keys)
                if (other != k && other.at(0) == k.at(0))
                    same << other;
            if (b.lines.isEmpty() || same.isEmpty())
                break;
            const QString to = same[pick(0, int(same.size()) - 1)];
            const Line l = b.lines.takeAt(pick(0, int(b.lines.size()) - 1));
            // The line keeps its ITEMNO, though the front part still names the bill it came from.
            // Its rows must take over the new head's data, or vanish if that bill is not posted.
            conn->exec(QStringLiteral("UPDATE %1 SET BILLID = ? WHERE ITEMNO = ?").arg(detail(b)), {idOf(to), l.item});
            bills[to].lines << l;
            break;
        }
        case 9:
            // A bill deleted, its head first, as a delete by hand may.
            conn->exec(QStringLiteral("DELETE FROM %1 WHERE BILLID = ?").arg(master(b)), {id});
            conn->exec(QStringLiteral("DELETE FROM %1 WHERE BILLID = ?").arg(detail(b)), {id});
            // The removal ends the life of b, so the table names are taken from it before this.
            bills.remove(k);
            break;
        // Action 10, the same delete with the lines first, so the head goes when it has none left.
        default:
            conn->exec(QStringLiteral("DELETE FROM %1 WHERE BILLID = ?").arg(detail(b)), {id});
            conn->exec(QStringLiteral("DELETE FROM %1 WHERE BILLID = ?").arg(master(b)), {id});
            bills.remove(k);
            break;
        }
    }

    // Null, empty and spaces all come back as null, so callers need just isNull. Other text comes
    // back untrimmed.
    static QString blank(const QString &s) { return s.trimmed().isEmpty() ? QString() : s; }

    // The list's rows of the bills as written: a line of a posted bill with
    // goods gives a row for each carrier slot that names one.
    QStringList expectedRows() const
    {
        QStringList rows;
        for (auto it = bills.begin(); it != bills.end(); ++it) {
            const Bill &b = it.value();
            if (!b.posted)
                continue;
            for (const Line &l : b.lines) {
                if (blank(l.goods).isNull())
                    continue;
                // If both slots name Y3, the line gives two rows, which differ at most in car and
                // price.
                for (const Carrier &c : b.slot) {
                    if (blank(c.id).isNull())
                        continue;
                    const QString flag = QString::number(b.flag.isNull() ? 0 : b.flag.toInt());
                    // The field order is that of the SELECT in readRows. The partner fills the
                    // vendor fields of a receipt or the client fields of a delivery; the other
                    // pair is empty text and 0. Null and empty join to the same text, so the
                    // comparison does not tell them apart.
                    rows << QStringList{b.date.toString(Qt::ISODate), b.code, l.item, b.receipt ? QStringLiteral("1") : QStringLiteral("2"),
                                        c.id, c.car, c.price.toString(), b.direction, idOf(it.key()), l.goods,
                                        b.receipt ? QString() : b.partner, b.receipt ? QStringLiteral("0") : flag,
                                        b.receipt ? b.partner : QString(), b.receipt ? flag : QStringLiteral("0"),
                                        l.weight.toString(), b.oldCode}
                                .join(QLatin1Char('|'));
                }
            }
        }
        // The query in readRows has no ORDER BY, so both sides are sorted as text.
        rows.sort();
        return rows;
    }

    QStringList readRows(const QString &table)
    {
        QStringList rows;
        QSqlQuery q = conn->prepareExact(QStringLiteral(
            "SELECT BILLDATE, CODE, ITEMNO, BILLTYPE, YunShuDWID, CarNO, YunFeiPrice, YunFeiZhiFuFX, BILLID, GOODSID, "
            "ClientID, ClientFlag, VendorID, VendorFlag, QUANTITY, OLDBILLCODE FROM %1").arg(table));
        if (!q.exec()) {
            ADD_FAILURE() << table.toStdString();
            return rows;
        }
        while (q.next()) {
            QStringList row;
            // Sixteen is the number of columns selected. The date, the price (6) and the weight
            // (14) go through typed conversions, so their text is formed as in expectedRows and
            // not by the driver.
            for (int c = 0; c < 16; ++c) {
                if (c == 0)
                    row << q.value(c).toDate().toString(Qt::ISODate);
                else if (c == 6 || c == 14)
                    row << SqlConnection::decimalValue(q, c).toString();
                else
                    row << q.value(c).toString();
            }
            rows << row.join(QLatin1Char('|'));
        }
        rows.sort();
        return rows;
    }

    // Rows, weight and freight per day and carrier.
    QStringList expectedTotals() const
    {
        struct Sum
        {
            int rows = 0;
            Decimal weight, amount;
        };
        // The map's key order must match the sorted lines of readTotals. It does for carriers of
        // equal length. With Y1 and Y10 it would not: the key Y1 comes first, but the line with
        // Y1| sorts after Y10, since the bar is above the digits.
        QMap<QString, Sum> sums;
        for (const Bill &b : bills) {
            if (!b.posted)
                continue;
            for (const Line &l : b.lines)
                for (const Carrier &c : b.slot)
                    if (!blank(l.goods).isNull() && !blank(c.id).isNull()) {
                        Sum &s = sums[b.date.toString(Qt::ISODate) + QLatin1Char('|') + c.id];
                        ++s.rows;
                        s.weight += l.weight;
                        // Rounded row by row, before adding: two rows of 0.001 at 24.00 give 0.02
                        // + 0.02 = 0.04, whereas rounding their sum 0.048 would give 0.05.
                        s.amount += Money::roundCents(l.weight * c.price);
                    }
        }
        QStringList out;
        for (auto it = sums.begin(); it != sums.end(); ++it)
            out << QStringLiteral("%1|%2|%3|%4").arg(it.key()).arg(it->rows).arg(it->weight.toString(), it->amount.toString());
        return out;
    }

    QStringList readTotals()
    {
        // The refresh comes before the query, so the totals compared are those it leaves in the
        // table.
        DayTotals::refreshFreight(*conn);
        QStringList out;
        QSqlQuery q = conn->prepareExact(QStringLiteral(
            "SELECT BILLDATE, YunShuDWID, SUM(ROWSCOUNT), SUM(QUANTITY), SUM(AMT) FROM FREIGHTDAYTOTAL "
            "GROUP BY BILLDATE, YunShuDWID ORDER BY BILLDATE, YunShuDWID"));
        if (!q.exec()) {
            ADD_FAILURE() << "FREIGHTDAYTOTAL";
            return out;
        }
        // Groups whose row count comes to zero are passed over, because expectedTotals has no
        // entry for a day and carrier without rows.
        while (q.next())
            if (q.value(2).toInt() != 0)
                out << QStringLiteral("%1|%2|%3|%4|%5")
                           .arg(q.value(0).toDate().toString(Qt::ISODate), q.value(1).toString())
                           .arg(q.value(2).toInt())
                           .arg(SqlConnection::decimalValue(q, 3).toString(), SqlConnection::decimalValue(q, 4).toString());
        out.sort();
        return out;
    }

    // The table and the view must both give the same text as the bills, then the totals are
    // compared.
    void expectKeptEqualToBills()
    {
        const std::string want = expectedRows().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(readRows(QStringLiteral("FREIGHTLINE")).join(QLatin1Char('\n')).toStdString(), want);
        EXPECT_EQ(readRows(QStringLiteral("VIEWYunFeiMXB")).join(QLatin1Char('\n')).toStdString(), want);
        EXPECT_EQ(readTotals().join(QLatin1Char('\n')).toStdString(), expectedTotals().join(QLatin1Char('\n')).toStdString());
    }

    // With a fixed seed a build draws the same sequence on each run, so a failing round comes
    // back. Adding or removing a pick shifts the draws after it.
    std::mt19937 rng{20261215};
    QMap<QString, Bill> bills;      // by kind and key
    int serial = 0;
};

TEST_P(FreightLinesTest, KeptRowsAndTotalsStayEqualToTheBillsThroughRandomWrites)
{
    AccountSet::upgrade(*conn);
    // Bills 0, 3, 6, 9 and 12 stay unposted and must give no rows.
    for (int i = 0; i < 14; ++i)
        newBill(i % 3 != 0);
    expectKeptEqualToBills();
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 15; ++i)
            step();
        SCOPED_TRACE(round);
        expectKeptEqualToBills();
        // Later rounds would build on a state already wrong, so the test ends at the first
        // mismatch.
        if (HasFailure())
            return;
    }
}

// Each column the list reads of a head or line, written alone to a posted
// receipt or delivery, shows in its rows and totals.
TEST_P(FreightLinesTest, EachColumnTheListReadsFollowsWrittenAlone)
{
    AccountSet::upgrade(*conn);
    static const char *const heads[] = {"BILLDATE", "CODE", "partner", "partner's flag", "OLDBILLCODE", "YunFeiZhiFuFX",
                                        "carrier", "car", "price"};
    for (const bool receipt : {true, false}) {
        // A new full bill for each change, so an earlier one cannot hide it. Columns from 6 up
        // belong to a carrier and run for both slots, the others once: 12 bills for each kind.
        for (int column = 0; column < 9; ++column)
            for (int slot = 0; slot < (column >= 6 ? 2 : 1); ++slot) {
                SCOPED_TRACE(std::string(receipt ? "receipt " : "delivery ") + heads[column] + " " + std::to_string(slot));
                setHeadColumn(fullBill(receipt), column, slot);
                expectKeptEqualToBills();
            }
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(std::string(receipt ? "receipt line " : "delivery line ") + std::to_string(column));
            // Index 1 is the second line, with goods G2, so column 1 turns them to G3 and not to
            // null.
            setLineColumn(fullBill(receipt), 1, column);
            expectKeptEqualToBills();
        }
    }
}

// Books whose bills were written past the program get the list's rows and
// totals anew.
TEST_P(FreightLinesTest, RebuildMakesTheRowsAndTotalsAnewFromTheBills)
{
    AccountSet::upgrade(*conn);
    for (int i = 0; i < 10; ++i)
        newBill(i % 3 != 0);
    // The bills stay as written while the kept data is spoiled: rows missing, rows with a wrong
    // weight, totals gone. A rebuild that added missing rows without correcting those present
    // would fail.
    conn->exec(QStringLiteral("DELETE FROM FREIGHTLINE WHERE BILLTYPE = 2"));
    conn->exec(QStringLiteral("UPDATE FREIGHTLINE SET QUANTITY = QUANTITY + 1"));
    conn->exec(QStringLiteral("DELETE FROM FREIGHTTOTALDAY"));
    conn->exec(QStringLiteral("DELETE FROM FREIGHTDAYTOTAL"));
    DayTotals::rebuild(*conn);
    expectKeptEqualToBills();
}

// Books written before the rows were kept get them when their schema is
// brought up to date.
TEST_P(FreightLinesTest, TheUpgradeKeepsTheRowsOfBooksWrittenBefore)
{
    QStringList before;
    // Names are compared as text: one that starts with accountset-472 is not less than the bound,
    // so it is left out with the later ones. This holds while the numbers have equal length, as
    // accountset-1000 would sort before 472.
    for (const QString &file : Schema::scriptFiles(AccountSet::component()))
        if (QFileInfo(file).fileName() < QStringLiteral("accountset-472"))
            before << file;
    Schema::upgrade(*conn, AccountSet::component(), before);
    for (int i = 0; i < 12; ++i)
        newBill(i % 4 != 0);
    // With hardly any rows expected, the comparison after the upgrade would prove little.
    EXPECT_GT(expectedRows().size(), 6);
    AccountSet::upgrade(*conn);
    expectKeptEqualToBills();
}

NORVIK_ENGINE_TESTS(FreightLinesTest);
