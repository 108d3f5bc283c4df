#pragma once

#include "FormJieMian.h"

#include <QList>
#include <QPair>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>

class EnterAsTab;
class QAction;
class QLabel;
class QMdiArea;
class WindowBar;

// The MDI main window: the main menu with its gates, the window bar under
// the menu, the status bar with user, computer, periods and business date,
// and the navigation desktop. Created once after login and the session
// values; it is the frame every child form opens in. Closing it ends the
// program after the exit question.
class TFrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // The handler of a menu item (the item's objectName, "N27"): its gates,
    // then its action. Refusals and errors are shown, never thrown; the menu,
    // the desktop and tests all come through here.
    void Click(const QString &itemName);

    // The menu item of that name; nullptr for an unknown one.
    QAction *menuItem(const QString &itemName) const;
    // Every item of the menu table, in menu order.
    static QStringList menuItemNames();
    // The item's own caption ("销售出库").
    static QString menuCaption(const QString &itemName);
    // The top-level menus, name and caption, in menu-bar order.
    static QList<QPair<QString, QString>> topMenus();
    // The top-level menu an item stands in ("N49"); empty for a command item.
    static QString menuTopName(const QString &itemName);
    // The form an item opens by name; empty when it opens none.
    static QString menuFormName(const QString &itemName);

    // Sets a child's caption together with its window-bar button's.
    void SetMDIChildCaption(QWidget *form, const QString &text);

    // Status bar panels by index (0 to 11).
    QLabel *statusPanel(int index) const;
    // Rewrite the period panels from the session values, for the commands
    // that change a period.
    void ShowFinancePeriod();
    void ShowStockPeriod();

    // Opens the navigation desktop when none is open.
    void OpenDesktop();
    TFrmJieMian *desktop() const { return m_desktop; }

    QMdiArea *mdiArea() const { return m_mdiArea; }

    // How the session ends when the window closes.
    enum class Leave { Ask, Quit, Relogin };
    // Closes without the exit question: Quit ends the program (after the
    // start of the books), Relogin brings the login back for another user
    // once the open forms may close. False when a form kept it open.
    bool leave(Leave how);
    // Relogin when 重新登录 closed the window.
    bool reloginWanted() const { return m_closedFor == Leave::Relogin; }
    // The help page 帮助 opens, beside the program.
    static QString helpFile();
    WindowBar *fcButtonGroup1 = nullptr;

    struct MenuEntry;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Show sequence, once: rights, administrator items, UPDATE_DATA, status
    // bar, desktop. An error stops it and is shown; the menu stays usable.
    void FormShow();
    // True when the program may close.
    bool FormCloseQuery();
    // Every open form may close (each asks about its unsaved changes).
    bool childrenMayClose();

    void buildMenu();
    void buildStatusBar();
    void showMainPicture();
    void enableAdministratorItems();
    void updateDesktopItem();

    static const QList<MenuEntry> &menuTable();
    static const MenuEntry *findEntry(const QString &itemName);
    void runEntry(const MenuEntry &entry);
    void passGates(const MenuEntry &entry, QAction *item);

    // Actions of single items.
    void openStockBalance(const MenuEntry &entry);
    void openDesktopItem(const MenuEntry &entry);
    void exitItem(const MenuEntry &entry);
    void openHelp(const MenuEntry &entry);
    void changePassword(const MenuEntry &entry);
    void reloginItem(const MenuEntry &entry);
    void showAboutBox(const MenuEntry &entry);
    void voucherPosting(const MenuEntry &entry);
    void profitLossTransfer(const MenuEntry &entry);
    void periodClose(const MenuEntry &entry);
    // Un-audit and un-posting: the dialog on the re-read accounting period.
    void financePeriodDialog(const MenuEntry &entry);
    void unclose(const MenuEntry &entry);
    void cashFlowOpening(const MenuEntry &entry);
    void financeUnstart(const MenuEntry &entry);

    QMdiArea *m_mdiArea = nullptr;
    QList<QLabel *> m_panels;
    QPointer<TFrmJieMian> m_desktop;
    std::unique_ptr<EnterAsTab> m_enterAsTab;
    bool m_shown = false;
    Leave m_leaving = Leave::Ask;
    Leave m_closedFor = Leave::Ask;
};

// The main window while it exists.
extern TFrmMain *FrmMain;
