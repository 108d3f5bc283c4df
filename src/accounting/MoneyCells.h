#pragma once

#include "platform/Decimal.h"

#include <QColor>
#include <QStyledItemDelegate>
#include <QWidget>

class QPainter;

// Amounts written into a row of twelve digit cells, as on paper vouchers:
// ten cells for yuan and two for jiao and fen, filled from the right; the
// decimal point takes no cell. Zero leaves the cells empty, a negative
// amount puts its minus sign before the first digit, and an amount that
// does not fit fills every cell with '*'.
namespace MoneyCells {

constexpr int Count = 12;
constexpr int IntegerCells = 10;

// One character per cell, blanks for empty cells.
QString cellText(const Decimal &amount);
// The line on the left of cell `cell` (1 to 11): red before the cents,
// blue closing each group of three yuan digits, silver otherwise.
QColor separatorColor(int cell);
// Paints the cells and their lines into rect.
void paint(QPainter &painter, const QRect &rect, const Decimal &amount, const QColor &text, const QColor &background,
           const QFont &font);
// Whether a grid column of this field is an amount cell.
bool isMoneyField(const QString &fieldName);

} // namespace MoneyCells

// The money editor: an amount typed into digit cells. Digits fill the yuan
// until '.' is typed, then the two cent cells; '-' changes the sign,
// Backspace takes back the last key, Delete clears; typing over a shown
// amount starts a new one. White while it has the
// focus, the highlight colours otherwise.
class TsncCurrencyEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TsncCurrencyEdit(QWidget *parent = nullptr);

    // The amount as typed, exactly.
    Decimal value() const;
    void setValue(const Decimal &amount);
    // What the user typed, as "123.4" (empty: zero).
    const QString &entry() const { return m_entry; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // Tab or Enter: the amount is done and the grid takes over with that key.
    void leaveKey(int key);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_entry;
    bool m_negative = false;
    bool m_fresh = false;       // shows a set amount nobody typed into yet
};

// Paints every money column of a grid in the digit-cell style and edits it
// with the money editor. Typing into a money cell starts the entry with
// that key; Tab and Enter in the editor go back to the grid, which moves on
// to the next cell.
class MoneyCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
};
