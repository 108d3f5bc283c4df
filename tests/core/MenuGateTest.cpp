#include "MainWindowTestFixture.h"

#include "core/UAboutBox.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QSet>

#include <gtest/gtest.h>

namespace {

const QString kNoRight = QStringLiteral("您无此操作权限，请对本用户进行授权");
const QString kNotStarted = QStringLiteral("帐套未启用，只能输入仓库库存初始化单据");

QSet<QString> names(std::initializer_list<const char *> list)
{
    QSet<QString> set;
    for (const char *n : list)
        set << QString::fromLatin1(n);
    return set;
}

// Items without the rights gate; every other item refuses when the rights hide it.
const QSet<QString> kWithoutRightsGate = names({"N7", "N97", "N8", "N94", "N70", "N19", "N16", "N12", "N95", "N60",
                                                "N139", "N144", "N158", "N93", "N88", "N89", "N206", "N208", "N186", "N64",
                                                "N38", "N52", "N48", "N29", "N110", "N230"});
// Items that test their own Enabled flag and that only the administrator has enabled.
const QSet<QString> kAdministratorGate = names({"N7", "N97", "N94", "N70", "N19", "N12", "N93", "N88", "N89"});
// Items that need the stock books started.
const QSet<QString> kStockBooksGate = names({"N172", "N114", "N50", "N168", "N51", "N115", "N27", "N169", "N81",
                                             "N124", "N69", "N53", "N55", "N61", "N41", "N170", "N164", "A1",
                                             "N146", "N147", "N145"});
// Items that need the finance books started, with their refusals.
const QHash<QString, QString> kFinanceGate{
    {"N175", "财务帐套未启用，只能进行会计科目初始化"},
    {"N178", "财务帐套未启用，不能登帐！"},
    {"N181", "财务帐套未启用，不能进行结转损益"},
    {"N213", "财务帐套未启用，不能登帐！"},
    {"N214", "财务帐套未启用，不能反结账！"},
};
// Items whose action leaves the program (the shell, the exit) or is the
// desktop's own, and the un-start of the finance books, which would close
// the finance gate for the items after it (tested on its own).
const QSet<QString> kNotWalked = names({"N29", "N38", "N52", "N64", "N110", "N208", "N230"});

// Walks the whole menu with the same user and books and tells what each item answered.
class MenuGateTest : public MainWindowFixture
{
protected:
    // The text of the box an item showed, "" when none.
    QHash<QString, QString> walk()
    {
        QHash<QString, QString> answers;
        for (const QString &name : TFrmMain::menuItemNames()) {
            if (kNotWalked.contains(name))
                continue;
            dialogs.clear();
            main->Click(name);
            EXPECT_LE(dialogs.count(), 1) << name.toStdString();
            answers.insert(name, dialogs.count() ? dialogs.last().text : QString());
        }
        return answers;
    }

    static QString notAvailable(const QString &item)
    {
        return QStringLiteral("“%1”功能尚未提供").arg(TFrmMain::menuCaption(item));
    }

    // The accounting tables the period commands read, as far as they need them.
    void createAccountingTables()
    {
        conn->execCommand(QStringLiteral("CREATE TABLE IF NOT EXISTS CW_PingZhengM (BILLID VARCHAR(20), YYYYMM VARCHAR(6), FlagPost INTEGER)"));
    }
};

} // namespace

TEST_P(MenuGateTest, EveryItemNameIsAMenuActionAndEveryFormIsAnOpenableClass)
{
    showMain();
    const QStringList items = TFrmMain::menuItemNames();
    EXPECT_EQ(items.size(), 150);       // with 重新登录
    for (const QString &name : items) {
        QAction *a = main->menuItem(name);
        ASSERT_TRUE(a) << name.toStdString();
        EXPECT_EQ(a->text(), TFrmMain::menuCaption(name));
    }
    EXPECT_FALSE(item("N95")->isVisible());
    EXPECT_FALSE(item("N60")->isVisible());
    EXPECT_EQ(FormRegistry::openableClasses().size(), 125);
    EXPECT_EQ(main->menuBar()->actions().size(), 9);
}

TEST_P(MenuGateTest, HiddenItemsRefuseByTheirRightsGate)
{
    showMain();
    for (const QString &name : TFrmMain::menuItemNames())
        main->menuItem(name)->setVisible(false);
    const auto answers = walk();
    for (auto it = answers.begin(); it != answers.end(); ++it)
        EXPECT_EQ(it.value() == kNoRight, !kWithoutRightsGate.contains(it.key())) << it.key().toStdString();
}

TEST_P(MenuGateTest, OtherUsersAreRefusedTheAdministratorItems)
{
    login(QStringLiteral("0002"), QStringLiteral("张三"));
    showMain();
    const auto answers = walk();
    for (auto it = answers.begin(); it != answers.end(); ++it) {
        const QString expected = it.key() == QLatin1String("N7")
                                     ? QStringLiteral("此用户无此操作权限，请修改权限设置或切换别的用户")
                                     : kNoRight;
        EXPECT_EQ(it.value() == expected, kAdministratorGate.contains(it.key())) << it.key().toStdString();
    }
    // The two administrator items without the Enabled test go on to their action.
    EXPECT_EQ(answers["N16"], notAvailable("N16"));
    EXPECT_EQ(answers["N92"], notAvailable("N92"));
}

TEST_P(MenuGateTest, DocumentsNeedTheStockBooksStartedAndTheFinanceItemsTheFinanceBooks)
{
    setBooks(0, 0);
    showMain();
    const auto answers = walk();
    for (auto it = answers.begin(); it != answers.end(); ++it) {
        EXPECT_EQ(it.value() == kNotStarted, kStockBooksGate.contains(it.key())) << it.key().toStdString();
        EXPECT_EQ(it.value() == kFinanceGate.value(it.key(), QStringLiteral("-")), kFinanceGate.contains(it.key()))
            << it.key().toStdString();
    }
    // Not started: the start of the books goes on to its window.
    EXPECT_EQ(answers["N93"], notAvailable("N93"));
    EXPECT_EQ(answers["N206"], notAvailable("N206"));
}

TEST_P(MenuGateTest, WithEveryGatePassedUnbuiltFunctionsSaySo)
{
    showMain();
    const auto answers = walk();
    const QHash<QString, QString> ownAnswers{
        {"N93", "帐套已经启用"},
        {"N206", "财务帐套已经启用"},
        {"N139", "请在客户资料中录入"},
        {"N144", "请在供应商资料中录入"},
        {"N158", "请在现金银行资料中录入"},
        {"N186", ""},
        // The password dialog needs a logged-in user; the about box asks nothing.
        {"N8", "请先给控件设置正确的属性"},
        {"N48", ""},
    };
    for (auto it = answers.begin(); it != answers.end(); ++it)
        EXPECT_EQ(it.value(), ownAnswers.value(it.key(), notAvailable(it.key()))) << it.key().toStdString();
}

TEST_P(MenuGateTest, ThePartnerListsNeedAreas)
{
    showMain();
    conn->execCommand(QStringLiteral("DELETE FROM AREA"));
    main->Click(QStringLiteral("N31"));
    main->Click(QStringLiteral("N32"));
    ASSERT_EQ(dialogs.count(), 2);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("区域资料不能为空，先建立区域资料"));
    EXPECT_EQ(dialogs.shown[1].text, QStringLiteral("区域资料不能为空，先建立区域资料"));
}

TEST_P(MenuGateTest, BuiltFormsOpenMaximisedWithTheirButtons)
{
    ProbeForms forms;
    for (const QString &c : FormRegistry::openableClasses())
        forms.add(c);
    showMain();
    int opened = 0;
    for (const QString &name : TFrmMain::menuItemNames()) {
        if (name == QLatin1String("N208"))
            continue;   // un-starting the finance books would close the finance items after it
        dialogs.clear();
        main->Click(name);
        QWidget *active = main->mdiArea()->activeSubWindow() ? main->mdiArea()->activeSubWindow()->widget() : nullptr;
        auto *form = dynamic_cast<ProbeForm *>(active);
        if (!form || dialogs.count() || FindOpenForm(form->objectName()) != form || form->property("seen").toBool())
            continue;
        form->setProperty("seen", true);
        ++opened;
        EXPECT_TRUE(active->parentWidget()->isMaximized()) << name.toStdString();
        EXPECT_EQ(main->fcButtonGroup1->buttonFor(form)->text(), form->windowTitle());
        EXPECT_EQ(main->fcButtonGroup1->pressedObject(), form);
    }
    // Every item that opens a form by name; 当前库存余额 opens one of two.
    EXPECT_EQ(opened, 115);

    // The administrator's cost-price right picks the stock balance with amounts.
    main->Click(QStringLiteral("N4"));
    EXPECT_TRUE(FindOpenForm(QStringLiteral("FormSTORELEDGER")));
    EXPECT_FALSE(FindOpenForm(QStringLiteral("FormSTORELEDGER_QTY")));
    conn->execCommand(QStringLiteral("UPDATE Users SET CBPriceQX = 0 WHERE UserID = '0001'"));
    main->Click(QStringLiteral("N4"));
    EXPECT_TRUE(FindOpenForm(QStringLiteral("FormSTORELEDGER_QTY")));
}

TEST_P(MenuGateTest, PeriodCommandsTestTheVouchersAndHandTheirDialogTheAccountingPeriod)
{
    createAccountingTables();
    conn->execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = '201602' WHERE optionname = 'CW_YYYYMM'"));
    QList<QPair<QString, QStringList>> calls;
    for (const char *command : {"ShowVoucherPosting", "ShowProfitLossTransfer", "ShowPeriodClose", "ShowUnaudit",
                                "ShowUnpost", "ShowUnclose", "ShowCashFlowOpening"}) {
        const QString name = QString::fromLatin1(command);
        FormRegistry::registerCommand(name, [&calls, name](const QStringList &args) {
            calls.append({name, args});
            // The period dialogs move the period on.
            if (name == QLatin1String("ShowPeriodClose"))
                DmData->cntRemote->execCommand(QStringLiteral("UPDATE accoptions SET optionvalue = '201603' WHERE optionname = 'CW_YYYYMM'"));
        });
    }
    showMain();
    main->Click(QStringLiteral("N178"));
    main->Click(QStringLiteral("N212"));
    main->Click(QStringLiteral("N213"));
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].second, (QStringList{"2016", "02", "系统管理员"}));
    EXPECT_EQ(calls[1].second, (QStringList{"2016", "02"}));
    EXPECT_EQ(calls[2].first, QStringLiteral("ShowUnpost"));

    // An unposted voucher stops the transfer and the close; a posted one the un-close.
    conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, FlagPost) VALUES ('1', '201602', NULL)"));
    calls.clear();
    dialogs.clear();
    main->Click(QStringLiteral("N181"));
    main->Click(QStringLiteral("N182"));
    main->Click(QStringLiteral("N214"));
    EXPECT_EQ(calls.size(), 1);
    ASSERT_EQ(dialogs.count(), 2);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("本会计期间有未登帐的凭证，不能进行结转损益！"));
    EXPECT_EQ(dialogs.shown[1].text, QStringLiteral("本会计期间有未登帐的凭证，不能进行期末结账！"));

    conn->execCommand(QStringLiteral("UPDATE CW_PingZhengM SET FlagPost = 1"));
    calls.clear();
    dialogs.clear();
    main->Click(QStringLiteral("N214"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("本会计期间有登帐的凭证，不能反结账！"));
    main->Click(QStringLiteral("N182"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].second, (QStringList{"2016", "02"}));
    // The close moved the period: the session and the panel follow.
    EXPECT_EQ(SystemInfo.CurCWYYYYMM, QStringLiteral("201603"));
    EXPECT_EQ(main->statusPanel(7)->text(), QStringLiteral("会计期间：2016年03月"));

    for (const auto &name : {"ShowVoucherPosting", "ShowProfitLossTransfer", "ShowPeriodClose", "ShowUnaudit",
                             "ShowUnpost", "ShowUnclose", "ShowCashFlowOpening"})
        FormRegistry::unregisterCommand(QString::fromLatin1(name));
}

TEST_P(MenuGateTest, TheFinanceBooksAreUnstartedUntilAVoucherIsPosted)
{
    showMain();
    conn->execCommand(QStringLiteral("INSERT INTO CW_PingZhengM (BILLID, YYYYMM, FLAGPOST) VALUES ('1', '201603', 1)"));
    main->Click(QStringLiteral("N208"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("已经有凭证登帐，不能反启用帐套！"));
    EXPECT_EQ(IsFinanceStarted(), 1);
    conn->execCommand(QStringLiteral("UPDATE CW_PingZhengM SET FLAGPOST = 0"));
    main->Click(QStringLiteral("N208"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("反启用帐套成功"));
    EXPECT_EQ(IsFinanceStarted(), 0);
}

TEST_P(MenuGateTest, CashFlowOpeningPreparesTheWorkRowsBeforeItsDialog)
{
    createAccountingTables();
    // Items of its own instead of the standard ones.
    conn->execCommand(QStringLiteral("DELETE FROM CW_Cash"));
    conn->execCommand(QStringLiteral("INSERT INTO CW_Cash (CW_CashID, DetailFlag) VALUES ('101', 1), ('102', 1), ('1', 0)"));
    conn->execCommand(QStringLiteral("INSERT INTO CW_CashItem (CW_CashID, BILLID, Debit, Credit) VALUES "
                                     "('101', '11111111', 5, 0), ('1', '11111111', 9, 0), ('101', '00000007', 3, 0)"));
    QStringList given;
    int workRows = -1;
    FormRegistry::registerCommand(QStringLiteral("ShowCashFlowOpening"), [&](const QStringList &args) {
        given = args;
        // The work rows belong to the workstation's own connection.
        workRows = DmData->cntRemote->scalar(QStringLiteral("SELECT COUNT(*) FROM CW_CashItemTMP")).toInt();
    });
    showMain();
    main->Click(QStringLiteral("N201"));
    FormRegistry::unregisterCommand(QStringLiteral("ShowCashFlowOpening"));

    // The opening row of a summary item is gone; each detail item has one work row.
    EXPECT_EQ(given, QStringList{SystemInfo.CurCWYYYYMM.left(4) + "年" + SystemInfo.CurCWYYYYMM.mid(4, 2) + "月"});
    EXPECT_EQ(workRows, 2);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM CW_CashItem WHERE CW_CashID = '1'")).toInt(), 0);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM CW_CashItem")).toInt(), 2);
}

TEST_P(MenuGateTest, AboutShowsTheVersionAndHelpTellsWhenItsPageIsMissing)
{
    showMain();
    main->Click(QStringLiteral("N48"));
    TAboutBox *about = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<TAboutBox *>(w); box && box->isVisible())
            about = box;
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->Version->text().startsWith(QStringLiteral("版本：")));
    about->close();
    processDeletes();

    // The test programs have no help page beside them.
    ASSERT_FALSE(QFileInfo::exists(TFrmMain::helpFile()));
    EXPECT_TRUE(TFrmMain::helpFile().endsWith(QStringLiteral("/NORVIK2015XP.html")));
    dialogs.clear();
    main->Click(QStringLiteral("N64"));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("找不到帮助文件"))) << dialogs.last().text.toStdString();
}

NORVIK_ENGINE_TESTS(MenuGateTest);
