#pragma once

#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>

class DataSet;

// A look-up combo as cell editor: the list of a look-up dataset shown in
// several columns, opened as soon as the user types, the typed text
// completing on the first shown column. The cell gets the chosen row's key.
class LookupComboDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    LookupComboDelegate(DataSet *list, const QString &keyField, const QStringList &shownFields,
                        QObject *parent = nullptr);

    void setDropDownRows(int rows) { m_rows = rows; }
    int dropDownRows() const { return m_rows; }
    // The clear key (Delete) empties the cell.
    void setAllowClear(bool allow) { m_allowClear = allow; }
    bool allowClear() const { return m_allowClear; }
    DataSet *list() const { return m_list; }
    // The list's fields the drop-down shows; the cell shows the first.
    void setShownFields(const QStringList &fields) { m_shownFields = fields; }
    const QStringList &shownFields() const { return m_shownFields; }

    // The key of the list row whose shown fields start with the text
    // (case-insensitive; an exact key comes first); empty when none does.
    QString keyForText(const QString &text) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // The cell shows the row's first shown field (the code the user knows),
    // not the internal key it stores.
    QString displayText(const QVariant &value, const QLocale &locale) const override;

private:
    QPointer<DataSet> m_list;
    QString m_keyField;
    QStringList m_shownFields;
    int m_rows = 12;
    bool m_allowClear = true;
};

// A text cell with an ellipsis button; the button asks the form for its own
// dialog through customDialog().
class ComboDialogDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ComboDialogDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

Q_SIGNALS:
    void customDialog(const QModelIndex &index);
};

// A date cell with a calendar drop-down.
class DateDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
