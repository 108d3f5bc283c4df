/*
 * Gives a grid its cell editors and cell texts through three item delegates. The view creates an
 * editor over the cell, has it filled from the model, and on commit has it written back. The
 * look-up delegate stores a key but shows text, so its display goes from key to text and its
 * commit from text to key, through the same list. The other two put a button or a calendar on the
 * cell's editor.
 */
#include "DataGridEditors.h"

#include "DataSet.h"
#include "DataSetModel.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QTableView>

// --- look-up combo ---

LookupComboDelegate::LookupComboDelegate(DataSet *list, const QString &keyField, const QStringList &shownFields,
                                         QObject *parent)
    : QStyledItemDelegate(parent), m_list(list), m_keyField(keyField), m_shownFields(shownFields)
{
}

QString LookupComboDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // The raw value is the fallback: with the list gone or closed, an empty key, a missing field
    // or a key no row has, the cell shows what it stores.
    const QString key = value.toString();
    if (m_list && m_list->isActive() && !key.isEmpty() && !m_shownFields.isEmpty()) {
        Field *keyField = m_list->findField(m_keyField);
        const Field *shown = m_list->findField(m_shownFields.first());
        const int row = keyField && shown ? m_list->findRow({keyField}, {key}) : -1;
        if (row >= 0)
            return m_list->rowDisplayText(row, shown->index());
    }
    return QStyledItemDelegate::displayText(value, locale);
}

QString LookupComboDelegate::keyForText(const QString &text) const
{
    const QString wanted = text.trimmed();
    if (!m_list || !m_list->isActive() || wanted.isEmpty())
        return {};
    // An exact key is searched over the whole list before prefixes are tried. With keys 7 and 12,
    // the first row showing 12A, typing 12 gives key 12, although the row of key 7 comes first and
    // its text starts with 12.
    const Field *key = m_list->fieldByName(m_keyField);
    for (int row = 0; row < m_list->recordCount(); ++row)
        if (m_list->rowValue(row, key->index()).toString().compare(wanted, Qt::CaseInsensitive) == 0)
            return m_list->rowValue(row, key->index()).toString();
    // The outer loop runs over rows, so list order decides between several matches, not the order
    // of the shown fields.
    for (int row = 0; row < m_list->recordCount(); ++row)
        for (const QString &name : m_shownFields)
            if (const Field *f = m_list->findField(name);
                f && m_list->rowDisplayText(row, f->index()).startsWith(wanted, Qt::CaseInsensitive))
                return m_list->rowValue(row, key->index()).toString();
    return {};
}

QWidget *LookupComboDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(m_rows);
    if (m_list) {
        auto *rows = new DataSetModel(m_list, combo);
        rows->setColumns(m_shownFields);
        auto *popup = new QTableView(combo);
        popup->horizontalHeader()->hide();
        popup->verticalHeader()->hide();
        popup->setSelectionBehavior(QAbstractItemView::SelectRows);
        popup->setShowGrid(false);
        // The model goes in before the view, and the measuring below follows both, as the popup
        // has no columns to measure until then.
        combo->setModel(rows);
        combo->setView(popup);
        // Every shown field is seen (code with name and size), not only the
        // code the narrow cell has room for.
        QHeaderView *columns = popup->horizontalHeader();
        columns->setResizeContentsPrecision(200);
        popup->resizeColumnsToContents();
        // Scroll bar, frame and 4 pixels come first, then each column with 12 more: a bar of 16, a
        // frame of 1 and columns of 40 and 100 give 22 + 52 + 112 = 186.
        int width = popup->verticalScrollBar()->sizeHint().width() + 2 * popup->frameWidth() + 4;
        for (int c = 0; c < rows->columnCount(); ++c) {
            popup->setColumnWidth(c, popup->columnWidth(c) + 12);
            width += popup->columnWidth(c);
        }
        popup->setMinimumWidth(width);
        combo->setModelColumn(0);
        combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
        combo->completer()->setFilterMode(Qt::MatchStartsWith);
        combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        // The rows the typed code matches show with their names too.
        auto *matches = new QTableView;
        // This view has no parent because setPopup() below hands it to the completer, which then
        // owns it.
        matches->horizontalHeader()->hide();
        matches->verticalHeader()->hide();
        matches->setSelectionBehavior(QAbstractItemView::SelectRows);
        matches->setShowGrid(false);
        matches->horizontalHeader()->setResizeContentsPrecision(50);
        matches->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        combo->completer()->setPopup(matches);
        matches->setMinimumWidth(width);
    }
    return combo;
}

void LookupComboDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    const QString key = index.data(Qt::EditRole).toString();
    int found = -1;
    if (m_list && m_list->isActive())
        if (const Field *f = m_list->findField(m_keyField))
            for (int row = 0; row < m_list->recordCount() && found < 0; ++row)
                if (m_list->rowValue(row, f->index()).toString() == key)
                    found = row;
    // An index of -1 selects no row. The text is emptied too, so a key the list lacks does not
    // show as another row.
    combo->setCurrentIndex(found);
    if (found < 0)
        combo->setEditText(QString());
}

void LookupComboDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    // The text is read, not the current index, so a picked row and a typed code both go through
    // keyForText(). Text that matches no row leaves the cell as it was.
    const QString text = combo->currentText();
    if (text.trimmed().isEmpty()) {
        if (m_allowClear)
            model->setData(index, QVariant());
        return;
    }
    const QString key = keyForText(text);
    if (!key.isEmpty())
        model->setData(index, key);
}

// --- combo dialog ---

ComboDialogDelegate::ComboDialogDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QWidget *ComboDialogDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    QWidget *edit = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(edit)) {
        QAction *button = line->addAction(QIcon(), QLineEdit::TrailingPosition);
        button->setText(QStringLiteral("..."));
        button->setObjectName(QStringLiteral("ellipsis"));
        // A plain index may be out of date by the time of the click. The persistent one follows
        // its row when others come or go, and turns invalid when the row itself is removed.
        const QPersistentModelIndex cell(index);
        // The signal is the delegate's, whatever editor asks for it.
        auto *self = const_cast<ComboDialogDelegate *>(this);
        connect(button, &QAction::triggered, self, [self, cell] {
            if (cell.isValid())
                Q_EMIT self->customDialog(cell);
        });
    }
    return edit;
}

// --- date ---

QWidget *DateDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *edit = new QDateEdit(parent);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

void DateDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QDate date = index.data(Qt::EditRole).toDate();
    // A date edit cannot hold an empty date, so an empty cell opens on today, and committing it
    // writes today's date.
    static_cast<QDateEdit *>(editor)->setDate(date.isValid() ? date : QDate::currentDate());
}

void DateDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, static_cast<QDateEdit *>(editor)->date());
}
