#pragma once

#include <QKeySequence>
#include <QString>
#include <QVariant>

#include <functional>

class DataSet;
class DataSource;
class LookupComboDelegate;
class QAction;
class QBoxLayout;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QWidget;

// Small pieces the bill forms are built from in code: named toolbar buttons
// over named actions, line buttons, and header edits bound to a field of a
// data source.
namespace BillFormBuilder {

// An action of the form, reachable by its shortcut wherever the focus is in
// the form. It stays enabled; the command decides what it may do.
QAction *action(QWidget *form, const char *name, const QString &caption, const QKeySequence &shortcut,
                std::function<void()> command);
// A toolbar button named `name` that runs `action`. Disabling the button
// leaves the action alone.
QToolButton *toolButton(QToolBar *bar, const char *name, QAction *action);

// The commands every bill toolbar starts with, in toolbar order.
struct BillCommands
{
    std::function<void()> first, prior, next, last;
    std::function<void()> add, edit, remove, cancel, post;
};
// The navigation buttons, a separator and 新增/修改/删除/取消/保存 with their
// names and shortcuts. Ctrl+C cancels; a text editor with the focus still
// copies (editors claim the standard copy keys before shortcuts see them).
void billCommandButtons(QToolBar *bar, QWidget *form, const BillCommands &commands);
QPushButton *button(QWidget *parent, QBoxLayout *layout, const char *name, const QString &caption,
                    std::function<void()> command);
// A caption and an edit in the layout; the edit shows the field of the
// source's current row and writes what the user types into it (putting the
// row into edit when the source allows).
QLineEdit *fieldEdit(QWidget *parent, QBoxLayout *layout, const QString &caption, const char *name,
                     DataSource *source, const QString &field, bool readOnly = false);
// The "..." button at the end of a picker field; a double-click on the
// field runs the picker too.
QAction *pickerButton(QLineEdit *edit, std::function<void()> pick);
// A label showing the field (the posting state).
QLabel *fieldLabel(QWidget *parent, QBoxLayout *layout, const char *name, DataSource *source, const QString &field);
QDateEdit *dateEdit(QWidget *parent, QBoxLayout *layout, const QString &caption, const char *name,
                    DataSource *source, const QString &field);

// The first footer cell of the line grids.
inline const QString TotalCaption = QStringLiteral("      合     计");
// A query condition handed over by the opener ("1=1" hands over nothing).
bool handedOver(const QString &sql);
// Sets the field where the dataset has one of that name.
void setIfPresent(DataSet &ds, const QString &field, const QVariant &value);
// A new bill's header: its key, the current period, the next number of
// the day under `prefix`, the log-in date and user, and the bill type
// when one is given (0: the bill's table has a single kind).
void fillNewBillHeader(DataSet &ds, const QString &masterTable, const QString &prefix, int billType = 0);
// The field's trimmed text; "" where the dataset has no such field.
QString fieldText(const DataSet &ds, const char *field);
// Not open, or open without rows.
bool isEmptyList(const DataSet *ds);
// The store cell of a line grid whose column (STOREID) is captioned as the
// store's name (仓库名称) shows the name, the drop-down name and code; under
// a code caption it keeps the code.
void showStoreNamesWhereNamed(LookupComboDelegate *stores, const QStringList &lineColumns);

} // namespace BillFormBuilder
