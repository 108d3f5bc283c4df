#include "WindowBar.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace {
constexpr int kBarHeight = 25;
constexpr int kMaxButtonWidth = 120;
constexpr int kSpacing = 2;
} // namespace

WindowBar::WindowBar(QWidget *parent)
    : QWidget(parent),
      m_layout(new QHBoxLayout(this)),
      m_group(new QButtonGroup(this))
{
    setFixedHeight(kBarHeight);
    m_layout->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
    m_layout->setSpacing(kSpacing);
    m_layout->addStretch();
    m_group->setExclusive(true);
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
    button->setMaximumWidth(kMaxButtonWidth);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setText(caption);
    button->setToolTip(caption);
    m_group->addButton(button);
    m_layout->insertWidget(m_layout->count() - 1, button);
    m_buttons.insert(bound, button);
    // The pointer is only a key from here on; the object may be half gone.
    connect(bound, &QObject::destroyed, this, [this, bound] { removeButton(bound); });
    return button;
}

void WindowBar::removeButton(QObject *bound)
{
    QAbstractButton *button = m_buttons.take(bound);
    if (!button)
        return;
    m_group->removeButton(button);
    delete button;
    updateBold();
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
    return m_buttons.key(m_group->checkedButton());
}

QList<QObject *> WindowBar::boundObjects() const
{
    QList<QObject *> result;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto *button = qobject_cast<QAbstractButton *>(m_layout->itemAt(i)->widget()))
            result << m_buttons.key(button);
    return result;
}

void WindowBar::updateBold()
{
    for (QAbstractButton *button : std::as_const(m_buttons)) {
        QFont f = button->font();
        f.setBold(button->isChecked());
        button->setFont(f);
    }
}
