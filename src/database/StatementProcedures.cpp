// The financial statements: a statement is made from a template for a year
// or a month, and worked out again on request. The cells' formulas are
// read by StatementFormula (docs/statement-formulas.md); balances come from
// the opening balances and the cached period totals (docs/finance-ledger.md),
// cash flow from the vouchers' cash-flow allocations.

#include "FinanceBooks.h"
#include "ProcedureRegistry.h"
#include "StatementFormula.h"
#include "StatementProcedures.h"

#include "KeyProcedures.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QSqlQuery>

using namespace FinanceBooks;
using namespace StatementFormula;

namespace {

// One statement type as data: its four tables and its cell letters, so that create and recalculate
// can serve all three statements. The names are spliced into SQL text with arg(), not bound as
// values, so they must stay fixed identifiers.
struct Kind
{
    const char *templateMaster, *templateDetail, *master, *detail;
    // Each character is both a cell letter in formulas and the name of a column in the detail
    // tables.
    const char *columns;        // the statement's cells
};

const Kind Profit{"STORECW_LRBMBM", "STORECW_LRBMBD", "STORECW_LRBM", "STORECW_LRBD", "ABCDEF"};
const Kind BalanceSheet{"STORECW_ZCFZBMBM", "STORECW_ZCFZBMBD", "STORECW_ZCFZBM", "STORECW_ZCFZBD", "ABCDEFGHIK"};
const Kind CashFlow{"STORECW_XJLLBMBM", "STORECW_XJLLBMBD", "STORECW_XJLLBM", "STORECW_XJLLBD", "ABCDEF"};

// The opening data of the cash-flow allocation stands under this key.
const QString CashOpeningKey = QStringLiteral("11111111");

// Being noreturn, it lets rangeOf and workOut end on a refusal without a return value.
[[noreturn]] void refuse(const QString &why)
{
    throw SqlError(why);
}

// The months a statement covers: "YYYY" the year, "YYYYMM" one month.
struct Range
{
    // begin and end are both inclusive "YYYYMM" texts. Their fixed width makes plain string
    // comparison follow calendar order, which the comparisons in Books and cashFigure rely on.
    QString text, begin, end;
    // Taken from end, so the single month "202405" gives "202401", the first month LJ adds up
    // from.
    QString yearBegin() const { return end.left(4) + QStringLiteral("01"); }
};

Range rangeOf(const QString &text)
{
    // "2024" becomes 202401 to 202412, while "202403" becomes a range that begins and ends in
    // 202403. Years outside 2000 to 3000 are refused in both forms.
    const QString t = text.trimmed();
    bool ok = false;
    const int year = t.left(4).toInt(&ok);
    if (t.size() == 4 && ok && year >= 2000 && year <= 3000)
        return {t, t + QStringLiteral("01"), t + QStringLiteral("12")};
    if (isPeriod(t) && year >= 2000 && year <= 3000)
        return {t, t, t};
    refuse(QStringLiteral("报表期间“%1”有错误：年报写四位年份，月报写年份和两位月份").arg(t));
}

// Balances and movements in whole cents, from the opening balances and the
// cached period totals.
class Books
{
public:
    // Loads everything at once so that figure() needs no further queries. The accounts must come
    // first, because the opening and total rows are matched against them and dropped when their
    // code is not there.
    Books(SqlConnection &conn, const Range &range)
        : m_range(range), m_start(startPeriod(conn))
    {
        QSqlQuery a = conn.exec(QStringLiteral("SELECT itembm, jhd, zl, Detailflag FROM Iteminfo ORDER BY itembm"));
        while (a.next()) {
            Account &acc = m_accounts[a.value(0).toString().trimmed()];
            // Anything other than -1 counts as a debit account, so direction is 1 or -1 and can be
            // used as a plain factor.
            acc.direction = a.value(1).toInt() == -1 ? -1 : 1;
            acc.profitAndLoss = a.value(2).toInt() == 5;
            acc.detail = a.value(3).toInt() == 1;
        }
        QSqlQuery o = conn.exec(QStringLiteral("SELECT itembm, balance, debit, credit, plhavedone FROM CW_initbala"));
        while (o.next()) {
            const auto it = m_accounts.find(o.value(0).toString().trimmed());
            if (it == m_accounts.end() || !it->detail)
                continue;
            // The balance is stored in the account's own direction and is turned debit-positive
            // here: a credit account with 500.00 becomes -50000 cents. The debit and credit totals
            // keep their stored sign.
            it->opening = it->direction * cents(o.value(1));
            it->openingDebit = cents(o.value(2));
            it->openingCredit = cents(o.value(3));
            it->openingProfit = cents(o.value(4));
        }
        // There is no lower bound on the month, since closing() adds up movements from the start
        // period onwards, also those of earlier years.
        QSqlQuery t = conn.exec(QStringLiteral("SELECT itembm, YYYYMM, debit, credit, jzdebit, jzcredit "
                                               "FROM CW_KeMuQiJianHZ WHERE YYYYMM <= ?"),
                                {range.end});
        // insert() replaces, so this relies on one row per account and month; a second row would
        // overwrite the first instead of adding to it.
        while (t.next()) {
            const auto it = m_accounts.find(t.value(0).toString().trimmed());
            if (it != m_accounts.end())
                it->moves.insert(t.value(1).toString().trimmed(),
                                 {cents(t.value(2)), cents(t.value(3)), cents(t.value(4)), cents(t.value(5))});
        }
    }

    // NC, QC, QM, JF, DF, FS, LJ of an account code; a parent sums its detail
    // accounts, signed in its own direction.
    qint64 figure(const QString &function, const QString &code) const
    {
        // Accounts are matched by code prefix and only detail accounts are added, so a parent's
        // own totals are not counted twice. "1001" takes in "1001" and "100101" alike. The result
        // is 0 when nothing matches.
        const auto self = m_accounts.constFind(code);
        int direction = 0;
        qint64 sum = 0;
        for (auto it = m_accounts.cbegin(); it != m_accounts.cend(); ++it) {
            if (!it->detail || !it.key().startsWith(code))
                continue;
            // 0 means not chosen yet. The sign is that of the account with exactly this code or,
            // if there is none, of the first matching detail account in code order. One sign for
            // the whole sum lets an opposite balance reduce it: under a debit parent, 100.00 debit
            // and 30.00 credit give 70.00.
            if (direction == 0)
                direction = self != m_accounts.cend() ? self->direction : it->direction;
            sum += detailFigure(function, *it, direction);
        }
        return sum;
    }

private:
    struct Move
    {
        qint64 debit = 0, credit = 0, carriedDebit = 0, carriedCredit = 0;
    };
    struct Account
    {
        int direction = 1;
        bool profitAndLoss = false, detail = false;
        // opening is debit-positive, while openingProfit is in the account's own direction; net()
        // converts it before use.
        qint64 opening = 0, openingDebit = 0, openingCredit = 0, openingProfit = 0;
        // Keyed by "YYYYMM". The loops below stop at the first month past their end, which works
        // because QMap iterates in key order.
        QMap<QString, Move> moves;
    };

    // Debit-positive balance at the end of a period; before the start
    // period the books know the start balance only.
    qint64 closing(const Account &a, const QString &through) const
    {
        // Months before the start period are skipped because the opening balance already contains
        // them. With a start period of 202403, an opening of 1000.00 and March movements of 200.00
        // debit and 50.00 credit, the balance through 202403 is 1150.00. An empty m_start lets
        // every month through.
        qint64 b = a.opening;
        for (auto m = a.moves.cbegin(); m != a.moves.cend() && m.key() <= through; ++m)
            if (m.key() >= m_start)
                b += m->debit - m->credit;
        return b;
    }

    qint64 yearStart(const Account &a) const
    {
        // The month before January of the range's year. If the books had already started by then,
        // its closing balance is the year's opening figure.
        const QString lastOfBefore = shiftPeriod(m_range.yearBegin(), -1);
        if (!m_start.isEmpty() && lastOfBefore >= m_start)
            return closing(a, lastOfBefore);
        // The start year: the start balance less the year's movements before it.
        return a.opening - (a.openingDebit - a.openingCredit);
    }

    // The balance before the range's first month.
    qint64 rangeStart(const Account &a) const
    {
        const QString before = shiftPeriod(m_range.begin, -1);
        if (!m_start.isEmpty() && before >= m_start)
            return closing(a, before);
        // A range beginning exactly in the start period opens with the start balance itself.
        // Without this case it would fall through to the last line, which takes off the year's
        // earlier movements.
        if (m_range.begin == m_start)
            return a.opening;
        return a.opening - (a.openingDebit - a.openingCredit);
    }

    // The year's movements before the start period count in a range that
    // runs from before the start period into it.
    bool takesOpeningYear(const QString &begin) const
    {
        // With a start period of 202403, the year 2024 qualifies, and so does LJ for month 202403,
        // which begins at 202401. FS for month 202403 does not, and neither does anything in a
        // range ending before March.
        return !m_start.isEmpty() && begin < m_start && m_start <= m_range.end;
    }

    // Own-direction movement without the carry-forward of profit and loss.
    qint64 net(const Account &a, const QString &begin, int direction) const
    {
        // Collected debit-positive and signed at the end. Leaving out the carried amounts keeps a
        // closed profit and loss account from showing zero: 500.00 credit followed by a 500.00
        // carry-forward debit gives -500.00 here, and 500.00 once multiplied by a direction of -1.
        qint64 dp = 0;
        for (auto m = a.moves.cbegin(); m != a.moves.cend() && m.key() <= m_range.end; ++m)
            if (m.key() >= begin)
                dp += (m->debit - m->carriedDebit) - (m->credit - m->carriedCredit);
        qint64 own = direction * dp;
        // A profit and loss account uses its separate opening profit figure. That is in the
        // account's own direction, so a.direction makes it debit-positive first and direction then
        // gives it the sign of the account asked for. Other accounts use debit less credit.
        if (takesOpeningYear(begin))
            own += a.profitAndLoss ? direction * a.direction * a.openingProfit
                                   : direction * (a.openingDebit - a.openingCredit);
        return own;
    }

    // The gross total of one side, with no direction applied. Unlike net(), it includes the
    // carry-forward entries.
    qint64 side(const Account &a, bool debit) const
    {
        qint64 sum = 0;
        for (auto m = a.moves.cbegin(); m != a.moves.cend() && m.key() <= m_range.end; ++m)
            if (m.key() >= m_range.begin)
                sum += debit ? m->debit : m->credit;
        if (takesOpeningYear(m_range.begin))
            sum += debit ? a.openingDebit : a.openingCredit;
        return sum;
    }

    // Balances are multiplied by direction here, net() applies it itself, and JF and DF are left
    // unsigned.
    qint64 detailFigure(const QString &function, const Account &a, int direction) const
    {
        if (function == QLatin1String("NC"))
            return direction * yearStart(a);
        if (function == QLatin1String("QC"))
            return direction * rangeStart(a);
        if (function == QLatin1String("QM"))
            return direction * closing(a, m_range.end);
        if (function == QLatin1String("JF"))
            return side(a, true);
        if (function == QLatin1String("DF"))
            return side(a, false);
        if (function == QLatin1String("FS"))
            return net(a, m_range.begin, direction);
        // Differs from FS only in its first month, so the two agree for a full-year range.
        if (function == QLatin1String("LJ"))
            return net(a, m_range.yearBegin(), direction);
        // A name not handled above counts as 0 instead of stopping the statement.
        return 0;
    }

    Range m_range;
    QString m_start;
    QMap<QString, Account> m_accounts;
};

// XJLR, XJLC, XJJE: inflow, outflow and net of the cash-flow items whose
// code starts with the code, over the posted vouchers of the range (and the
// opening data in a range running into the start period).
qint64 cashFigure(SqlConnection &conn, const Range &range, const QString &function, const QString &code)
{
    QString sql = QStringLiteral("SELECT SUM(COALESCE(c.Debit, 0)), SUM(COALESCE(c.Credit, 0)) FROM CW_CashItem c "
                                 "JOIN CW_PingZhengM m ON m.BILLID = c.BILLID "
                                 "WHERE m.FLAGPOST = 1 AND m.YYYYMM >= ? AND m.YYYYMM <= ? AND c.CW_CashID LIKE ?");
    // Matches by prefix like Books::figure, so a parent code takes in the items below it.
    const QString like = code + QLatin1Char('%');
    QSqlQuery q = conn.exec(sql, {range.begin, range.end, like});
    qint64 in = 0, out = 0;
    if (q.next()) {
        in = cents(q.value(0));
        out = cents(q.value(1));
    }
    const QString start = startPeriod(conn);
    // The same test as Books::takesOpeningYear, applied to the range's first month. The opening
    // rows are read by their fixed key without the voucher join, so neither the posted flag nor
    // the month is checked for them.
    if (!start.isEmpty() && range.begin < start && start <= range.end) {
        QSqlQuery o = conn.exec(QStringLiteral("SELECT SUM(COALESCE(Debit, 0)), SUM(COALESCE(Credit, 0)) FROM CW_CashItem "
                                               "WHERE BILLID = ? AND CW_CashID LIKE ?"),
                                {CashOpeningKey, like});
        if (o.next()) {
            in += cents(o.value(0));
            out += cents(o.value(1));
        }
    }
    if (function == QLatin1String("XJLR"))
        return in;
    if (function == QLatin1String("XJLC"))
        return out;
    // XJJE has no test of its own; any name other than XJLR and XJLC ends here.
    return in - out;
}

Decimal money(qint64 c)
{
    // One / 100 is the number of Decimal units in a cent, so 12345 becomes 123.45 in integer
    // arithmetic, without floating point.
    return Decimal::fromUnits(c * (Decimal::One / 100));
}

// The figures of every formula of the sheet.
QHash<int, QHash<QChar, Decimal>> workOut(SqlConnection &conn, const Range &range, Sheet &sheet)
{
    // Parsing comes before Books is loaded, so a malformed formula is refused without reading the
    // ledger. Both catch blocks turn the formula's Error into a SqlError with the same message;
    // errors from the database pass through unchanged.
    try {
        sheet.parse();
    } catch (const Error &e) {
        refuse(e.message());
    }
    const Books books(conn, range);
    // Keyed by function and code, such as "XJLR|01", so a figure used in several cells is queried
    // once. Account figures need no cache, as Books holds its data in memory.
    QHash<QString, qint64> cashCache;
    try {
        // The callback refers to local variables, so it must not be called after this function
        // returns.
        return sheet.evaluate([&](const QString &function, const QString &code) {
            // The "XJ" prefix alone decides the source: such names go to the cash-flow items and
            // all others to the account balances.
            if (function.startsWith(QLatin1String("XJ"))) {
                const QString key = function + QLatin1Char('|') + code;
                if (!cashCache.contains(key))
                    cashCache.insert(key, cashFigure(conn, range, function, code));
                return money(cashCache.value(key));
            }
            return money(books.figure(function, code));
        });
    } catch (const Error &e) {
        refuse(e.message());
    }
}

QString drawKey(SqlConnection &conn, const QString &table)
{
    return KeyCall::RowKey.call(conn, {table}).key.trimmed();
}

QString drawNumber(SqlConnection &conn, const QString &table, const QDate &date)
{
    return KeyCall::BillNumber.call(conn, {table, date.toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("PL")})
        .number.trimmed();
}

QStringList columnsOf(const Kind &k)
{
    QStringList c;
    for (const char *p = k.columns; *p; ++p)
        c << QString(QLatin1Char(*p));
    return c;
}

QString periodCaption(const Range &r)
{
    // "2024" gives "2024年度" and "202403" gives "2024年3月"; toInt() drops the month's leading zero.
    return r.text.size() == 4 ? r.text + QStringLiteral("年度")
                              : QStringLiteral("%1年%2月").arg(r.text.left(4)).arg(r.text.mid(4, 2).toInt());
}

// The formulas of a row: one "C=..." line per formula cell.
QString formulasText(const QHash<QChar, QString> &formulas)
{
    // Each value must start with '=' once trimmed, because mid(1) cuts that character off and the
    // separator puts one back: column C with " =A1+B1" becomes "C=A1+B1".
    QStringList lines;
    for (auto it = formulas.cbegin(); it != formulas.cend(); ++it)
        lines << it.key() + QLatin1Char('=') + it.value().trimmed().mid(1);
    // QHash has no fixed order. recalculate compares this text with the stored one, so without
    // sorting, unchanged formulas could look changed.
    lines.sort();
    return lines.join(QLatin1Char('\n'));
}

QHash<QChar, QString> formulasOf(const QString &text)
{
    // The reverse of formulasText: mid(1) keeps the '=', so "C=A1+B1" gives column C the text
    // "=A1+B1". Lines with nothing after the '=' are dropped.
    QHash<QChar, QString> out;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.size() > 2 && line[1] == QLatin1Char('='))
            out.insert(line[0], line.mid(1));
    return out;
}

// Writes the figures of a sheet into the statement's rows.
void writeFigures(SqlConnection &conn, const Kind &k, const QStringList &itemNos,
                  const QHash<int, QHash<QChar, Decimal>> &figures)
{
    // The keys of figures are sheet rows counted from 1, hence the -1 below. itemNos must be in
    // the same order as the rows the Sheet was built from, or figures land in the wrong rows.
    for (auto r = figures.cbegin(); r != figures.cend(); ++r) {
        QStringList sets;
        QVariantList values;
        for (auto c = r->cbegin(); c != r->cend(); ++c) {
            // The column letter goes into the SQL text as a name, so only letters that belong to
            // this statement get through.
            if (!QString::fromLatin1(k.columns).contains(c.key()))
                continue;
            sets << QStringLiteral("%1 = ?").arg(c.key());
            values << amountText(*c);
        }
        // An UPDATE with an empty SET list would not be valid SQL.
        if (sets.isEmpty())
            continue;
        // Added last because the WHERE placeholder follows those of the SET list.
        values << itemNos[r.key() - 1];
        conn.execCommand(QStringLiteral("UPDATE %1 SET %2 WHERE ITEMNO = ?").arg(QLatin1String(k.detail), sets.join(QStringLiteral(", "))),
                         values);
    }
}

void create(ProcedureContext &c, const Kind &k)
{
    SqlConnection &conn = c.connection();
    const QString templateId = c.text(QStringLiteral("@BILLID")).trimmed();
    const Range range = rangeOf(c.text(QStringLiteral("@YearMonth")));
    QSqlQuery head = conn.exec(QStringLiteral("SELECT CODE, FLAGPOST, DanWeiName FROM %1 WHERE BILLID = ?")
                                   .arg(QLatin1String(k.templateMaster)),
                               {templateId});
    // A missing or disabled template is refused before any key or bill number is drawn.
    if (!head.next())
        refuse(QStringLiteral("没有这个报表模板"));
    const QString templateCode = head.value(0).toString().trimmed();
    if (head.value(1).toInt() != 1)
        refuse(QStringLiteral("此%1模板未启用，不能生成报表").arg(templateCode));
    QString company = head.value(2).toString().trimmed();
    // The template's own company name wins; the account set's name fills in when it is blank.
    if (company.isEmpty())
        company = conn.scalar(QStringLiteral("SELECT DANWEINAME FROM ACCINFO WHERE GUID = ?"), {QStringLiteral("0001")})
                      .toString()
                      .trimmed();

    const QStringList statementColumns = columnsOf(k);
    QList<QHash<QChar, QString>> cells;
    QSqlQuery rows = conn.exec(QStringLiteral("SELECT * FROM %1 WHERE BILLID = ? ORDER BY ITEMNO").arg(QLatin1String(k.templateDetail)),
                               {templateId});
    // The first row read becomes sheet row 1, so addresses such as C12 in a template count its
    // rows in ITEMNO order.
    while (rows.next()) {
        QHash<QChar, QString> row;
        for (const QString &col : statementColumns)
            row.insert(col[0], rows.value(col).toString());
        cells << row;
    }

    const QDate today = QDate::currentDate();
    const QString id = drawKey(conn, QLatin1String(k.master));
    conn.execCommand(QStringLiteral("INSERT INTO %1 (BILLID, CODE, BILLTYPE, BILLDATE, YYYYMM, FLAGPOST, DanWeiName, MEMO, "
                                    "REFERBILLCODE) VALUES (?, ?, 711, ?, ?, 0, ?, ?, ?)")
                         .arg(QLatin1String(k.master)),
                     {id, drawNumber(conn, QLatin1String(k.master), today), conn.toDb(today), range.text, company,
                      periodCaption(range), templateCode.left(30)});
    QStringList itemNos;
    for (int r = 0; r < cells.size(); ++r) {
        QHash<QChar, QString> formulas, plain;
        // Formula texts go to GONGSHI and the rest to their own columns. A formula cell's column
        // is left out of the INSERT and gets its figure from writeFigures afterwards.
        for (auto it = cells[r].cbegin(); it != cells[r].cend(); ++it)
            (isFormula(*it) ? formulas : plain).insert(it.key(), *it);
        // Keys are drawn row by row in sheet order. recalculate reads the rows back by ITEMNO, so
        // cell addresses still hold there only if later keys sort after earlier ones.
        const QString itemNo = drawKey(conn, QLatin1String(k.detail));
        itemNos << itemNo;
        QStringList names{QStringLiteral("ITEMNO"), QStringLiteral("BILLID"), QStringLiteral("XuHao"), QStringLiteral("GONGSHI")};
        QVariantList values{itemNo, id, r + 1, formulasText(formulas)};
        for (auto it = plain.cbegin(); it != plain.cend(); ++it) {
            names << QString(it.key());
            values << *it;
        }
        conn.execCommand(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(QLatin1String(k.detail), names.join(QStringLiteral(", ")),
                                  QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                         values);
    }
    Sheet sheet(cells);
    // The rows must already be in the table, since writeFigures updates them and inserts nothing.
    writeFigures(conn, k, itemNos, workOut(conn, range, sheet));
    c.setOutput(QStringLiteral("@RETURNSTRING"), QStringLiteral("报表生成完毕"));
}

void recalculate(ProcedureContext &c, const Kind &k)
{
    SqlConnection &conn = c.connection();
    const QString id = c.text(QStringLiteral("@BILLID")).trimmed();
    if (id.isEmpty())
        refuse(QStringLiteral("没有报表可以重算"));
    QSqlQuery head = conn.exec(QStringLiteral("SELECT YYYYMM FROM %1 WHERE BILLID = ?").arg(QLatin1String(k.master)), {id});
    if (!head.next())
        refuse(QStringLiteral("没有这张报表，可能已被删除"));
    // The period is the one create stored in the head, so a recalculation covers the same months
    // and takes no period from the caller.
    const Range range = rangeOf(head.value(0).toString());
    const QStringList columns = columnsOf(k);
    QList<QHash<QChar, QString>> cells;
    QStringList itemNos;
    QHash<QString, QString> typed;      // rows whose kept formulas grow
    QSqlQuery rows = conn.exec(QStringLiteral("SELECT * FROM %1 WHERE BILLID = ? ORDER BY ITEMNO").arg(QLatin1String(k.detail)), {id});
    while (rows.next()) {
        QHash<QChar, QString> row;
        // The kept formulas stand in for the figures they gave last time; a
        // formula typed into the statement itself is kept from now on.
        const QString kept = rows.value(QStringLiteral("GONGSHI")).toString();
        QHash<QChar, QString> formulas = formulasOf(kept);
        // A formula found in a cell replaces the kept one for that column. A plain number typed
        // over a formula cell does not last, because the kept formula is put back into the row
        // below.
        for (const QString &col : columns) {
            const QString text = rows.value(col).toString();
            row.insert(col[0], text);
            if (isFormula(text))
                formulas.insert(col[0], text.trimmed());
        }
        for (auto it = formulas.cbegin(); it != formulas.cend(); ++it)
            row.insert(it.key(), *it);
        cells << row;
        itemNos << rows.value(QStringLiteral("ITEMNO")).toString();
        // Rebuilt in the same sorted form as the stored text, so rows whose formulas did not
        // change cause no update.
        if (formulasText(formulas) != kept)
            typed.insert(itemNos.last(), formulasText(formulas));
    }
    // Written after the loop, when all rows have been read, and before the work-out, which uses
    // the same formulas from cells.
    for (auto it = typed.cbegin(); it != typed.cend(); ++it)
        conn.execCommand(QStringLiteral("UPDATE %1 SET GONGSHI = ? WHERE ITEMNO = ?").arg(QLatin1String(k.detail)),
                         {*it, it.key()});
    Sheet sheet(cells);
    writeFigures(conn, k, itemNos, workOut(conn, range, sheet));
    c.setOutput(QStringLiteral("@RETURNSTRING"), QStringLiteral("计算完毕"));
    c.setOutput(QStringLiteral("@flagreturn"), 1);
}

void addCreate(ProcedureRegistry &registry, const ProcedureContract<StatementCall::CreateIn, StatementCall::CreateOut> &contract,
               const Kind &k)
{
    // The lambda keeps a reference to k and runs long after this call, so k must be an object that
    // outlives the registry's use of it, as the constants at the top do; a temporary Kind would
    // dangle.
    registry.add(contract.procedure([&k](ProcedureContext &c) { create(c, k); }, true));
}

void addRecalculate(ProcedureRegistry &registry,
                    const ProcedureContract<StatementCall::RecalculateIn, StatementCall::RecalculateOut> &contract,
                    const Kind &k)
{
    registry.add(contract.procedure([&k](ProcedureContext &c) { recalculate(c, k); }, true));
}

} // namespace

// The pairing of contract and Kind here decides which tables a call reads and writes. The
// contracts passed to one helper share a type, so a mixed-up pair would still compile.
void registerStatementProcedures(ProcedureRegistry &registry)
{
    addCreate(registry, StatementCall::CreateProfit, Profit);
    addCreate(registry, StatementCall::CreateBalanceSheet, BalanceSheet);
    addCreate(registry, StatementCall::CreateCashFlow, CashFlow);
    addRecalculate(registry, StatementCall::RecalculateProfit, Profit);
    addRecalculate(registry, StatementCall::RecalculateBalanceSheet, BalanceSheet);
    addRecalculate(registry, StatementCall::RecalculateCashFlow, CashFlow);
}
