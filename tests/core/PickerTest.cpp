/*
 * Runs the pickers, which let a user choose a key in a dialog, against a test database, together
 * with the helpers that build LIKE conditions and work out the next free code. A picker test
 * registers a scripted dialog under a class name, calls the picker with an inserting row, and then
 * checks the row, its state and the result. The registry outlives a single test, so TearDown takes
 * the names out again while the connection the dialogs use is still there. The helper tests need
 * no dialog: they fill tables, call the function and compare its text.
 */
#include "core/BillDispatcher.h"
#include "core/CodePattern.h"
#include "core/PublicPickers.h"
#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "platform/DataSet.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

namespace {

// A pick dialog that shows nothing: it confirms or cancels as told, on the
// row the test chose.
class FakePick : public PickDialog
{
public:
    // The list starts without SQL. Its query has to come from outside through list(), either from
    // the picker or from the function that makes the dialog.
    FakePick(SqlConnection *connection, bool ok, int row) : m_list(connection, QString()), m_ok(ok), m_row(row) {}
    DataSet *list() override { return &m_list; }
    void setCaption(const QString &caption) override { lastCaption = caption; }
    // The cursor moves only if the list is open and holds the wanted row, counted from 0. With two
    // stores and row 1, 1 < 2 holds and the second is chosen; with an empty list 0 < 0 fails and
    // nothing moves, yet the answer can still be OK.
    bool execPick() override
    {
        if (m_list.isActive() && m_row < m_list.recordCount())
            m_list.setRecNo(m_row);
        lastSql = m_list.sql();
        return m_ok;
    }
    // Static because the dialog is made inside the picker and the test holds no pointer to it. The
    // value outlives the dialog, so it tells about the latest pick only.
    static inline QString lastCaption;
    static inline QString lastSql;

private:
    DataSet m_list;
    bool m_ok;
    int m_row;
};

// The caller's row: a bill line being inserted.
class CallerRow : public DataSet
{
public:
    // The columns and types are parallel lists and must keep the same length and order. They are
    // filled before open(), because fetch() hands out m_rows as it stands at that moment.
    CallerRow()
    {
        m_rows.columns = {QStringLiteral("STOREID"), QStringLiteral("goodsid"), QStringLiteral("VENDORID"),
                          QStringLiteral("VendorFlag"), QStringLiteral("MEMO")};
        m_rows.types = {QMetaType::QString, QMetaType::QString, QMetaType::QString, QMetaType::Int, QMetaType::QString};
        setReadOnly(false);
        // The set opens without rows, and append() then leaves it in the Insert state that the
        // tests check after each pick.
        open();
        append();
        // Text typed before the pick: a picker that dropped or restarted the insert would lose it.
        fieldByName(QStringLiteral("MEMO"))->setAsString(QStringLiteral("typed by the user"));
    }

protected:
    RowSet fetch() override { return m_rows; }

private:
    RowSet m_rows;
};

} // namespace

class PickerTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        // S2 goes in before S1 on purpose. Row 1 is S2 only in a sorted list; in order of
        // insertion it would be S1.
        conn->exec(QStringLiteral("INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('S2', '02', 'B库'), ('S1', '01', 'A库')"));
    }
    void TearDown() override
    {
        // The list covers every name registered in this suite, whichever test has just run. A new
        // test with another dialog class must add its name here.
        for (const char *name : {"TDlgFrmStock", "TDlgFrmVENDORWHERE", "TDlgFrmVENDOR_2011"})
            PickDialogs::unregisterDialog(QLatin1String(name));
        EngineTest::TearDown();
    }
    void fake(const char *className, bool ok, int row = 0)
    {
        SqlConnection *c = conn.get();
        // The lambda copies c, ok and row because it runs after fake() has returned. It keeps a
        // bare connection pointer, so the dialog must be unregistered before the connection goes.
        // Registering the same name again puts the new answer in place of the old one.
        PickDialogs::registerDialog(QLatin1String(className),
                                    [c, ok, row] { return std::make_unique<FakePick>(c, ok, row); });
    }

    GlobalScope global;
    ScriptedDialogs dialogs;
    CallerRow caller;
};

TEST_P(PickerTest, OkWritesTheChosenKeyAndCancelWritesNothing)
{
    fake("TDlgFrmStock", true, 1);
    EXPECT_TRUE(SelectStore(&caller, QStringLiteral("STOREID")));
    EXPECT_EQ(caller.fieldByName(QStringLiteral("STOREID"))->asString(), QStringLiteral("S2"));
    EXPECT_EQ(FakePick::lastCaption, QStringLiteral("请选择仓库"));

    // Row 0 is S1, so a picker that wrote its key in spite of the cancel would turn the S2 from
    // the first pick into S1.
    fake("TDlgFrmStock", false, 0);
    EXPECT_FALSE(SelectStore(&caller, QStringLiteral("STOREID")));
    EXPECT_EQ(caller.fieldByName(QStringLiteral("STOREID"))->asString(), QStringLiteral("S2"));
    EXPECT_EQ(caller.state(), DataSetState::Insert);
}

TEST_P(PickerTest, OkOnAnEmptyListCountsAsCancelledAndKeepsTheCallersRow)
{
    // No vendor ever supplied the item.
    fake("TDlgFrmVENDORWHERE", true);
    // The item limits the vendor list, and GOODSINITVENDOR has no row for G1 yet, so the dialog
    // says OK on an empty list.
    caller.fieldByName(QStringLiteral("goodsid"))->setAsString(QStringLiteral("G1"));
    EXPECT_FALSE(SelectGoodsVendor(&caller, QStringLiteral("VENDORID")));
    EXPECT_EQ(caller.state(), DataSetState::Insert);
    EXPECT_EQ(caller.fieldByName(QStringLiteral("MEMO"))->asString(), QStringLiteral("typed by the user"));

    // The G2 row must stay out of the list. The dialog registered above serves again, since each
    // pick makes a new FakePick with a fresh list.
    conn->exec(QStringLiteral("INSERT INTO GOODSINITVENDOR (GOODSID, VENDORID) VALUES ('G1', 'V7'), ('G2', 'V8')"));
    EXPECT_TRUE(SelectGoodsVendor(&caller, QStringLiteral("VENDORID")));
    EXPECT_EQ(caller.fieldByName(QStringLiteral("VENDORID"))->asString(), QStringLiteral("V7"));
}

TEST_P(PickerTest, ViewPickerCopiesThePartnerFlag)
{
    SqlConnection *c = conn.get();
    PickDialogs::registerDialog(QStringLiteral("TDlgFrmVENDOR_2011"), [c] {
        auto dialog = std::make_unique<FakePick>(c, true, 0);
        // Here the maker of the dialog sets and opens the query itself. The constant row needs no
        // table and carries the flag column beside the key.
        dialog->list()->setSql(QStringLiteral("SELECT 'C9' AS VENDORID, 1 AS VendorFlag"));
        dialog->list()->open();
        return dialog;
    });
    QVariantMap flags;
    // PickKey works without a caller's row: the key comes back as the result, and the extra fields
    // named in the list go into the map under their own names.
    const QString key = PickKey(SelectVendorView, {QStringLiteral("VendorFlag")}, &flags);
    EXPECT_EQ(key, QStringLiteral("C9"));
    EXPECT_EQ(flags.value(QStringLiteral("VendorFlag")).toInt(), 1);
}

TEST_P(PickerTest, MissingDialogRefusesAsNotYetAvailable)
{
    // No dialog is registered for these pickers. The user sees a message built from the caption,
    // and SilentAbort then ends the action, so no caller can go on with an empty key.
    EXPECT_THROW(SelectEmploy(&caller, QStringLiteral("STOREID")), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("“请选择业务员”功能尚未提供"));
    EXPECT_THROW(GoodsStoreFilterWhere(), SilentAbort);
}

TEST_P(PickerTest, TypedTextMatchesLiterally)
{
    // The rows are near misses for one another. An unescaped 50% would also find G2 by its name,
    // and an unescaped A_B would also find AXB. The doubled quote stores A'B.
    conn->exec(QStringLiteral("INSERT INTO GOODS (GOODSID, CODE, NAME, LCODE) VALUES "
                              "('G1', 'A''B', '50%钢', '01'), ('G2', 'AXB', '50吨钢', '01'), ('G3', 'A_B', 'x', '0102')"));
    struct Case
    {
        QString text;
        LikeMatch match;
        const char *column;
        QStringList found;
    };
    const Case cases[] = {
        {QStringLiteral("A'B"), LikeMatch::Contains, "CODE", {QStringLiteral("G1")}},
        {QStringLiteral("50%"), LikeMatch::Contains, "NAME", {QStringLiteral("G1")}},
        {QStringLiteral("A_B"), LikeMatch::Prefix, "CODE", {QStringLiteral("G3")}},
        {QStringLiteral("01"), LikeMatch::Prefix, "LCODE", {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")}},
        {QStringLiteral("' OR 1=1 --"), LikeMatch::Contains, "CODE", {}},
    };
    for (const Case &c : cases) {
        // For A'B with Contains this gives CODE LIKE '%A''B%' ESCAPE '!'. Both values go in by one
        // arg() call, so a percent sign in the operand, as in '%50', is not read as another place
        // marker.
        const QString where = QStringLiteral("%1 LIKE %2").arg(QLatin1String(c.column), LikeOperand(c.text, c.match));
        DataSet found(conn.get(), QStringLiteral("SELECT GOODSID FROM GOODS WHERE ") + where + QStringLiteral(" ORDER BY GOODSID"));
        found.open();
        QStringList ids;
        for (found.first(); !found.eof(); found.next())
            ids << found.fieldByName(QStringLiteral("GOODSID"))->asString();
        // The ORDER BY makes the list comparison dependable, and a failure prints the condition
        // that caused it.
        EXPECT_EQ(ids, c.found) << qPrintable(where);
    }
    // Always with the escape: PostgreSQL would take a backslash for one.
    EXPECT_EQ(LikeOperand(QStringLiteral("ab"), LikeMatch::Contains), QStringLiteral("'%ab%' ESCAPE '!'"));
}

TEST_P(PickerTest, GoodsStoreWhereQuotesTheTypedFilters)
{
    GoodsStoreChoice choice;
    choice.storeCode = QStringLiteral("0001");
    choice.codeTicked = true;
    choice.codeText = QStringLiteral("x'y");
    choice.nameTicked = true;   // ticked without text
    const QString where = GoodsStoreWhere(choice);
    // The text opens with the store code and three blanks, 4 + 3 = 7 characters. That is why
    // mid(7) below cuts exactly at the word where.
    EXPECT_TRUE(where.startsWith(QStringLiteral("0001   where  1 = 1 ")));
    EXPECT_TRUE(where.contains(QStringLiteral("CODE LIKE   '%x''y%' ESCAPE '!'  )")));
    EXPECT_TRUE(where.endsWith(QStringLiteral("          ")));
    // The condition runs as the opening-stock bill runs it.
    EXPECT_NO_THROW(conn->exec(QStringLiteral("SELECT * FROM GOODS ") + where.mid(7)));
    // For the store code 0000 the text opens with BB in place of the code.
    GoodsStoreChoice all;
    all.storeCode = QStringLiteral("0000");
    EXPECT_TRUE(GoodsStoreWhere(all).startsWith(QStringLiteral("BB   ")));
}

TEST_P(PickerTest, NextFourDigitCodeAndCostPriceRight)
{
    // The extra condition lets no row through, so numbering starts at 0001.
    EXPECT_EQ(NextFourDigitCode(QStringLiteral("AREA"), QStringLiteral("LCODE"), QStringLiteral(" AND 1=0"), conn.get()),
              QStringLiteral("0001"));
    // The highest code counts: 99 + 1 = 100, filled up to four digits as 0100. The two-digit 01
    // does not disturb it.
    conn->exec(QStringLiteral("INSERT INTO INTYPE (LCODE, NAME) VALUES ('0099', 'a'), ('01', 'b')"));
    EXPECT_EQ(NextFourDigitCode(QStringLiteral("INTYPE"), QStringLiteral("LCODE"), QStringLiteral(" "), conn.get()),
              QStringLiteral("0100"));
    // 9999 + 1 no longer fits four digits, and the code grows to five instead of starting over.
    conn->exec(QStringLiteral("INSERT INTO OUTTYPE (LCODE, NAME) VALUES ('9999', 'a')"));
    EXPECT_EQ(NextFourDigitCode(QStringLiteral("OUTTYPE"), QStringLiteral("LCODE"), QStringLiteral(" "), conn.get()),
              QStringLiteral("10000"));
    // With ABCD in the table no next number is given. The empty string tells the caller so,
    // although 9999 is still there.
    conn->exec(QStringLiteral("INSERT INTO OUTTYPE (LCODE, NAME) VALUES ('ABCD', 'a')"));
    EXPECT_EQ(NextFourDigitCode(QStringLiteral("OUTTYPE"), QStringLiteral("LCODE"), QStringLiteral(" "), conn.get()), QString());
    EXPECT_EQ(GetCostPriceRight(QStringLiteral("0001"), conn.get()), 1);
    // The quotes belong to the user id, which matches no user, so the right is 0.
    EXPECT_EQ(GetCostPriceRight(QStringLiteral("x' OR '1'='1"), conn.get()), 0);
}

TEST_P(PickerTest, ANewCodeGoesOnInThePatternOfTheCodesGiven)
{
    struct Case
    {
        QStringList codes;
        QString next;
    };
    // In the first case 12 is the highest number, so C0012 leads to C0013 with prefix and width
    // kept, whatever the order of the rows. The last two cases have no number to go on from, and
    // the caller's 00000007 comes back unchanged.
    const Case cases[] = {
        {{QStringLiteral("C0001"), QStringLiteral("C0012"), QStringLiteral("C0002")}, QStringLiteral("C0013")},
        // Past the width the number grows; a code without a number is passed by.
        {{QStringLiteral("V99"), QStringLiteral("ZGRKCODE")}, QStringLiteral("V100")},
        {{QStringLiteral("0009"), QStringLiteral("K0010")}, QStringLiteral("K0011")},
        {{QStringLiteral("ZGRKCODE")}, QStringLiteral("00000007")},
        {{}, QStringLiteral("00000007")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codes.join(QLatin1Char(',')).toStdString());
        // The function looks at the whole table, so codes left from the previous case would change
        // the result.
        conn->exec(QStringLiteral("DELETE FROM CLIENT"));
        int n = 0;
        for (const QString &code : c.codes)
            conn->exec(QStringLiteral("INSERT INTO CLIENT (CLIENTID, CODE, NAME) VALUES (?, ?, ?)"),
                       {QStringLiteral("K%1").arg(++n), code, code});
        EXPECT_EQ(NextCodeInPattern(QStringLiteral("CLIENT"), QStringLiteral("CODE"), QStringLiteral("00000007"), conn.get()),
                  c.next);
    }
}

NORVIK_ENGINE_TESTS(PickerTest);
