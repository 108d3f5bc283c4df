// Posting of the cash and bank bills into the money ledgers: the bank
// transfer, the freight payment, the expense and the other income. They
// move no stock; cancelling removes their ledger rows again.
#include "StockCommon.h"
#include "StockLedger.h"
#include "StockProcedures.h"

#include "database/BillKinds.h"
#include "database/TallyProcedures.h"
#include "platform/Money.h"
#include "platform/SqlConnection.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Stock {
namespace {

const QString BooksNotStartedText = QStringLiteral("帐套未启用，只能输入仓库库存初始化单据");
const QString OtherPeriodText = QStringLiteral("不是本会计期间的单据，不能记帐");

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
    QSqlRecord record;
    QString text(const char *name) const { return Stock::text(record.value(QString::fromLatin1(name))); }
    // Amounts move in cents, rounded as the forms show them.
    Decimal cents(const char *name) const
    {
        return ::Money::roundCents(WideDecimal(Decimal::fromVariant(record.value(QString::fromLatin1(name)))));
    }
};

Bookings refuse(const QString &reason)
{
    return {{}, reason};
}

// 银行存取款: out of one account, into the other.
Bookings transfer(SqlConnection &, const BillKind &, const Master &m)
{
    const QString from = m.text("VENDORID");
    const QString to = m.text("BUMENID");
    const Decimal amount = m.cents("DISCAMT");
    if (from.isEmpty() || to.isEmpty())
        return refuse(QStringLiteral("转出帐户和转入帐户都不能为空，不能记帐"));
    if (from == to)
        return refuse(QStringLiteral("转出帐户和转入帐户不能相同，不能记帐"));
    if (amount <= Decimal())
        return refuse(QStringLiteral("金额必须大于零，不能记帐"));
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
        return refuse(QStringLiteral("运输单位不能为空，不能记帐"));
    if (!paid.isZero() && account.isEmpty())
        return refuse(QStringLiteral("付款来源不能为空，不能记帐"));
    return {{{MoneyLedger::Carrier, carrier, {}, paid + writtenOff}, {MoneyLedger::Bank, account, {}, paid}}, {}};
}

// 费用开支 and 其他收入: the lines' total paid out of or received into the
// account (the printed total: the sum rounded to cents).
Bookings moneyLines(SqlConnection &conn, const BillKind &kind, const Master &m)
{
    const bool income = kind.code == 3;
    const QString account = m.text("VENDORID");
    if (account.isEmpty())
        return refuse(income ? QStringLiteral("收款去向不能为空，不能记帐") : QStringLiteral("付款来源不能为空，不能记帐"));
    QSqlQuery q = conn.exec(QStringLiteral("SELECT STOREID, QUANTITY FROM %1 WHERE BILLID = ?").arg(kind.detail),
                            {m.text("BILLID")});
    Decimal sum;
    bool any = false;
    while (q.next()) {
        if (Stock::text(q.value(0)).isEmpty())
            continue;
        any = true;
        sum += Decimal::fromVariant(q.value(1));
    }
    if (!any)
        return refuse(QStringLiteral("单据明细不能为空，不能记帐"));
    const Decimal total = ::Money::roundCents(WideDecimal(sum));
    return {{{MoneyLedger::Bank, account, income ? total : Decimal(), income ? Decimal() : total}}, {}};
}

using Rule = Bookings (*)(SqlConnection &, const BillKind &, const Master &);

Master readMaster(SqlConnection &conn, const BillKind &kind, const QString &billId)
{
    QSqlQuery q = conn.exec(QStringLiteral("SELECT * FROM %1 WHERE BILLID = ?").arg(kind.master), {billId});
    if (!q.next())
        throw DatabaseError(QStringLiteral("Bill %1 of %2 is gone").arg(billId, kind.master));
    return {q.record()};
}

BillHeader header(const BillKind &kind, const Master &m, const QString &period)
{
    return {m.text("BILLID"), m.text("CODE"), m.record.value(QStringLiteral("BILLDATE")), period, kind.code};
}

TallyAnswer post(const TallyBill &bill, const BillKind &kind, Rule rule)
{
    SqlConnection &conn = bill.connection;
    const QString period = lockPeriod(conn, PeriodLock::Shared);
    if (!booksStarted(conn))
        return {TallyRefused, BooksNotStartedText};
    const Master m = readMaster(conn, kind, bill.billId);
    if (m.text("YYYYMM") != period)
        return {TallyRefused, OtherPeriodText};
    const Bookings b = rule(conn, kind, m);
    if (!b.refusal.isEmpty())
        return {TallyRefused, b.refusal};
    const BillHeader head = header(kind, m, period);
    // On the expense and income bills BUMENID is the department; on the
    // single-table bills it holds an account or a car number.
    const QString department = kind.detail.isEmpty() ? QString() : m.text("BUMENID");
    for (const Booking &row : b.rows)
        Money::book(conn, row.ledger, head, row.party, 0, row.in, row.out, department);
    return {TallyDone, {}};
}

TallyAnswer cancel(const TallyBill &bill, const BillKind &kind)
{
    SqlConnection &conn = bill.connection;
    const QString period = lockPeriod(conn, PeriodLock::Shared);
    const Master m = readMaster(conn, kind, bill.billId);
    // Bills of a closed period stay as they are.
    if (m.text("YYYYMM") != period)
        return {TallyAlready, {}};
    Money::cancel(conn, header(kind, m, period));
    return {TallyDone, {}};
}

void install(int code, Rule rule)
{
    const BillKind &kind = *BillKinds::byCode(code);
    TallyHandlers::install(kind.master, TallyHandler{[&kind, rule](const TallyBill &b) { return post(b, kind, rule); },
                                                     [&kind](const TallyBill &b) { return cancel(b, kind); }});
}

} // namespace
} // namespace Stock

void installCashPosting()
{
    using namespace Stock;
    install(11, transfer);
    install(16, freightPayment);
    install(13, moneyLines);
    install(3, moneyLines);
}
