#include "UFormRootP.h"

#include "UDMSystem.h"
#include "UDmData.h"
#include "platform/WindowBar.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {
QPointer<QMdiArea> g_area;
QPointer<WindowBar> g_bar;
} // namespace

void MdiHost::install(QMdiArea *area, WindowBar *bar)
{
    g_area = area;
    g_bar = bar;
    if (!area || !bar)
        return;
    QObject::connect(area, &QMdiArea::subWindowActivated, bar, [](QMdiSubWindow *sub) {
        if (auto *form = sub ? qobject_cast<TFormRoot *>(sub->widget()) : nullptr)
            form->FormActivate();
    });
    QObject::connect(bar, &WindowBar::activated, area, [area](QObject *bound) {
        auto *form = qobject_cast<QWidget *>(bound);
        if (!form)
            return;
        if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget())) {
            sub->show();
            area->setActiveSubWindow(sub);
            sub->raise();
        } else {
            form->show();
            form->raise();
        }
    });
}

QMdiArea *MdiHost::area() { return g_area; }
WindowBar *MdiHost::bar() { return g_bar; }

TFormRoot::TFormRoot(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (WindowBar *bar = MdiHost::bar())
        bar->addButton(this);
}

bool TFormRoot::canCloseWithoutLoss()
{
    return true;
}

bool TFormRoot::closeForm()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub->close();
    return close();
}

void TFormRoot::FormActivate()
{
    if (WindowBar *bar = MdiHost::bar())
        bar->press(this);
}

void TFormRoot::FormShow()
{
    if (DmData)
        DmData->ZembricADOSecurity1.ApplySecurity(this);
}

void TFormRoot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        runGuarded([this] { FormShow(); });
}

void TFormRoot::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    bool canClose = false;
    runGuarded([&] { canClose = canCloseWithoutLoss(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    m_closing = true;
    event->accept();
}
