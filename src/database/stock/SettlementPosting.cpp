// Posting of sales receipts, purchase payments and the two invoice
// registrations: each line settles (or invoices) part of a related bill,
// and the money moves through the partner's and the account's ledgers.
// Cancel posting takes exactly the same amounts back.
#include "StockCommon.h"
#include "StockLedger.h"
#include "StockProcedures.h"

#include "database/BillKinds.h"
#include "database/PostingRefusals.h"
#include "database/TallyProcedures.h"
#include "platform/Money.h"
#include "platform/SqlConnection.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

namespace Stock {
namespace {

// The refusal by text stands with the ledger; those by code are this module's.
using Stock::refused;

// What differs between the four kinds.
struct SettlementKind
{
    int code = 0;
    QString master;
    QString detail;
    bool invoice = false;           // invoices raise FaPiaoAMT and move no money
    MoneyLedger partnerLedger = MoneyLedger::Client;
    QString partnerFlagColumn;      // the bill's partner flag; empty on invoices (flag 0)
    QString partnerTable;           // the opening balance's table and key
    QString partnerKey;
    int openingType = 0;            // REBILLTYPE of an opening-balance line
    bool moneyIn = true;            // money comes into the account (receipts)
    int normalKind = 0;             // SFKTYPE: settles bills with money
    int advanceKind = 0;            // money without bills
    int offsetKind = 0;             // an advance set against bills, no money
    QString partyWord;              // 客户 / 供应商
    PostingRefusals::Post mismatch = PostingRefusals::PaymentMismatch;
    QString waiverWord;             // 免收金额 / 免付金额
};

SettlementKind kindOf(const BillKind &k)
{
    SettlementKind s;
    s.code = k.code;
    s.master = k.master;
    s.detail = k.detail;
    const bool sales = k.side == BillKind::Side::Sales;
    s.invoice = k.relation == BillKind::Relation::Invoices;
    s.partnerLedger = sales ? MoneyLedger::Client : MoneyLedger::Vendor;
    s.partnerFlagColumn = k.partyFlagColumn;
    s.partnerTable = BillKinds::partnerTable(k.side);
    s.partnerKey = s.partnerTable + QStringLiteral("ID");
    s.openingType = k.openingLine;
    s.moneyIn = sales;
    s.normalKind = k.settledKind;
    s.advanceKind = k.advanceSettlement;
    s.offsetKind = k.offsetSettlement;
    s.partyWord = sales ? QStringLiteral("客户") : QStringLiteral("供应商");
    s.mismatch = s.invoice ? PostingRefusals::InvoiceMismatch
                 : sales   ? PostingRefusals::ReceiptMismatch
                           : PostingRefusals::PaymentMismatch;
    s.waiverWord = sales ? QStringLiteral("免收金额") : QStringLiteral("免付金额");
    return s;
}

TallyAnswer refused(PostingRefusals::Post reason, const QStringList &args = {})
{
    return refused(PostingRefusals::post().text(reason, args));
}

Decimal amount(const QVariant &v)
{
    return ::Money::roundLedger(Decimal::fromVariant(v));
}

struct Master
{
    QSqlRecord row;
    QString text(const char *name) const { return Stock::text(row.value(QLatin1String(name))); }
    Decimal money(const char *name) const
    {
        const int i = row.indexOf(QLatin1String(name));
        return i < 0 ? Decimal() : amount(row.value(i));
    }
};

std::optional<Master> readMaster(SqlConnection &conn, const SettlementKind &kind, const QString &billId)
{
    QSqlQuery q = conn.exec(QStringLiteral("SELECT * FROM %1 WHERE BILLID = ?").arg(kind.master), {billId});
    if (!q.next())
        return std::nullopt;
    return Master{q.record()};
}

// A line that settles something.
struct Settlement
{
    QString billId;
    QString code;
    int type = 0;
    Decimal amount;
};

QList<Settlement> readLines(SqlConnection &conn, const SettlementKind &kind, const QString &billId)
{
    QList<Settlement> lines;
    QSqlQuery q = conn.exec(
        QStringLiteral("SELECT REBILLID, REBILLCODE, REBILLTYPE, AMT FROM %1 WHERE BILLID = ? ORDER BY ITEMNO").arg(kind.detail),
        {billId});
    while (q.next())
        lines.append({Stock::text(q.value(0)), Stock::text(q.value(1)), q.value(2).toInt(), amount(q.value(3))});
    return lines;
}

// The kind of bill a line names, when the settling kind may name it.
const BillKind *relatedKind(const SettlementKind &kind, int type)
{
    return BillKinds::byCode(kind.code)->relatedKinds.contains(type) ? BillKinds::byCode(type) : nullptr;
}

// The line's related bill must still be what the line was filled from: a
// posted bill of this partner (or the partner's own opening balance).
std::optional<QString> checkRelated(SqlConnection &conn, const SettlementKind &kind, const Settlement &line,
                                    const QString &party, int partyFlag)
{
    const QString refused = PostingRefusals::post().text(PostingRefusals::LineBillGone, {line.code, kind.partyWord});
    if (line.type == kind.openingType && !kind.invoice)
        return line.billId == party && partyFlag == 0 ? std::nullopt : std::optional<QString>(refused);
    const BillKind *related = relatedKind(kind, line.type);
    if (!related)
        return refused;
    // A return's partner is a plain client or vendor, whatever flag it stored.
    if (related->partyFlagColumn.isEmpty() && partyFlag != 0)
        return refused;
    const QString flagTest = related->partyFlagColumn.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" AND COALESCE(%1, 0) = ?").arg(related->partyFlagColumn);
    QVariantList values{line.billId, party};
    if (!flagTest.isEmpty())
        values.append(partyFlag);
    const QVariant found = conn.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE BILLID = ? AND %2 = ?%3 AND FLAGPOST = 1")
                                           .arg(related->master, related->partyColumn, flagTest),
                                       values);
    return found.isValid() ? std::nullopt : std::optional<QString>(refused);
}

// Adds `sign` × the line's amount to what the related bill has settled or
// invoiced. An invoice marks the bill issued when it is fully invoiced,
// and cancelling takes the mark back only when it made the bill full.
void applyLine(SqlConnection &conn, const SettlementKind &kind, const Settlement &line, int sign)
{
    const QVariant delta = bound(sign > 0 ? line.amount : -line.amount);
    if (line.type == kind.openingType && !kind.invoice) {
        conn.execCommand(QStringLiteral("UPDATE %1 SET SURAMT = ROUND(COALESCE(SURAMT, 0) + ?, 4) WHERE %2 = ?")
                             .arg(kind.partnerTable, kind.partnerKey),
                         {delta, line.billId});
        return;
    }
    const BillKind &related = *relatedKind(kind, line.type);
    if (!kind.invoice) {
        // What a line takes of a return's credit is settled on the return.
        conn.execCommand(QStringLiteral("UPDATE %1 SET DISCAMT = ROUND(COALESCE(DISCAMT, 0) + ?, 4) WHERE BILLID = ?")
                             .arg(related.master),
                         {related.credit ? bound(sign > 0 ? -line.amount : line.amount) : delta, line.billId});
        return;
    }
    QSqlQuery before = conn.exec(QStringLiteral("SELECT SUMAMT, FaPiaoAMT FROM %1 WHERE BILLID = ?").arg(related.master),
                                 {line.billId});
    if (!before.next())
        return;
    const Decimal billed = amount(before.value(0));
    const Decimal invoiced = amount(before.value(1));
    const Decimal after = invoiced + (sign > 0 ? line.amount : -line.amount);
    const bool wasFull = !billed.isZero() && invoiced >= billed;
    const bool isFull = !billed.isZero() && after >= billed;
    QString sql = QStringLiteral("UPDATE %1 SET FaPiaoAMT = ROUND(COALESCE(FaPiaoAMT, 0) + ?, 4)").arg(related.master);
    if (isFull && !wasFull)
        sql += QStringLiteral(", STATUS = 1");
    else if (wasFull && !isFull)
        sql += QStringLiteral(", STATUS = 0");
    conn.execCommand(sql + QStringLiteral(" WHERE BILLID = ?"), {delta, line.billId});
}

BillHeader headerOf(const SettlementKind &kind, const Master &m, const QString &period)
{
    return {m.text("BILLID"), m.text("CODE"), m.row.value(QStringLiteral("BILLDATE")), period, kind.code};
}

TallyAnswer post(const TallyBill &bill, const SettlementKind &kind)
{
    SqlConnection &conn = bill.connection;
    const QString period = lockPeriod(conn, PeriodLock::Shared);
    if (!booksStarted(conn))
        return refused(PostingRefusals::BooksNotStarted);
    const std::optional<Master> m = readMaster(conn, kind, bill.billId);
    if (!m)
        return refused(PostingRefusals::PostNoBill);
    if (m->text("YYYYMM") != period)
        return refused(PostingRefusals::OtherPeriod);
    const QString party = m->text("VENDOR_CLIENT_ID");
    if (party.isEmpty())
        return refused(kind.moneyIn ? PostingRefusals::NoClient : PostingRefusals::NoVendor);
    const int partyFlag = kind.partnerFlagColumn.isEmpty() ? 0 : m->text(kind.partnerFlagColumn.toLatin1()).toInt();
    const Decimal amt = m->money("AMT");
    const Decimal waiver = kind.invoice ? Decimal() : m->money("MianAMT");
    int settlement = 0;
    if (!kind.invoice) {
        settlement = m->text("SFKTYPE").toInt();
        if (settlement != kind.normalKind && settlement != kind.advanceKind && settlement != kind.offsetKind)
            return refused(kind.moneyIn ? PostingRefusals::WrongReceiptType : PostingRefusals::WrongPaymentType);
        if (settlement != kind.offsetKind && !amt.isZero() && m->text("bankid").isEmpty())
            return refused(kind.moneyIn ? PostingRefusals::NoReceiptSource : PostingRefusals::NoPaymentSource);
        if (settlement == kind.advanceKind && !waiver.isZero())
            return refused(PostingRefusals::AdvanceWaived, {kind.waiverWord});
    }
    const bool advance = settlement != 0 && settlement == kind.advanceKind;

    QList<Settlement> lines;
    Decimal allocated;
    for (const Settlement &line : readLines(conn, kind, bill.billId)) {
        if (line.amount.isZero())
            continue;
        if (line.billId.isEmpty() || advance)
            return refused(advance ? PostingRefusals::AdvanceWithLines : PostingRefusals::LineWithoutBill);
        if (const auto refusal = checkRelated(conn, kind, line, party, partyFlag))
            return refused(*refusal);
        allocated += line.amount;
        lines.append(line);
    }
    if (!advance && allocated != amt + waiver)
        return refused(kind.mismatch);

    const BillHeader head = headerOf(kind, *m, period);
    const QString department = m->text("BUMENID");
    if (!kind.invoice) {
        // The partner's balance falls by what it paid (an offset only by
        // the waiver: the advance already lowered it); the account moves
        // by the money.
        const Decimal settled = (settlement == kind.offsetKind ? Decimal() : amt) + waiver;
        Money::book(conn, kind.partnerLedger, head, party, partyFlag, Decimal(), settled, department);
        if (settlement != kind.offsetKind)
            Money::book(conn, MoneyLedger::Bank, head, m->text("bankid"), 0, kind.moneyIn ? amt : Decimal(),
                        kind.moneyIn ? Decimal() : amt, department);
    }
    for (const Settlement &line : std::as_const(lines))
        applyLine(conn, kind, line, 1);
    return {TallyDone, {}};
}

TallyAnswer cancel(const TallyBill &bill, const SettlementKind &kind)
{
    SqlConnection &conn = bill.connection;
    const QString period = lockPeriod(conn, PeriodLock::Shared);
    const std::optional<Master> m = readMaster(conn, kind, bill.billId);
    if (!m)
        return refused(PostingRefusals::cancel().text(PostingRefusals::CancelNoBill));
    // Bills of a closed period stay as they are.
    if (m->text("YYYYMM") != period)
        return {TallyAlready, {}};
    for (const Settlement &line : readLines(conn, kind, bill.billId))
        if (!line.amount.isZero() && !line.billId.isEmpty())
            applyLine(conn, kind, line, -1);
    Money::cancel(conn, headerOf(kind, *m, period));
    return {TallyDone, {}};
}

} // namespace
} // namespace Stock

void installSettlementPosting()
{
    using namespace Stock;
    TallyHandlers::install(BillKind::Posting::Settlement, [](const BillKind &k) {
        const SettlementKind kind = kindOf(k);
        return TallyHandler{[kind](const TallyBill &b) { return post(b, kind); },
                            [kind](const TallyBill &b) { return cancel(b, kind); }};
    });
}
