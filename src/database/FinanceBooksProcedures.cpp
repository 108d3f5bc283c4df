// The finance books: opening balances, start and un-start, posting, the
// profit-and-loss carry-forward and the period close. Every writing
// procedure runs in one transaction; docs/finance-ledger.md holds the
// balance model they keep.

#include "FinanceBooks.h"
#include "FinanceBooksRefusals.h"
#include "FinanceProcedures.h"
#include "KeyProcedures.h"
#include "ProcedureRegistry.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

#include <QDate>
#include <QMap>
#include <QSqlQuery>

using namespace FinanceBooks;
namespace Refusals = FinanceBooksRefusals;

namespace FinanceBooksRefusals {

// Texts for startBooks, which hands them to raise(). No return follows those calls, so the
// procedure relies on raise() leaving it. %1 takes the period passed as the argument.
const RefusalTable &start()
{
    // A function-local static: built on the first call and shared by later ones, as in the other
    // tables here.
    static const RefusalTable t(QStringLiteral("CW_Data_START"),
                                {{AlreadyStarted, QStringLiteral("财务帐套已经启用")},
                                 {BadStartPeriod, QStringLiteral("启用财务帐套的会计期间%1有错误")},
                                 {OpeningUnbalanced, QStringLiteral("期初余额试算不平衡，不能启用财务帐套！")},
                                 {EarlierVouchers, QStringLiteral("已有早于%1的凭证，不能在此会计期间启用财务帐套！")}});
    return t;
}

// Read with text() rather than raised: unstartBooks puts the sentence in @RETURNSTRING and returns
// normally.
const RefusalTable &unstart()
{
    static const RefusalTable t(QStringLiteral("CW_Data_START_DEL"),
                                {{PostedVouchers, QStringLiteral("已经有凭证登帐，不能反启用帐套！")}});
    return t;
}

// Raised by requireStarted and refuseBrokenVouchers. For the two voucher refusals %1 is the
// voucher's CredCode; PostNotStarted also answers un-posting, which shares requireStarted.
const RefusalTable &post()
{
    static const RefusalTable t(QStringLiteral("CW_DengZhang"),
                                {{PostNotStarted, QStringLiteral("财务帐套未启用，不能登帐！")},
                                 {LineOffDetailAccount, QStringLiteral("凭证%1有非明细科目的分录，不能登帐！")},
                                 {VoucherUnbalanced, QStringLiteral("凭证%1借贷不平衡，不能登帐！")}});
    return t;
}

// Used in two ways: carryProfitAndLoss returns the first five through @RETURNSTRING, while its
// helpers transferWord and keyOf raise NoVoucherWord and NoNumber.
const RefusalTable &carry()
{
    static const RefusalTable t(QStringLiteral("CW_JieZhuanSY"),
                                {{CarryNotStarted, QStringLiteral("财务帐套未启用，不能进行结转损益")},
                                 {NoDirection, QStringLiteral("请选择损益科目结转方向")},
                                 {UnpostedVouchers, QStringLiteral("本会计期间有未登帐的凭证，不能进行结转损益！")},
                                 {ProfitNotDetail, QStringLiteral("本年利润科目%1不是明细科目，不能结转损益！")},
                                 {NothingToCarry, QStringLiteral("本期损益类科目没有余额，不需要结转！")},
                                 {NoVoucherWord, QStringLiteral("没有凭证字，不能生成结转凭证！")},
                                 {NoNumber, QStringLiteral("没有正常取得%1的编号")}});
    return t;
}

// Holds just the malformed period. The other reasons closePeriod stops for carry no text and show
// as @IsSuccess 0.
const RefusalTable &close()
{
    static const RefusalTable t(QStringLiteral("CW_DataToNext"), {{BadPeriod, QStringLiteral("当前会计期间%1有错误")}});
    return t;
}

// Texts reopenPeriod returns in @RETURNSTRING together with @IsSuccess 0; none of them is raised.
const RefusalTable &reopen()
{
    static const RefusalTable t(QStringLiteral("CW_DataToNextDel"),
                                {{ReopenNotStarted, QStringLiteral("财务帐套未启用，不能反结账！")},
                                 {PostedInPeriod, QStringLiteral("本会计期间有登帐的凭证，不能进行反结账！")},
                                 {StartPeriodReached, QStringLiteral("当前会计期间是启用财务帐套的会计期间，不能反结账！")}});
    return t;
}

} // namespace FinanceBooksRefusals

namespace {

// These two names are what keyOf asks row keys for. The SQL below spells the tables out itself, so
// a renamed table has to be changed in both places.
const QString VoucherTable = QStringLiteral("CW_PingZhengM");
const QString LineTable = QStringLiteral("CW_PingZhengD");

// --- opening balances ---

// One opening row with its account's direction and whether it is a detail
// account of the chart.
struct OpeningRow
{
    // Trimmed when read, because openingTrialBalance finds the parents of an account by comparing
    // the start of this code.
    QString code;
    int direction = 1;      // jhd: 1 debit, -1 credit
    // All in whole cents. Debit and credit are movements as entered; balance is counted in the
    // account's own direction, so a normal credit balance is positive here.
    qint64 debit = 0, credit = 0, balance = 0, profitLoss = 0;

    // Puts all accounts on one scale so they can be added up: a credit account with balance 500
    // gives -500, a debit account with 500 gives 500.
    qint64 balanceDebitPositive() const { return direction * balance; }
    // The balance at the start of the year, in the account's direction:
    // the movements before the start period taken back.
    qint64 yearStart() const { return balance - direction * (debit - credit); }
    // For a credit account with balance 800, debit 100 and credit 300, yearStart() is 800 + (100 -
    // 300) = 600, and this returns -600.
    qint64 yearStartDebitPositive() const { return direction * yearStart(); }
};

// Reads the rows whose account is a detail account today; a row left on a parent or a missing
// account drops out in the join. The direction comes from the chart's jhd, not from the stored
// dcflag, and whatever is not -1, null included, counts as debit.
QList<OpeningRow> openingRows(SqlConnection &conn)
{
    QList<OpeningRow> rows;
    QSqlQuery q = conn.exec(QStringLiteral("SELECT b.itembm, i.jhd, b.debit, b.credit, b.balance, b.plhavedone "
                                           "FROM CW_initbala b JOIN Iteminfo i ON i.itembm = b.itembm "
                                           "WHERE i.Detailflag = 1 ORDER BY b.itembm"));
    while (q.next())
        rows.append({q.value(0).toString().trimmed(), q.value(1).toInt() == -1 ? -1 : 1, cents(q.value(2)),
                     cents(q.value(3)), cents(q.value(4)), cents(q.value(5))});
    return rows;
}

// The rows of the opening-balance form follow the chart: one per detail
// account, in its direction. A row whose account is gone or got sub-accounts
// goes while it holds nothing (the chart refuses both while it does).
void syncOpeningRows(SqlConnection &conn)
{
    // Adds a zero row for each detail account that has none. Accounts already present are skipped,
    // so amounts entered earlier survive and a second run adds nothing.
    conn.execCommand(QStringLiteral("INSERT INTO CW_initbala (itembm, dcflag, debit, credit, balance, plhavedone) "
                                    "SELECT itembm, CASE WHEN jhd = -1 THEN -1 ELSE 1 END, 0, 0, 0, 0 FROM Iteminfo "
                                    "WHERE Detailflag = 1 AND itembm NOT IN (SELECT itembm FROM CW_initbala)"));
    // Follows a direction changed in the chart; the amounts stay as they are. The outer WHERE
    // leaves out rows whose account is gone, for which the subquery would yield null.
    conn.execCommand(QStringLiteral("UPDATE CW_initbala SET dcflag = (SELECT CASE WHEN i.jhd = -1 THEN -1 ELSE 1 END "
                                    "FROM Iteminfo i WHERE i.itembm = CW_initbala.itembm) "
                                    "WHERE itembm IN (SELECT itembm FROM Iteminfo)"));
    // A null amount counts as zero here. A row that still holds something stays in the table,
    // though openingRows no longer reads it.
    conn.execCommand(QStringLiteral("DELETE FROM CW_initbala WHERE itembm NOT IN "
                                    "(SELECT itembm FROM Iteminfo WHERE Detailflag = 1) "
                                    "AND COALESCE(debit, 0) = 0 AND COALESCE(credit, 0) = 0 "
                                    "AND COALESCE(balance, 0) = 0 AND COALESCE(plhavedone, 0) = 0"));
}

// Three pairs of totals in cents: movements, opening balances and year-start balances. The two
// sides of a pair are summed apart and not netted, so each can be shown as a column.
struct TrialTotals
{
    qint64 debit = 0, credit = 0;
    qint64 balanceDebit = 0, balanceCredit = 0;
    qint64 yearDebit = 0, yearCredit = 0;

    // Every side of every detail account, so the totals read as the
    // trial balance's columns do.
    void add(const OpeningRow &r)
    {
        debit += r.debit;
        credit += r.credit;
        // The sign picks the side and the size is added to it: balances of 700, -300 and -400 give
        // 700 on the debit side and 700 on the credit side.
        const qint64 b = r.balanceDebitPositive();
        (b >= 0 ? balanceDebit : balanceCredit) += b >= 0 ? b : -b;
        const qint64 y = r.yearStartDebitPositive();
        (y >= 0 ? yearDebit : yearCredit) += y >= 0 ? y : -y;
    }
    // Whole cents make the comparison exact. The year-start pair follows from the other two, since
    // each year-start balance is the opening balance less debit minus credit. With no rows all
    // totals are 0, which counts as balanced.
    bool balanced() const { return debit == credit && balanceDebit == balanceCredit && yearDebit == yearCredit; }
};

// Shared by openingTrialCheck and startBooks, so the check a user sees and the one that decides on
// starting use the same sums.
TrialTotals trialTotals(SqlConnection &conn)
{
    TrialTotals t;
    for (const OpeningRow &r : openingRows(conn))
        t.add(r);
    return t;
}

// Offers the sync as a procedure of its own; startBooks runs the same sync again before it tests
// the balance.
void initialOpeningRows(ProcedureContext &c)
{
    syncOpeningRows(c.connection());
}

// Reports and never refuses: an unbalanced opening gives @PingHengFlag 0 beside the six totals. It
// reads the rows as they stand, without syncing them to the chart first.
void openingTrialCheck(ProcedureContext &c)
{
    const TrialTotals t = trialTotals(c.connection());
    c.setOutput(QStringLiteral("@Debit_LeiJi"), amount(t.debit));
    c.setOutput(QStringLiteral("@Credit_LeiJi"), amount(t.credit));
    c.setOutput(QStringLiteral("@Balance_Jie"), amount(t.balanceDebit));
    c.setOutput(QStringLiteral("@YearBalance_Jie"), amount(t.yearDebit));
    c.setOutput(QStringLiteral("@Balance_Dai"), amount(t.balanceCredit));
    c.setOutput(QStringLiteral("@YearBalance_Dai"), amount(t.yearCredit));
    c.setOutput(QStringLiteral("@PingHengFlag"), t.balanced() ? 1 : 0);
}

// The opening trial balance: every account of the chart, a parent summing
// the detail accounts below it by code.
void openingTrialBalance(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    // Read once, then scanned for every account of the chart below, instead of a query per
    // account.
    const QList<OpeningRow> rows = openingRows(conn);
    RowSet result;
    // Columns, types and the values appended for each row are three parallel lists of fifteen.
    // They match by position only, so a column added or moved has to change in all three.
    result.columns = QStringList{QStringLiteral("ItemBM"),     QStringLiteral("fullname"),    QStringLiteral("step0"),
                                 QStringLiteral("moneyid"),    QStringLiteral("rate"),        QStringLiteral("rawdebit"),
                                 QStringLiteral("rawcredit"),  QStringLiteral("rawbalance"),  QStringLiteral("debit"),
                                 QStringLiteral("credit"),     QStringLiteral("balance"),     QStringLiteral("balance_jie"),
                                 QStringLiteral("balance_dai"), QStringLiteral("plhavedone"), QStringLiteral("refreshflag")};
    result.types = {QMetaType::QString, QMetaType::QString, QMetaType::QString, QMetaType::Int, QMetaType::Double,
                    QMetaType::Double,  QMetaType::Double,  QMetaType::Double,  QMetaType::Double, QMetaType::Double,
                    QMetaType::Double,  QMetaType::Double,  QMetaType::Double,  QMetaType::Double, QMetaType::QString};
    // With creditSide, splits a debit-positive amount over two columns: -250 shows as 0 debit and
    // 250 credit, and 0 shows as 0 in both.
    const auto debitSide = [](qint64 v) { return amount(v > 0 ? v : 0); };
    const auto creditSide = [](qint64 v) { return amount(v < 0 ? -v : 0); };
    QSqlQuery accounts = conn.exec(QStringLiteral("SELECT itembm, FullName, kmjc FROM Iteminfo ORDER BY itembm"));
    while (accounts.next()) {
        const QString code = accounts.value(0).toString().trimmed();
        qint64 year = 0, debit = 0, credit = 0, balance = 0, profitLoss = 0;
        for (const OpeningRow &r : rows) {
            // The hierarchy lives in the codes: 1001 collects 1001 itself, 100101 and 100102. A
            // detail account thus finds its own row, and an account without any rows is listed
            // with zeros.
            if (!r.code.startsWith(code))
                continue;
            // Balances are added debit-positive, so a credit account below a debit parent reduces
            // the parent's figure. Debit and credit movements are added as stored, each in its own
            // column.
            year += r.yearStartDebitPositive();
            debit += r.debit;
            credit += r.credit;
            balance += r.balanceDebitPositive();
            profitLoss += r.profitLoss;
        }
        result.rows.append({code, accounts.value(1).toString(),
                            accounts.value(2).toInt() == 1 ? QStringLiteral("T") : QStringLiteral("F"), 0, 1.0,
                            debitSide(year), creditSide(year), amount(year), amount(debit), amount(credit),
                            amount(balance), debitSide(balance), creditSide(balance), amount(profitLoss),
                            QString()});
    }
    c.setResult(result);
}

// --- start and un-start ---

bool hasVoucher(SqlConnection &conn, const QString &where, const QVariantList &values)
{
    // The condition is pasted into the statement, so callers pass fixed text and bind every value
    // through a placeholder. A row found gives a valid variant; no row has to give an invalid one.
    return conn.scalar(QStringLiteral("SELECT 1 FROM CW_PingZhengM WHERE ") + where, values).isValid();
}

void startBooks(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const QString period = c.text(QStringLiteral("@START_YYYYMM")).trimmed();
    // Set to 0 first and to 1 only as the last step, so a run that stops in between does not
    // report success.
    c.setOutput(QStringLiteral("@IsSuccess"), 0);
    if (isStarted(conn))
        Refusals::start().raise(Refusals::AlreadyStarted);
    // Has to precede the voucher test below, which compares periods as text. With six digits text
    // order is time order: 202312 sorts before 202401.
    if (!isPeriod(period))
        Refusals::start().raise(Refusals::BadStartPeriod, {period});
    // Leaves each detail account with an opening row once the books are started. It adds zero rows
    // and drops rows holding nothing, so it cannot change whether the totals balance.
    syncOpeningRows(conn);
    if (!trialTotals(conn).balanced())
        Refusals::start().raise(Refusals::OpeningUnbalanced);
    // Opening balances stand at the start period: nothing may lie before it.
    if (hasVoucher(conn, QStringLiteral("YYYYMM < ?"), {period}))
        Refusals::start().raise(Refusals::EarlierVouchers, {period});
    // A missing or unreadable date does not stop the start: it is bound below as a typed null.
    QDate date = c.value(QStringLiteral("@START_YYYYMMDD")).toDate();
    conn.execCommand(QStringLiteral("UPDATE ACCINFO SET CW_STATUS = 1, CW_STARTDATE = ?, CW_STARTYYYYMM = ? "
                                    "WHERE GUID = ?"),
                     {date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate)), period,
                      QStringLiteral("0001")});
    // The current period begins equal to the start period. From here closePeriod moves it forward,
    // and reopenPeriod does not take it back before the start.
    conn.execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = ?"),
                     {period, QStringLiteral("CW_YYYYMM")});
    c.setOutput(QStringLiteral("@IsSuccess"), 1);
}

void unstartBooks(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    // Looks at every period, not just the current one: a single posted voucher anywhere keeps the
    // books started. Unposted vouchers do not matter.
    if (hasVoucher(conn, QStringLiteral("FLAGPOST = 1"), {})) {
        c.setOutput(QStringLiteral("@RETURNSTRING"), Refusals::unstart().text(Refusals::PostedVouchers));
        c.setOutput(QStringLiteral("@IsSuccess"), 0);
        return;
    }
    // Only the status is cleared. The start period and the current period keep their values until
    // startBooks writes new ones.
    conn.execCommand(QStringLiteral("UPDATE ACCINFO SET CW_STATUS = 0 WHERE GUID = ?"), {QStringLiteral("0001")});
    c.setOutput(QStringLiteral("@RETURNSTRING"), QString());
    c.setOutput(QStringLiteral("@IsSuccess"), 1);
}

// --- posting ---

// A voucher that does not balance, or has a line off the detail accounts,
// never reaches the books.
void refuseBrokenVouchers(SqlConnection &conn, const QString &period)
{
    QMap<QString, qint64> difference;
    // The detail flag is fetched by a subquery and not by a join: a line whose account is missing
    // from the chart would vanish from a join, but here it still comes back, with a null flag.
    QSqlQuery q = conn.exec(QStringLiteral("SELECT m.BILLID, m.CredCode, d.debit, d.credit, "
                                           "(SELECT i.Detailflag FROM Iteminfo i WHERE i.itembm = d.ItemBM) "
                                           "FROM CW_PingZhengM m JOIN CW_PingZhengD d ON d.BILLID = m.BILLID "
                                           "WHERE m.YYYYMM = ? AND m.FLAGCheck = 1 AND COALESCE(m.FLAGPOST, 0) = 0"),
                            {period});
    while (q.next()) {
        // A null flag converts to 0, so an unknown account is refused in the same way as a parent
        // account.
        if (q.value(4).toInt() != 1)
            Refusals::post().raise(Refusals::LineOffDetailAccount, {q.value(1).toString()});
        difference[q.value(1).toString()] += cents(q.value(2)) - cents(q.value(3));
    }
    for (auto it = difference.cbegin(); it != difference.cend(); ++it)
        if (it.value() != 0)
            Refusals::post().raise(Refusals::VoucherUnbalanced, {it.key()});
}

// The common gate of postVouchers and unpostVouchers, passed before either reads the period or
// takes the lock.
void requireStarted(SqlConnection &conn)
{
    if (!isStarted(conn))
        Refusals::post().raise(Refusals::PostNotStarted);
}

// Posts the audited vouchers of the current period; unaudited ones wait
// for their audit (a posted voucher can no longer be changed).
void postVouchers(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    requireStarted(conn);
    const QString period = currentPeriod(conn);
    // The kept totals are added to, not rebuilt: two workstations posting at
    // once would both add the same vouchers.
    lockPeriod(c, period);
    refuseBrokenVouchers(conn, period);
    // The vouchers taken are marked before their lines are summed, so one
    // audited meanwhile is neither posted without its lines nor summed
    // without being posted. The mark never outlives the transaction.
    conn.execCommand(QStringLiteral("UPDATE CW_PingZhengM SET FLAGPOST = 2 "
                                    "WHERE YYYYMM = ? AND FLAGCheck = 1 AND COALESCE(FLAGPOST, 0) = 0"),
                     {period});
    // Has to run while the mark is still 2. After the next update these vouchers look like the
    // ones posted earlier, whose lines are in the totals already and would be counted twice.
    addToPeriodTotals(conn, period, QStringLiteral("m.FLAGPOST = 2"));
    conn.execCommand(QStringLiteral("UPDATE CW_PingZhengM SET FLAGPOST = 1, BillPost = ? WHERE YYYYMM = ? AND FLAGPOST = 2"),
                     {c.text(QStringLiteral("@UserName")), period});
    // Tells the caller how many vouchers of the period were left behind; a null audit flag counts
    // as unaudited.
    c.setOutput(QStringLiteral("@Unaudited"),
                conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CW_PingZhengM "
                                           "WHERE YYYYMM = ? AND COALESCE(FLAGCheck, 0) = 0"),
                            {period})
                    .toInt());
}

void unpostVouchers(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    requireStarted(conn);
    const QString period = currentPeriod(conn);
    lockPeriod(c, period);
    // The audit flag is left alone, so the next postVouchers takes the same vouchers again without
    // a new audit.
    conn.execCommand(QStringLiteral("UPDATE CW_PingZhengM SET FLAGPOST = 0, BillPost = NULL "
                                    "WHERE YYYYMM = ? AND FLAGPOST = 1"),
                     {period});
    // Nothing of the period stays posted.
    conn.execCommand(QStringLiteral("DELETE FROM CW_KeMuQiJianHZ WHERE YYYYMM = ?"), {period});
}

// --- profit-and-loss carry-forward ---

QString keyOf(SqlConnection &conn, const QString &table)
{
    // A blank key is raised as an error with the table's name, so neither a voucher head nor a
    // line is written without an id.
    const QString value = KeyCall::RowKey.call(conn, {table}).key.trimmed();
    if (value.isEmpty())
        Refusals::carry().raise(Refusals::NoNumber, {table});
    return value;
}

// The voucher word of transfers in the account set's scheme: "转" where the
// scheme has one, else its first word (记).
int transferWord(SqlConnection &conn)
{
    // A null CW_CredType reads as scheme 1.
    const int scheme = conn.scalar(QStringLiteral("SELECT COALESCE(CW_CredType, 1) FROM ACCINFO WHERE GUID = ?"),
                                   {QStringLiteral("0001")})
                           .toInt();
    // MIN over no rows still returns one row holding null, which is why the fallbacks test
    // isNull() and not isValid(). The search widens step by step: the transfer word of the scheme,
    // the scheme's lowest id, then the lowest id of any scheme.
    QVariant word = conn.scalar(QStringLiteral("SELECT MIN(CredTypeID) FROM Credtype WHERE typeid = ? AND NAME = ?"),
                                {scheme, QStringLiteral("转")});
    if (word.isNull())
        word = conn.scalar(QStringLiteral("SELECT MIN(CredTypeID) FROM Credtype WHERE typeid = ?"), {scheme});
    if (word.isNull())
        word = conn.scalar(QStringLiteral("SELECT MIN(CredTypeID) FROM Credtype"));
    if (word.isNull())
        Refusals::carry().raise(Refusals::NoVoucherWord);
    return word.toInt();
}

// One line of the transfer voucher in cents. One side is filled and the other is 0; the filled
// side can be negative when @JieZhuanFlag is 2.
struct TransferLine
{
    QString account;
    qint64 debit = 0, credit = 0;
};

// Fails with the reason in @RETURNSTRING and @flagreturn 1; success is 2.
void carryProfitAndLoss(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    // Ends the procedure normally instead of raising. Every use comes before the first voucher row
    // is inserted, so a refused carry leaves no partial voucher behind.
    const auto refuse = [&c](Refusals::Carry code, const QStringList &args = {}) {
        c.setOutput(QStringLiteral("@RETURNSTRING"), Refusals::carry().text(code, args));
        c.setOutput(QStringLiteral("@flagreturn"), 1);
    };
    const int direction = c.integer(QStringLiteral("@JieZhuanFlag"));
    // Any value other than 1 leaves the new voucher unaudited and unposted, to go through audit
    // and postVouchers like others.
    const bool post = c.integer(QStringLiteral("@DengZhangFlag")) == 1;
    QString user = c.text(QStringLiteral("@UserName")).trimmed();
    if (!isStarted(conn))
        return refuse(Refusals::CarryNotStarted);
    if (direction != 1 && direction != 2)
        return refuse(Refusals::NoDirection);
    const QString period = currentPeriod(conn);
    lockPeriod(c, period);
    // balances() counts posted lines only, so an unposted voucher would be missing from the
    // amounts carried. This also stops a second carry while the voucher of the first is still
    // unposted.
    if (hasVoucher(conn, QStringLiteral("YYYYMM = ? AND COALESCE(FLAGPOST, 0) = 0"), {period}))
        return refuse(Refusals::UnpostedVouchers);
    const QString profit = conn.scalar(QStringLiteral("SELECT BenNianLRKeMu FROM ACCINFO WHERE GUID = ?"),
                                       {QStringLiteral("0001")})
                               .toString()
                               .trimmed();
    // The profit account receives lines itself, and posting accepts lines on detail accounts only.
    if (!conn.scalar(QStringLiteral("SELECT 1 FROM Iteminfo WHERE itembm = ? AND Detailflag = 1"), {profit}).isValid())
        return refuse(Refusals::ProfitNotDetail, {profit});

    // Each profit-and-loss account's balance goes to 本年利润 on the other
    // side: always as a positive amount (1), or always on the side opposite
    // the account's direction, negative when the balance is (2).
    const QHash<QString, qint64> balance = balances(conn, period);
    QList<TransferLine> lines;
    qint64 profitDebit = 0, profitCredit = 0;
    // The profit account is left out in case it is of this class too; otherwise it would be
    // transferred to itself. The order by code fixes the order of the voucher's lines.
    QSqlQuery accounts = conn.exec(QStringLiteral("SELECT itembm, jhd FROM Iteminfo "
                                                  "WHERE zl = 5 AND Detailflag = 1 AND itembm <> ? ORDER BY itembm"),
                                   {profit});
    while (accounts.next()) {
        const QString code = accounts.value(0).toString().trimmed();
        // An account without an entry in the hash reads as 0 and is skipped, like one that has
        // already been cleared.
        const qint64 b = balance.value(code);
        if (b == 0)
            continue;
        const bool debitAccount = accounts.value(1).toInt() != -1;
        // Flag 1 follows the sign: 500 is credited as 500, -300 is debited as 300. Flag 2 follows
        // the account: a debit account at -50 is credited -50, a credit account at 200 is debited
        // -200.
        const bool creditTheAccount = direction == 1 ? b > 0 : debitAccount;
        if (creditTheAccount) {
            // In both branches the line's debit less credit is -b, which brings the account to
            // zero, and the same amount goes to the profit account's opposite side. That keeps the
            // voucher balanced whichever flag is used.
            lines.append({code, 0, b});
            profitDebit += b;
        } else {
            lines.append({code, -b, 0});
            profitCredit += -b;
        }
    }
    if (lines.isEmpty())
        return refuse(Refusals::NothingToCarry);
    // The profit account gets up to two lines, its sides not netted: income of 1000 and costs of
    // 600 give a credit of 1000 and a debit of 600. With flag 2 a side can add up to 0, and then
    // needs no line.
    if (profitDebit != 0)
        lines.append({profit, profitDebit, 0});
    if (profitCredit != 0)
        lines.append({profit, 0, profitCredit});

    if (user.isEmpty())
        user = QStringLiteral("结转损益");
    const int word = transferWord(conn);
    // CredNO runs through all vouchers of the period, while CredCode below runs within one voucher
    // word. Both start at 1 in an empty period. Taking the maximum plus one depends on the period
    // lock held since above, as voucher saves queue on it.
    const qint64 serial = conn.scalar(QStringLiteral("SELECT COALESCE(MAX(CredNO), 0) FROM CW_PingZhengM WHERE YYYYMM = ?"),
                                      {period})
                              .toLongLong()
                          + 1;
    const qint64 number = conn.scalar(QStringLiteral("SELECT COALESCE(MAX(CredCode), 0) FROM CW_PingZhengM "
                                                     "WHERE YYYYMM = ? AND CredTypeID = ?"),
                                      {period, word})
                              .toLongLong()
                          + 1;
    const QString billId = keyOf(conn, VoucherTable);
    // First of the month, one month on, one day back: 202402 goes through 2024-03-01 to
    // 2024-02-29, so leap years and December need no special case.
    const QDate lastDay = QDate(period.left(4).toInt(), period.mid(4, 2).toInt(), 1).addMonths(1).addDays(-1);
    // Period 202401, word 2 and number 15 give 202401-02-000015. The widths are minimums: a longer
    // number is written in full.
    const QString code = QStringLiteral("%1-%2-%3").arg(period).arg(word, 2, 10, QLatin1Char('0')).arg(number, 6, 10, QLatin1Char('0'));
    // Posted at once means audited: a posted voucher is always an audited one.
    conn.execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, CODE, YYYYMM, BILLDATE, BILLTYPE, CredTypeID, "
                                    "CredCode, CredNO, BillNumber, BillMaker, FLAGCheck, BillCheck, FLAGPOST, BillPost, "
                                    "JieZhuanFlag) VALUES (?, ?, ?, ?, 888, ?, ?, ?, 0, ?, ?, ?, ?, ?, 1)"),
                     {billId, code, period, lastDay, word, number, serial, user, post ? 1 : 0,
                      post ? QVariant(user) : QVariant(QMetaType(QMetaType::QString)), post ? 1 : 0,
                      post ? QVariant(user) : QVariant(QMetaType(QMetaType::QString))});
    // The head is inserted first, then each line with a key of its own, in the order collected:
    // the cleared accounts by code, then the profit account.
    for (const TransferLine &l : lines)
        conn.execCommand(QStringLiteral("INSERT INTO CW_PingZhengD (ITEMNO, BILLID, brief, ItemBM, debit, credit) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"),
                         {keyOf(conn, LineTable), billId, QStringLiteral("结转本期损益"), l.account, amount(l.debit),
                          amount(l.credit)});
    // Comes after the inserts because it reads the voucher's lines from the table. An unposted
    // voucher stays out of the totals until postVouchers adds it.
    if (post)
        addToPeriodTotals(conn, period, QStringLiteral("m.BILLID = ?"), {billId});
    c.setOutput(QStringLiteral("@RETURNSTRING"), QStringLiteral("成功结转完毕"));
    c.setOutput(QStringLiteral("@flagreturn"), 2);
}

// --- period close and its undo ---

// Closing makes the next period current. Nothing is stored besides: the
// balances of every period follow from the opening rows and posted lines.
void closePeriod(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    // The default answer. Books not started and vouchers still unposted both leave with this 0 and
    // no text.
    c.setOutput(QStringLiteral("@IsSuccess"), 0);
    if (!isStarted(conn))
        return;
    const QString period = currentPeriod(conn);
    // shiftPeriod gives an empty text for something that is not a period, and that would otherwise
    // be stored as the current period below.
    if (!isPeriod(period))
        Refusals::close().raise(Refusals::BadPeriod, {period});
    // Saves of the period queue on this lock, and see the new period after it.
    lockPeriod(c, period);
    // Asked with the lock held, so no save queuing on it can add an unposted voucher between this
    // test and the update.
    if (hasVoucher(conn, QStringLiteral("YYYYMM = ? AND COALESCE(FLAGPOST, 0) = 0"), {period}))
        return;
    // The old value in the condition guards against a close that finished while this one waited
    // for the lock: no row matches then, moved is 0 and the period is not advanced twice. 202312
    // becomes 202401.
    const int moved = conn.execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = ? "
                                                      "WHERE optionname = ? AND optionvalue = ?"),
                                       {shiftPeriod(period, 1), QStringLiteral("CW_YYYYMM"), period});
    c.setOutput(QStringLiteral("@IsSuccess"), moved == 1 ? 1 : 0);
}

void reopenPeriod(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const auto refuse = [&c](Refusals::Reopen code) {
        c.setOutput(QStringLiteral("@RETURNSTRING"), Refusals::reopen().text(code));
        c.setOutput(QStringLiteral("@IsSuccess"), 0);
    };
    if (!isStarted(conn))
        return refuse(Refusals::ReopenNotStarted);
    const QString period = currentPeriod(conn);
    const QString previous = shiftPeriod(period, -1);
    lockPeriod(c, period);
    // Only posted vouchers stand in the way; unposted ones of the current period stay where they
    // are.
    if (hasVoucher(conn, QStringLiteral("YYYYMM = ? AND FLAGPOST = 1"), {period}))
        return refuse(Refusals::PostedInPeriod);
    // Started in 202401 and still there, previous is 202312, which sorts before the start and is
    // refused. The empty test covers a current period that is malformed.
    if (previous.isEmpty() || previous < startPeriod(conn))
        return refuse(Refusals::StartPeriodReached);
    // The vouchers and kept totals of the earlier period may change below, so its lock is needed
    // beside that of the current one.
    lockPeriod(c, previous);
    // The order matters: the totals are reduced while the lines can still be read, and the lines
    // go before the heads through which they are found. With another flag value the carry-forward
    // voucher stays, posted.
    if (c.integer(QStringLiteral("@FlagDel")) == 1) {
        // The carry-forward's own lines leave the kept movements; the rest of
        // the period is not summed again.
        takeFromPeriodTotals(conn, previous, QStringLiteral("COALESCE(m.JieZhuanFlag, 0) = 1 AND m.FLAGPOST = 1"));
        const QString made = QStringLiteral("SELECT BILLID FROM CW_PingZhengM WHERE YYYYMM = ? AND JieZhuanFlag = 1");
        conn.execCommand(QStringLiteral("DELETE FROM CW_PingZhengD WHERE BILLID IN (") + made + QLatin1Char(')'),
                         {previous});
        conn.execCommand(QStringLiteral("DELETE FROM CW_PingZhengM WHERE YYYYMM = ? AND JieZhuanFlag = 1"), {previous});
    }
    // Apart from a deleted carry-forward, the vouchers of the earlier period stay posted;
    // unpostVouchers can release them once that period is current again.
    conn.execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = ?"),
                     {previous, QStringLiteral("CW_YYYYMM")});
    c.setOutput(QStringLiteral("@RETURNSTRING"), QString());
    c.setOutput(QStringLiteral("@IsSuccess"), 1);
}

} // namespace

// Ties each FinanceCall entry to its function here. The eight that write are registered with
// procedure() and true, the two that only read the opening rows with report().
void registerFinanceBooksProcedures(ProcedureRegistry &registry)
{
    registry.add(FinanceCall::InitialOpeningRows.procedure(initialOpeningRows, true));
    registry.add(FinanceCall::OpeningCheck.report(openingTrialCheck));
    registry.add(FinanceCall::OpeningTrialBalance.report(openingTrialBalance));
    registry.add(FinanceCall::StartBooks.procedure(startBooks, true));
    registry.add(FinanceCall::UnstartBooks.procedure(unstartBooks, true));
    registry.add(FinanceCall::PostVouchers.procedure(postVouchers, true));
    registry.add(FinanceCall::UnpostVouchers.procedure(unpostVouchers, true));
    registry.add(FinanceCall::CarryProfitAndLoss.procedure(carryProfitAndLoss, true));
    registry.add(FinanceCall::ClosePeriod.procedure(closePeriod, true));
    registry.add(FinanceCall::ReopenPeriod.procedure(reopenPeriod, true));
}
