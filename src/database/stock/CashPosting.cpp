// Posting of the cash and bank bills into the money ledgers: the bank
// transfer, the freight payment, the expense and the other income. They
// move no stock; cancelling removes their ledger rows again.
#include "StockCommon.h"
#include "StockLedger.h"
#include "StockProcedures.h"

#include "database/BillKinds.h"
#include "database/PostingRefusals.h"
#include "database/TallyProcedures.h"
#include "platform/Money.h"
#include "platform/SqlCommand.h"
#include "platform/SqlConnection.h"

#include <QSqlQuery>

namespace Stock {
namespace {

// One row of a money ledger a bill writes.
struct Booking
{
    MoneyLedger ledger;
    QString party;
    Decimal in;
    Decimal out;
};

struct Bookings
{
    QList<Booking> rows;
    QString refusal;
};

struct Master
{
    KeptRow row;
    QString text(const char *name) const { return row.text(name); }
    // Amounts move in cents, rounded as the forms show them.
    Decimal cents(const char *name) const { return ::Money::roundCents(WideDecimal(row.number(name))); }
};

Bookings refuse(PostingRefusals::Post reason)
{
    return {{}, PostingRefusals::post().text(reason)};
}

// 银行存取款: out of one account, into the other.
Bookings transfer(SqlConnection &, const BillKind &, const Master &m)
{
    const QString from = m.text("VENDORID");
    const QString to = m.text("BUMENID");
    const Decimal amount = m.cents("DISCAMT");
    if (from.isEmpty() || to.isEmpty())
        return refuse(PostingRefusals::TransferAccountsEmpty);
    if (from == to)
        return refuse(PostingRefusals::TransferSameAccount);
    if (amount <= Decimal())
        return refuse(PostingRefusals::AmountNotPositive);
    return {{{MoneyLedger::Bank, from, {}, amount}, {MoneyLedger::Bank, to, amount, {}}}, {}};
}

// 运费付款单: the carrier's payable settled by what is paid and what is
// written off; what is paid leaves the account.
Bookings freightPayment(SqlConnection &, const BillKind &, const Master &m)
{
    const QString carrier = m.text("VENDORID");
    const QString account = m.text("BANKID");
    const Decimal paid = m.cents("DISCAMT");
    const Decimal writtenOff = m.cents("SUMAMT");
    if (carrier.isEmpty())
        return refuse(PostingRefusals::NoCarrier);
    if (!paid.isZero() && account.isEmpty())
        return refuse(PostingRefusals::NoPaymentSource);
    return {{{MoneyLedger::Carrier, carrier, {}, paid + writtenOff}, {MoneyLedger::Bank, account, {}, paid}}, {}};
}

// 费用开支 and 其他收入: the lines' total paid out of or received into the
// account (the printed total: the sum rounded to cents).
Bookings moneyLines(SqlConnection &conn, const BillKind &kind, const Master &m)
{
    const bool income = kind.cashDirection > 0;
    const QString account = m.text("VENDORID");
    if (account.isEmpty())
        return refuse(income ? PostingRefusals::NoReceiptTarget : PostingRefusals::NoPaymentSource);
    QSqlQuery &q = conn.prepared(QStringLiteral("SELECT STOREID, QUANTITY FROM %1 WHERE BILLID = ?").arg(kind.detail));
    const ExactNumbers exact(conn, q);
    Decimal sum;
    bool any = false;
    const KeptRows lines = readKept(conn, q, {m.text("BILLID")});
    for (const QVariantList &line : lines.rows) {
        if (Stock::text(line[0]).isEmpty())
            continue;
        any = true;
        sum += Decimal::fromVariant(line[1]);
    }
    if (!any)
        return refuse(PostingRefusals::EmptyBill);
    const Decimal total = ::Money::roundCents(WideDecimal(sum));
    return {{{MoneyLedger::Bank, account, income ? total : Decimal(), income ? Decimal() : total}}, {}};
}

using Rule = Bookings (*)(SqlConnection &, const BillKind &, const Master &);

BillHeader header(const BillKind &kind, const Master &m, const QString &period)
{
    return {m.text("BILLID"), m.text("CODE"), m.row.value("BILLDATE"), period, kind.code};
}

TallyAnswer post(const TallyBill &bill, const BillKind &kind, Rule rule)
{
    SqlConnection &conn = bill.connection;
    auto opened = openBill(bill, kind);
    if (auto *answer = std::get_if<TallyAnswer>(&opened))
        return *answer;
    const OpenedBill &o = std::get<OpenedBill>(opened);
    const Master m{o.master};
    const Bookings b = rule(conn, kind, m);
    if (!b.refusal.isEmpty())
        return {TallyRefused, b.refusal};
    // On the expense and income bills BUMENID is the department; on the
    // single-table bills it holds an account or a car number.
    const QString department = kind.detail.isEmpty() ? QString() : m.text("BUMENID");
    // Only kept statements from here on: on PostgreSQL each row goes out
    // with the next counter read and the last with the mark.
    const BillHeader head = header(kind, m, o.state.period);
    KeptPipeline together(conn);
    for (const Booking &row : b.rows)
        Money::book(conn, row.ledger, head, row.party, 0, row.in, row.out, department);
    return markedDone(bill, true);
}

TallyAnswer cancel(const TallyBill &bill, const BillKind &kind)
{
    SqlConnection &conn = bill.connection;
    const QString period = lockPeriodState(conn, PeriodLock::Shared).period;
    const Master m{billRow(bill, kind)};
    // Bills of a closed period stay as they are.
    if (m.text("YYYYMM") != period)
        return {TallyAlready, {}};
    KeptPipeline together(conn);
    Money::cancel(conn, header(kind, m, period));
    return markedDone(bill, false);
}

void install(BillKind::Posting posting, Rule rule)
{
    TallyHandlers::install(posting, [rule](const BillKind &kind) {
        return TallyHandler{[&kind, rule](const TallyBill &b) { return post(b, kind, rule); },
                            [&kind](const TallyBill &b) { return cancel(b, kind); }};
    });
}

} // namespace
} // namespace Stock

void installCashPosting()
{
    using namespace Stock;
    install(BillKind::Posting::CashTransfer, transfer);
    install(BillKind::Posting::FreightPayment, freightPayment);
    install(BillKind::Posting::MoneyLines, moneyLines);
}
