/*
 * Builds the parts that bill forms are put together from: actions, buttons, and edits, labels and
 * date fields bound to a data source. Binding works in two directions: follow() refreshes a
 * control when the row, the field or the state changes, and write() puts the user's input into the
 * data set. followEditing() keeps an editor read-only while its row cannot be edited. Commands and
 * writes run through runGuarded(). The remaining functions fill the header of a new bill and
 * answer small questions about data sets.
 */
#include "BillFormBuilder.h"

#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/Withdrawn.h"
#include "platform/DataGrid.h"
#include "platform/DataGridEditors.h"
#include "platform/DataSet.h"
#include "platform/FieldText.h"
#include "core/PickerTyping.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QBoxLayout>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {

// The field of the source's current row, or nullptr.
Field *currentField(DataSource *source, const QString &name)
{
    // No source, a closed data set, no current row and an unknown name all give nullptr, so
    // callers need a single test.
    DataSet *ds = source ? source->dataSet() : nullptr;
    return ds && ds->isActive() && ds->recNo() >= 0 ? ds->findField(name) : nullptr;
}

// Calls `show` whenever the source's row or the field changes.
void follow(QWidget *control, DataSource *source, const QString &field, const std::function<void(Field *)> &show)
{
    // The field's name is kept, not a Field pointer, so each refresh looks the field up in the
    // data set as it is then.
    const auto refresh = [source, field, show] { show(currentField(source, field)); };
    QObject::connect(source, &DataSource::dataChanged, control, [source, field, refresh](Field *changed) {
        // A calculated field (a name shown for a key) follows any change of its row.
        const Field *shown = currentField(source, field);
        // A null field means the change is not tied to one field. Otherwise a change of VENDORID
        // refreshes an edit on a calculated VENDORName, but not one on a plain MEMO.
        if (!changed || changed->fieldName().compare(field, Qt::CaseInsensitive) == 0 || (shown && shown->isCalculated()))
            refresh();
    });
    QObject::connect(source, &DataSource::rowsReset, control, refresh);
    QObject::connect(source, &DataSource::stateChanged, control, refresh);
    refresh();
}

// Writes a value typed by the user into the field.
void write(DataSource *source, const QString &field, const QVariant &value)
{
    runGuarded([&] {
        DataSet *ds = source->dataSet();
        // Outside an edit the source is asked to start one, and when it refuses, the value is
        // dropped.
        if (!ds || !ds->isActive() || (!ds->isEditing() && !source->edit()))
            return;
        if (Field *f = ds->findField(field); f && f->value() != value)
            f->setValue(value);
    });
}

// An editor that writes into its row only while the row can be edited (in
// edit, or typing may start the edit) shows itself read-only in between,
// as the editors that never write do. Looked at once the form has set the
// source's auto-edit for the new state.
void followEditing(QWidget *editor, DataSource *source, const std::function<void(bool)> &setReadOnly)
{
    const auto update = [editor, source, setReadOnly] {
        const DataSet *ds = source->dataSet();
        setReadOnly(!ds || !ds->isActive() || !(ds->isEditing() || source->autoEdit()));
    };
    update();
    // The queued call runs once control is back in the event loop, after the other handlers of
    // this signal. With the editor as its context it is dropped if the editor is gone by then.
    QObject::connect(source, &DataSource::stateChanged, editor,
                     [editor, update] { QMetaObject::invokeMethod(editor, update, Qt::QueuedConnection); });
}

void addCaption(QWidget *parent, QBoxLayout *layout, const QString &caption)
{
    if (!caption.isEmpty())
        layout->addWidget(new QLabel(caption, parent));
}

} // namespace

QAction *BillFormBuilder::action(QWidget *form, const char *name, const QString &caption,
                                 const QKeySequence &shortcut, std::function<void()> command)
{
    auto *a = new QAction(caption, form);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(shortcut);
    // The shortcut works while the focus is in the form or its children, so several open forms can
    // use the same keys. For this the action has to be added to the form, as done next.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    form->addAction(a);
    QObject::connect(a, &QAction::triggered, form, [a, command = std::move(command)] {
        runGuarded([&] {
            // The test is made at each trigger and inside the guard, so an exception from it keeps
            // the command from running.
            RefuseWithdrawn(a);
            command();
        });
    });
    return a;
}

QToolButton *BillFormBuilder::toolButton(QToolBar *bar, const char *name, QAction *action)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(action->text());
    b->setToolTip(action->text());
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A click triggers the action, so button and shortcut take the same guarded path. A disabled
    // action ignores the click, but the button's own enabled state has to be set separately.
    QObject::connect(b, &QToolButton::clicked, action, &QAction::trigger);
    bar->addWidget(b);
    return b;
}

void BillFormBuilder::billCommandButtons(QToolBar *bar, QWidget *form, const BillCommands &c)
{
    const auto tool = [bar, form](const char *button, const char *actionName, const QString &caption,
                                  const QKeySequence &key, const std::function<void()> &command) {
        toolButton(bar, button, action(form, actionName, caption, key, command));
    };
    tool("ToolButton6", "ActionFirst", QStringLiteral("第一单"), QKeySequence(Qt::CTRL | Qt::Key_F5), c.first);
    tool("ToolButton4", "ActionPrior", QStringLiteral("前单"), QKeySequence(Qt::Key_F6), c.prior);
    tool("ToolButton5", "ActionNext", QStringLiteral("后单"), QKeySequence(Qt::Key_F7), c.next);
    tool("ToolButton8", "ActionLast", QStringLiteral("最后单"), QKeySequence(Qt::Key_F8), c.last);
    bar->addSeparator();
    tool("ToolButtonNEW", "ActionNew", QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_N), c.add);
    tool("ToolButtonEDIT", "ActionEdit", QStringLiteral("修改"), QKeySequence(Qt::CTRL | Qt::Key_E), c.edit);
    tool("ToolButtonDELETE", "ActionDelete", QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_D), c.remove);
    // A QLineEdit with the focus claims Ctrl+C for copying before shortcuts are tried, so there
    // the key copies and does not cancel.
    tool("ToolButtonCANCEL", "ActionCancel", QStringLiteral("取消"), QKeySequence(Qt::CTRL | Qt::Key_C), c.cancel);
    tool("ToolButtonPOST", "ActionPost", QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), c.post);
}

QPushButton *BillFormBuilder::button(QWidget *parent, QBoxLayout *layout, const char *name, const QString &caption,
                                     std::function<void()> command)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // No action stands behind this button, so it has no shortcut and no RefuseWithdrawn() test;
    // the command is guarded only.
    QObject::connect(b, &QPushButton::clicked, parent, [command = std::move(command)] { runGuarded(command); });
    layout->addWidget(b);
    return b;
}

QLineEdit *BillFormBuilder::fieldEdit(QWidget *parent, QBoxLayout *layout, const QString &caption, const char *name,
                                      DataSource *source, const QString &field, bool readOnly)
{
    addCaption(parent, layout, caption);
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(readOnly);
    layout->addWidget(edit);
    follow(edit, source, field, [edit](Field *f) {
        const QString text = f ? FieldText::shown(edit, f) : QString();
        // Each typed character that reaches the field comes back here as a change. Setting an
        // equal text again would move the cursor to the end and lose the undo steps.
        if (edit->text() != text)
            edit->setText(text);
    });
    // An edit asked for as read-only is left out, because followEditing() would open it as soon as
    // the row can be edited.
    if (!readOnly)
        followEditing(edit, source, [edit](bool browsing) { edit->setReadOnly(browsing); });
    // textEdited comes from the user's typing and not from setText(), so a refresh does not write
    // itself back.
    if (!readOnly)
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, source, field](const QString &text) {
            const Field *f = currentField(source, field);
            if (FieldText::check(edit, f, text) != FieldText::Typed::Write)
                return;
            const bool number = FieldText::isNumber(f);
            // This object spans the write, and with it the refresh in which follow() asks
            // FieldText::shown() for the text of the same edit.
            const FieldText::Writing typing(edit);
            // A number field that the user empties becomes null, not 0. Numbers lose the spaces
            // around them, while other text is written as typed.
            write(source, field, number && text.trimmed().isEmpty() ? QVariant() : QVariant(number ? text.trimmed() : text));
        });
    return edit;
}

namespace {

// A double-click, F4, Alt+Down or a typed character does what the field's
// button does, when the button may; the typed text goes to the picker.
class PickerKeys : public QObject
{
public:
    PickerKeys(QLineEdit *edit, QAction *button) : QObject(edit), m_button(button)
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto *w = static_cast<QWidget *>(watched);
        // With the button or the edit disabled, keys and double-clicks take their normal course.
        if (!m_button->isEnabled() || !w->isEnabled())
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_button->trigger();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Shift and the keypad flag are masked out, so capitals and keypad digits count as
            // typing, while Ctrl, Alt and Meta combinations do not.
            const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
            const bool opens = key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && mods == Qt::AltModifier);
            const QString typed = key->text();
            const bool typing = mods == Qt::NoModifier && !typed.isEmpty() && typed.at(0).isPrint();
            if (opens || typing) {
                // The scope holds the typed text while trigger() runs the picker. F4 and Alt+Down
                // pass an empty text, and so does a space, which is trimmed away. Returning true
                // keeps the character out of the edit.
                const PickerTyping scope(typing ? typed.trimmed() : QString());
                m_button->trigger();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAction *m_button;
};

// Three dots drawn, so the button shows on every style.
QIcon dotsIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 60, 60));
    for (int x : {3, 8, 13})
        painter.drawEllipse(QPointF(x, 11), 1.5, 1.5);
    return QIcon(pixmap);
}

} // namespace

QAction *BillFormBuilder::pickerButton(QLineEdit *edit, std::function<void()> pick)
{
    QAction *button = edit->addAction(dotsIcon(), QLineEdit::TrailingPosition);
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("选择（双击、F4 或直接输入）"));
    QObject::connect(button, &QAction::triggered, edit, std::move(pick));
    // The filter needs no variable, as the edit is its parent and deletes it.
    new PickerKeys(edit, button);
    return button;
}

QLabel *BillFormBuilder::fieldLabel(QWidget *parent, QBoxLayout *layout, const char *name, DataSource *source,
                                    const QString &field)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    layout->addWidget(label);
    follow(label, source, field, [label](Field *f) { label->setText(f ? f->asString() : QString()); });
    return label;
}

namespace {

// Tab and Shift+Tab leave a date field for the next field, as in every
// other field, instead of stepping through year, month and day (the arrow
// keys and typing still go through them).
class TabLeavesField : public QObject
{
public:
    explicit TabLeavesField(QWidget *field) : QObject(field), m_field(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        // Going back can arrive as Key_Backtab or as Tab with Shift, and both count as backward.
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        QWidget *w = m_field;
        // The focus chain is a ring, so a walk that finds no other field comes back to the start
        // and leaves the key to the normal handling. The limit ends the loop in any case.
        for (int guard = 0; guard < 1000; ++guard) {
            w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
            if (!w || w == m_field)
                return false;
            // Passed over are the date field's own children, other windows, hidden or disabled
            // widgets, those without tab focus and those that hand their focus to a proxy.
            if (m_field->isAncestorOf(w) || w->window() != m_field->window() || !w->isVisible() || !w->isEnabled()
                || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
                continue;
            // The reason is passed on so that the target behaves as after a normal Tab; a
            // QLineEdit, for one, selects its text.
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        return false;
    }

private:
    QWidget *m_field;
};

} // namespace

QDateEdit *BillFormBuilder::dateEdit(QWidget *parent, QBoxLayout *layout, const QString &caption, const char *name,
                                     DataSource *source, const QString &field)
{
    addCaption(parent, layout, caption);
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    layout->addWidget(edit);
    // An empty date shows blank (the lowest date stands for it) instead of
    // the editor's own 2000-01-01.
    edit->setMinimumDate(QDate(1900, 1, 1));
    // Qt shows this text when the date equals the minimum. It is a space because an empty text
    // would switch the feature off.
    edit->setSpecialValueText(QStringLiteral(" "));
    new TabLeavesField(edit);
    follow(edit, source, field, [edit](Field *f) {
        // A missing field and an empty or invalid date all become the minimum date, which shows as
        // blank.
        const QDate date = f && f->asDate().isValid() ? f->asDate() : edit->minimumDate();
        if (edit->date() != date) {
            // Without the blocker, setDate() would raise the change signal too, and a mere refresh
            // during an edit would go through the write below.
            const QSignalBlocker quiet(edit);
            edit->setDate(date);
        }
    });
    followEditing(edit, source, [edit](bool browsing) { edit->setReadOnly(browsing); });
    // Only a date the user picks is written, and only while the bill is edited.
    QObject::connect(edit, &QDateEdit::userDateChanged, edit, [edit, source, field](const QDate &date) {
        // Unlike the text edit, a date does not start an edit by itself. The lowest date is
        // written as null, so 1900-01-01 cannot be stored through this editor.
        if (source->dataSet() && source->dataSet()->isEditing())
            write(source, field, date == edit->minimumDate() ? QVariant() : QVariant(date));
    });
    return edit;
}

bool BillFormBuilder::handedOver(const QString &sql)
{
    // Blank text and the condition 1=1, which holds for every row, count as nothing handed over.
    return !sql.trimmed().isEmpty() && sql.trimmed() != QLatin1String("1=1");
}

void BillFormBuilder::setIfPresent(DataSet &ds, const QString &field, const QVariant &value)
{
    // A field that the data set lacks is skipped, so one filling serves tables with different
    // columns.
    if (Field *f = ds.findField(field))
        f->setValue(value);
}

void BillFormBuilder::fillNewBillHeader(DataSet &ds, const QString &masterTable, const QString &prefix, int billType)
{
    // One copy of the login date serves both number and date, so they agree: for 5 March 2024,
    // GetBillNo() gets 20240305 and BILLDATE the same day.
    const QDateTime date = SystemInfo.LoginDate;
    // The value is worked out before the field is looked for, so GetKeyValue() is called even when
    // the table has no BILLID. DmData must exist here.
    setIfPresent(ds, QStringLiteral("BILLID"), DmData->GetKeyValue(masterTable));
    setIfPresent(ds, QStringLiteral("YYYYMM"), SystemInfo.CurYYYYMM);
    setIfPresent(ds, QStringLiteral("CODE"),
                 DmData->GetBillNo(masterTable, date.toString(QStringLiteral("yyyyMMdd")), prefix));
    setIfPresent(ds, QStringLiteral("BILLDATE"), date.date());
    setIfPresent(ds, QStringLiteral("MAKEMAN"), SystemInfo.LoginUserName);
    // Bill type 0 leaves BILLTYPE unset.
    if (billType)
        setIfPresent(ds, QStringLiteral("BILLTYPE"), billType);
}

QString BillFormBuilder::fieldText(const DataSet &ds, const char *field)
{
    // A missing field and a blank one both read as empty text.
    const Field *f = ds.findField(QLatin1String(field));
    return f ? f->asString().trimmed() : QString();
}

bool BillFormBuilder::isEmptyList(const DataSet *ds)
{
    // A closed data set counts as empty. The pointer itself must not be null.
    return !ds->isActive() || ds->isEmpty();
}

void BillFormBuilder::showStoreNamesWhereNamed(LookupComboDelegate *stores, const QStringList &lineColumns)
{
    if (!stores)
        return;
    for (const QString &entry : lineColumns) {
        const GridColumn column = GridColumn::parse(entry);
        // The caption decides: a STOREID column headed 仓库名称 makes the drop-down show the name
        // first and then the code, while 仓库编码 leaves it as it was.
        if (column.field.compare(QLatin1String("STOREID"), Qt::CaseInsensitive) == 0
            && column.caption.endsWith(QStringLiteral("名称")))
            stores->setShownFields({QStringLiteral("STORENAME"), QStringLiteral("CODE")});
    }
}
