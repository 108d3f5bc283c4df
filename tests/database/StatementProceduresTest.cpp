/*
 * Runs the statement procedures over a small set of books and compares the cells they store, as
 * formatted text, with figures worked out by hand. SetUp opens the books; bookMarch and then
 * bookApril insert vouchers, post them and carry the profit forward, in that order because March
 * ends by moving on to the next period. A test then makes a statement with create and reads it
 * back by row label with cell. Procedures run through call, which hands their outputs back by
 * name. Voucher keys come from a running counter, and the cash-flow test names vouchers by those
 * keys, so the booking order matters.
 */
#include "database/AccountSet.h"
#include "database/FinanceProcedures.h"
#include "database/KeyProcedures.h"
#include "database/ProcedureRegistry.h"
#include "database/StatementProcedures.h"
#include "platform/Exceptions.h"
#include "support/ProcArgs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

namespace {

// One voucher line for the brace lists passed to voucher. A line fills one side and leaves the
// other 0; a red entry keeps its side and turns the amount negative.
struct Entry
{
    const char *account;
    double debit, credit;
};

} // namespace

// The shipped templates over hand-worked books: opened in March 2016 (with
// movements of the year before the start), March and April booked, each
// month's profit and loss carried to 本年利润. Figures are worked out by
// hand from the entries below.
//
// Year start: 1001 5 000, 1002 20 200 (20 000 less 100 debit, 300 credit
// before March), 1122 3 000, 1405 30 000 = 58 200 = 2202 18 200 + 3001 40 000.
// March: sale 1 000.50, its cost 600.20, collected 800.25, expense paid in
// cash 150 -> profit 250.30. April: supplier paid 5 000, goods bought
// 3 000.10, sale 450.40, its cost 300.05, 20 of the expense refunded as a
// red entry -> profit 170.35; year to date 420.65.
class StatementProceduresTest : public EngineTest
{
protected:
    // Prepares the books in a fixed order: base fixture, schema upgrade, procedures, then opening
    // figures, and the start of the books last, once the figures it opens with are in place. A
    // failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        registerKeyProcedures(procs);
        registerFinanceProcedures(procs);
        registerFinanceBooksProcedures(procs);
        registerStatementProcedures(procs);
        conn->setProcedureHost(&procs);
        conn->execCommand(QStringLiteral("INSERT INTO Iteminfo (itembm, itemmc, FullName, PrevNO, zl, jhd, kmjc, Detailflag) "
                                         "VALUES ('6602', '管理费用', '管理费用', '0000', 5, 1, 1, 1)"));
        // Each update below must hit exactly one row, so after this call CW_initbala has to hold a
        // row for each of the six opening accounts.
        call(QStringLiteral("initialCW_initbala"));
        // The balance is the one at the start of March; debit and credit are the year's movements
        // before it. For 2202, which stands on the credit side, the year start is 18 000 + 300 -
        // 100 = 18 200. The balances agree by themselves too: 5 000 + 20 000 + 3 000 + 30 000 = 58
        // 000 = 18 000 + 40 000.
        const struct
        {
            const char *account;
            double balance, debit, credit;
        } opening[] = {{"1001", 5000, 0, 0},    {"1002", 20000, 100, 300}, {"1122", 3000, 0, 0},
                       {"1405", 30000, 0, 0},   {"2202", 18000, 300, 100}, {"3001", 40000, 0, 0}};
        for (const auto &o : opening)
            ASSERT_EQ(conn->execCommand(QStringLiteral("UPDATE CW_initbala SET balance = ?, debit = ?, credit = ? WHERE itembm = ?"),
                                        {o.balance, o.debit, o.credit, QLatin1String(o.account)}),
                      1);
        ASSERT_EQ(call(QStringLiteral("CW_Data_START"),
                       {input("@START_YYYYMM", QStringLiteral("201603")),
                        input("@START_YYYYMMDD", QDateTime(QDate(2016, 3, 1), QTime())), output("@IsSuccess")})["@IsSuccess"]
                      .toInt(),
                  1);
    }

    // Works on its own copy of the parameters: the procedure writes its outputs into that list,
    // and the map returns every parameter by name, inputs included. Exceptions pass through to the
    // caller, which the refusal test depends on.
    QVariantMap call(const QString &name, QList<ProcParam> params = {})
    {
        procs.call(*conn, name, params, nullptr);
        QVariantMap out;
        for (const ProcParam &p : params)
            out.insert(p.name, p.value);
        return out;
    }

    // Inserts one voucher with its lines and returns its key. The date must be in the form
    // 2016-03-05, because the period is cut from it by position: "2016" and "03" give 201603.
    // Debits and credits are not compared here, so callers have to pass lines that balance.
    QString voucher(const QList<Entry> &entries, const QString &date)
    {
        // The counter is raised before the insert, so the first voucher is V1 and carries 1 as
        // CredNO and CredCode as well.
        const QString id = QStringLiteral("V%1").arg(++m_vouchers);
        conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, BILLDATE, CredTypeID, CredNO, CredCode, FLAGCheck, BillCheck) "
                                         "VALUES (?, ?, ?, 1, ?, ?, 1, '李会计')"),
                          {id, date.left(4) + date.mid(5, 2), QDate::fromString(date, Qt::ISODate), m_vouchers, m_vouchers});
        int line = 0;
        // Values in a brace list are evaluated from left to right, so the raised line number is
        // already in place for the brief: the first line of V1 gets key V1-1 and text 分录1. Moving
        // the increment to a later value would change both.
        for (const Entry &e : entries)
            conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengD (ITEMNO, BILLID, brief, ItemBM, debit, credit) VALUES (?, ?, ?, ?, ?, ?)"),
                              {QStringLiteral("%1-%2").arg(id).arg(++line), id, QStringLiteral("分录%1").arg(line),
                               QLatin1String(e.account), e.debit, e.credit});
        return id;
    }

    // Posts the vouchers first and then carries profit and loss forward; the carry-forward has to
    // report 2. The vouchers it makes do not go through voucher and leave the counter alone, so
    // April starts at V5. A failed ASSERT leaves only this helper, not the test that called it.
    void postAndCarry()
    {
        call(QStringLiteral("CW_DengZhang"), {input("@UserName", QStringLiteral("王主管")), output("@Unaudited")});
        const QVariantMap carried =
            call(QStringLiteral("CW_JieZhuanSY"), {input("@JieZhuanFlag", 1), input("@DengZhangFlag", 1), output("@RETURNSTRING"),
                                                   output("@flagreturn"), input("@UserName", QStringLiteral("王主管"))});
        ASSERT_EQ(carried["@flagreturn"].toInt(), 2) << carried["@RETURNSTRING"].toString().toStdString();
    }

    // Books V1 to V4 and closes the month. Profit is 1 000.50 - 600.20 - 150 = 250.30.
    void bookMarch()
    {
        voucher({{"1122", 1000.50, 0}, {"6001", 0, 1000.50}}, QStringLiteral("2016-03-05"));
        voucher({{"6401", 600.20, 0}, {"1405", 0, 600.20}}, QStringLiteral("2016-03-05"));
        voucher({{"1002", 800.25, 0}, {"1122", 0, 800.25}}, QStringLiteral("2016-03-10"));
        voucher({{"6602", 150, 0}, {"1001", 0, 150}}, QStringLiteral("2016-03-20"));
        postAndCarry();
        // Moves the books on to April, so this has to come after March is posted and carried, and
        // before bookApril.
        ASSERT_EQ(call(QStringLiteral("CW_DataToNext"), {output("@IsSuccess")})["@IsSuccess"].toInt(), 1);
    }

    // Books V5 to V9 and needs bookMarch to have run. The month is posted and carried but not
    // moved on, so April stays the last month booked, where the year statements stand.
    void bookApril()
    {
        voucher({{"2202", 5000, 0}, {"1002", 0, 5000}}, QStringLiteral("2016-04-02"));
        voucher({{"1405", 3000.10, 0}, {"2202", 0, 3000.10}}, QStringLiteral("2016-04-08"));
        voucher({{"1122", 450.40, 0}, {"6001", 0, 450.40}}, QStringLiteral("2016-04-15"));
        voucher({{"6401", 300.05, 0}, {"1405", 0, 300.05}}, QStringLiteral("2016-04-15"));
        // Negative amounts on the usual sides: the expense drops from 150 to 130 for the year, and
        // cash rises from 4 850 to 4 870, without a movement on the opposite sides.
        voucher({{"6602", -20, 0}, {"1001", 0, -20}}, QStringLiteral("2016-04-30"));
        postAndCarry();
    }

    // Makes a statement from the shipped template; its key.
    QString create(const char *procedure, const char *table, const QString &period)
    {
        call(QLatin1String(procedure), {input("@BILLID", QStringLiteral("00000001")), input("@YearMonth", period),
                                        output("@RETURNSTRING")});
        // The key is looked up from the period the procedure stored, "201603" or "2016" alike.
        // Each test makes at most one statement of a kind per period, so the highest key is the
        // one just made.
        return conn->scalar(QStringLiteral("SELECT MAX(BILLID) FROM %1 WHERE YYYYMM = ?").arg(QLatin1String(table)), {period})
            .toString();
    }

    // The text of a value cell on the row whose label column holds `label`.
    QString cell(const char *table, const QString &id, const char *labelColumn, const QString &label, const char *column)
    {
        // Table and column names cannot be bound and are put into the text, so they have to be
        // constants; key and label are bound. The label must match exactly, leading blanks
        // included, as in the indented 管理费用.
        return conn->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE BILLID = ? AND %3 = ?")
                                .arg(QLatin1String(column), QLatin1String(table), QLatin1String(labelColumn)),
                            {id, label})
            .toString();
    }

    // The cash-flow allocation of a voucher (V1, V2... in booking order), as
    // the allocation stores it.
    void allocate(const QString &voucher, const char *item, double in, double out)
    {
        // Money in goes to Debit and money out to Credit, as seen from the cash accounts.
        conn->execCommand(QStringLiteral("INSERT INTO CW_CashItem (CW_CashID, BILLID, Debit, Credit) VALUES (?, ?, ?, ?)"),
                          {QLatin1String(item), voucher, in, out});
    }

    // Filled in SetUp and set as the procedure host of the connection; call uses the same
    // registry.
    ProcedureRegistry procs;
    // Starts at 0 in each test, as GoogleTest builds a new fixture object for every one.
    int m_vouchers = 0;
};

TEST_P(StatementProceduresTest, BalanceSheetBalancesAtTheYearStartAndAtTheEndOfEachMonth)
{
    // Both months are booked before any statement is made, so the March statement has to pick out
    // March figures from books that already hold April.
    bookMarch();
    bookApril();
    const char *table = "STORECW_ZCFZBD";
    // Figures at the period's end, columns D and H of the sheet. For April the assets are 20
    // 670.25 + 3 650.65 + 32 099.85 = 56 420.75, and the other side is 16 000.10 + 40 000 +
    // 420.65, the same.
    const struct
    {
        const char *period;
        const char *cashAtEnd, *receivables, *stock, *assets, *payables, *retained, *total;
    } cases[] = {
        // 1001 4 850 + 1002 20 800.25; 1122 3 200.25; 1405 29 399.80; 2202 18 000; profit 250.30.
        {"201603", "25,650.25", "3,200.25", "29,399.80", "58,250.30", "18,000.00", "250.30", "58,250.30"},
        {"201604", "20,670.25", "3,650.65", "32,099.85", "56,420.75", "16,000.10", "420.65", "56,420.75"},
        // The year statement stands at the last month booked.
        {"2016", "20,670.25", "3,650.65", "32,099.85", "56,420.75", "16,000.10", "420.65", "56,420.75"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.period);
        const QString id = create("CW_ZCFZBMB_CRAET_CW_ZCFZB", "STORECW_ZCFZBM", QLatin1String(c.period));
        // Columns C and G hold the year start and must not change with the period. Cash is 5 000 +
        // 20 200 = 25 200, not the 25 000 with which the books were opened in March.
        EXPECT_EQ(cell(table, id, "A", QStringLiteral("货币资金"), "C"), QStringLiteral("25,200.00"));
        EXPECT_EQ(cell(table, id, "A", QStringLiteral("资产总计"), "C"), QStringLiteral("58,200.00"));
        EXPECT_EQ(cell(table, id, "E", QStringLiteral("负债和所有者权益总计"), "G"), QStringLiteral("58,200.00"));
        EXPECT_EQ(cell(table, id, "E", QStringLiteral("应付账款"), "G"), QStringLiteral("18,200.00"));
        EXPECT_EQ(cell(table, id, "E", QStringLiteral("未分配利润"), "G"), QString());   // zero shows blank
        EXPECT_EQ(cell(table, id, "A", QStringLiteral("货币资金"), "D"), QLatin1String(c.cashAtEnd));
        EXPECT_EQ(cell(table, id, "A", QStringLiteral("应收账款"), "D"), QLatin1String(c.receivables));
        EXPECT_EQ(cell(table, id, "A", QStringLiteral("存货"), "D"), QLatin1String(c.stock));
        EXPECT_EQ(cell(table, id, "A", QStringLiteral("资产总计"), "D"), QLatin1String(c.assets));
        EXPECT_EQ(cell(table, id, "E", QStringLiteral("应付账款"), "H"), QLatin1String(c.payables));
        EXPECT_EQ(cell(table, id, "E", QStringLiteral("实收资本"), "H"), QStringLiteral("40,000.00"));
        // No entry here books to this line directly: it shows the profit of the year so far,
        // 250.30 and then 250.30 + 170.35 = 420.65. Without it the two totals would differ by that
        // amount.
        EXPECT_EQ(cell(table, id, "E", QStringLiteral("未分配利润"), "H"), QLatin1String(c.retained));
        EXPECT_EQ(cell(table, id, "E", QStringLiteral("负债和所有者权益总计"), "H"), QLatin1String(c.total));
    }
}

// The carry-forward takes the balances out of the profit and loss accounts. Were its vouchers
// counted as movements, income and costs would cancel out and the rows would show nothing.
TEST_P(StatementProceduresTest, ProfitStatementLeavesTheCarryForwardOutAndEndsAtTheProfitCarried)
{
    bookMarch();
    bookApril();
    const char *table = "STORECW_LRBD";
    const QString april = create("CW_LRBMB_CRAET_CW_LRB", "STORECW_LRBM", QStringLiteral("201604"));
    // Column C is the month and D the year to date: income is 450.40 in April and 1 000.50 +
    // 450.40 = 1 450.90 for the year. The refunded 20 shows as a negative expense for the month.
    const struct
    {
        QString label;
        const char *month, *year;
    } rows[] = {
        {QStringLiteral("一、营业收入"), "450.40", "1,450.90"},
        {QStringLiteral("减：营业成本"), "300.05", "900.25"},
        {QStringLiteral("    管理费用"), "-20.00", "130.00"},
        {QStringLiteral("二、营业利润（亏损以“-”号填列）"), "170.35", "420.65"},
        {QStringLiteral("四、净利润（净亏损以“-”号填列）"), "170.35", "420.65"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(cell(table, april, "A", r.label, "C"), QLatin1String(r.month)) << r.label.toStdString();
        EXPECT_EQ(cell(table, april, "A", r.label, "D"), QLatin1String(r.year)) << r.label.toStdString();
    }
    // 本年利润 holds what the carry-forwards took there.
    EXPECT_EQ(qRound64(conn->scalar(QStringLiteral("SELECT SUM(d.credit) - SUM(d.debit) FROM CW_PingZhengD d JOIN CW_PingZhengM m "
                                                   "ON m.BILLID = d.BILLID WHERE m.JieZhuanFlag = 1 AND d.ItemBM = '4103'"))
                           .toDouble()
                       * 100),
              42065);
    // A year statement has no single month, so both columns show the whole year.
    const QString year = create("CW_LRBMB_CRAET_CW_LRB", "STORECW_LRBM", QStringLiteral("2016"));
    EXPECT_EQ(cell(table, year, "A", QStringLiteral("四、净利润（净亏损以“-”号填列）"), "C"), QStringLiteral("420.65"));
    EXPECT_EQ(cell(table, year, "A", QStringLiteral("四、净利润（净亏损以“-”号填列）"), "D"), QStringLiteral("420.65"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT MEMO FROM STORECW_LRBM WHERE BILLID = ?"), {year}).toString(),
              QStringLiteral("2016年度"));
}

// A statement made before the month is booked shows nothing for it; worked
// out again afterwards it shows the month, from the formulas it keeps even
// when the template changed meanwhile.
TEST_P(StatementProceduresTest, RecalculationReadsTheBooksAgainWithTheStatementsOwnFormulas)
{
    bookMarch();
    const QString id = create("CW_LRBMB_CRAET_CW_LRB", "STORECW_LRBM", QStringLiteral("201604"));
    const QString net = QStringLiteral("四、净利润（净亏损以“-”号填列）");
    // April has no vouchers yet: the month is blank, while the year to date already holds March.
    EXPECT_EQ(cell("STORECW_LRBD", id, "A", net, "C"), QString());
    EXPECT_EQ(cell("STORECW_LRBD", id, "A", net, "D"), QStringLiteral("250.30"));
    bookApril();
    // Changes the template in every row after the statement was made. If the recalculation read
    // the template, column C would come out as 1 throughout instead of 170.35.
    conn->execCommand(QStringLiteral("UPDATE STORECW_LRBMBD SET C = '=1' WHERE BILLID = '00000001'"));
    const QVariantMap out = call(QStringLiteral("CW_LRB_JiSuan"), {input("@BILLID", id), output("@RETURNSTRING"), output("@flagreturn")});
    EXPECT_EQ(out["@flagreturn"].toInt(), 1);
    EXPECT_EQ(cell("STORECW_LRBD", id, "A", net, "C"), QStringLiteral("170.35"));
    EXPECT_EQ(cell("STORECW_LRBD", id, "A", net, "D"), QStringLiteral("420.65"));
    // The heading row holds text and no formula, and has to survive the recalculation as it was.
    EXPECT_EQ(cell("STORECW_LRBD", id, "A", QStringLiteral("项目"), "C"), QStringLiteral("本月数"));

    // A formula typed into the statement is worked out and kept for the next time.
    conn->execCommand(QStringLiteral("UPDATE STORECW_LRBD SET D = '=C15*2' WHERE BILLID = ? AND XuHao = 1"), {id});
    // The second run starts from what the first one stored and has to arrive at the same figure.
    for (int i = 0; i < 2; ++i) {
        call(QStringLiteral("CW_LRB_JiSuan"), {input("@BILLID", id), output("@RETURNSTRING"), output("@flagreturn")});
        EXPECT_EQ(cell("STORECW_LRBD", id, "A", QStringLiteral("项目"), "D"), QStringLiteral("340.70"));
    }
}

// Refusals say why and leave nothing behind.
TEST_P(StatementProceduresTest, RefusalsNameTheReasonAndWriteNothing)
{
    bookMarch();
    // Returns the message of the refusal, or an empty text when the procedure went through; an
    // empty text contains none of the expected reasons, so an accepted call fails the check.
    const auto refused = [this](const char *procedure, const QString &key, const QString &period) {
        try {
            call(QLatin1String(procedure), {input("@BILLID", key), input("@YearMonth", period), output("@RETURNSTRING")});
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    };
    // Month 13 and a period of two digits are both refused as a bad period; only the unknown
    // template key gets past that check to its own message.
    EXPECT_TRUE(refused("CW_LRBMB_CRAET_CW_LRB", QStringLiteral("00000001"), QStringLiteral("201613")).contains(QStringLiteral("报表期间")));
    EXPECT_TRUE(refused("CW_LRBMB_CRAET_CW_LRB", QStringLiteral("00000001"), QStringLiteral("16")).contains(QStringLiteral("报表期间")));
    EXPECT_TRUE(refused("CW_LRBMB_CRAET_CW_LRB", QStringLiteral("nothing"), QStringLiteral("2016")).contains(QStringLiteral("没有这个报表模板")));
    // Switches off the balance sheet templates only; the profit statement cases below still find
    // theirs in use.
    conn->execCommand(QStringLiteral("UPDATE STORECW_ZCFZBMBM SET FLAGPOST = 0"));
    EXPECT_EQ(refused("CW_ZCFZBMB_CRAET_CW_ZCFZB", QStringLiteral("00000001"), QStringLiteral("201603")),
              QStringLiteral("此ZCFZB模板未启用，不能生成报表"));
    // A formula error is found after the rows were written: they go again.
    conn->execCommand(QStringLiteral("UPDATE STORECW_LRBMBD SET C = '=FS(\"6001\"' WHERE XuHao = 2"));
    EXPECT_TRUE(refused("CW_LRBMB_CRAET_CW_LRB", QStringLiteral("00000001"), QStringLiteral("201603")).contains(QStringLiteral("单元格C2")));
    // C15 is worked out from C2, so pointing C2 back at C15 closes a circle that parsing cell by
    // cell cannot see.
    conn->execCommand(QStringLiteral("UPDATE STORECW_LRBMBD SET C = '=C15' WHERE XuHao = 2"));
    EXPECT_TRUE(refused("CW_LRBMB_CRAET_CW_LRB", QStringLiteral("00000001"), QStringLiteral("201603")).contains(QStringLiteral("循环引用")));
    // No statement was made successfully in this test, so a single row left in these tables comes
    // from a refused call.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM STORECW_LRBM")).toInt(), 0);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM STORECW_LRBD")).toInt(), 0);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM STORECW_ZCFZBM")).toInt(), 0);

    QList<ProcParam> empty{input("@BILLID", QString()), output("@RETURNSTRING"), output("@flagreturn")};
    // A recalculation without a statement key is refused by an exception, not through @flagreturn.
    EXPECT_THROW(procs.call(*conn, QStringLiteral("CW_LRB_JiSuan"), empty, nullptr), Exception);
}

// Every voucher that moves 1001 or 1002 allocated, and the year's cash
// movement before the start (1002: 100 in, 300 out) as the opening data:
// the statement's net increase is the cash accounts' movement, and opening
// plus increase is their closing balance.
TEST_P(StatementProceduresTest, CashFlowStatementEqualsTheCashAccountsMovement)
{
    bookMarch();
    bookApril();
    // The keys follow the order in bookMarch and bookApril. V3, V4, V5 and V9 are the ones that
    // touch 1001 or 1002; a voucher inserted before them shifts the numbers and the amounts land
    // on the wrong vouchers.
    allocate(QStringLiteral("V3"), "0101", 800.25, 0);        // collected into the bank
    allocate(QStringLiteral("V4"), "0107", 0, 150);           // expense paid in cash
    allocate(QStringLiteral("V5"), "0104", 0, 5000);          // supplier paid
    // A negative payment raises the cash flow: April comes to -5 000 + 20 = -4 980.
    allocate(QStringLiteral("V9"), "0107", 0, -20);           // expense refunded, red
    // This key belongs to no voucher made here. Its amounts count in the year statement but not in
    // the March one: 5 000 + 300 gives the 5 300 paid for goods in 2016.
    allocate(QStringLiteral("11111111"), "0101", 100, 0);
    allocate(QStringLiteral("11111111"), "0104", 0, 300);
    const char *table = "STORECW_XJLLBD";
    // March opens at 25 000, the year at 25 200, because the 200 net paid out before March lies
    // between them. For the year 25 200 - 4 529.75 = 20 670.25, the same closing figure as April.
    const struct
    {
        const char *period, *paidForGoods, *operating, *increase, *opening, *closing;
    } cases[] = {
        {"201603", "", "650.25", "650.25", "25,000.00", "25,650.25"},
        {"201604", "5,000.00", "-4,980.00", "-4,980.00", "25,650.25", "20,670.25"},
        {"2016", "5,300.00", "-4,529.75", "-4,529.75", "25,200.00", "20,670.25"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.period);
        const QString id = create("CW_XJLLBMB_CRAET_CW_XJLLB", "STORECW_XJLLBM", QLatin1String(c.period));
        // Nothing was paid for goods in March, and zero is written as a blank cell.
        EXPECT_EQ(cell(table, id, "A", QStringLiteral("购买商品、接受劳务支付的现金"), "C"), QLatin1String(c.paidForGoods));
        EXPECT_EQ(cell(table, id, "A", QStringLiteral("经营活动产生的现金流量净额"), "C"), QLatin1String(c.operating));
        EXPECT_EQ(cell(table, id, "A", QStringLiteral("四、现金及现金等价物净增加额"), "C"), QLatin1String(c.increase));
        EXPECT_EQ(cell(table, id, "A", QStringLiteral("加：期初现金及现金等价物余额"), "C"), QLatin1String(c.opening));
        EXPECT_EQ(cell(table, id, "A", QStringLiteral("五、期末现金及现金等价物余额"), "C"), QLatin1String(c.closing));
    }
}

// TEST_P only defines the test bodies; GoogleTest runs them once the suite is instantiated with
// parameters, so the suite has to be named here.
NORVIK_ENGINE_TESTS(StatementProceduresTest);
