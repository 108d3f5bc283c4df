/*
 * Draws money amounts as a row of one-character cells, yuan then cents, and edits them in the same
 * layout. The delegate reads a cell's EditRole value and paints it through cellText, which fixes
 * the character of each cell. For editing it creates a TsncCurrencyEdit, which keeps the typed
 * digits as text and the sign as a separate flag, and draws itself with the same paint routine.
 * Tab, Backtab and Enter leave the editor as a leaveKey signal; the delegate answers by committing
 * the value to the model, closing the editor and moving on.
 */
#include "MoneyCells.h"

#include "core/syspublic.h"
#include "platform/Money.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace MoneyCells {

namespace {

const QColor Silver(192, 192, 192);

// The amount in cents.
qint64 cents(const Decimal &amount)
{
    // Display and editing both go through this rounding, so the editor opens on the amount that
    // was drawn.
    return Money::roundHalfUp(WideDecimal(amount).shifted(Money::Cents));
}

// A cell's amount as the grid holds it: a Decimal, a number, or nothing.
Decimal amountOf(const QVariant &value)
{
    try {
        return Decimal::fromVariant(value);
    } catch (const std::exception &) {
        // A value that cannot be converted is drawn as an empty amount instead of throwing out of
        // a paint event.
        return {};
    }
}

} // namespace

QString cellText(const Decimal &amount)
{
    const qint64 c = cents(amount);
    // Zero is shown as blanks. paint() indexes Count characters, so each return of this function
    // has to supply that many.
    if (c == 0)
        return QString(Count, QLatin1Char(' '));
    const qint64 magnitude = c < 0 ? -c : c;
    const qint64 yuan = magnitude / 100;
    // Below one yuan the integer part stays empty: 0.05 shows blanks and then "05", and -0.05 puts
    // only the minus sign before the cents.
    QString integer = yuan > 0 ? QString::number(yuan) : QString();
    if (c < 0)
        integer.prepend(QLatin1Char('-'));
    // The sign takes a cell of its own, so it counts toward the width. An amount that does not fit
    // becomes all asterisks, never a cut-off number.
    if (integer.size() > IntegerCells)
        return QString(Count, QLatin1Char('*'));
    // For -1234.56 the magnitude is 123456 cents: "-1234" is pushed right against the cents, which
    // follow as "56".
    return integer.rightJustified(IntegerCells, QLatin1Char(' '))
           + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QColor separatorColor(int cell)
{
    // The line on the left edge of the first cents cell stands for the decimal point.
    if (cell == IntegerCells)
        return Qt::red;
    // Counting leftward from the point, each third line marks a group of thousands.
    if ((IntegerCells - cell) % 3 == 0)
        return Qt::blue;
    return Silver;
}

void paint(QPainter &painter, const QRect &rect, const Decimal &amount, const QColor &text, const QColor &background,
           const QFont &font)
{
    painter.save();
    painter.fillRect(rect, background);
    painter.setFont(font);
    const QString cells = cellText(amount);
    const double width = double(rect.width()) / Count;
    for (int i = 0; i < Count; ++i) {
        // Both edges come from the same rounded formula, so neighbouring cells share an edge and
        // leave no gap. With a cell width of 8.33 the edges fall at 0, 8, 17 and 25.
        const int left = rect.left() + int(std::lround(i * width));
        const int right = rect.left() + int(std::lround((i + 1) * width));
        if (i > 0) {
            painter.setPen(separatorColor(i));
            painter.drawLine(left, rect.top(), left, rect.bottom());
        }
        painter.setPen(text);
        painter.drawText(QRect(left, rect.top(), right - left, rect.height()), Qt::AlignCenter, QString(cells[i]));
    }
    painter.restore();
}

bool isMoneyField(const QString &fieldName)
{
    // The comparison is exact, including case.
    return fieldName == QLatin1String("credit") || fieldName == QLatin1String("debit")
           || fieldName == QLatin1String("AmountPaid");
}

} // namespace MoneyCells

// --- TsncCurrencyEdit ---

TsncCurrencyEdit::TsncCurrencyEdit(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sncDBCurrencyInplaceEdit"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background with this attribute, so paintEvent must cover the whole
    // widget; the fillRect in MoneyCells::paint does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

Decimal TsncCurrencyEdit::value() const
{
    // Digits and one point only: ten yuan digits and two cents at most.
    const Decimal magnitude = Decimal::parse(m_entry).value_or(Decimal());
    // The sign is applied only here; m_entry never contains a minus.
    return m_negative ? -magnitude : magnitude;
}

void TsncCurrencyEdit::setValue(const Decimal &amount)
{
    // The cents the cell shows, so that editing starts from what was drawn.
    const qint64 c = MoneyCells::cents(amount);
    m_negative = c < 0;
    const qint64 magnitude = c < 0 ? -c : c;
    // Zero starts as an empty entry, 12.00 as "12" and 12.5 as "12.50". Digits beyond the cents
    // are dropped by the rounding, so committing an unedited 1.234 writes 1.23.
    if (magnitude == 0)
        m_entry.clear();
    else if (magnitude % 100 == 0)
        m_entry = QString::number(magnitude / 100);
    else
        m_entry = QStringLiteral("%1.%2").arg(magnitude / 100).arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    // Tells keyPressEvent that the next digit or point replaces this amount instead of extending
    // it.
    m_fresh = true;
    update();
}

QSize TsncCurrencyEdit::sizeHint() const
{
    return {MoneyCells::Count * fontMetrics().horizontalAdvance(QLatin1Char('0')) * 2, fontMetrics().height() + 6};
}

bool TsncCurrencyEdit::event(QEvent *event)
{
    // Tab would move the focus before keyPressEvent sees it.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            keyPressEvent(static_cast<QKeyEvent *>(event));
            return true;
        }
    }
    return QWidget::event(event);
}

void TsncCurrencyEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter) {
        Q_EMIT leaveKey(key);
        return;
    }
    const QString typed = event->text();
    // The first digit, point or sign typed over a shown amount starts a
    // new one; Backspace corrects the shown one.
    if (m_fresh && typed.size() == 1 && (typed[0].isDigit() || typed == QLatin1String("."))) {
        m_entry.clear();
        m_negative = false;
    }
    // Any key that gets this far ends the fresh state, even one handed on to the grid below.
    m_fresh = false;
    // Has to be looked up after the clearing above. With the old position from "12.50", a point
    // typed to start a new amount would be refused.
    const int point = int(m_entry.indexOf(QLatin1Char('.')));
    if (key == Qt::Key_Backspace) {
        // Removes the last character of the entry but keeps the sign, which only "-", Delete or a
        // fresh start changes.
        m_entry.chop(1);
    } else if (key == Qt::Key_Delete) {
        m_entry.clear();
        m_negative = false;
    } else if (typed == QLatin1String("-")) {
        m_negative = !m_negative;
    } else if (typed == QLatin1String(".")) {
        if (point < 0)
            m_entry += QLatin1Char('.');
    } else if (typed.size() == 1 && typed[0].isDigit()) {
        // "12.5" has two characters from the point on and takes one more digit; "12.50" has three
        // and is full.
        const bool centsFull = point >= 0 && m_entry.size() - point > 2;
        const int yuanDigits = point >= 0 ? point : int(m_entry.size());
        // A minus sign uses up one yuan cell, so a negative entry may hold one digit less. The
        // limit applies only until a point is typed, since later digits are cents.
        const bool yuanFull = point < 0 && yuanDigits >= MoneyCells::IntegerCells - (m_negative ? 1 : 0);
        // Keeps leading zeros out: a second "0" after "0" is refused, and "5" after "0" replaces
        // it. "0." is no longer a lone zero, so digits append to it.
        if (!centsFull && !yuanFull && !(m_entry == QLatin1String("0") && typed == QLatin1String("0")))
            m_entry = (m_entry == QLatin1String("0") ? QString() : m_entry) + typed;
    } else {
        // Arrows and the rest stay with the grid.
        event->ignore();
        return;
    }
    update();
}

void TsncCurrencyEdit::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &p = palette();
    const bool focused = hasFocus();
    // Without the focus the editor takes the highlight colours, matching how the delegate paints a
    // selected cell.
    MoneyCells::paint(painter, rect(), value(), focused ? p.color(QPalette::Text) : p.color(QPalette::HighlightedText),
                      focused ? QColor(Qt::white) : p.color(QPalette::Highlight), font());
}

void TsncCurrencyEdit::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The colours in paintEvent depend on the focus, so gaining or losing it needs a repaint.
    update();
}

void TsncCurrencyEdit::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// --- MoneyCellDelegate ---

void MoneyCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette &p = option.palette;
    // Leaves one pixel free at the right and bottom of the cell. The amount is read from EditRole,
    // the same role the editor loads and writes.
    MoneyCells::paint(*painter, option.rect.adjusted(0, 0, -1, -1), MoneyCells::amountOf(index.data(Qt::EditRole)),
                      selected ? p.color(QPalette::HighlightedText) : p.color(QPalette::Text),
                      selected ? p.color(QPalette::Highlight) : p.color(QPalette::Base), option.font);
}

QWidget *MoneyCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new TsncCurrencyEdit(parent);
    auto *self = const_cast<MoneyCellDelegate *>(this);     // signals of a const callback
    connect(editor, &TsncCurrencyEdit::leaveKey, self, [self, editor](int key) {
        // A view creates its editors as children of its viewport, so the view is the editor's
        // grandparent.
        auto *view = qobject_cast<QAbstractItemView *>(editor->parentWidget() ? editor->parentWidget()->parentWidget()
                                                                              : nullptr);
        // Remembered before the commit and the close, either of which may move the current cell.
        const QModelIndex at = view ? view->currentIndex() : QModelIndex();
        // The commit must precede closeEditor, which ends the editor that still holds the value.
        Q_EMIT self->commitData(editor);
        if (key == Qt::Key_Tab) {
            Q_EMIT self->closeEditor(editor, QAbstractItemDelegate::EditNextItem);
        } else if (key == Qt::Key_Backtab) {
            Q_EMIT self->closeEditor(editor, QAbstractItemDelegate::EditPreviousItem);
        } else {
            // NoHint keeps the view from moving by itself; the step below then goes one column
            // right and stays put on the last column.
            Q_EMIT self->closeEditor(editor, QAbstractItemDelegate::NoHint);
            // Enter moves on to the next cell of the line, as in the grid.
            if (view && at.isValid() && at.column() + 1 < view->model()->columnCount())
                view->setCurrentIndex(at.sibling(at.row(), at.column() + 1));
        }
    });
    return editor;
}

void MoneyCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The unchecked cast here and in setModelData relies on createEditor making no other type of
    // editor.
    static_cast<TsncCurrencyEdit *>(editor)->setValue(MoneyCells::amountOf(index.data(Qt::EditRole)));
}

void MoneyCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, static_cast<TsncCurrencyEdit *>(editor)->value().toVariant(), Qt::EditRole);
}

void MoneyCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
