/*
 * Clicks through the main window's desktop page and checks what follows: a form opens, a message
 * appears or the pages change. Task buttons and report links are expected to act through the
 * matching menu items, so a hidden or unfinished item answers in the same way from both places.
 * Group buttons choose the centre page and the right-hand page, and centre the inner panel at that
 * moment only.
 */
#include "MainWindowTestFixture.h"

#include "core/FormJieMian.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

class DesktopTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The window is shown first, since isVisible() is false for children of a hidden window
        // and the right panel is checked that way.
        showMain();
        desktop = main->desktop();
        ASSERT_TRUE(desktop);
    }

    TFrmJieMian *desktop = nullptr;
};

} // namespace

TEST_P(DesktopTest, ButtonsRunTheirMenuItemsWithTheItemsGates)
{
    ProbeForms forms;
    forms.add(QStringLiteral("TFormStoreDouble"), QStringLiteral("采购入库"));
    desktop->taskButton(0, QStringLiteral("采购入库"))->click();
    // Open forms are looked up without the leading T of the class name.
    EXPECT_TRUE(FindOpenForm(QStringLiteral("FormStoreDouble")));

    // Hidden by the rights: the desktop's button refuses like the menu and stays visible.
    item("N27")->setVisible(false);
    QAbstractButton *delivery = desktop->taskButton(1, QStringLiteral("销售出库"));
    delivery->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("您无此操作权限，请对本用户进行授权"));
    EXPECT_FALSE(delivery->isHidden());

    // Not built yet: the same notice as the menu's.
    dialogs.clear();
    desktop->reportLink(1, QStringLiteral("客户销售汇总表"))->click();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("“客户销售汇总表”功能尚未提供"));
}

TEST_P(DesktopTest, TheMultiColumnLedgerLinkIsTheMenusOwnItem)
{
    ProbeForms forms;
    // The form is registered so that a link wrongly leading to it would open it and be caught by
    // the last check.
    forms.add(QStringLiteral("TFormCLIENTYYYYMMDD"), QStringLiteral("应收帐款汇总表"));
    dialogs.clear();
    desktop->reportLink(4, QStringLiteral("多栏账"))->click();
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_FALSE(FindOpenForm(QStringLiteral("FormCLIENTYYYYMMDD")));
}

TEST_P(DesktopTest, GroupsSwitchPagesAndCentreTheirPanelByTheCurrentWidth)
{
    struct Case
    {
        const char *button;
        int centrePage;
        int rightPage;      // -1: hidden
    };
    // CGBtn comes last to bring the desktop back to page 0, where the panel checks below begin.
    const Case cases[] = {
        {"XSBtn", 1, 1}, {"CKBtn", 2, 2}, {"DJCXBtn", 3, 3}, {"qmclBtn", 7, 4},
        {"JCZLBtn", 6, -1}, {"XTGLBtn", 4, -1}, {"CZLCBtn", 5, -1}, {"CGBtn", 0, 0},
    };
    EXPECT_EQ(desktop->PageControl1->currentIndex(), 0);
    for (const Case &c : cases) {
        desktop->groupButton(QString::fromLatin1(c.button))->click();
        EXPECT_EQ(desktop->PageControl1->currentIndex(), c.centrePage) << c.button;
        EXPECT_EQ(desktop->PanelRight->isVisible(), c.rightPage >= 0) << c.button;
        if (c.rightPage >= 0) {
            EXPECT_EQ(desktop->PageControl2->currentIndex(), c.rightPage) << c.button;
        }
    }

    const auto innerLeft = [&] {
        return desktop->PageControl1->currentWidget()->findChild<QWidget *>(QStringLiteral("PanelCGXT"))->x();
    };
    desktop->PageControl1->resize(901, 400);
    desktop->groupButton(QStringLiteral("CGBtn"))->click();
    // A left edge of 150 at width 901 fits a panel about 600 wide: (901 - 600) / 2, cut to a whole
    // number. At width 500 the same sum is negative, and the edge is held at 0.
    EXPECT_EQ(innerLeft(), 150);
    desktop->PageControl1->resize(500, 400);
    EXPECT_EQ(innerLeft(), 150);     // no re-centring until the next group click
    desktop->groupButton(QStringLiteral("CGBtn"))->click();
    EXPECT_EQ(innerLeft(), 0);

    // A blank button only moves the pressed state.
    desktop->fcButtonGroup1->button(9)->click();
    EXPECT_EQ(desktop->fcButtonGroup1->checkedId(), 9);
    EXPECT_EQ(desktop->PageControl1->currentIndex(), 0);
}

TEST_P(DesktopTest, InformationButtonsShowAPlainMessage)
{
    // The group is opened first because its centre page, number 4, is the one the task button is
    // looked up on.
    desktop->groupButton(QStringLiteral("XTGLBtn"))->click();
    dialogs.clear();
    desktop->taskButton(4, QStringLiteral("现金银行帐初始化"))->click();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("现金银行帐初始化在现金银行资料的\"帐号期初余额\"项目输入；"));
    EXPECT_EQ(dialogs.last().icon, DialogIcon::None);
    EXPECT_EQ(dialogs.last().caption, ApplicationTitle());
}

// TEST_P bodies run only when their suite is instantiated with parameters.
NORVIK_ENGINE_TESTS(DesktopTest);
