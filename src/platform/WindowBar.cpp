/*
 * Keeps one checkable button for a bound object and wraps the buttons onto as many rows as the
 * bar's width requires. m_buttons finds a button by its object while m_order holds the order on
 * screen, so adding and removing change both, and the button group, together. Changes of buttons,
 * captions, size, font or style end in relayout(), which also fixes the bar's height. Changes of
 * the pressed button end in updateBold().
 */
#include "WindowBar.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include <algorithm>

namespace {
constexpr int kRowHeight = 25;
constexpr int kSpacing = 2;
constexpr int kMinButtonWidth = 60;
} // namespace

WindowBar::WindowBar(QWidget *parent)
    : QWidget(parent),
      m_group(new QButtonGroup(this))
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(kRowHeight);
    m_group->setExclusive(true);
    // buttonClicked comes from clicks and not from setChecked(), so press() can move the mark
    // without sending activated() back to its caller.
    connect(m_group, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *button) {
        updateBold();
        if (QObject *bound = m_buttons.key(button))
            emit activated(bound);
    });
}

QAbstractButton *WindowBar::addButton(QObject *bound, const QString &caption)
{
    if (QAbstractButton *existing = buttonFor(bound))
        return existing;
    auto *button = new QToolButton(this);
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setText(caption);
    button->setToolTip(caption);
    m_group->addButton(button);
    m_order << button;
    m_buttons.insert(bound, button);
    // The pointer is only a key from here on; the object may be half gone.
    connect(bound, &QObject::destroyed, this, [this, bound] { removeButton(bound); });
    button->show();
    relayout();
    return button;
}

void WindowBar::removeButton(QObject *bound)
{
    // Taking the entry out first makes a second call for the same object stop at the null check,
    // as when a button is removed by hand and its object is destroyed later.
    QAbstractButton *button = m_buttons.take(bound);
    if (!button)
        return;
    m_group->removeButton(button);
    m_order.removeOne(button);
    delete button;
    updateBold();
    relayout();
}

QAbstractButton *WindowBar::buttonFor(QObject *bound) const
{
    return m_buttons.value(bound);
}

bool WindowBar::setCaption(QObject *bound, const QString &caption)
{
    QAbstractButton *button = buttonFor(bound);
    if (!button)
        return false;
    button->setText(caption);
    button->setToolTip(caption);
    relayout();
    return true;
}

void WindowBar::press(QObject *bound)
{
    if (QAbstractButton *button = buttonFor(bound)) {
        button->setChecked(true);
        updateBold();
    }
}

QObject *WindowBar::pressedObject() const
{
    // With no button checked this looks up a null button, which the hash does not hold, and gives
    // null.
    return m_buttons.key(m_group->checkedButton());
}

QList<QObject *> WindowBar::boundObjects() const
{
    QList<QObject *> result;
    for (QAbstractButton *button : m_order)
        result << m_buttons.key(button);
    return result;
}

QSize WindowBar::sizeHint() const
{
    return {kMinButtonWidth, height()};
}

QSize WindowBar::minimumSizeHint() const
{
    // Never wider than one short button: the rows take up the rest.
    return {kMinButtonWidth, height()};
}

void WindowBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool WindowBar::event(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        relayout();
    return QWidget::event(event);
}

int WindowBar::buttonWidth(const QAbstractButton *button) const
{
    // Measured in bold, so pressing a button never makes it clip.
    QFont bold = button->font();
    bold.setBold(true);
    QStyleOptionToolButton option;
    option.initFrom(button);
    option.toolButtonStyle = Qt::ToolButtonTextOnly;
    option.text = button->text();
    const QSize text(QFontMetrics(bold).horizontalAdvance(button->text()), QFontMetrics(bold).height());
    const int wanted = style()->sizeFromContents(QStyle::CT_ToolButton, &option, text, button).width() + 8;
    return std::max(kMinButtonWidth, wanted);
}

void WindowBar::relayout()
{
    const int available = std::max(1, width() - 2 * kSpacing);
    const int buttonHeight = kRowHeight - 2 * kSpacing;
    int x = 0;
    int row = 0;
    // At width 200, available is 196. Three buttons of 90 want x 0, 92 and 184; the third would
    // end at 274, so it opens row 1 at y 27. The x > 0 test keeps a button as wide as the bar from
    // leaving an empty row above it.
    for (QAbstractButton *button : std::as_const(m_order)) {
        const int w = std::min(buttonWidth(button), available);
        if (x > 0 && x + w > available) {
            x = 0;
            ++row;
        }
        button->setGeometry(kSpacing + x, kSpacing + row * kRowHeight, w, buttonHeight);
        x += w + kSpacing;
    }
    m_rows = row + 1;
    const int h = m_rows * kRowHeight;
    // setFixedHeight() can bring on a resizeEvent() and with it another relayout(); the comparison
    // ends that round once the height fits.
    if (height() != h)
        setFixedHeight(h);
}

void WindowBar::updateBold()
{
    for (QAbstractButton *button : std::as_const(m_order)) {
        QFont f = button->font();
        f.setBold(button->isChecked());
        button->setFont(f);
    }
}
