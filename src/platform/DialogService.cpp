#include "DialogService.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

DialogService *g_service = nullptr;
QString g_defaultCaption;

QMessageBox::StandardButton toStandard(DialogButton b)
{
    switch (b) {
    case DialogButton::Ok: return QMessageBox::Ok;
    case DialogButton::Cancel: return QMessageBox::Cancel;
    case DialogButton::Yes: return QMessageBox::Yes;
    case DialogButton::No: return QMessageBox::No;
    case DialogButton::Retry: return QMessageBox::Retry;
    case DialogButton::Abort: return QMessageBox::Abort;
    case DialogButton::Ignore: return QMessageBox::Ignore;
    case DialogButton::None: break;
    }
    return QMessageBox::NoButton;
}

DialogButton fromStandard(int b)
{
    switch (b) {
    case QMessageBox::Ok: return DialogButton::Ok;
    case QMessageBox::Cancel: return DialogButton::Cancel;
    case QMessageBox::Yes: return DialogButton::Yes;
    case QMessageBox::No: return DialogButton::No;
    case QMessageBox::Retry: return DialogButton::Retry;
    case QMessageBox::Abort: return DialogButton::Abort;
    case QMessageBox::Ignore: return DialogButton::Ignore;
    default: return DialogButton::None;
    }
}

QMessageBox::Icon toIcon(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::Information: return QMessageBox::Information;
    case DialogIcon::Warning: return QMessageBox::Warning;
    case DialogIcon::Error: return QMessageBox::Critical;
    case DialogIcon::Question: return QMessageBox::Question;
    case DialogIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// "desc|*.a|desc|*.b" -> "desc (*.a);;desc (*.b)"
QString qtFilter(const QString &barFilter)
{
    const QStringList parts = barFilter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
    return out.join(QStringLiteral(";;"));
}

// A box comes up over every window of ours that stays on top (the wait
// window, the alarm and maintenance windows): under one of them a modal box
// cannot be seen and the program looks hung.
void keepAbove(QWidget *box)
{
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w != box && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            box->setWindowFlag(Qt::WindowStaysOnTopHint);
            break;
        }
    // Raised and given the keyboard once it is shown.
    QTimer::singleShot(0, box, [box] {
        box->raise();
        box->activateWindow();
    });
}

} // namespace

QString DialogService::defaultCaption()
{
    return g_defaultCaption;
}

void DialogService::setDefaultCaption(const QString &caption)
{
    g_defaultCaption = caption;
}

DialogService &DialogService::instance()
{
    static MessageBoxDialogService boxes;
    return g_service ? *g_service : boxes;
}

void DialogService::setInstance(DialogService *service)
{
    g_service = service;
}

// The window a box belongs over: the active one, or while none is active yet
// (the login just shown) the one the user sees on top, a window that stays
// on top first. A window just closed (the wait window after a long job) can
// still count as active until the window manager says otherwise; a box over
// it would drop below a window that stays on top.
static QWidget *boxParent()
{
    if (QWidget *active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    QWidget *shown = nullptr;
    QWidget *onTop = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() && !(w->windowType() & Qt::Popup & ~Qt::Window)
            && w->windowType() != Qt::ToolTip && w->windowType() != Qt::SplashScreen) {
            shown = w;
            if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                onTop = w;
        }
    return onTop ? onTop : shown;
}

DialogButton MessageBoxDialogService::show(const DialogRequest &request)
{
    QMessageBox box(toIcon(request.icon), request.caption, request.text, QMessageBox::NoButton, boxParent());
    keepAbove(&box);
    // Wide enough for the whole caption in the title bar beside the window
    // manager's buttons. Held by the button row: the box lays itself out
    // anew when its style changes (a change of window flags under a style
    // sheet does that), and a spacer of ours would be dropped.
    if (auto *buttons = box.findChild<QDialogButtonBox *>()) {
        QFont title = box.font();
        title.setBold(true);
        buttons->setMinimumWidth(QFontMetrics(title).horizontalAdvance(request.caption) * 5 / 4 + 120);
    }
    for (DialogButton b : request.buttons)
        box.addButton(toStandard(b));
    // Placed over its window here: left to the window manager, a box over a
    // frameless window (the login) lands in the screen's corner.
    if (QWidget *over = box.parentWidget()) {
        box.layout()->activate();
        const QSize size = box.sizeHint();
        box.move(over->window()->frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    }
    if (request.defaultButton != DialogButton::None)
        box.setDefaultButton(toStandard(request.defaultButton));
    const int result = box.exec();
    if (box.clickedButton() == nullptr)
        return request.buttons.contains(DialogButton::Cancel) ? DialogButton::Cancel : DialogButton::None;
    return fromStandard(result);
}

QString DialogService::saveFileName(const SaveFileRequest &)
{
    return QString();
}

QString DialogService::openFileName(const OpenFileRequest &)
{
    return QString();
}

QString MessageBoxDialogService::openFileName(const OpenFileRequest &request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.caption, request.directory, qtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    keepAbove(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

QString MessageBoxDialogService::saveFileName(const SaveFileRequest &request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.caption, request.directory, qtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The export asks about replacing a file itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.selectFile(request.fileName);
    keepAbove(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}
