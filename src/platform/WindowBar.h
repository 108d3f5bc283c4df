#pragma once

#include <QHash>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// The window bar under the main menu: one checkable button per open child
// window, exactly one pressed at a time, the pressed caption in bold. Each
// button is bound to the object it stands for and disappears with it.
// Buttons are as wide as their whole caption and wrap onto further rows, so
// the bar never asks for more width than the window has.
class WindowBar : public QWidget
{
    Q_OBJECT
public:
    explicit WindowBar(QWidget *parent = nullptr);

    // Adds a button for `bound` (one at most; an existing one is returned).
    QAbstractButton *addButton(QObject *bound, const QString &caption = QString());
    // Removes the button of `bound`; nothing when it has none.
    void removeButton(QObject *bound);
    QAbstractButton *buttonFor(QObject *bound) const;
    // Sets the caption of the button of `bound`; false when it has none.
    bool setCaption(QObject *bound, const QString &caption);
    // Presses the button of `bound` without emitting activated().
    void press(QObject *bound);

    QObject *pressedObject() const;
    int count() const { return int(m_buttons.size()); }
    // The bound objects in the order of their buttons.
    QList<QObject *> boundObjects() const;
    // Rows the buttons take at the bar's present width.
    int rowCount() const { return m_rows; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user pressed the button of `bound`.
    void activated(QObject *bound);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void updateBold();
    // Places the buttons row by row and fits the bar's height to the rows.
    void relayout();
    int buttonWidth(const QAbstractButton *button) const;

    QButtonGroup *m_group;
    QHash<QObject *, QAbstractButton *> m_buttons;
    QList<QAbstractButton *> m_order;
    int m_rows = 1;
};
