// The account ledgers and balance summaries: the journal, the detail and
// general ledgers, the balance summary and the trial balance. Balances
// follow docs/finance-ledger.md; period movements come from the cached
// totals (CW_KeMuQiJianHZ), voucher lines only for the lines a ledger shows.

#include "FinanceBooks.h"
#include "FinanceProcedures.h"
#include "BillKinds.h"
#include "ProcedureRegistry.h"
#include "platform/SqlConnection.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlQuery>

using namespace FinanceBooks;

namespace {

// The word the ledgers show for a bill's rows ("凭证" for a voucher).
QString ledgerName(int billType)
{
    // A code without a kind gives an empty word instead of an error, so an unknown bill type still
    // gets its row.
    const BillKind *kind = BillKinds::byCode(billType);
    return kind ? kind->ledgerName : QString();
}

// A row whose bill names no type is a voucher's: the kind the ledgers name.
int voucherType()
{
    // The first kind with a ledger name wins, so the order of BillKinds::all() decides; 0 comes
    // back when none has one.
    for (const BillKind &k : BillKinds::all())
        if (!k.ledgerName.isEmpty())
            return k.code;
    return 0;
}

// These three go into the zhaiyao column, where a posted line has its own brief.
const QString YearTotal = QStringLiteral("本年累计");
const QString MonthTotal = QStringLiteral("本月合计");
const QString Opening = QStringLiteral("期初余额");

// One account of the chart. `direction` is 1 for a debit account and -1 for a credit account:
// multiplying a debit-positive balance by it gives the balance on the account's own side.
struct Account
{
    QString code, name;
    int direction = 1, level = 1;
    bool detail = true;
};

// Debit-positive figures of one account over a range of periods.
struct Figures
{
    // Whole numbers as cents() gives them, so sums over many accounts and periods stay exact;
    // money() turns them back for the result.
    qint64 opening = 0, debit = 0, credit = 0, yearDebit = 0, yearCredit = 0;
    // Negative when the credit side outweighs: opening 100, debit 20 and credit 150 close at -30.
    qint64 closing() const { return opening + debit - credit; }
    void add(const Figures &o)
    {
        opening += o.opening;
        debit += o.debit;
        credit += o.credit;
        yearDebit += o.yearDebit;
        yearCredit += o.yearCredit;
    }
};

// The order by code carries through to the reports, which walk this list and do not sort again; a
// parent's code, being the start of its details' codes, comes before them.
QList<Account> chart(SqlConnection &conn)
{
    QList<Account> accounts;
    QSqlQuery q = conn.exec(QStringLiteral("SELECT itembm, FullName, jhd, kmjc, Detailflag FROM Iteminfo ORDER BY itembm"));
    while (q.next())
        accounts.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                         q.value(2).toInt() == -1 ? -1 : 1, q.value(3).toInt(), q.value(4).toInt() == 1});
    return accounts;
}

// Throws on a malformed period, so the code after it can cut the year and month out by position
// and compare periods as text.
QString periodOf(const QString &text)
{
    const QString p = text.trimmed();
    if (!isPeriod(p))
        throw SqlError(QStringLiteral("会计期间%1有错误").arg(p));
    return p;
}

// Steps to the first of the next month and one day back, which takes care of month lengths and
// leap years: 201602 goes to 2016-03-01 and then 2016-02-29.
QDate lastDay(const QString &period)
{
    return QDate(period.left(4).toInt(), period.mid(4, 2).toInt(), 1).addMonths(1).addDays(-1);
}

// The books of the detail accounts: opening rows and cached movements.
class Books
{
public:
    // Reads the opening rows alone. load() has to run before figures(), or the figures show
    // openings without any movement.
    explicit Books(SqlConnection &conn)
        : m_start(startPeriod(conn))
    {
        // Opening rows of parent accounts are left out: rolledUp() builds a parent from its
        // details, and its own row would count the same money twice.
        QSqlQuery o = conn.exec(QStringLiteral("SELECT b.itembm, b.balance, b.debit, b.credit, i.jhd FROM CW_initbala b "
                                               "JOIN Iteminfo i ON i.itembm = b.itembm WHERE i.Detailflag = 1"));
        while (o.next()) {
            Row &r = m_rows[o.value(0).toString().trimmed()];
            // The stored balance is on the account's own side; here it becomes debit-positive. A
            // credit account with 500 is kept as -500, so that debit and credit accounts can be
            // added under one parent.
            r.opening = (o.value(4).toInt() == -1 ? -1 : 1) * cents(o.value(1));
            r.openingDebit = cents(o.value(2));
            r.openingCredit = cents(o.value(3));
        }
    }

    // Reads the movements of the periods through `through`, of one account
    // code prefix or of all (empty).
    void load(SqlConnection &conn, const QString &through, const QString &account = QString())
    {
        // There is no lower limit because figures() adds the movements before the asked range to
        // the opening balance.
        QString sql = QStringLiteral("SELECT itembm, YYYYMM, debit, credit FROM CW_KeMuQiJianHZ WHERE YYYYMM <= ?");
        QVariantList values{through};
        if (!account.isEmpty()) {
            sql += QStringLiteral(" AND itembm LIKE ?");
            values << account + QLatin1Char('%');
        }
        QSqlQuery q = conn.exec(sql, values);
        // insert() replaces a period already held, so loading the same periods again does not
        // double them. An account without an opening row gets its entry here, with a zero opening.
        while (q.next())
            m_rows[q.value(0).toString().trimmed()].moves.insert(q.value(1).toString().trimmed(),
                                                                  {cents(q.value(2)), cents(q.value(3))});
    }

    // The figures of one detail account from `begin` through `end`.
    Figures figures(const QString &code, const QString &begin, const QString &end) const
    {
        Figures f;
        const auto it = m_rows.constFind(code);
        // An account with neither an opening row nor movements has zero figures; it is not an
        // error.
        if (it == m_rows.cend())
            return f;
        const Row &r = *it;
        f.opening = r.opening;
        // The year is that of `end`: for 201511 through 201602 the year's totals begin at 201601,
        // though the range's debit and credit include the two months of 2015.
        const QString yearBegin = end.left(4) + QStringLiteral("01");
        // Books begun within the year of `end` bring the year's earlier movements along in their
        // opening rows. With a start of 201604 they count for an end of 201606, but not for 201603
        // (before the start) or 201701 (another year).
        if (!m_start.isEmpty() && m_start.left(4) == end.left(4) && m_start <= end) {
            f.yearDebit = r.openingDebit;
            f.yearCredit = r.openingCredit;
        }
        // QMap gives the periods in ascending order, and YYYYMM text sorts as time does, so the
        // first period past `end` ends the walk.
        for (auto m = r.moves.cbegin(); m != r.moves.cend(); ++m) {
            if (m.key() > end)
                break;
            // The range and the year are tested apart, since a movement can belong to both the
            // opening and the year. For begin and end 201603, a debit of 100 in 201601 and one of
            // 40 in 201603 give opening +100, debit 40 and yearDebit 140.
            if (m.key() < begin)
                f.opening += m->first - m->second;
            else {
                f.debit += m->first;
                f.credit += m->second;
            }
            if (m.key() >= yearBegin) {
                f.yearDebit += m->first;
                f.yearCredit += m->second;
            }
        }
        return f;
    }

    QStringList detailCodes() const { return m_rows.keys(); }

private:
    struct Row
    {
        qint64 opening = 0, openingDebit = 0, openingCredit = 0;
        QMap<QString, std::pair<qint64, qint64>> moves;   // period -> debit, credit
    };
    QString m_start;
    QHash<QString, Row> m_rows;
};

// Figures of every account of the chart, a parent summing its detail
// accounts by code.
QHash<QString, Figures> rolledUp(const QList<Account> &accounts, const Books &books, const QString &begin,
                                 const QString &end)
{
    // Holds just the accounts that have a detail account at or below them; the callers use
    // value(), which gives zero figures for the rest.
    QHash<QString, Figures> result;
    QSet<QString> codes;
    for (const Account &a : accounts)
        codes.insert(a.code);
    for (const Account &a : accounts) {
        // Sums start from detail accounts alone, so each amount enters a parent once however many
        // levels lie between.
        if (!a.detail)
            continue;
        const Figures f = books.figures(a.code, begin, end);
        // Every leading part of the code that is itself an account takes the figures, the whole
        // code included: "100201" adds to "1002" and "100201" when both are in the chart, while
        // "1", "10" and "10020" are passed over if they are not.
        for (int n = 1; n <= a.code.size(); ++n) {
            const QString prefix = a.code.left(n);
            if (codes.contains(prefix))
                result[prefix].add(f);
        }
    }
    return result;
}

// Accounts shown at a level: those down to it (0 or less: every level).
bool shownAtLevel(const Account &a, int level)
{
    return level <= 0 || a.level <= level;
}

// A code range as a user means it: an account is inside when its code is
// not below the begin code and its leading part is not above the end code.
bool inRange(const QString &code, const QString &begin, const QString &end)
{
    // Cutting the code to the end code's length keeps the accounts below the end code inside: for
    // "1001" to "1002", "100201" is cut to "1002" and passes, "1003" does not. An empty begin or
    // end code sets no limit on its side.
    return code >= begin && code.left(end.size()) <= end;
}

QVariant money(qint64 v)
{
    return amount(v);
}

RowSet table(const QStringList &columns, const QList<QMetaType::Type> &types)
{
    RowSet r;
    r.columns = columns;
    r.types = types;
    return r;
}

// --- the trial balance and the balance summary ---

void trialBalance(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const QString begin = periodOf(c.text(QStringLiteral("@Begin_YYYYMM")));
    const QString end = periodOf(c.text(QStringLiteral("@End_YYYYMM")));
    const int level = c.integer(QStringLiteral("@KeMuJiBie"));
    const QList<Account> accounts = chart(conn);
    Books books(conn);
    // Loaded through `end` for the whole chart, before rolledUp() asks for any figures.
    books.load(conn, end);
    const QHash<QString, Figures> figures = rolledUp(accounts, books, begin, end);

    RowSet result = table({QStringLiteral("ItemBM"), QStringLiteral("FullName"), QStringLiteral("bdebit"),
                           QStringLiteral("bcredit"), QStringLiteral("Debit"), QStringLiteral("Credit"),
                           QStringLiteral("edebit"), QStringLiteral("ecredit"), QStringLiteral("ydebit"),
                           QStringLiteral("ycredit")},
                          {QMetaType::QString, QMetaType::QString, QMetaType::Double, QMetaType::Double,
                           QMetaType::Double, QMetaType::Double, QMetaType::Double, QMetaType::Double,
                           QMetaType::Double, QMetaType::Double});
    // The sign of the balance picks the column, not the account's direction: -300 shows as debit 0
    // and credit 300, even for a debit account.
    const auto debitSide = [](qint64 v) { return v > 0 ? v : 0; };
    const auto creditSide = [](qint64 v) { return v < 0 ? -v : 0; };
    // Adds up the figures after they are split into sides, so one account at 300 debit and another
    // at 300 credit give 300 in both totals instead of cancelling to 0.
    qint64 total[8] = {};
    for (const Account &a : accounts) {
        if (!shownAtLevel(a, level))
            continue;
        const Figures f = figures.value(a.code);
        // Same order as the eight amount columns after ItemBM and FullName; the rows and the
        // totals are filled by position.
        const qint64 row[8] = {debitSide(f.opening), creditSide(f.opening), f.debit, f.credit,
                               debitSide(f.closing()), creditSide(f.closing()), f.yearDebit, f.yearCredit};
        // Top-level accounts cover every detail account once.
        if (a.level == 1)
            for (int i = 0; i < 8; ++i)
                total[i] += row[i];
        QVariantList values{a.code, a.name};
        for (qint64 v : row)
            values << money(v);
        result.rows.append(values);
    }
    // The closing row has an empty account code, which sets it apart from the accounts' rows.
    QVariantList totals{QString(), QStringLiteral("合计")};
    for (qint64 v : total)
        totals << money(v);
    result.rows.append(totals);
    c.setResult(result);
}

// The accounts, periods and level a summary or the general ledger is asked for.
struct AskedRange
{
    QString fromAccount;
    QString toAccount;
    QString begin;
    QString end;
    int level;
};

AskedRange askedRange(ProcedureContext &c)
{
    // Filled by position, and the callers unpack it by position too. Four of the fields are
    // QStrings, so a changed order would compile and swap accounts with periods.
    return {c.text(QStringLiteral("@BeginItemBM")).trimmed(), c.text(QStringLiteral("@ENDItemBM")).trimmed(),
            periodOf(c.text(QStringLiteral("@Begin_YYYYMM"))), periodOf(c.text(QStringLiteral("@End_YYYYMM"))),
            c.integer(QStringLiteral("@KeMuJiBie"))};
}

void balanceSummary(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const auto [fromAccount, toAccount, begin, end, level] = askedRange(c);
    const QList<Account> accounts = chart(conn);
    Books books(conn);
    books.load(conn, end);
    // Rolled up over the whole chart before the range is applied, so a parent inside the range
    // keeps its full sum even if some of its details fall outside.
    const QHash<QString, Figures> figures = rolledUp(accounts, books, begin, end);

    RowSet result = table({QStringLiteral("ItemBM"), QStringLiteral("FullName"), QStringLiteral("JHD"),
                           QStringLiteral("Bamount"), QStringLiteral("Debit"), QStringLiteral("Credit"),
                           QStringLiteral("EAMOUNT"), QStringLiteral("LeiJiDebit"), QStringLiteral("LeiJiCredit")},
                          {QMetaType::QString, QMetaType::QString, QMetaType::Int, QMetaType::Double,
                           QMetaType::Double, QMetaType::Double, QMetaType::Double, QMetaType::Double,
                           QMetaType::Double});
    for (const Account &a : accounts) {
        if (!shownAtLevel(a, level) || !inRange(a.code, fromAccount, toAccount))
            continue;
        const Figures f = figures.value(a.code);
        // The balances are turned to the account's own side, so a credit account closing at -800
        // shows 800; the movements stay as plain debits and credits.
        result.rows.append({a.code, a.name, a.direction, money(a.direction * f.opening), money(f.debit),
                            money(f.credit), money(a.direction * f.closing()), money(f.yearDebit),
                            money(f.yearCredit)});
    }
    c.setResult(result);
}

// --- the ledgers ---

const QStringList LedgerColumns{QStringLiteral("ID"),      QStringLiteral("BILLID"),       QStringLiteral("BILLTYPE"),
                                QStringLiteral("BILLCODE"), QStringLiteral("BILLDATE"),    QStringLiteral("BILLTYPENAME"),
                                QStringLiteral("zhaiyao"), QStringLiteral("EAMOUNT"),      QStringLiteral("Memo"),
                                QStringLiteral("Debit"),   QStringLiteral("Credit"),       QStringLiteral("ItemBM"),
                                QStringLiteral("JHD"),     QStringLiteral("JHD_1"),        QStringLiteral("NewYYYYMM")};
// Matches LedgerColumns place by place, and LedgerRows::add() appends its values in that order: a
// column added to one needs its counterpart in the other two.
const QList<QMetaType::Type> LedgerTypes{QMetaType::QString, QMetaType::QString, QMetaType::Int,    QMetaType::QString,
                                         QMetaType::QDate,   QMetaType::QString, QMetaType::QString, QMetaType::Double,
                                         QMetaType::QString, QMetaType::Double,  QMetaType::Double,  QMetaType::QString,
                                         QMetaType::Int,     QMetaType::Int,     QMetaType::QString};

// Collects the rows of one account's ledger in the order they are added: add() for a posted line,
// total() for opening and total rows, and take() at the end to hand them over.
class LedgerRows
{
public:
    // The general ledger names the account on its rows; the journal and the
    // detail ledger leave its total rows without a voucher number.
    LedgerRows(const Account &account, bool named)
        : m_account(account)
        , m_named(named)
        , m_rows(table(LedgerColumns, LedgerTypes))
    {
    }

    // Takes `balance` debit-positive and shows it on the account's side. The ID is the row's
    // number from 1, counted within this object. `itemDirection` fills JHD, while JHD_1 is the
    // direction of the ledger's own account.
    void add(const QString &billId, int billType, const QString &billCode, const QDate &date, const QString &text,
             qint64 balance, const QVariant &debit, const QVariant &credit, const QString &itemBm,
             int itemDirection, const QString &period)
    {
        m_rows.rows.append({QString::number(m_rows.rows.size() + 1), billId, billType, billCode, date,
                            ledgerName(billType), text,
                            money(m_account.direction * balance), QString(), debit, credit, itemBm, itemDirection,
                            m_account.direction, period});
    }
    // A row with no bill behind it: the bill id is empty and the type 0.
    void total(const QString &text, const QDate &date, qint64 balance, qint64 debit, qint64 credit,
               const QString &period)
    {
        add(QString(), 0, m_named ? m_account.name : QString(), date, text, balance, money(debit), money(credit),
            m_named ? m_account.code : QString(), m_account.direction, period);
    }
    // Moves the rows out, so nothing should be added afterwards.
    RowSet take() { return std::move(m_rows); }

private:
    // A reference, not a copy: the account has to outlive this object.
    const Account &m_account;
    bool m_named;
    RowSet m_rows;
};

// Returns a copy because the chart it is found in lasts no longer than the loop. The code must
// match exactly; a leading part is not enough.
Account accountOf(SqlConnection &conn, const QString &code)
{
    for (const Account &a : chart(conn))
        if (a.code == code)
            return a;
    throw SqlError(QStringLiteral("科目%1不存在").arg(code));
}

// The detail ledger and the journal: the opening balance, each posted line
// with the balance after it, and per period its total and the year's.
// The journal names each line's opposite account.
void ledger(ProcedureContext &c, const QString &codeParam, const QString &beginParam, const QString &endParam,
            bool journal)
{
    SqlConnection &conn = c.connection();
    const QString code = c.text(codeParam).trimmed();
    const QString begin = periodOf(c.text(beginParam));
    const QString end = periodOf(c.text(endParam));
    // No account asked for gives a table with its columns and no rows; the periods have been
    // checked by then.
    if (code.isEmpty()) {
        c.setResult(table(LedgerColumns, LedgerTypes));
        return;
    }
    const Account account = accountOf(conn, code);
    Books books(conn);
    // The prefix brings in the account and all its details, which are the accounts summed below.
    books.load(conn, end, code);
    const QList<Account> accounts = chart(conn);
    Figures whole;
    QHash<QString, Figures> perPeriod;   // keyed by period, each over that period alone
    QStringList periods;
    // Ends past `end`, or when shiftPeriod() gives no further period. A begin after the end leaves
    // the list empty, and the result is then the opening row alone.
    for (QString p = begin; !p.isEmpty() && p <= end; p = shiftPeriod(p, 1))
        periods << p;
    for (const Account &a : accounts) {
        if (!a.detail || !a.code.startsWith(code))
            continue;
        whole.add(books.figures(a.code, begin, end));
        // Asked for one period at a time, because the year's totals must run from January to that
        // period: a single call for the range would give them as of `end` alone.
        for (const QString &p : periods)
            perPeriod[p].add(books.figures(a.code, p, p));
    }

    QHash<QString, int> directions;
    for (const Account &a : accounts)
        directions.insert(a.code, a.direction);

    LedgerRows rows(account, false);
    // Kept debit-positive while the lines are added; LedgerRows turns it to the account's side on
    // output.
    qint64 balance = whole.opening;
    rows.total(Opening, QDate(begin.left(4).toInt(), begin.mid(4, 2).toInt(), 1), balance, 0, 0, begin);

    // The columns are read by position below. The journal's extra one is appended last, as number
    // 9, so that the others keep their places in both forms.
    QString sql = QStringLiteral(
        "SELECT m.YYYYMM, m.BILLID, m.BILLTYPE, t.NAME, m.CredCode, m.BILLDATE, d.brief, d.debit, d.credit");
    // Looks in the same voucher for lines on the other side and takes the lowest account code. A
    // debit to 1001 against credits to 5001 and 2171 names 2171; a voucher without an opposite
    // line gives NULL, read as an empty code.
    if (journal)
        sql += QStringLiteral(", (SELECT MIN(o.ItemBM) FROM CW_PingZhengD o WHERE o.BILLID = d.BILLID "
                              "AND o.ITEMNO <> d.ITEMNO AND ((COALESCE(d.debit, 0) <> 0 AND COALESCE(o.credit, 0) <> 0) "
                              "OR (COALESCE(d.debit, 0) = 0 AND COALESCE(o.debit, 0) <> 0)))");
    // The account's lines first, by the line index: CROSS JOIN keeps
    // SQLite, and "+ 0" and "|| ''" keep a PostgreSQL without statistics
    // yet, from starting at the posted vouchers of the periods (every
    // voucher of the year) instead. A parent reads its detail accounts by
    // code, which the index serves where LIKE would not.
    QStringList details{code};
    if (!account.detail) {
        details.clear();
        for (const Account &a : accounts)
            if (a.detail && a.code.startsWith(code))
                details << a.code;
        // Keeps the IN list from being empty, which would not be valid SQL everywhere, when a
        // parent has no detail accounts.
        if (details.isEmpty())
            details << code;
    }
    sql += QStringLiteral(" FROM CW_PingZhengD d CROSS JOIN CW_PingZhengM m "
                          "LEFT JOIN Credtype t ON t.CredTypeID = m.CredTypeID "
                          "WHERE m.BILLID = d.BILLID AND m.FLAGPOST + 0 = 1 AND m.YYYYMM || '' >= ? AND m.YYYYMM || '' <= ? "
                          "AND d.ItemBM IN (%1)")
               .arg(QStringList(details.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    // In the order of the marks: the two periods first, then one value for each account in the IN
    // list.
    QVariantList values{begin, end};
    for (const QString &d : details)
        values << d;
    // The period has to lead the sort, because the loop below walks the periods and the rows side
    // by side. The line number last keeps a voucher's lines in their own order.
    sql += QStringLiteral(" ORDER BY m.YYYYMM, m.BILLDATE, m.CredTypeID, m.CredCode, m.BILLID, d.ITEMNO");
    QSqlQuery q = conn.exec(sql, values);
    bool more = q.next();
    for (const QString &p : periods) {
        // The query stands one row ahead: a row of a later period waits here until its turn, and a
        // period without lines goes straight to its two totals.
        while (more && q.value(0).toString().trimmed() == p) {
            const qint64 debit = cents(q.value(7)), credit = cents(q.value(8));
            balance += debit - credit;
            const QString word = q.value(3).toString().trimmed();
            // Type word and number joined as "word-number"; without a word the dash is dropped as
            // well.
            const QString billCode = (word.isEmpty() ? QString() : word + QLatin1Char('-')) + q.value(4).toString();
            // Column 9 exists in the journal's query alone, so it must not be read for the detail
            // ledger.
            const QString opposite = journal ? q.value(9).toString().trimmed() : QString();
            // JHD: the journal's opposite account, else the ledger's own.
            const int rowDirection = journal ? directions.value(opposite) : account.direction;
            rows.add(q.value(1).toString(), q.value(2).isNull() ? voucherType() : q.value(2).toInt(), billCode,
                     q.value(5).toDate(), q.value(6).toString(), balance, money(debit), money(credit), opposite,
                     rowDirection, p);
            more = q.next();
        }
        // The totals' debit, credit and year figures come from the cached movements, whereas the
        // balance beside them is the one carried through the lines.
        const Figures f = perPeriod.value(p);
        rows.total(MonthTotal, lastDay(p), balance, f.debit, f.credit, p);
        rows.total(YearTotal, lastDay(p), balance, f.yearDebit, f.yearCredit, p);
    }
    c.setResult(rows.take());
}

void detailLedger(ProcedureContext &c)
{
    // Although these two parameters are named as dates, ledger() checks and uses them as YYYYMM
    // periods.
    ledger(c, QStringLiteral("@ItemBM"), QStringLiteral("@Begin_Date"), QStringLiteral("@End_date"), false);
}

void journal(ProcedureContext &c)
{
    ledger(c, QStringLiteral("@ItemBM"), QStringLiteral("@Begin_YYYYMM"), QStringLiteral("@End_YYYYMM"), true);
}

// The general ledger: per account of the range and level, its opening
// balance and, per period, the period's and the year's movements.
void generalLedger(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const auto [fromAccount, toAccount, begin, end, level] = askedRange(c);
    const QList<Account> accounts = chart(conn);
    Books books(conn);
    books.load(conn, end);
    QStringList periods;
    for (QString p = begin; !p.isEmpty() && p <= end; p = shiftPeriod(p, 1))
        periods << p;
    QList<QHash<QString, Figures>> perPeriod;
    // One roll-up per period, at the same index as in `periods`; each holds that period's
    // movements and the year's up to it.
    for (const QString &p : periods)
        perPeriod << rolledUp(accounts, books, p, p);
    const QHash<QString, Figures> whole = rolledUp(accounts, books, begin, end);

    RowSet result = table(LedgerColumns, LedgerTypes);
    for (const Account &a : accounts) {
        if (!shownAtLevel(a, level) || !inRange(a.code, fromAccount, toAccount))
            continue;
        // A new object for each account, since it is tied to one account's name, code and
        // direction.
        LedgerRows rows(a, true);
        qint64 balance = whole.value(a.code).opening;
        rows.total(Opening, QDate(begin.left(4).toInt(), begin.mid(4, 2).toInt(), 1), balance, 0, 0, begin);
        for (int i = 0; i < periods.size(); ++i) {
            const Figures f = perPeriod[i].value(a.code);
            // No running sum is needed: a period's opening already contains everything before it.
            // An opening of 1000 with +200 in January closes at 1200; February then opens at 1200
            // and with -50 closes at 1150.
            balance = f.closing();
            rows.total(MonthTotal, lastDay(periods[i]), balance, f.debit, f.credit, periods[i]);
            rows.total(YearTotal, lastDay(periods[i]), balance, f.yearDebit, f.yearCredit, periods[i]);
        }
        RowSet part = rows.take();
        for (QVariantList &r : part.rows) {
            // Each account's rows are numbered from 1, so they are numbered again over the whole
            // result: after a first account with 3 rows, the second begins at 4.
            r[0] = QString::number(result.rows.size() + 1);
            result.rows.append(r);
        }
    }
    c.setResult(result);
}

} // namespace

void registerLedgerProcedures(ProcedureRegistry &registry)
{
    registry.add(LedgerCall::Journal.report(journal));
    registry.add(LedgerCall::DetailLedger.report(detailLedger));
    registry.add(LedgerCall::GeneralLedger.report(generalLedger));
    registry.add(LedgerCall::BalanceSummary.report(balanceSummary));
    registry.add(LedgerCall::TrialBalance.report(trialBalance));
}
