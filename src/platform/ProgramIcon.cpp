#include "ProgramIcon.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace {

QPixmap drawn(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x8c));
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
    // The I-beam: two flanges and the web.
    p.setBrush(QColor(0xe8, 0xee, 0xf4));
    p.drawRect(QRectF(s * 0.18, s * 0.18, s * 0.64, s * 0.16));
    p.drawRect(QRectF(s * 0.42, s * 0.30, s * 0.16, s * 0.40));
    p.drawRect(QRectF(s * 0.18, s * 0.66, s * 0.64, s * 0.16));
    return pixmap;
}

} // namespace

QIcon programIcon()
{
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 24, 32, 48, 64})
            i.addPixmap(drawn(size));
        return i;
    }();
    return icon;
}

QString programStyleSheet()
{
    return QStringLiteral("QLineEdit:read-only { background-color: palette(window); }");
}

namespace {

// The style sheet colours a field when it is polished; a field that turns
// read-only or editable later is polished again.
class ReadOnlyLook : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ReadOnlyChange)
            if (auto *w = qobject_cast<QWidget *>(watched); w && w->style()) {
                w->style()->unpolish(w);
                w->style()->polish(w);
                w->update();
            }
        return false;
    }
};

// A window manager that frames even a frameless window (openbox) tells Qt
// the window stands at its frame's corner, (0, 0), so a combo's list or a
// calendar opens that far off its field. Once the window is active its own
// place is sent again, and the manager reports that one truly.
class FramelessPlace : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::WindowActivate)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !w->isWindow() || !(w->windowFlags() & Qt::FramelessWindowHint))
            return false;
        QWindow *handle = w->windowHandle();
        if (handle && handle->position() != w->geometry().topLeft())
            handle->setPosition(w->geometry().topLeft());
        return false;
    }
};

void watchReadOnlyChanges()
{
    static QPointer<ReadOnlyLook> look;
    if (!look && qApp) {
        look = new ReadOnlyLook;
        look->setParent(qApp);
        qApp->installEventFilter(look);
    }
}

} // namespace

void applyProgramLook(QApplication &application)
{
    application.setStyleSheet(programStyleSheet());
    watchReadOnlyChanges();
    static QPointer<FramelessPlace> place;
    if (!place) {
        place = new FramelessPlace;
        place->setParent(&application);
        application.installEventFilter(place);
    }
}

void applyProgramLook(QWidget &window)
{
    window.setStyleSheet(programStyleSheet());
    watchReadOnlyChanges();
}
