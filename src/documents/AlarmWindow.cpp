/*
 * Builds a window around one stored procedure, a read-only grid and a row of buttons, and starts
 * its loading from the show event. showEvent() centres the window and hands over to the subclass's
 * loadOnShow(), from which load() can run the procedure. execModal() takes the same path inside a
 * modal loop or the hook.
 */
#include "AlarmWindow.h"

#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/UFrmMain.h"
#include "core/Udlgbox.h"
#include "platform/DataGrid.h"
#include "platform/StoredProc.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

std::function<void(AlarmWindow &)> AlarmWindow::execHook;

AlarmWindow::AlarmWindow(const QString &caption, const QString &procedure, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    ADOStoredProc1 = new StoredProc(DmData ? DmData->cntRemote : nullptr, procedure, this);
    ADOStoredProc1->setObjectName(QStringLiteral("ADOStoredProc1"));
    auto *layout = new QVBoxLayout(this);
    DetailGrid = new DataGrid(this);
    DetailGrid->setObjectName(QStringLiteral("DetailGrid"));
    DetailGrid->setEditable(false);
    layout->addWidget(DetailGrid);
    buttons = new QHBoxLayout;
    buttons->addStretch();
    layout->addLayout(buttons);
    resize(760, 360);
}

QPushButton *AlarmWindow::addButton(const char *name, const QString &caption, const std::function<void()> &action)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    // A push button in a QDialog is auto-default unless told otherwise, so Enter could press an
    // alarm button by accident.
    button->setAutoDefault(false);
    buttons->addWidget(button);
    connect(button, &QPushButton::clicked, this, guarded([action](bool) { action(); }));
    return button;
}

void AlarmWindow::withGridDisabled(const std::function<void()> &job)
{
    DetailGrid->setEnabled(false);
    const auto enableAgain = qScopeGuard([this] { DetailGrid->setEnabled(true); });
    job();
}

void AlarmWindow::load(const std::function<void()> &setInputs)
{
    withGridDisabled([&] {
        ADOStoredProc1->close();
        setInputs();
        ADOStoredProc1->open();
    });
    // Reached only when the procedure opened without an exception. The close waits for the event
    // loop because load() may still be inside showEvent(), and a window should not close halfway
    // through being shown.
    if (ADOStoredProc1->isEmpty())
        QTimer::singleShot(0, this, &QWidget::close);
}

void AlarmWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later shows keep the place the user moved the window to.
    if (!m_centred) {
        m_centred = true;
        if (FrmMain && FrmMain->isVisible()) {
            QRect frame = frameGeometry();
            frame.moveCenter(FrmMain->frameGeometry().center());
            move(frame.topLeft());
        } else {
            CentreOnScreen(this);
        }
    }
    runGuarded([this] { loadOnShow(); });
}

void AlarmWindow::execModal()
{
    // exec() deletes a WA_DeleteOnClose dialog before it returns, so after the loop no member may
    // be touched; the QPointer turns null and tells whether the window still exists.
    QPointer<AlarmWindow> self(this);
    if (execHook) {
        // Shown as exec() shows it; the hook stands for the modal loop.
        setWindowModality(Qt::ApplicationModal);
        show();
        execHook(*this);
    } else {
        exec();
    }
    // exec() frees a window that closed itself; one a hook left open goes now.
    if (self)
        delete self.data();
}
