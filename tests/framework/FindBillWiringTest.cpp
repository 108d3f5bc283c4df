/*
 * Checks that TDBOperation's find services open the find dialog with the engine's own tables and
 * store the resulting statements in its two query fields, and that ShowFunctionCodes goes through
 * FormRegistry. SetUp puts a marker text in both query fields, so a find that must change nothing
 * can be told from one that did. The dialog is answered through the static execHook, which each
 * find test sets before calling the engine and TearDown clears.
 */
#include "core/FormRegistry.h"
#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "framework/DBOperation.h"
#include "framework/UDLGFrmFINDBILL.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QDialog>

// The engine's find and function-code services run the find dialogs and
// the registered editor.
class FindBillWiringTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        conn->exec(QStringLiteral("INSERT INTO STOREXSCKM (BILLID, CODE, BILLDATE, MAKEMAN) VALUES "
                                  "('1', 'XK01', '2016-03-01', '张三'), ('2', 'XK02', '2016-03-05', '李四')"));
        // The engine gets a plain pointer, while conn stays the owner of the connection.
        engine.AConnection = conn.get();
        engine.MasterTableName = QStringLiteral("STOREXSCKM");
        engine.DetailTableName = QStringLiteral("STOREXSCKD");
        engine.qryMasterSQLFIND = QStringLiteral("before");
        engine.qryDetailSQLFIND = QStringLiteral("before");
    }
    // The hooks capture local variables of the tests by reference. Clearing the hook here also
    // covers a test that an ASSERT ends early, so no later dialog calls into a dead frame.
    void TearDown() override
    {
        TDLGFrmFINDBILL::execHook = nullptr;
        EngineTest::TearDown();
    }

    // Runs a statement the engine produced directly on the connection and returns its CODE values
    // in row order.
    QStringList codes(const QString &sql)
    {
        QStringList found;
        QSqlQuery q = conn->exec(sql);
        while (q.next())
            found << q.value(QStringLiteral("CODE")).toString();
        return found;
    }

    GlobalScope global;
    ScriptedDialogs dialogs;
    TDBOperation engine;
};

TEST_P(FindBillWiringTest, FoundBillsBecomeTheEnginesQueries)
{
    int pages = 0;
    TDLGFrmFINDBILL::execHook = [&pages](TDLGFrmFINDBILL &dialog) {
        pages = int(dialog.conditions().pages().size());
        dialog.chooseItem(QStringLiteral("开单人"));
        dialog.setPageText(QStringLiteral("李"));
        dialog.find();
        return dialog.result();
    };
    ASSERT_TRUE(engine.FindBill());
    // 李 fits 李四, the maker of XK02, and not 张三. Running the stored statement proves that it is
    // complete SQL.
    EXPECT_EQ(codes(engine.qryMasterSQLFIND), QStringList{QStringLiteral("XK02")});
    EXPECT_EQ(engine.qryDetailSQLFIND, QStringLiteral(" select * from  STOREXSCKD where BILLID=:BILLID ORDER BY ITEMNO"));
    const int billPages = pages;

    // The receipt/payment variant has its own pages.
    engine.MasterTableName = QStringLiteral("STOREXSFPM");
    // This hook notes the page count and rejects, as only the choice of variant matters here. The
    // rejection must come back as false from FindBillSFK.
    TDLGFrmFINDBILL::execHook = [&pages](TDLGFrmFINDBILL &dialog) {
        pages = int(dialog.conditions().pages().size());
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(engine.FindBillSFK());
    EXPECT_EQ(pages, 37);
    EXPECT_NE(billPages, pages);
}

TEST_P(FindBillWiringTest, CancelledOrUnconnectedFindLeavesTheQueries)
{
    int shown = 0;
    // Counts how often the dialog opens, which shows whether the engine stopped before or after
    // showing it.
    TDLGFrmFINDBILL::execHook = [&shown](TDLGFrmFINDBILL &) {
        ++shown;
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(engine.FindBill());
    engine.AConnection = nullptr;
    EXPECT_FALSE(engine.FindBill());
    // Two calls but one dialog: without a connection FindBill gives up before the dialog opens.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(engine.qryMasterSQLFIND, QStringLiteral("before"));
    EXPECT_EQ(engine.qryDetailSQLFIND, QStringLiteral("before"));
}

TEST_P(FindBillWiringTest, FunctionCodesRunTheRegisteredEditorForTheEdition)
{
    // Nobody registered the editor: refused as not available.
    EXPECT_THROW(engine.ShowFunctionCodes(), SilentAbort);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("“功能编码维护”功能尚未提供"));

    QStringList given;
    // The command only records its arguments, which is enough to see what the engine hands to the
    // editor.
    FormRegistry::registerCommand(QStringLiteral("ShowFunctionCodes"),
                                  [&given](const QStringList &args) { given = args; });
    engine.ProgName = QStringLiteral("NORVIKXP");
    engine.ShowFunctionCodes();
    // The registry outlives this test, and the command holds a reference to the local variable
    // given, so it must go before the function returns.
    FormRegistry::unregisterCommand(QStringLiteral("ShowFunctionCodes"));
    // The program name is the single argument; the editor learns the edition from it.
    EXPECT_EQ(given, QStringList{QStringLiteral("NORVIKXP")});
}

NORVIK_ENGINE_TESTS(FindBillWiringTest);
