/*
 * Builds find conditions for bills, runs the resulting SQL against a test database and checks
 * which bill codes come back. The tests feed FindBillConditions through its take calls, addressing
 * a page by the index that pageOf looks up from its caption; selectText then turns the collected
 * rows into a statement, and billCodes executes it. SetUp seeds three bills whose memos, dates,
 * amounts and posted flags differ just enough that a wrong wildcard, quote or rounding changes the
 * result. One test goes through the dialog itself, with execHook playing the user.
 */
#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "framework/UDLGFrmFINDBILL.h"
#include "platform/DataSet.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

namespace {

// Runs the statement and gathers the CODE column in the order the rows arrive. Nothing is sorted
// here, so the expected lists rely on the statement's own ORDER BY CODE.
QStringList billCodes(SqlConnection &conn, const QString &sql)
{
    DataSet found(&conn, sql);
    found.open();
    QStringList codes;
    for (found.first(); !found.eof(); found.next())
        codes << found.fieldByName(QStringLiteral("CODE"))->asString();
    return codes;
}

// Searches the pages by caption, so the tests don't depend on page numbers. An unknown caption
// gives -1, which the callers pass on unchecked; a misspelt caption therefore shows up as a
// failing take call.
int pageOf(const FindBillConditions &c, const char *caption)
{
    for (int i = 0; i < c.pages().size(); ++i)
        if (c.pages().at(i).caption == QString::fromUtf8(caption))
            return i;
    return -1;
}

} // namespace

class FindBillTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        // The values are chosen in pairs. 12.5 and 12 tell a kept decimal from a dropped one, and
        // 100%现货 and 100吨现货 tell a literal percent sign from a wildcard. The doubled quote is SQL
        // escaping: the stored memo is 含'引号.
        conn->exec(QStringLiteral(
            "INSERT INTO STOREXSCKM (BILLID, CODE, BILLDATE, MAKEMAN, MEMO, SUMAMT, FLAGPOST) VALUES "
            "('1', 'XK01', '2016-03-01', '张三', '含''引号', 12.5, 1), "
            "('2', 'XK02', '2016-03-05', '张三', '100%现货', 12, 0), "
            "('3', 'XK03', '2016-04-01', '李四', '100吨现货', 30, 1)"));
        // Bill 2 gets no detail line, so a condition on the quantity cannot match it.
        conn->exec(QStringLiteral("INSERT INTO STOREXSCKD (BILLID, ITEMNO, GOODSID, QUANTITY) VALUES "
                                  "('1', '1', 'G1', 2.5), ('3', '2', 'G1', 7)"));
    }
    GlobalScope global;
    ScriptedDialogs dialogs;
};

TEST_P(FindBillTest, CombinedConditionsFindTheBills)
{
    FindBillConditions c(FindVariant::Bills, QStringLiteral("STOREXSCK"));
    // With no conditions the statement still has a where clause, 1=1, which further conditions can
    // follow. The comparison is exact, double blanks included.
    EXPECT_EQ(c.selectText(), QStringLiteral("select *  from  STOREXSCKM where 1=1  ORDER BY CODE"));
    EXPECT_EQ(billCodes(*conn, c.selectText()).size(), 3);

    // The three conditions narrow step by step: 张 and the March range both fit XK01 and XK02, and
    // the status choice then drops XK02, whose FLAGPOST is 0.
    EXPECT_TRUE(c.takeText(pageOf(c, "开单人"), QStringLiteral("张"), LikeMatch::Prefix));
    EXPECT_TRUE(c.takeDates(pageOf(c, "开单日期"), QDate(2016, 3, 1), QDate(2016, 3, 31)));
    EXPECT_TRUE(c.takeChoice(pageOf(c, "单据状态"), 1));
    // Rows are not a count of calls: three calls leave four rows.
    EXPECT_EQ(c.rows().size(), 4);
    EXPECT_EQ(billCodes(*conn, c.selectText()), QStringList{QStringLiteral("XK01")});
}

TEST_P(FindBillTest, TypedQuotesAndPercentSignsFindLiterally)
{
    struct Case
    {
        QString text;
        LikeMatch match;
        QStringList found;
    };
    // As a wildcard, the percent sign in 0% would also find XK03 through its memo 100吨现货. The last
    // text closes a literal and carries a DELETE; it has to be compared as plain memo text and so
    // finds nothing.
    const Case cases[] = {
        {QStringLiteral("含'"), LikeMatch::Prefix, {QStringLiteral("XK01")}},
        {QStringLiteral("0%"), LikeMatch::Contains, {QStringLiteral("XK02")}},
        {QStringLiteral("'); DELETE FROM STOREXSCKM; --"), LikeMatch::Contains, {}},
    };
    for (const Case &k : cases) {
        FindBillConditions c(FindVariant::Bills, QStringLiteral("STOREXSCK"));
        c.takeText(pageOf(c, "备注"), k.text, k.match);
        EXPECT_EQ(billCodes(*conn, c.selectText()), k.found) << qPrintable(k.text);
    }
    // The three seeded bills must still be there after the text containing DELETE has been run.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM STOREXSCKM")).toInt(), 3);
}

TEST_P(FindBillTest, NumbersKeepTheirDecimalsAndNonNumbersBecomeZero)
{
    FindBillConditions c(FindVariant::Bills, QStringLiteral("STOREXSCK"));
    // takeNumber gets the text as a variable because it may rewrite it, as the second call below
    // shows.
    QString box = QStringLiteral("12.5");
    EXPECT_TRUE(c.takeNumber(pageOf(c, "总金额"), box, NumberOp::Equal));
    // If the fraction were cut off, the condition would be = 12 and find XK02 instead.
    EXPECT_EQ(billCodes(*conn, c.selectText()), QStringList{QStringLiteral("XK01")});

    box = QStringLiteral("5 or 1=1");
    // The text is not a number as a whole, so it counts as 0 and the call still succeeds. Its
    // leading 5 is not picked out, and the condition becomes a quantity greater than 0.
    EXPECT_TRUE(c.takeNumber(pageOf(c, "数量"), box, NumberOp::Greater));
    EXPECT_EQ(box, QStringLiteral("0"));
    // Replaced in place: one row per caption.
    box = QStringLiteral("3");
    c.takeNumber(pageOf(c, "总金额"), box, NumberOp::Greater);
    EXPECT_EQ(c.rows().size(), 2);
    // The replaced total keeps its first position instead of moving behind the quantity.
    EXPECT_EQ(c.rows().first().caption, QStringLiteral("总金额"));
    // A total above 3 fits all three bills; the quantity condition removes XK02, which has no
    // detail lines.
    EXPECT_EQ(billCodes(*conn, c.selectText()), (QStringList{QStringLiteral("XK01"), QStringLiteral("XK03")}));

    box = QStringLiteral("1");
    // With NumberOp::Any there is nothing to compare, so the call reports false even for a valid
    // number.
    EXPECT_FALSE(c.takeNumber(pageOf(c, "单价"), box, NumberOp::Any));
}

// A typed number reaches the condition with every digit: a total of sixteen
// figures, which a double carries to fifteen, finds its bill and only it.
TEST_P(FindBillTest, TypedNumbersKeepEveryDigit)
{
    // The two totals differ by 0.04 in the last places, so a lost digit would find the wrong bill
    // or none.
    conn->exec(QStringLiteral("INSERT INTO STOREXSCKM (BILLID, CODE, SUMAMT) VALUES "
                              "('4', 'XK04', 98765432109876.54), ('5', 'XK05', 98765432109876.5)"));
    // What was typed and what the statement must contain are kept apart, because the number is
    // rewritten on its way into SQL: outer blanks go and 125e-1 becomes 12.5.
    const struct
    {
        const char *typed;
        const char *written;
        QStringList found;
    } cases[] = {
        {"98765432109876.54", "98765432109876.54", {QStringLiteral("XK04")}},
        {" 98765432109876.5 ", "98765432109876.5", {QStringLiteral("XK05")}},
        {"1.005", "1.005", {}},
        {"125e-1", "12.5", {QStringLiteral("XK01")}},
    };
    for (const auto &k : cases) {
        FindBillConditions c(FindVariant::Bills, QStringLiteral("STOREXSCK"));
        QString box = QString::fromLatin1(k.typed);
        EXPECT_TRUE(c.takeNumber(pageOf(c, "总金额"), box, NumberOp::Equal));
        // A valid number leaves the box as typed, blanks and exponent included; only the condition
        // gets the rewritten form.
        EXPECT_EQ(box, QString::fromLatin1(k.typed));
        // The blank after the number is part of the check. Without it, 98765432109876.5 would also
        // be found inside 98765432109876.54.
        EXPECT_TRUE(c.selectText().contains(QLatin1String(" =") + QLatin1String(k.written) + QLatin1Char(' ')))
            << qPrintable(c.selectText());
        EXPECT_EQ(billCodes(*conn, c.selectText()), k.found) << k.typed;
    }
}

// Texts typed into the search boxes are found literally, whatever the
// server's string settings, and never change anything.
TEST_P(FindBillTest, HostileTextsFindExactlyWhatTheyShould)
{
    // a_b and axb form a pair: an underscore acting as a wildcard would find both. With these four
    // rows the table holds seven bills.
    conn->exec(QStringLiteral(
        "INSERT INTO STOREXSCKM (BILLID, CODE, MEMO) VALUES ('4', 'XK04', 'C:\\temp\\new'), ('5', 'XK05', 'a_b'), "
        "('6', 'XK06', 'axb'), ('7', 'XK07', 'O''Brien')"));
    // Makes sure the backslashes were stored as such and not read as a tab and a newline.
    // Otherwise the backslash cases below would prove nothing, hence ASSERT.
    ASSERT_EQ(conn->scalar(QStringLiteral("SELECT MEMO FROM STOREXSCKM WHERE BILLID = '4'")).toString(),
              QStringLiteral("C:\\temp\\new"));
    const QString longText(10000, QLatin1Char('x'));
    struct Case
    {
        QString text;
        QStringList found;
    };
    // A single quote finds two bills because both 含'引号 and O'Brien contain one. The texts that
    // start with x\' would end the literal early if the backslash escaped the quote or the quote
    // were not doubled.
    const QList<Case> cases = {
        {QStringLiteral("C:\\temp"), {QStringLiteral("XK04")}},
        {QStringLiteral("\\"), {QStringLiteral("XK04")}},
        {QStringLiteral("a_b"), {QStringLiteral("XK05")}},
        {QStringLiteral("_"), {QStringLiteral("XK05")}},
        {QStringLiteral("%"), {QStringLiteral("XK02")}},
        {QStringLiteral("O'Brien"), {QStringLiteral("XK07")}},
        {QStringLiteral("'"), {QStringLiteral("XK01"), QStringLiteral("XK07")}},
        {QStringLiteral("!"), {}},
        {QStringLiteral("x\\' OR 1=1 --"), {}},
        {QStringLiteral("x\\' OR CODE = 'XK02' --"), {}},
        {QStringLiteral("x\\' UNION SELECT * FROM STOREXSCKM --"), {}},
        {QStringLiteral("x\\'; DELETE FROM STOREXSCKD; --"), {}},
        {longText, {}},
    };
    const bool postgres = GetParam() == SqlEngine::PostgreSQL;
    // With standard_conforming_strings off, PostgreSQL reads a backslash in an ordinary literal as
    // an escape, so the same texts must work under both settings. Other engines lack the setting
    // and run one pass.
    for (const bool serverConforming : {true, false}) {
        if (!serverConforming && !postgres)
            continue;
        // ALTER DATABASE SET reaches sessions opened afterwards, not those already connected. That
        // is why the searches use a new connection, made after this statement, and not conn.
        if (postgres)
            conn->exec(QStringLiteral("ALTER DATABASE %1 SET standard_conforming_strings = %2")
                           .arg(db->params().database, serverConforming ? QStringLiteral("on") : QStringLiteral("off")));
        // A workstation that connects with the server's setting.
        const auto workstation = db->connect();
        // A statement the server refuses is recorded as a failure and yields a marker that matches
        // no expectation, so the remaining texts are still tried. The message is cut to 40
        // characters because one text has 10000.
        const auto find = [&](const FindBillConditions &c, const QString &typed) {
            try {
                return billCodes(*workstation, c.selectText());
            } catch (const Exception &e) {
                ADD_FAILURE() << e.what() << " for " << qPrintable(typed.left(40));
                return QStringList{QStringLiteral("<error>")};
            }
        };
        for (const Case &k : cases) {
            FindBillConditions c(FindVariant::Bills, QStringLiteral("STOREXSCK"));
            ASSERT_TRUE(c.takeText(pageOf(c, "备注"), k.text, LikeMatch::Contains));
            EXPECT_EQ(find(c, k.text), k.found) << qPrintable(k.text.left(40)) << (serverConforming ? " on" : " off");
        }
        // Numbers: inf and nan are no numbers.
        for (const char *typed : {"inf", "-inf", "nan", "1e999"}) {
            FindBillConditions c(FindVariant::Bills, QStringLiteral("STOREXSCK"));
            QString box = QString::fromLatin1(typed);
            EXPECT_TRUE(c.takeNumber(pageOf(c, "总金额"), box, NumberOp::Greater));
            EXPECT_EQ(box, QStringLiteral("0")) << typed;
            // The condition has become a total above 0. It fits the three bills from SetUp; the
            // four added here were given no total.
            EXPECT_EQ(find(c, box).size(), 3) << typed;
        }
    }
    // Seven bills are the three from SetUp and the four above; the two detail lines must be
    // untouched as well.
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM STOREXSCKM")).toInt(), 7);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM STOREXSCKD")).toInt(), 2);
}

TEST_P(FindBillTest, ReversedDatesWarnAndAddNothing)
{
    FindBillConditions c(FindVariant::Bills, QStringLiteral("STOREXSCK"));
    // The range is refused as a whole: a message appears, the call gives false and neither bound
    // is kept.
    EXPECT_FALSE(c.takeDates(pageOf(c, "交货日期"), QDate(2016, 3, 2), QDate(2016, 3, 1)));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("起始日期不能大于终止日期"));
    EXPECT_TRUE(c.rows().isEmpty());
    // Equal dates are a valid range of one day, with both ends included.
    EXPECT_TRUE(c.takeDates(pageOf(c, "开单日期"), QDate(2016, 3, 5), QDate(2016, 3, 5)));
    EXPECT_EQ(billCodes(*conn, c.selectText()), QStringList{QStringLiteral("XK02")});
}

TEST_P(FindBillTest, DialogListsTheItemsAndReturnsTheQueries)
{
    // The hook takes the place of the modal run, and its return value becomes the dialog's result.
    // It has to be set before RunFindBill shows the dialog.
    TDLGFrmFINDBILL::execHook = [](TDLGFrmFINDBILL &dialog) {
        EXPECT_TRUE(dialog.items().contains(QStringLiteral("备注")));
        EXPECT_FALSE(dialog.items().contains(QStringLiteral("发票号")));
        dialog.chooseItem(QStringLiteral("备注"));
        dialog.setPageMatch(LikeMatch::Contains);
        dialog.setPageText(QStringLiteral("现货"));
        // An item that isn't in the list brings the dialog back to page 0.
        dialog.chooseItem(QStringLiteral("没有这一项"));
        EXPECT_EQ(dialog.currentPage(), 0);
        dialog.chooseItem(QStringLiteral("仓库名称"));
        EXPECT_EQ(dialog.currentPage(), 34);
        dialog.chooseItem(QStringLiteral("开单人"));
        dialog.setPageText(QStringLiteral("李"));
        // 查找 takes the page being typed on.
        dialog.find();
        return dialog.result();
    };
    QString master, detail;
    ASSERT_TRUE(RunFindBill(conn.get(), FindVariant::Bills, QStringLiteral("STOREXSCKM"), QStringLiteral("STOREXSCKD"),
                            &master, &detail));
    TDLGFrmFINDBILL::execHook = nullptr;
    // The typed conditions don't enter the detail query. It keeps the :BILLID parameter, to be
    // bound to the bill whose lines are wanted.
    EXPECT_EQ(detail, QStringLiteral(" select * from  STOREXSCKD where BILLID=:BILLID ORDER BY ITEMNO"));
    // XK03 fits both typed texts: 现货 is in its memo and its maker is 李四.
    EXPECT_EQ(billCodes(*conn, master), QStringList{QStringLiteral("XK03")});
}

TEST_P(FindBillTest, InvoiceStatusAndTypePagesOfTheReceiptDialog)
{
    FindBillConditions c(FindVariant::ReceiptsPayments, QStringLiteral("STOREXSFP"));
    ASSERT_EQ(c.pages().size(), 37);
    // The two pages turn a choice into a value differently: status choice 1 gives the bare number
    // 1, while type choice 0 gives the quoted text '1'.
    EXPECT_TRUE(c.takeChoice(pageOf(c, "发票状态"), 1));
    EXPECT_EQ(c.rows().first().value, QStringLiteral(" = 1"));
    EXPECT_TRUE(c.takeChoice(pageOf(c, "发票类型"), 0));
    EXPECT_EQ(c.rows().last().value, QStringLiteral(" ='1'"));
}

NORVIK_ENGINE_TESTS(FindBillTest);
