/*
 * Decides whether a bill may be posted, or its posting cancelled, before the step that does so
 * runs: an empty optional lets it go on, a text is the refusal to show. beforePosting asks about
 * the date, the figures, the keys and the related bills in that order and stops at the first
 * refusal; beforeCancel looks for posted bills that already build on this one. What differs
 * between bills (tables, columns, signs, settlement types) comes from BillKind, so the checks
 * themselves are shared. The tables are read here and not written, but on PostgreSQL rows are
 * locked, so the caller must run the check and the step in one transaction, or the answer may be
 * stale when the step acts on it.
 */
#include "PostingGuards.h"

#include "BillKinds.h"
#include "MasterReferences.h"
#include "PostingRefusals.h"
#include "platform/Money.h"
#include "platform/SqlCommand.h"
#include "platform/SqlConnection.h"
#include "stock/StockCommon.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace PostingGuards {
namespace {

using Relation = BillKind::Relation;

// Goes at the very end of a SELECT. The lock lasts until the transaction ends, which is what keeps
// an amount checked here true while the bill is being posted.
QString forUpdate(SqlConnection &conn)
{
    // SQLite's writing transaction holds the whole file already.
    return conn.isPostgres() ? QStringLiteral(" FOR UPDATE") : QString();
}

KeptRows read(SqlConnection &conn, const QString &sql, const QVariantList &values)
{
    QSqlQuery &statement = conn.prepared(sql);
    // A named object, not a temporary, so that it lives until readKept has fetched the rows.
    const Stock::ExactNumbers exact(conn, statement);
    return readKept(conn, statement, values);
}

// Whether the book has the table. A small book (a test's) may lack master
// data and ledgers a real one always has; what it lacks names nothing and
// is not checked. The tables found are kept on the connection, so a real
// book asks once per table.
bool hasTable(SqlConnection &conn, const QString &table)
{
    static const char *const Found = "postingGuardsTables";
    // PostgreSQL folds unquoted names to lower case, so DETAILBILLFLOW stands in its catalogue as
    // detailbillflow; the SQLite query lowers its own side to match.
    const QString name = table.toLower();
    QStringList found = conn.property(Found).toStringList();
    if (found.contains(name))
        return true;
    const QVariant there =
        conn.isPostgres()
            ? conn.scalar(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
                                         "AND table_name = ?"),
                          {name})
            : conn.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = ?"), {name});
    // A table not found is not remembered, so one created later on the same connection is seen at
    // the next call.
    if (!there.isValid() || there.isNull())
        return false;
    found.append(name);
    conn.setProperty(Found, found);
    return true;
}

// A missing column and a row past the end both give a null QVariant. Callers rely on this: an
// empty result reads as 0 through toInt, and a book without some column does not fail here.
QVariant field(const KeptRows &rows, const char *name, qsizetype row = 0)
{
    const int c = rows.column(name);
    return c < 0 || row >= rows.rows.size() ? QVariant() : rows.rows[row][c];
}

QString text(const KeptRows &rows, const char *name, qsizetype row = 0)
{
    return Stock::text(field(rows, name, row));
}

// Both sides of a settlement comparison pass through this rounding, so a difference below the
// ledger's precision cannot refuse a bill. checkFigures goes without it and tests the sign of a
// figure as it is stored.
Decimal money(const QVariant &v)
{
    return ::Money::roundLedger(Decimal::fromVariant(v));
}

// For the words of a refusal. The comparison has been made on the ledger's rounding before, so a
// changed display does not change a decision.
QString shown(const Decimal &amount)
{
    return ::Money::roundCents(amount).toString(2);
}

// The kinds whose lines may name bills of `code`.
QList<const BillKind *> relatingKinds(int code)
{
    // The pointers lead into the list of BillKinds::all() and are not copies; they hold as long as
    // that list does.
    QList<const BillKind *> kinds;
    for (const BillKind &k : BillKinds::all())
        if (k.relatedKinds.contains(code))
            kinds.append(&k);
    return kinds;
}

// What the words of a relation are in messages: 收款 / 未收金额 ...
struct Words
{
    QString act;
    QString open;
};

Words wordsOf(const BillKind &kind)
{
    // Asked before the side, because an invoice registration speaks of invoices whether it belongs
    // to sales or to purchases.
    if (kind.relation == Relation::Invoices)
        return {QStringLiteral("开票"), QStringLiteral("未开票金额")};
    if (kind.side == BillKind::Side::Sales)
        return {QStringLiteral("收款"), QStringLiteral("未收金额")};
    return {QStringLiteral("付款"), QStringLiteral("未付金额")};
}

// The column of the related bill that holds what is already done. Invoicing and settling count in
// separate columns, so a bill of 100 that is paid in full can still be invoiced for 100.
QString settledColumn(const BillKind &kind)
{
    return kind.relation == Relation::Invoices ? QStringLiteral("FaPiaoAMT") : QStringLiteral("DISCAMT");
}

// A kind without the column, and a null in it, both count as 0. The COALESCE(..., 0) tests in the
// SQL below follow the same rule; change one and the other must follow.
int partyFlagOf(const BillKind &kind, const KeptRows &master)
{
    return kind.partyFlagColumn.isEmpty() ? 0 : field(master, kind.partyFlagColumn.toLatin1().constData()).toInt();
}

// The partner's row, locked: the opening balance it still has open and the
// advances it holds are read under it.
KeptRows lockPartner(SqlConnection &conn, const BillKind &kind, const QString &party, int flag)
{
    const QString table = BillKinds::partnerTable(kind.side, flag);
    // The flag has a part in choosing the table, so the key column is taken from the table chosen
    // and not from the side of the bill.
    const QString key = table == QLatin1String("CLIENT") ? QStringLiteral("CLIENTID") : QStringLiteral("VENDORID");
    // Not against the key share of bills posting with the partner.
    return read(conn,
                QStringLiteral("SELECT BEGINAMOUNT, SURAMT FROM %1 WHERE %2 = ?").arg(table, key)
                    + (conn.isPostgres() ? QStringLiteral(" FOR NO KEY UPDATE") : QString()),
                {party});
}

// What the partner's posted advances hold that its posted offsets have not
// used, other than `except`.
Decimal advanceHeld(SqlConnection &conn, const BillKind &kind, const QString &party, int flag, const QString &except)
{
    // Both callers lock the partner first. PostgreSQL does not allow a row lock on an aggregate,
    // so the partner's row stands for the whole sum: two offsets of one partner checked here wait
    // for each other instead of counting the same advance twice.
    const QString flagTest = kind.partyFlagColumn.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" AND COALESCE(%1, 0) = ?").arg(kind.partyFlagColumn);
    // The order is that of the question marks: the two of the CASE, the party, the bill left out,
    // and last the flag, whose test is added at the end. Posted advances of 500 and 300 with an
    // offset of 600 give 800 - 600 = 200 held.
    QVariantList values{kind.advanceSettlement, kind.offsetSettlement, party, except};
    if (!flagTest.isEmpty())
        values.append(flag);
    const KeptRows rows = read(conn,
                               QStringLiteral("SELECT COALESCE(SUM(CASE WHEN SFKTYPE = ? THEN AMT WHEN SFKTYPE = ? THEN -AMT "
                                              "ELSE 0 END), 0) AS HELD FROM %1 WHERE VENDOR_CLIENT_ID = ? AND FLAGPOST = 1 "
                                              "AND BILLID <> ?%2")
                                   .arg(kind.master, flagTest),
                               values);
    return money(field(rows, "HELD"));
}

QString advanceWord(const BillKind &kind)
{
    return kind.side == BillKind::Side::Sales ? QStringLiteral("预收帐款") : QStringLiteral("预付帐款");
}

// A line total against what is open on its bill: the same direction, and
// no more of it.
std::optional<QString> beyondOpen(const BillKind &kind, const QString &code, const Decimal &open, const Decimal &total)
{
    // Lines of 50 and -50 on one bill cancel out and need nothing open.
    if (total.isZero())
        return std::nullopt;
    const Words w = wordsOf(kind);
    // With 100 open, 80 passes and 120 is too much; with -100 open, as on a credit bill, -60
    // passes and -120 is too much.
    if (open.sign() == total.sign() && total.abs() <= open.abs())
        return std::nullopt;
    // Nothing open has no direction, so 5 against 0 goes on to the last message, while -30 against
    // 100 is refused here as opposite.
    if (open.sign() != 0 && open.sign() != total.sign())
        return PostingRefusals::post().text(PostingRefusals::OppositeToOpen, {code, w.open, shown(open), w.act, shown(total)});
    return PostingRefusals::post().text(PostingRefusals::BeyondOpen, {code, w.open, shown(open), w.act, shown(total)});
}

// Receipts, payments and invoice registrations: the bills their lines name
// are locked in key order and checked under the lock.
std::optional<QString> checkRelatedBills(SqlConnection &conn, const BillKind &kind, const KeptRows &master,
                                         const QString &billId)
{
    const QString party = text(master, kind.partyColumn.toLatin1().constData());
    if (party.isEmpty())
        return std::nullopt;     // the step refuses it
    const int flag = partyFlagOf(kind, master);
    const int settlement = text(master, "SFKTYPE").toInt();
    const bool settles = kind.relation == Relation::Settles;
    // The partner is locked before any bill below, and before the advances are summed. Invoice
    // registrations change neither and leave this empty.
    const KeptRows partner = settles ? lockPartner(conn, kind, party, flag) : KeptRows{};

    // The lines' totals per related bill, by kind and key.
    QMap<std::pair<int, QString>, std::pair<QString, Decimal>> totals;
    // Amounts are added up per bill because each line may fit alone and the sum not: with 100
    // open, lines of 60 and 70 make 130 and are refused.
    const KeptRows lines =
        read(conn, QStringLiteral("SELECT REBILLID, REBILLTYPE, REBILLCODE, AMT FROM %1 WHERE BILLID = ?").arg(kind.detail),
             {billId});
    for (qsizetype r = 0; r < lines.rows.size(); ++r) {
        const Decimal amount = money(field(lines, "AMT", r));
        const QString id = text(lines, "REBILLID", r);
        if (amount.isZero() || id.isEmpty())
            continue;
        // The kind is part of the key because a key alone does not say which table it belongs to.
        // The code of the last line is kept for messages; it serves the opening balance and a bill
        // whose own CODE is empty.
        auto &entry = totals[{field(lines, "REBILLTYPE", r).toInt(), id}];
        entry.first = text(lines, "REBILLCODE", r);
        entry.second += amount;
    }

    // A missing SFKTYPE reads as 0, so without the test against 0 it would match a kind whose
    // offsetSettlement is 0.
    if (settles && settlement != 0 && settlement == kind.offsetSettlement) {
        const Decimal held = advanceHeld(conn, kind, party, flag, billId);
        const Decimal used = money(field(master, "AMT"));
        // With 200 held, using 200 passes and 200.01 does not. A negative use is refused too,
        // since advanceHeld subtracts it and would count it as more advance.
        if (used.isNegative() || used > held)
            return PostingRefusals::post().text(PostingRefusals::AdvanceShort,
                                               {kind.side == BillKind::Side::Sales ? QStringLiteral("客户") : QStringLiteral("供应商"),
                                                advanceWord(kind), shown(held), shown(used)});
    }

    // Bills of one table in key order, the tables in name order.
    QList<std::pair<QString, std::pair<int, QString>>> order;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        const int type = it.key().first;
        // This line stands for the partner's opening balance and has no bill to lock; it is
        // checked after the loop on the partner's row. An openingLine of 0 means that the kind has
        // no such line.
        if (type == kind.openingLine && kind.openingLine != 0)
            continue;
        const BillKind *related = kind.relatedKinds.contains(type) ? BillKinds::byCode(type) : nullptr;
        if (!related)
            continue;       // the step refuses a line of another kind
        // Upper case, so that two spellings of one table's name sort together.
        order.append({related->master.toUpper(), it.key()});
    }
    // One order for all settlements: two that name bills A and B both ask for A first, so the
    // second waits there instead of each holding what the other needs.
    std::sort(order.begin(), order.end());
    for (const auto &[table, key] : order) {
        // Not null: a kind that byCode did not find was left out when the order was built.
        const BillKind &related = *BillKinds::byCode(key.first);
        if (!hasTable(conn, related.master))
            continue;
        // The same statement reads the amounts and takes the lock, so no other settlement can
        // change DONE between this reading and the end of the transaction.
        const KeptRows bill = read(conn,
                                   QStringLiteral("SELECT CODE, SUMAMT, %1 AS DONE, FLAGPOST FROM %2 WHERE BILLID = ?")
                                           .arg(settledColumn(kind), related.master)
                                       + forUpdate(conn),
                                   {key.second});
        if (bill.rows.isEmpty() || text(bill, "FLAGPOST") != QLatin1String("1"))
            continue;       // the step refuses it by name
        // SUMAMT 1000 with 400 done leaves 600 open. A credit bill turns the sign: 200 with
        // nothing done is open at -200, so the line that settles it must be negative.
        Decimal open = money(field(bill, "SUMAMT")) - money(field(bill, "DONE"));
        if (related.credit)
            open = -open;
        const auto &[code, total] = totals.value(key);
        if (auto refusal = beyondOpen(kind, text(bill, "CODE").isEmpty() ? code : text(bill, "CODE"), open, total))
            return refusal;
    }
    // The opening balance belongs to flag 0, and its line carries the partner's own key as
    // REBILLID. BEGINAMOUNT 500 less SURAMT 200 leaves 300 open, read under the lock taken at the
    // start.
    if (settles && kind.openingLine != 0 && flag == 0) {
        const auto opening = totals.constFind({kind.openingLine, party});
        if (opening != totals.cend() && !partner.rows.isEmpty()) {
            const Decimal open = money(field(partner, "BEGINAMOUNT")) - money(field(partner, "SURAMT"));
            if (auto refusal = beyondOpen(kind, opening->first, open, opening->second))
                return refusal;
        }
    }
    return std::nullopt;
}

QString currentPeriod(SqlConnection &conn)
{
    return Stock::currentPeriod(conn);
}

// A posted bill that settles or invoices this one, or takes stock from its
// ledger rows by batch: the refusal naming the first found.
std::optional<QString> usedByOthers(SqlConnection &conn, const BillKind &kind, const QString &billId)
{
    // Entry i of this list and entry i of the refusals belong together, so each push here needs
    // its append below. The order also decides which refusal wins: settling and invoicing bills
    // come before those that draw on stock.
    std::vector<KeptRead> reads;
    // Each read's refusal and its words; the second is the code found.
    QList<std::pair<PostingRefusals::Cancel, QStringList>> refusals;
    for (const BillKind *other : relatingKinds(kind.code)) {
        if (!hasTable(conn, other->master) || !hasTable(conn, other->detail))
            continue;
        // Lines with an amount of 0 do not count as use, just as checkRelatedBills passes over
        // them when posting. Sorting by CODE makes the bill named the same one at each try.
        reads.push_back({&conn.prepared(QStringLiteral("SELECT m.CODE FROM %1 d JOIN %2 m ON m.BILLID = d.BILLID WHERE "
                                                       "d.REBILLID = ? AND d.REBILLTYPE = ? AND m.FLAGPOST = 1 AND d.AMT <> 0 "
                                                       "ORDER BY m.CODE LIMIT 1")
                                            .arg(other->detail, other->master)),
                         {billId, kind.code}});
        // The empty second word keeps the place for the code that the query finds.
        refusals.append({PostingRefusals::UsedByBill, {other->name, QString(), wordsOf(*other).act}});
    }
    if (kind.stockLedger && hasTable(conn, QStringLiteral("DETAILBILLFLOW")))
        for (const BillKind &other : BillKinds::all()) {
            if (!other.drawsOnBatches || !hasTable(conn, other.master) || !hasTable(conn, other.detail))
                continue;
            // A line that draws on a batch holds the key of the ledger row it takes from. The
            // inner query finds the rows this bill wrote; any posted line that points at one of
            // them stops the cancelling, since its source would go.
            reads.push_back({&conn.prepared(QStringLiteral("SELECT m.CODE FROM %1 d JOIN %2 m ON m.BILLID = d.BILLID WHERE "
                                                           "m.FLAGPOST = 1 AND d.REDETAILBILLFLOWID IN (SELECT DETAILBILLFLOWID "
                                                           "FROM DETAILBILLFLOW WHERE BILLID = ? AND BILLTYPE = ?) "
                                                           "ORDER BY m.CODE LIMIT 1")
                                                .arg(other.detail, other.master)),
                             {billId, kind.code}});
            refusals.append({PostingRefusals::DrawnByBill, {other.name, QString()}});
        }
    for (size_t i = 0; i < reads.size(); ++i) {
        const KeptRows found = readKept(conn, *reads[i].statement, reads[i].values);
        if (!found.rows.isEmpty()) {
            // A copy, so the code can be put in without changing the list.
            auto [code, words] = refusals[qsizetype(i)];
            words[1] = Stock::text(found.rows.first().value(0));
            return PostingRefusals::cancel().text(code, words);
        }
    }
    return std::nullopt;
}

// An advance that offsets have used since cannot be taken back.
std::optional<QString> advanceUsed(SqlConnection &conn, const BillKind &kind, const KeptRows &master,
                                   const QString &billId)
{
    // An advanceSettlement of 0 means that the kind has no advances; without this test a bill with
    // no SFKTYPE would be taken for one.
    if (kind.advanceSettlement == 0 || text(master, "SFKTYPE").toInt() != kind.advanceSettlement)
        return std::nullopt;
    const QString party = text(master, kind.partyColumn.toLatin1().constData());
    const int flag = partyFlagOf(kind, master);
    // Called for its lock; the row itself is not needed.
    lockPartner(conn, kind, party, flag);
    // This advance is left out, as if it were cancelled already. With advances of 500 (this one)
    // and 300, offsets of 250 leave 50 and it may go; offsets of 600 leave -300 and it must stay.
    const Decimal held = advanceHeld(conn, kind, party, flag, billId);
    if (!held.isNegative())
        return std::nullopt;
    const QString flagTest = kind.partyFlagColumn.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" AND COALESCE(%1, 0) = ?").arg(kind.partyFlagColumn);
    QVariantList values{kind.offsetSettlement, party};
    if (!flagTest.isEmpty())
        values.append(flag);
    // Needed for the message alone. Offsets draw on the partner's sum and not on a certain
    // advance, so the bill named is the first offset by code, not necessarily the one that used
    // this advance.
    const KeptRows offset = read(conn,
                                 QStringLiteral("SELECT CODE FROM %1 WHERE SFKTYPE = ? AND VENDOR_CLIENT_ID = ? AND "
                                                "FLAGPOST = 1%2 ORDER BY CODE LIMIT 1")
                                     .arg(kind.master, flagTest),
                                 values);
    return PostingRefusals::cancel().text(PostingRefusals::AdvanceUsed, {advanceWord(kind), kind.name, text(offset, "CODE")});
}

// --- dates ---

QDate dateOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime)
        return v.toDate();
    // Dates may also come as text. The first ten characters are read as yyyy-MM-dd, so a time
    // behind them is dropped; any other form gives an invalid date.
    const QString t = v.toString().trimmed();
    return QDate::fromString(t.left(10), Qt::ISODate);
}

// A bill's date is a real date, not before the period the books started
// in and not more than a year after the bill's own period.
std::optional<QString> checkDate(SqlConnection &conn, const BillKind &kind, const KeptRows &master)
{
    const QVariant value = field(master, "BILLDATE");
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return std::nullopt;    // the step books the period's own date rules
    const QDate date = dateOf(value);
    // Stands before the test of datedInPeriod, so a date that cannot be read is refused for each
    // kind of bill.
    if (!date.isValid())
        return PostingRefusals::post().text(PostingRefusals::DateInvalid, {value.toString().trimmed()});
    const QString period = text(master, "YYYYMM");
    // Without a valid period there is nothing to measure the range from, and the digits taken from
    // it below would mean nothing.
    if (!kind.datedInPeriod || !Stock::isPeriod(period))
        return std::nullopt;
    const QString shownDate = date.toString(Qt::ISODate);
    // A book without the table, or with no readable start date, gives an invalid date here and the
    // lower bound falls away.
    const QDate started = hasTable(conn, QStringLiteral("ACCINFO"))
                              ? dateOf(conn.scalar(QStringLiteral("SELECT STARTDATE FROM ACCINFO WHERE GUID = '0001'")))
                              : QDate();
    // The whole starting month is open: books started on the 15th still take a bill dated the 1st.
    if (started.isValid() && date < QDate(started.year(), started.month(), 1))
        return PostingRefusals::post().text(PostingRefusals::DateBeforeStart, {shownDate, started.toString(QStringLiteral("yyyyMM"))});
    // For a January period, 1 January plus 13 months is 1 February of the next year, and a day
    // less is 31 January. Going back from the first of a month gives the right last day for months
    // of any length.
    const QDate last = QDate(period.left(4).toInt(), period.mid(4, 2).toInt(), 1).addMonths(13).addDays(-1);
    if (date > last)
        return PostingRefusals::post().text(PostingRefusals::DateBeyondPeriods, {shownDate, last.toString(Qt::ISODate)});
    return std::nullopt;
}

// --- lines: signs and empty lines ---

QString lineTable(const BillKind &kind, int level)
{
    return level == BillKind::Lines ? kind.detail : level == BillKind::SubLines ? kind.subDetail : QString();
}

KeptRows readLines(SqlConnection &conn, const BillKind &kind, int level, const QString &billId)
{
    const QString table = lineTable(kind, level);
    // A kind without this level has no table for it; the empty result makes the loops over its
    // lines do nothing.
    if (table.isEmpty())
        return {};
    // All columns are taken because books differ in which they have, and checkFigures asks for
    // each by name. The order by ITEMNO makes the first refusal that of the first line and gives
    // lineName its place.
    return read(conn, QStringLiteral("SELECT * FROM %1 WHERE BILLID = ? ORDER BY ITEMNO").arg(table), {billId});
}

// How a refusal names a line: its item's name, else its place.
QString lineName(SqlConnection &conn, const KeptRows &lines, qsizetype r)
{
    const QString goods = text(lines, "GOODSID", r);
    if (!goods.isEmpty() && hasTable(conn, QStringLiteral("GOODS"))) {
        const QString name = Stock::text(conn.scalar(QStringLiteral("SELECT NAME FROM GOODS WHERE GOODSID = ?"), {goods}));
        return QStringLiteral("货品:") + (name.isEmpty() ? goods : name);
    }
    return QStringLiteral("第%1行明细").arg(r + 1);
}

// The column whose value makes a line a line: its first key on that level.
QString lineItemColumn(const BillKind &kind, int level)
{
    // The order of kind.keys matters: the first key of a level decides which lines are blank.
    // Without a key on the level no line counts as blank.
    for (const BillKind::Key &k : kind.keys)
        if (k.level == level)
            return k.column;
    return {};
}

std::optional<QString> checkFigures(SqlConnection &conn, const BillKind &kind, const KeptRows &master,
                                    const std::vector<KeptRows> &lines)
{
    for (const BillKind::Figure &f : kind.figures) {
        if (f.level != BillKind::Master)
            continue;
        if (Decimal::fromVariant(field(master, f.column.toLatin1().constData())).isNegative())
            return PostingRefusals::post().text(PostingRefusals::HeaderNegative, {f.caption});
    }
    for (int level : {BillKind::Lines, BillKind::SubLines}) {
        const KeptRows &rows = lines[size_t(level)];
        // Kept in a variable because constData points into it for the whole loop.
        const QByteArray item = lineItemColumn(kind, level).toLatin1();
        QHash<QString, Decimal> sums;
        for (qsizetype r = 0; r < rows.rows.size(); ++r) {
            if (!item.isEmpty() && text(rows, item.constData(), r).isEmpty())
                continue;       // a blank line: posting passes over it
            for (const BillKind::Figure &f : kind.figures) {
                if (f.level != level)
                    continue;
                const Decimal value = Decimal::fromVariant(field(rows, f.column.toLatin1().constData(), r));
                // A summed figure may be negative on a single line, as its column is judged after
                // the loop: 10 and -3 pass with 7, 3 and -10 are refused with -7.
                if (f.summed)
                    sums[f.column] += value;
                else if (value.isNegative())
                    return PostingRefusals::post().text(PostingRefusals::LineNegative, {lineName(conn, rows, r), f.caption});
            }
            // One bit for each level: level 1 is tested with 1 << 1 = 2. Where the bit is not set,
            // the check of the priced weight below is passed over as well.
            if (!(kind.emptyLineLevels & (1 << level)))
                continue;
            // One quantity other than zero is enough. A kind with the bit set must therefore name
            // at least one column in lineQuantities, or each of its lines would be refused.
            bool moves = false;
            QStringList captions;
            for (const QString &column : kind.lineQuantities) {
                const QByteArray name = column.toLatin1();
                // A book whose lines lack the column cannot say.
                moves = moves || rows.column(name.constData()) < 0
                        || !Decimal::fromVariant(field(rows, name.constData(), r)).isZero();
                for (const BillKind::Figure &f : kind.figures)
                    if (f.level == level && f.column == column)
                        captions << f.caption;
            }
            if (!moves)
                return PostingRefusals::post().text(
                    captions.size() > 1 ? PostingRefusals::LineFiguresZero : PostingRefusals::LineFigureZero,
                    {lineName(conn, rows, r), captions.join(QStringLiteral("和"))});
            // The test above is met by any one quantity, so a line can have pieces and no weight.
            // With PRICETYPE 1 that is not enough: QUANTITY itself must not be zero. A book
            // without the column is not asked.
            if (level == BillKind::Lines && kind.pricedLines && field(rows, "PRICETYPE", r).toInt() == 1
                && rows.column("QUANTITY") >= 0 && Decimal::fromVariant(field(rows, "QUANTITY", r)).isZero())
                return PostingRefusals::post().text(PostingRefusals::PricedByWeightWithoutWeight, {lineName(conn, rows, r)});
        }
        // Comes after the loop because a total is known once all lines of the level are added.
        for (const BillKind::Figure &f : kind.figures)
            if (f.level == level && f.summed && sums.value(f.column).isNegative())
                return PostingRefusals::post().text(PostingRefusals::TotalNegative, {f.caption});
    }
    return std::nullopt;
}

// --- keys ---

QString keyColumn(const QString &table)
{
    // These two tables are answered here, ahead of the general lookup. An empty answer from that
    // lookup makes checkKeys pass over the table.
    if (table.compare(QLatin1String("OUTTYPE"), Qt::CaseInsensitive) == 0
        || table.compare(QLatin1String("INTYPE"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("LCODE");
    return MasterReferences::referredColumn(table);
}

QString keyWord(const QString &table)
{
    // The names must stay in upper case, since the lookup turns the table's name to upper case; a
    // table without a word here is shown by its own name.
    static const QHash<QString, QString> words{
        {QStringLiteral("GOODS"), QStringLiteral("货品")},       {QStringLiteral("STORE"), QStringLiteral("仓库")},
        {QStringLiteral("CLIENT"), QStringLiteral("客户")},      {QStringLiteral("VENDOR"), QStringLiteral("供应商")},
        {QStringLiteral("BANK"), QStringLiteral("帐户")},        {QStringLiteral("YUNSHUDW"), QStringLiteral("运输单位")},
        {QStringLiteral("OUTTYPE"), QStringLiteral("费用类型")}, {QStringLiteral("INTYPE"), QStringLiteral("收入类型")},
        {QStringLiteral("BUMEN"), QStringLiteral("部门")},       {QStringLiteral("EMPLOY"), QStringLiteral("职员")}};
    return words.value(table.toUpper(), table);
}

// Every key the bill names exists now; on PostgreSQL the rows stay locked
// against deletes until the posting ends, so that a delete waiting for them
// sees the posted bill and refuses.
std::optional<QString> checkKeys(SqlConnection &conn, const BillKind &kind, const KeptRows &master,
                                 const std::vector<KeptRows> &lines)
{
    QMap<QString, QStringList> named;     // table -> keys, in order
    auto name = [&](const QString &table, const QString &value) {
        // An empty value stops before named[table] would create an entry, so no table is listed
        // without a key and the IN list below cannot be empty. Twenty lines with the same item ask
        // for one key.
        if (!value.isEmpty() && !named[table].contains(value))
            named[table].append(value);
    };
    if (!kind.partyColumn.isEmpty())
        name(BillKinds::partnerTable(kind.side, partyFlagOf(kind, master)),
             text(master, kind.partyColumn.toLatin1().constData()));
    for (const BillKind::Key &k : kind.keys) {
        const QByteArray column = k.column.toLatin1();
        if (k.level == BillKind::Master) {
            name(k.table, text(master, column.constData()));
            continue;
        }
        // For a kind whose lines are bills these rows were not read, so there is nothing to name
        // from them.
        const KeptRows &rows = lines[size_t(k.level)];
        for (qsizetype r = 0; r < rows.rows.size(); ++r)
            name(k.table, text(rows, column.constData(), r));
    }
    for (auto it = named.cbegin(); it != named.cend(); ++it) {
        const QString key = keyColumn(it.key());
        if (key.isEmpty() || !hasTable(conn, it.key()))
            continue;
        QStringList values = it.value();
        // A sorted copy for the query. The refusal below walks the list as it was gathered, and so
        // names the first missing key in the bill's own order.
        values.sort();
        QVariantList bound;
        for (const QString &v : std::as_const(values))
            bound << v;
        // Three keys give "?,?,?," and, with the last comma cut, "?,?,?".
        const QString marks = QStringLiteral("?,").repeated(int(values.size())).chopped(1);
        // FOR KEY SHARE holds off deletes and key changes but lets others update the remaining
        // columns; it also goes together with the lock that lockPartner takes.
        const KeptRows rows = read(conn,
                                   QStringLiteral("SELECT %1 AS K FROM %2 WHERE %1 IN (%3)").arg(key, it.key(), marks)
                                       + (conn.isPostgres() ? QStringLiteral(" FOR KEY SHARE") : QString()),
                                   bound);
        QSet<QString> there;
        for (qsizetype r = 0; r < rows.rows.size(); ++r)
            there.insert(Stock::text(rows.rows[r].value(0)));
        for (const QString &v : it.value())
            if (!there.contains(v))
                return PostingRefusals::post().text(PostingRefusals::KeyGone, {keyWord(it.key()), v});
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> beforePosting(SqlConnection &conn, const BillKind &kind, const KeptRows &master,
                                     const QString &billId)
{
    if (auto refusal = checkDate(conn, kind, master))
        return refusal;
    // The index is the level, so the levels must stay within 0 to 2. The entry for the header
    // stays empty, as its row comes in as master.
    std::vector<KeptRows> lines(3);
    for (int level : {BillKind::Lines, BillKind::SubLines})
        if (!kind.linesAreBills)
            lines[size_t(level)] = readLines(conn, kind, level, billId);
    if (auto refusal = checkFigures(conn, kind, master, lines))
        return refusal;
    if (auto refusal = checkKeys(conn, kind, master, lines))
        return refusal;
    // Last, because it locks other bills: one refused for its date, figures or keys has not made
    // anyone wait for them.
    if (kind.relation != Relation::None)
        if (auto refusal = checkRelatedBills(conn, kind, master, billId))
            return refusal;
    return std::nullopt;
}

std::optional<QString> beforeCancel(SqlConnection &conn, const BillKind &kind, const KeptRows &master,
                                    const QString &billId)
{
    std::optional<QString> refusal = usedByOthers(conn, kind, billId);
    // Asked when no bill names this one, so the partner is not locked for a cancelling that is
    // refused anyway.
    if (!refusal)
        refusal = advanceUsed(conn, kind, master, billId);
    // Bills of a closed period are the step's to answer (they stay as they are).
    if (refusal && text(master, "YYYYMM") != currentPeriod(conn))
        return std::nullopt;
    return refusal;
}

} // namespace PostingGuards
