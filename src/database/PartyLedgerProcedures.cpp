#include "PartyLedgerProcedures.h"

#include "BillKinds.h"
#include "ReportConditions.h"

#include "platform/Money.h"
#include "platform/SqlConnection.h"

#include <QDate>
#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace {

using ReportConditions::condition;

// Where one kind of party keeps its money: its ledger and its table.
struct PartyBook
{
    const char *ledger;
    const char *partyColumn;    // the party in the ledger
    // The partner-kind column: rows of flag 1 belong to a partner of the
    // other table that may carry the same key, so only flag 0 is the
    // table's own partner.
    const char *flagColumn;
    const char *table;
    const char *key;
    const char *name;           // the name column of the table
    const char *opening;        // the opening balance column; null: none
    const char *area;           // the area column; null: none
    bool codeInResult;          // the result shows CODE and NAME, else the name as it is called
};

constexpr PartyBook Clients{"CLIENTBILLFLOW", "CLIENTID", "ClientFlag", "CLIENT", "CLIENTID", "NAME",
                            "BEGINAMOUNT", "AREAID", true};
constexpr PartyBook Vendors{"VENDORBILLFLOW", "VENDORID", "VendorFlag", "VENDOR", "VENDORID", "NAME",
                            "BEGINAMOUNT", "AREAID", true};
constexpr PartyBook Carriers{"YunShuDWBILLFLOW", "YunShuDWID", nullptr, "YunShuDW", "YunShuDWID", "YunShuDWNAME",
                             nullptr, nullptr, true};
constexpr PartyBook Accounts{"BANKBILLFLOW", "BANKID", nullptr, "BANK", "BANKID", "BANKNAME", "BEGINAMOUNT", nullptr,
                             false};

// The text conditions of a balance call; null names: the call has none.
struct BalanceConditions
{
    const char *area = nullptr;
    const char *code = nullptr;
    const char *name = nullptr;
    const char *zeroFlag = nullptr;
};

Decimal money(const QVariant &v)
{
    return v.isNull() ? Decimal() : Money::round(Decimal::fromVariant(v), Money::LedgerDecimals);
}

QString flagClause(const PartyBook &b)
{
    // Written so that PostgreSQL sees nearly every row pass (a COALESCE
    // would be taken to pass few, and the sums grouped by sorting).
    return b.flagColumn ? QStringLiteral(" AND (%1 = 0 OR %1 IS NULL)").arg(QLatin1String(b.flagColumn)) : QString();
}

QDate dateParam(const ProcedureContext &c, const char *name, const QDate &fallback)
{
    const QDate d = QDate::fromString(c.text(QString::fromLatin1(name)).trimmed().left(10), Qt::ISODate);
    return d.isValid() ? d : fallback;
}

// Both ends included; an end before the start is an empty range whose
// balances are those at the start.
struct Range
{
    QDate begin;
    QDate end;
};

Range rangeOf(const ProcedureContext &c)
{
    return {dateParam(c, "@Begin_Date", QDate(1900, 1, 1)), dateParam(c, "@End_date", QDate(9999, 12, 31))};
}

QString typeName(int billType)
{
    if (billType == 0)
        return QStringLiteral("上期结转");
    const BillKind *kind = BillKinds::byCode(billType);
    if (!kind)
        return QString();
    return kind->listName.isEmpty() ? kind->name : kind->listName;
}

QVariant amount(const Decimal &d)
{
    return QVariant::fromValue(d);
}

QDate dateOf(const QVariant &v)
{
    return v.typeId() == QMetaType::QString ? QDate::fromString(v.toString().left(10), Qt::ISODate) : v.toDate();
}

// --- balances ---

struct Sums
{
    Decimal before;             // IN - OUT before the range
    Decimal in;
    Decimal out;
};

// A carried balance (BILLTYPE 0, left by the deletion of a period's rows)
// is dated the first day after the rows it stands for: it counts as of the
// day before, so a range starting on its date opens with it, as it opened
// before the rows were deleted.
const char *const Before =
    "(BILLDATE < ? OR (BILLTYPE = 0 AND BILLDATE = ?))";
const char *const Within =
    "((BILLTYPE <> 0 AND BILLDATE >= ? AND BILLDATE <= ?) OR (BILLTYPE = 0 AND BILLDATE > ? AND BILLDATE <= ?))";

QVariantList beforeValues(SqlConnection &conn, const Range &r)
{
    return {conn.toDb(r.begin), conn.toDb(r.begin)};
}

QVariantList withinValues(SqlConnection &conn, const Range &r)
{
    return {conn.toDb(r.begin), conn.toDb(r.end), conn.toDb(r.begin), conn.toDb(r.end.addDays(1))};
}

// Per party what its rows add up to before and within the range: two
// grouped passes over the ledger by date, then the carried rows dated on
// the range's edges moved to the day before their date.
QHash<QString, Sums> rangeSums(const ProcedureContext &c, const PartyBook &b, const Range &r)
{
    SqlConnection &conn = c.connection();
    const QString party = QLatin1String(b.partyColumn);
    const QString ledger = QLatin1String(b.ledger);
    const QString flag = flagClause(b);
    QHash<QString, Sums> sums;
    QSqlQuery before = conn.exec(QStringLiteral("SELECT %1, ROUND(SUM(INAMOUNT - OUTAMOUNT), 4) FROM %2 "
                                                "WHERE BILLDATE < ?%3 GROUP BY %1")
                                     .arg(party, ledger, flag),
                                 {conn.toDb(r.begin)});
    while (before.next())
        sums[before.value(0).toString()].before = money(before.value(1));
    const bool moves = r.begin <= r.end;
    if (moves) {
        QSqlQuery within = conn.exec(QStringLiteral("SELECT %1, ROUND(SUM(INAMOUNT), 4), ROUND(SUM(OUTAMOUNT), 4) FROM %2 "
                                                    "WHERE BILLDATE >= ? AND BILLDATE <= ?%3 GROUP BY %1")
                                         .arg(party, ledger, flag),
                                     {conn.toDb(r.begin), conn.toDb(r.end)});
        while (within.next()) {
            Sums &s = sums[within.value(0).toString()];
            s.in = money(within.value(1));
            s.out = money(within.value(2));
        }
    }
    QSqlQuery carried = conn.exec(QStringLiteral("SELECT %1, BILLDATE, INAMOUNT, OUTAMOUNT FROM %2 WHERE BILLID = '' "
                                                 "AND BILLTYPE = 0 AND (BILLDATE = ? OR BILLDATE = ?)%3")
                                      .arg(party, ledger, flag),
                                  {conn.toDb(r.begin), conn.toDb(r.end.addDays(1))});
    while (carried.next()) {
        Sums &s = sums[carried.value(0).toString()];
        const Decimal in = money(carried.value(2)), out = money(carried.value(3));
        if (dateOf(carried.value(1)) == r.begin) {
            s.before += in - out;
            if (moves) {
                s.in -= in;
                s.out -= out;
            }
        } else if (moves) {
            s.in += in;
            s.out += out;
        }
    }
    return sums;
}

// The balance procedures: one row per party in code order, with the
// opening balance at the start date, the range's IN and OUT and the
// closing (opening + IN - OUT). Text conditions match literally: the area
// and those below it, codes and names containing the text.
void balances(ProcedureContext &c, const PartyBook &b, const BalanceConditions &cond)
{
    const Range range = rangeOf(c);
    const auto area = cond.area ? condition(c, cond.area) : std::nullopt;
    const auto code = cond.code ? condition(c, cond.code) : std::nullopt;
    const auto name = cond.name ? condition(c, cond.name) : std::nullopt;
    // 1 leaves out the parties whose closing balance is nil.
    const bool withoutNil = cond.zeroFlag && c.integer(QString::fromLatin1(cond.zeroFlag)) == 1;
    QHash<QString, Sums> sums = rangeSums(c, b, range);

    RowSet rows;
    rows.columns << QLatin1String(b.key);
    if (b.codeInResult)
        rows.columns << QStringLiteral("CODE") << QStringLiteral("NAME");
    else
        rows.columns << QLatin1String(b.name);
    const int texts = int(rows.columns.size());
    rows.columns << QStringLiteral("BAMOUNT") << QStringLiteral("INAMOUNT") << QStringLiteral("OUTAMOUNT")
                 << QStringLiteral("EAMOUNT");
    for (int i = 0; i < rows.columns.size(); ++i) {
        rows.types << (i < texts ? QMetaType::QString : QMetaType::Double);
        rows.scales << (i < texts ? -1 : Money::LedgerDecimals);
    }

    const auto add = [&](const QString &key, const QString &partyCode, const QString &partyName, const Decimal &opening) {
        const Sums s = sums.take(key);
        const Decimal begin = opening + s.before;
        const Decimal end = begin + s.in - s.out;
        if (withoutNil && end == Decimal())
            return;
        QVariantList row{key};
        if (b.codeInResult)
            row << partyCode;
        row << partyName << amount(begin) << amount(s.in) << amount(s.out) << amount(end);
        rows.rows << row;
    };

    const QString openingColumn = b.opening ? QLatin1String(b.opening) : QStringLiteral("0");
    const QString areaColumn = b.area ? QLatin1String(b.area) : QStringLiteral("''");
    QSqlQuery q = c.connection().exec(QStringLiteral("SELECT %1, CODE, %2, %3, %4 FROM %5 ORDER BY CODE, %1")
                                          .arg(QLatin1String(b.key), QLatin1String(b.name), openingColumn, areaColumn,
                                               QLatin1String(b.table)));
    while (q.next()) {
        const QString partyCode = q.value(1).toString();
        const QString partyName = q.value(2).toString();
        if (area && !InGoodsCategory(q.value(4).toString(), *area))
            continue;
        if ((code && !partyCode.contains(*code, Qt::CaseInsensitive))
            || (name && !partyName.contains(*name, Qt::CaseInsensitive)))
            continue;
        add(q.value(0).toString(), partyCode, partyName, money(q.value(3)));
    }
    // Money booked to a party no longer in its table still counts in the
    // totals, under its key.
    if (!area && !code && !name) {
        QStringList orphans = sums.keys();
        orphans.sort();
        for (const QString &key : std::as_const(orphans))
            add(key, QString(), QString(), Decimal());
    }
    c.setResult(rows);
}

// --- ledger of one party ---

struct LedgerRow
{
    QString billId;
    int billType = 0;
    QString billCode;
    QDate billDate;
    QString department;
    Decimal in;
    Decimal out;
};

// The ledger procedures: an opening row ("期初余额", the balance at the
// start date), then one row per bill of the range in date and posting
// order, the rows a bill wrote for the party added up (a cash sale's
// receivable and its settlement), each with the balance after it. The
// party's whole key selects it, however long.
void ledger(ProcedureContext &c, const PartyBook &b, const char *keyParam, bool withDepartment)
{
    SqlConnection &conn = c.connection();
    const Range range = rangeOf(c);
    const QString party = c.text(QString::fromLatin1(keyParam)).trimmed();
    const QString partyColumn = QLatin1String(b.partyColumn);
    const QString ledgerTable = QLatin1String(b.ledger);

    Decimal balance;
    if (b.opening)
        balance = money(conn.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                        .arg(QLatin1String(b.opening), QLatin1String(b.table), QLatin1String(b.key)),
                                    {party}));
    balance += money(conn.scalar(QStringLiteral("SELECT ROUND(SUM(INAMOUNT - OUTAMOUNT), 4) FROM %1 WHERE %2 = ? "
                                                "AND %4%3")
                                     .arg(ledgerTable, partyColumn, flagClause(b), QLatin1String(Before)),
                                 QVariantList{party} + beforeValues(conn, range)));

    QList<LedgerRow> bills;
    QHash<QString, qsizetype> billIndex;
    QSqlQuery q = conn.exec(QStringLiteral("SELECT ID, BILLDATE, BILLID, BILLCODE, BILLTYPE, BUMENID, INAMOUNT, OUTAMOUNT "
                                           "FROM %1 WHERE %2 = ? AND %4%3 "
                                           "ORDER BY BILLDATE, CASE WHEN BILLTYPE = 0 THEN 0 ELSE 1 END, ID")
                                .arg(ledgerTable, partyColumn, flagClause(b), QLatin1String(Within)),
                            QVariantList{party} + withinValues(conn, range));
    while (q.next()) {
        QDate date = dateOf(q.value(1));
        if (q.value(4).toInt() == 0)
            date = date.addDays(-1);
        LedgerRow r{q.value(2).toString(), q.value(4).toInt(), q.value(3).toString(), date,
                    q.value(5).toString(),  money(q.value(6)),  money(q.value(7))};
        // Carried balances have no bill: each stays a row of its own.
        const QString key = r.billId.isEmpty()
                                ? QStringLiteral("#") + q.value(0).toString()
                                : QStringLiteral("%1|%2|%3").arg(r.billType).arg(r.billId, date.toString(Qt::ISODate));
        const auto it = billIndex.constFind(key);
        if (it == billIndex.constEnd()) {
            billIndex.insert(key, bills.size());
            bills << r;
            continue;
        }
        LedgerRow &same = bills[*it];
        same.in += r.in;
        same.out += r.out;
        if (same.department.isEmpty())
            same.department = r.department;
    }

    RowSet rows;
    rows.columns = {QStringLiteral("ID"),           QStringLiteral("BILLID"),   QStringLiteral("BILLTYPE"),
                    QStringLiteral("BILLCODE"),     QStringLiteral("BILLDATE"), QStringLiteral("BILLTYPENAME"),
                    QStringLiteral("INAMOUNT"),     QStringLiteral("OUTAMOUNT"), QStringLiteral("EAMOUNT")};
    const auto s = QMetaType::QString, m = QMetaType::Double;
    rows.types = {s, s, QMetaType::Int, s, QMetaType::QDate, s, m, m, m};
    rows.scales = {-1, -1, -1, -1, -1, -1, Money::LedgerDecimals, Money::LedgerDecimals, Money::LedgerDecimals};
    if (withDepartment) {
        rows.columns << QStringLiteral("BuMenID");
        rows.types << s;
        rows.scales << -1;
    }
    int id = 0;
    const auto add = [&](const LedgerRow &r, const QString &name) {
        QVariantList row{QString::number(++id), r.billId,    r.billType,   r.billCode,
                         r.billDate,            name,        amount(r.in), amount(r.out),
                         amount(balance)};
        if (withDepartment)
            row << r.department;
        rows.rows << row;
    };
    add(LedgerRow{QString(), 0, QString(), range.begin, QString(), Decimal(), Decimal()}, QStringLiteral("期初余额"));
    for (const LedgerRow &r : std::as_const(bills)) {
        balance += r.in - r.out;
        add(r, typeName(r.billType));
    }
    c.setResult(rows);
}

} // namespace

void registerPartyLedgerProcedures(ProcedureRegistry &registry)
{
    using namespace PartyLedgerCall;
    registry.add(ClientBalances.report(
        [](ProcedureContext &c) { balances(c, Clients, {"@LCODE", "@CLIENTCODE", "@CLIENTNAME", "@ZEROFLAG"}); }));
    registry.add(VendorBalances.report(
        [](ProcedureContext &c) { balances(c, Vendors, {"@LCODE", "@VENDORCODE", "@VENDORNAME", "@ZEROFLAG"}); }));
    registry.add(CarrierBalances.report(
        [](ProcedureContext &c) { balances(c, Carriers, {nullptr, "@YunShuDWCODE", "@YunShuDWNAME", nullptr}); }));
    registry.add(AccountBalances.report([](ProcedureContext &c) { balances(c, Accounts, {}); }));
    registry.add(ClientLedger.report([](ProcedureContext &c) { ledger(c, Clients, "@CLIENTID", true); }));
    registry.add(VendorLedger.report([](ProcedureContext &c) { ledger(c, Vendors, "@VENDORID", false); }));
    registry.add(CarrierLedger.report([](ProcedureContext &c) { ledger(c, Carriers, "@YunShuDWID", false); }));
    registry.add(AccountLedger.report([](ProcedureContext &c) { ledger(c, Accounts, "@BANKID", false); }));
}
