/*
 * Builds the main window's frame and governs how the session starts and ends. The constructor
 * creates the window bar and MDI area, registers them with MdiHost, then adds menu and status bar;
 * the first show applies rights, fills the panels from the session values and opens the desktop.
 * Closing goes through closeEvent, where m_leaving selects which questions are asked. The outcome
 * is kept in m_closedFor, which tells the caller whether a new login is wanted.
 */
#include "UFrmMain.h"

#include "EnterAsTab.h"
#include "FormJieMian.h"
#include "FormRegistry.h"
#include "SysParams.h"
#include "SystemInfo.h"
#include "UDMSystem.h"
#include "UDmData.h"
#include "UFormRootP.h"
#include "b_Global.h"
#include "platform/ProgramIcon.h"
#include "platform/StoredProc.h"
#include "platform/WindowBar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QSysInfo>
#include <QVBoxLayout>

TFrmMain *FrmMain = nullptr;

namespace {

const QString kDesktopCaption = QStringLiteral("系统功能导航图");

struct PanelDef
{
    int width;
    QStyle::StandardPixmap glyph;   // NoIcon: a text panel
    const char *hint;
};

// Lies outside the style's own pixmap values, so it cannot be mistaken for a real glyph.
constexpr auto NoIcon = QStyle::StandardPixmap(-1);

// Each text panel has a glyph panel before it.
const PanelDef kPanels[] = {
    {20, QStyle::SP_MessageBoxInformation, "提示区域："},
    {120, NoIcon, nullptr},         // the current hint
    {20, QStyle::SP_DirHomeIcon, "操作员："},
    {80, NoIcon, nullptr},          // user name
    {23, QStyle::SP_DriveNetIcon, "服务器"},
    {100, NoIcon, nullptr},         // computer name
    {22, QStyle::SP_FileDialogDetailedView, "登陆部门"},
    {150, NoIcon, nullptr},         // accounting period
    {22, QStyle::SP_FileDialogDetailedView, nullptr},
    {150, NoIcon, nullptr},         // stock period
    {25, QStyle::SP_BrowserReload, "日期/时间："},
    {150, NoIcon, nullptr},         // business date
};

QString periodText(const QString &label, const QString &period)
{
    // Expects the year in the first four characters and the month in the next two: "202403"
    // becomes 2024年03月.
    return label + period.left(4) + QStringLiteral("年") + period.mid(4, 2) + QStringLiteral("月");
}

} // namespace

TFrmMain::TFrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    FrmMain = this;
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(ApplicationTitle());
    setWindowState(Qt::WindowMaximized);
    // Child windows and boxes take the program's icon from the application.
    QApplication::setWindowIcon(programIcon());
    setWindowIcon(programIcon());

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    fcButtonGroup1 = new WindowBar(central);
    fcButtonGroup1->setObjectName(QStringLiteral("fcButtonGroup1"));
    m_mdiArea = new QMdiArea(central);
    // A form wider than the window scrolls inside it; without scroll bars the
    // area would ask for the width of its widest form and push the window
    // off the screen.
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(fcButtonGroup1);
    layout->addWidget(m_mdiArea, 1);
    setCentralWidget(central);
    // Has to precede the first child form, since forms look up the bar in their constructor.
    MdiHost::install(m_mdiArea, fcButtonGroup1);

    buildMenu();
    buildStatusBar();
    // Needs the menu to exist, because it looks up its item there.
    updateDesktopItem();

    m_enterAsTab = std::make_unique<EnterAsTab>();
}

TFrmMain::~TFrmMain()
{
    // The desktop is a child widget and is destroyed after this destructor's body; its destroyed
    // signal would otherwise reach a main window already partly torn down.
    if (m_desktop)
        m_desktop->disconnect(this);
    // Clears the shared pointers only if they still belong to this window.
    if (MdiHost::area() == m_mdiArea)
        MdiHost::install(nullptr, nullptr);
    if (FrmMain == this)
        FrmMain = nullptr;
}

void TFrmMain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("fcStatusBar1"));
    bar->setSizeGripEnabled(false);
    for (const PanelDef &def : kPanels) {
        auto *panel = new QLabel(bar);
        panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        panel->setMinimumWidth(def.width);
        if (def.glyph != NoIcon) {
            // Glyph panels keep their exact width, while text panels have only a minimum and can
            // grow with their text.
            panel->setFixedWidth(def.width);
            panel->setPixmap(style()->standardIcon(def.glyph).pixmap(16, 16));
        }
        if (def.hint)
            panel->setToolTip(QString::fromUtf8(def.hint));
        bar->addWidget(panel);
        // The position in kPanels is the panel's index, which other methods use as a fixed number:
        // 1 hint, 3 user, 5 computer, 7 and 9 periods, 11 date. Reordering the table means
        // changing those too.
        m_panels << panel;
    }
    m_panels[1]->setWordWrap(true);
    m_panels[5]->setText(QSysInfo::machineHostName());
}

QLabel *TFrmMain::statusPanel(int index) const
{
    // An index out of range gives nullptr.
    return m_panels.value(index);
}

void TFrmMain::ShowFinancePeriod()
{
    m_panels[7]->setText(periodText(QStringLiteral("会计期间："), SystemInfo.CurCWYYYYMM));
}

void TFrmMain::ShowStockPeriod()
{
    m_panels[9]->setText(periodText(QStringLiteral("进销存期间："), SystemInfo.CurYYYYMM));
}

bool TFrmMain::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        // Handled here and not passed on: the default handling shows a temporary status bar
        // message, which hides the ordinary panels while it is visible.
        m_panels[1]->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TFrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    // Set before the sequence runs, so a failed start is not repeated at the next show.
    m_shown = true;
    runGuarded([this] { FormShow(); });
}

void TFrmMain::FormShow()
{
    if (DmData)
        DmData->ZembricADOSecurity1.ApplySecurity(this);
    // Runs after the rights are applied, so its settings come last.
    enableAdministratorItems();
    if (DmData) {
        DmData->UPDATE_DATA->close();
        DmData->UPDATE_DATA->execProc();
    }
    m_panels[3]->setText(SystemInfo.LoginUserName);
    ShowFinancePeriod();
    ShowStockPeriod();
    m_panels[11]->setText(SystemInfo.LoginDate.date().toString(QStringLiteral("业务日期：yyyy年MM月dd日")));
    showMainPicture();
    OpenDesktop();
}

void TFrmMain::showMainPicture()
{
    if (!DmData)
        return;
    const QString file = GetMainPicture();
    if (file.isEmpty())
        return;
    const QImage picture(file);
    // An unreadable picture leaves the area's default background.
    if (!picture.isNull())
        m_mdiArea->setBackground(QBrush(picture));
}

void TFrmMain::OpenDesktop()
{
    // A closed form lives on until Qt frees it, so a non-null pointer alone does not mean that a
    // desktop is open.
    if (m_desktop && !m_desktop->isClosing())
        return;
    auto *desktop = new TFrmJieMian;
    m_desktop = desktop;
    QMdiSubWindow *frame = m_mdiArea->addSubWindow(desktop, Qt::FramelessWindowHint);
    // Both signals are needed: closed reports the moment of closing, destroyed covers a desktop
    // that goes away without it.
    connect(desktop, &TFrmJieMian::closed, this, &TFrmMain::updateDesktopItem);
    connect(desktop, &QObject::destroyed, this, &TFrmMain::updateDesktopItem);
    SetMDIChildCaption(desktop, kDesktopCaption);
    frame->showMaximized();
    desktop->update();
    updateDesktopItem();
}

void TFrmMain::updateDesktopItem()
{
    // Whenever no desktop is open the item can bring one back.
    if (QAction *item = menuItem(QStringLiteral("N110")))
        item->setEnabled(!m_desktop || m_desktop->isClosing());
}

void TFrmMain::SetMDIChildCaption(QWidget *form, const QString &text)
{
    SetFormCaption(form, text);
}

void TFrmMain::closeEvent(QCloseEvent *event)
{
    bool canClose = false;
    // Quit asks nothing, Relogin asks only the open forms, and an ordinary close asks the forms
    // and then the exit question. An error in a question leaves canClose false and the window
    // open.
    if (m_leaving == Leave::Quit)
        canClose = true;
    else if (m_leaving == Leave::Relogin)
        runGuarded([&] { canClose = childrenMayClose(); });
    else
        runGuarded([&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    // Recorded only once the close is accepted, so a refused relogin leaves reloginWanted() false.
    // An ordinary close counts as Quit.
    m_closedFor = m_leaving == Leave::Ask ? Leave::Quit : m_leaving;
    event->accept();
    QCoreApplication::quit();
}

bool TFrmMain::leave(Leave how)
{
    m_leaving = how;
    // close() runs closeEvent before it returns, so m_leaving applies to this one attempt;
    // resetting it makes a later click on the close button ask again.
    const bool closed = close();
    m_leaving = Leave::Ask;
    return closed;
}

bool TFrmMain::childrenMayClose()
{
    // Unsaved changes in a child are its own question, before the program goes.
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
        if (auto *form = qobject_cast<TFormRoot *>(sub->widget()); form && !form->isClosing())
            if (!form->canCloseWithoutLoss())
                return false;
    // Reached when no form refused; the first refusal ends the loop, and the remaining forms are
    // not asked. Forms already closing are skipped.
    return true;
}

bool TFrmMain::FormCloseQuery()
{
    if (!childrenMayClose())
        return false;

    // A failed cost question or recalculation must not keep the user from leaving.
    runGuarded([] {
        // The order matters: without the data module nothing is checked, and the user is asked
        // only when a recalculation is pending. Answering no skips it and still leads to the exit
        // question.
        if (DmData && IsCostRecalcPending()
            && Global->Dialog.AskYesNo(QStringLiteral("重算本期成本可能要花上几分钟到几十分钟的时间，具体的时间要视本期业务量的大小。你确认需要重新计算吗？"),
                                       ApplicationTitle()))
            DmData->RecalcPeriodCost();
    });
    return Global->Dialog.AskYesNo(QStringLiteral("确定要退出系统吗？"), ApplicationTitle());
}
