/*
 * Gives the main-window suites a common start: a demo account set on the engine's test database, a
 * data module connected to it, a session filled by login and a main window that showMain builds on
 * demand. Probe forms registered under class names of the program stand in for real forms and
 * count how often they are asked about unsaved work. SystemInfo is shared between tests and
 * window, so login must run before showMain, and teardown clears it.
 */
#pragma once

#include "core/FormRegistry.h"
#include "core/SysParams.h"
#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/UFormRootP.h"
#include "core/UFrmMain.h"
#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "database/DemoData.h"
#include "platform/SqlConnection.h"
#include "platform/WindowBar.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <memory>

// A child form for the tests: its caption is its class name, and it can
// play a form with unsaved changes whose user cancels the save question.
class ProbeForm : public TFormRoot
{
public:
    explicit ProbeForm(const QString &caption) { setWindowTitle(caption); }
    bool canCloseWithoutLoss() override
    {
        ++questions;
        return !unsavedAndCancel;
    }
    bool unsavedAndCancel = false;
    int questions = 0;
};

// Registers a probe form under each class name for the test's lifetime.
class ProbeForms
{
public:
    void add(const QString &className, const QString &caption = QString())
    {
        const QString text = caption.isEmpty() ? className : caption;
        // The lambda holds its own copy of the caption, because it runs after add has returned.
        FormRegistry::registerForm(className, [text] { return new ProbeForm(text); });
        m_names << className;
    }
    // The registry is shared beyond this object, so names left in it would still open probes in
    // later tests.
    ~ProbeForms()
    {
        for (const QString &name : std::as_const(m_names))
            FormRegistry::unregisterForm(name);
    }

private:
    QStringList m_names;
};

inline void processDeletes()
{
    // Outside a running event loop processEvents leaves deleteLater objects alive, so their
    // deletion is sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

inline QList<QWidget *> openChildren(QMdiArea *area)
{
    QList<QWidget *> children;
    for (QMdiSubWindow *sub : area->subWindowList())
        if (auto *form = qobject_cast<TFormRoot *>(sub->widget()); form && !form->isClosing())
            children << form;
    return children;
}

// A demo account set, the data module connected to it, a login and the main
// window built after it.
class MainWindowFixture : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        DemoData::generate(*conn);
        dm = std::make_unique<TDmData>();
        dm->ZembricADOSecurity1.LinkStr = db->params().toLinkString();
        dm->ConnectDatabase();
        setBooks(1, 1);
        login(QStringLiteral("0001"), QStringLiteral("系统管理员"));
    }

    // Takes things down in reverse: the window goes while its data module and session still exist,
    // the database last.
    void TearDown() override
    {
        closeMain();
        dm.reset();
        SystemInfo.clear();
        EngineTest::TearDown();
    }

    void login(const QString &userId, const QString &userName)
    {
        SystemInfo.LoginUserID = userId;
        SystemInfo.LoginUserName = userName;
        // A fixed date keeps the business date panel predictable; the invalid time becomes
        // midnight.
        SystemInfo.LoginDate = QDateTime(QDate(2016, 3, 5), QTime());
        SystemInfo.CurYYYYMM = GetCurrentPeriod();
        SystemInfo.CurCWYYYYMM = GetCurrentCWPeriod();
    }

    // Stock and finance books started (1) or not (0).
    void setBooks(int stock, int finance)
    {
        conn->execCommand(QStringLiteral("UPDATE ACCINFO SET STATUS = ?, CW_STATUS = ? WHERE GUID = '0001'"),
                          {stock, finance});
    }

    TFrmMain *showMain()
    {
        // A second call builds the new window before the old one is destroyed.
        main = std::make_unique<TFrmMain>();
        main->resize(1024, 700);
        main->show();
        return main.get();
    }

    void closeMain()
    {
        main.reset();
        processDeletes();
    }

    // Needs showMain first, as main is null until then.
    QAction *item(const char *name) const { return main->menuItem(QString::fromLatin1(name)); }

    GlobalScope global;
    ScriptedDialogs dialogs;
    std::unique_ptr<TDmData> dm;
    std::unique_ptr<TFrmMain> main;
};
