/*
 * Checks posting, cancelling and refusal of cash bills from the outside, by comparing ledger
 * balances and whole table contents. Bills are saved through the fixture, posted by table name and
 * id, and judged by the returned flag: 2 for done, 0 for a refused posting, 1 for a refused
 * cancellation. The last test ties posting to the month end, which an unposted expense holds up.
 */
#include "CashBillFixture.h"

// Posting of the bank transfer, the freight payment, the expense and the
// other income into the cash/bank and carrier ledgers.
class CashPostingTest : public CashBillFixture
{
protected:
    void SetUp() override
    {
        CashBillFixture::SetUp();
        startBooks({});
    }
};

// The cases share one database, so each must leave the tables as it found them. Were the first
// transfer left behind, its -123450 on B1 would be added to the next case's -30000.
TEST_P(CashPostingTest, EachBillMovesExactlyItsAmountsAndCancelsBack)
{
    const struct
    {
        CashBill bill;
        // Money in counts as positive and money out as negative. A carrier's balance falls by the
        // payment and the write-off together, while the bank falls by the payment alone.
        qint64 b1, b2, y1;      // balances after posting, in cents, worked out by hand
    } cases[] = {
        {{.table = Transfer, .from = QStringLiteral("B1"), .to = QStringLiteral("B2"), .amount = QStringLiteral("1234.5")},
         -123450, 123450, 0},
        // 300 paid out of B1 and 12.35 written off settle 312.35 of Y1.
        {{.table = FreightPayment, .from = QStringLiteral("Y1"), .account = QStringLiteral("B1"),
          .amount = QStringLiteral("300"), .writtenOff = QStringLiteral("12.35")},
         -30000, 0, -31235},
        // A pure write-off touches no account.
        {{.table = FreightPayment, .from = QStringLiteral("Y1"), .writtenOff = QStringLiteral("8.8")}, 0, 0, -880},
        // 100 + 250.50 + 49.50; the line without a type is no line.
        {{.table = Expense, .from = QStringLiteral("B2"),
          .lines = {{QStringLiteral("01"), QStringLiteral("100")}, {QStringLiteral("02"), QStringLiteral("250.5")},
                    {QStringLiteral("0101"), QStringLiteral("49.5")}, {QString(), QStringLiteral("99")}}},
         0, -40000, 0},
        // The total is rounded once: 0.005 + 0.005 = 0.01, not 0.01 + 0.01.
        {{.table = Income, .from = QStringLiteral("B1"),
          .lines = {{QStringLiteral("01"), QStringLiteral("0.005")}, {QStringLiteral("02"), QStringLiteral("0.005")}}},
         1, 0, 0},
        {{.table = Income, .from = QStringLiteral("B1"),
          .lines = {{QStringLiteral("01"), QStringLiteral("2580.5")}, {QStringLiteral("02"), QStringLiteral("-80.5")}}},
         250000, 0, 0},
    };
    for (const auto &c : cases) {
        // Two states are kept: this one without the bill, and the one below with the bill saved
        // but unposted. Cancelling must lead back to the second, deleting the bill to the first.
        const std::string before = snapshot(cashTables());
        const QString id = cashBill(c.bill);
        const std::string saved = snapshot(cashTables());
        const TallyResult r = post(c.bill.table, id);
        // An assertion that ends the test, since the balances below mean nothing if the bill was
        // not posted.
        ASSERT_EQ(r.flag, 2) << c.bill.table << " " << r.reason.toStdString();
        EXPECT_EQ(bank(QStringLiteral("B1")), c.b1) << c.bill.table;
        EXPECT_EQ(bank(QStringLiteral("B2")), c.b2) << c.bill.table;
        EXPECT_EQ(carrier(QStringLiteral("Y1")), c.y1) << c.bill.table;

        ASSERT_EQ(cancel(c.bill.table, id).flag, 2) << c.bill.table;
        // Compares contents, not balances, so a cancellation that added reversing rows would fail
        // although the sums came out at zero.
        EXPECT_EQ(snapshot(cashTables()), saved) << c.bill.table;
        exec(QStringLiteral("DELETE FROM %1 WHERE BILLID = ?").arg(QLatin1String(c.bill.table)).toUtf8(), {id});
        // Only bills with lines wrote detail rows. The table name is formed as in cashBill, by
        // putting D in place of the final M.
        if (!c.bill.lines.isEmpty())
            exec(QStringLiteral("DELETE FROM %1D WHERE BILLID = ?").arg(QLatin1String(c.bill.table).chopped(1)).toUtf8(), {id});
        EXPECT_EQ(snapshot(cashTables()), before);
    }
}

// Every case spoils one thing in an otherwise complete bill, so that the expected reason is the
// only one that fits. The freight payment without an account is refused because it pays 10; the
// pure write-off in the test above needs no account.
TEST_P(CashPostingTest, BadBillsAreRefusedWithTheirReasonAndChangeNothing)
{
    const struct
    {
        CashBill bill;
        const char *reason;
    } cases[] = {
        {{.table = Transfer, .from = QStringLiteral("B1"), .to = QStringLiteral("B1"), .amount = QStringLiteral("50")},
         "转出帐户和转入帐户不能相同，不能记帐"},
        {{.table = Transfer, .from = QStringLiteral("B1"), .amount = QStringLiteral("50")},
         "转出帐户和转入帐户都不能为空，不能记帐"},
        {{.table = Transfer, .to = QStringLiteral("B1"), .amount = QStringLiteral("50")},
         "转出帐户和转入帐户都不能为空，不能记帐"},
        {{.table = Transfer, .from = QStringLiteral("B1"), .to = QStringLiteral("B2")}, "金额必须大于零，不能记帐"},
        {{.table = Transfer, .from = QStringLiteral("B1"), .to = QStringLiteral("B2"), .amount = QStringLiteral("-5")},
         "金额必须大于零，不能记帐"},
        {{.table = FreightPayment, .account = QStringLiteral("B1"), .amount = QStringLiteral("10")},
         "运输单位不能为空，不能记帐"},
        {{.table = FreightPayment, .from = QStringLiteral("Y1"), .amount = QStringLiteral("10")},
         "付款来源不能为空，不能记帐"},
        {{.table = Expense, .lines = {{QStringLiteral("01"), QStringLiteral("10")}}}, "付款来源不能为空，不能记帐"},
        {{.table = Income, .lines = {{QStringLiteral("01"), QStringLiteral("10")}}}, "收款去向不能为空，不能记帐"},
        {{.table = Expense, .from = QStringLiteral("B1"), .lines = {{QString(), QStringLiteral("10")}}},
         "单据明细不能为空，不能记帐"},
        {{.table = Transfer, .from = QStringLiteral("B1"), .to = QStringLiteral("B2"), .amount = QStringLiteral("5"),
          .period = QStringLiteral("202602")},
         "不是本会计期间的单据，不能记帐"},
    };
    for (const auto &c : cases) {
        const QString id = cashBill(c.bill);
        // Taken after saving, because the refused bill itself stays in its table. The bills of
        // earlier cases stay as well and are part of the comparison.
        const std::string before = snapshot(cashTables());
        const TallyResult r = post(c.bill.table, id);
        EXPECT_EQ(r.flag, 0) << c.reason;
        // The whole text is compared, so any change of wording in the posting must be made here
        // too.
        EXPECT_EQ(r.reason, QString::fromUtf8(c.reason));
        EXPECT_EQ(snapshot(cashTables()), before) << c.reason;
    }
}

TEST_P(CashPostingTest, UnpostedCashBillsHoldTheMonthEndAndOrdersDoNot)
{
    // Stays unposted until the first attempt to close has failed.
    const QString id = cashBill({.table = Expense, .from = QStringLiteral("B1"),
                                 .lines = {{QStringLiteral("01"), QStringLiteral("10")}}});
    EXPECT_EQ(scalar("SELECT TABLENAME FROM VIEWBILL WHERE BILLID = ?", {id}).toString(), QStringLiteral("STOREFYKZM"));
    const auto close = [this] {
        return call(QStringLiteral("SM_DataToNext"), {{QStringLiteral("@Current_YYYYMM"), QStringLiteral("202603")}})
            .value(QStringLiteral("@IsSuccess"))
            .toInt();
    };
    // An order waiting in the period does not hold it.
    exec("INSERT INTO STOREXSDDM (BILLID, CODE, BILLDATE, YYYYMM) VALUES ('O1', 'O1', ?, '202603')", {conn->toDb(QDate(2026, 3, 2))});
    // Both the expense and the order are waiting now. The order is never posted, so the later
    // success shows that the expense alone stood in the way.
    EXPECT_EQ(close(), 0);
    // Also shows that the failed close did not move the period on, since a bill from outside the
    // current period would be refused.
    ASSERT_EQ(post(Expense, id).flag, 2);
    EXPECT_EQ(close(), 1);
    // A bill of a closed period is not cancelled.
    EXPECT_EQ(cancel(Expense, id).flag, 1);
    // The 10.00 paid out of B1 is still booked after the refused cancellation.
    EXPECT_EQ(bank(QStringLiteral("B1")), -1000);
}

NORVIK_ENGINE_TESTS(CashPostingTest);
