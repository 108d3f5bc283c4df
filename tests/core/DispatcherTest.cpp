/*
 * Checks that a bill code and a key turn into the right SELECT texts and the right form. A
 * recording factory, registered under three form class names, stands in for the real forms: it
 * copies the SQL texts waiting in Global into g_opened and returns a bare widget. A test therefore
 * opens a bill first and reads g_opened afterwards. BillOpeningFor gives the same decision without
 * opening anything, and is used for keys and codes that need no form.
 */
#include "core/BillDispatcher.h"
#include "core/FormRegistry.h"
#include "core/b_Global.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A bill form stand-in that keeps what it was handed.
struct Opened
{
    QString master, detail, sub;
};
Opened g_opened;

QWidget *recordingForm()
{
    g_opened = {Global->OpenMasterSQL, Global->OpenDetailSQL, Global->OpenSubDetailSQL};
    return new QWidget;
}

class DispatcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Factories are registered with a leading T, while open forms are found by the name
        // without it.
        for (const char *name : {"TFormXSCKBILL", "TFormQGDBILL", "TFormMOVEBILL"})
            FormRegistry::registerForm(QLatin1String(name), recordingForm);
        g_opened = {};
    }
    void TearDown() override
    {
        for (const char *name : {"FormXSCKBILL", "FormQGDBILL", "FormMOVEBILL"}) {
            FormRegistry::unregisterForm(QLatin1Char('T') + QLatin1String(name));
            // Loops because a test may leave several instances; deleting one must take it out of
            // FindOpenForm's reach.
            while (QWidget *open = FindOpenForm(QLatin1String(name)))
                delete open;
        }
    }
    GlobalScope global;
    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(DispatcherTest, OpensTheOneBillInItsFormAndReplacesAnOpenInstance)
{
    QPointer<QWidget> first = OpenFormByName(QStringLiteral("FormXSCKBILL"), QStringLiteral("1=1"), QStringLiteral("1=1"), 0);
    OpenBillByType(2, QStringLiteral("00000123"));
    EXPECT_EQ(g_opened.master, QStringLiteral(" select * from STOREXSCKM where BILLID = '00000123'"));
    EXPECT_EQ(g_opened.detail, QStringLiteral(" select * from STOREXSCKD where BILLID=:BILLID ORDER BY ITEMNO"));
    // The replaced form may be deleted at once, which clears the QPointer, or merely hidden.
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    EXPECT_NE(FindOpenForm(QStringLiteral("FormXSCKBILL")), nullptr);

    OpenBillByType(202, QStringLiteral("7"));
    EXPECT_EQ(g_opened.sub, QStringLiteral(" select * from STOREQGDS where BILLID=:BILLID ORDER BY ITEMNO "));
    OpenBillByType(11, QStringLiteral("8"));
    EXPECT_EQ(g_opened.detail, QStringLiteral("  "));
}

TEST_F(DispatcherTest, KeysAreQuotedAndUndispatchedCodesDoNothing)
{
    EXPECT_EQ(BillOpeningFor(888, QStringLiteral("a'b"))->masterSql,
              QStringLiteral(" select * from CW_PingZhengM where BILLID = 'a''b'"));
    for (int code : {103, 21, 22, 711, 0, -1, -2, -3}) {
        EXPECT_FALSE(BillOpeningFor(code, QStringLiteral("1")).has_value()) << code;
        EXPECT_NO_THROW(OpenBillByType(code, QStringLiteral("1")));
    }
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(BillOpeningFor(16, QStringLiteral("1"))->formName, QStringLiteral("FormYunFeiFKBILL"));
}

TEST_F(DispatcherTest, BillKindNames)
{
    EXPECT_EQ(BillTypeName(-1), QStringLiteral("库存初始"));
    EXPECT_EQ(BillTypeName(702), QStringLiteral("销售订单"));
    EXPECT_EQ(BillTypeName(16), QString());
}
