/*
 * Supplies data-bound Qt controls and a form that maintains one table with them: a tree of the
 * rows beside editors for the current row. The controls redraw on their data source's signals and
 * write back only while its data set is being edited; otherwise they return to the stored value.
 * The tree and the data set's current row move each other, with a flag to stop the echo. The
 * form's commands check the state, then pass the row to DBOperation1, and state changes switch
 * buttons, tree and editors. A data set has to be assigned before FormShow, which opens it if it
 * is closed.
 */
#include "UFormSingleTable.h"

#include "platform/FieldText.h"

#include "DBOperation.h"
#include "core/FormRegistry.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/UErrorLog.h"
#include "core/b_Global.h"
#include "platform/DataSet.h"
#include "platform/ExportFile.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSet>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Null for a missing source, a closed data set, or an empty or unknown name. An open data set
// without rows still yields its field, so the showValue methods ask hasRow() first.
Field *boundField(const DataSource *source, const QString &name)
{
    DataSet *ds = source ? source->dataSet() : nullptr;
    return ds && ds->isActive() && !name.isEmpty() ? ds->findField(name) : nullptr;
}

bool sourceEditing(const DataSource *source)
{
    return source && source->dataSet() && source->dataSet()->isEditing();
}

bool hasRow(const DataSet *ds)
{
    return ds && ds->isActive() && ds->recNo() >= 0;
}

// Keeps a control in step with its data source: `show` on every change of
// the row or the state.
template <typename Control>
void follow(Control *control, DataSource *source, void (Control::*show)())
{
    // The control is the receiver, so the connections end with it, and one disconnect of source
    // and control drops the three together.
    QObject::connect(source, &DataSource::dataChanged, control, show);
    QObject::connect(source, &DataSource::stateChanged, control, show);
    QObject::connect(source, &DataSource::rowsReset, control, show);
}

// A slot that takes no arguments and lets no exception into Qt.
template <typename F>
auto safely(F job)
{
    // The job is moved into the lambda and so outlives this call, as a connected slot must.
    return [job = std::move(job)] { runGuarded(job); };
}

} // namespace

// --- DBEdit ---

DBEdit::DBEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // textEdited comes from the user's typing and not from setText(), so showValue() cannot write
    // its own text back into the field.
    connect(this, &QLineEdit::textEdited, this, guarded([this](const QString &text) { write(text); }));
}

bool DBEdit::event(QEvent *event)
{
    // Ctrl+C is the window's Cancel, also inside an edit.
    if (event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent *>(event)->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_C)) {
        // Qt asks the focused widget first whether it wants a key that is also a shortcut.
        // QLineEdit would claim Ctrl+C for copying; leaving the event ignored and keeping it from
        // QLineEdit lets the ActionCancel shortcut fire.
        event->ignore();
        return true;
    }
    const bool handled = QLineEdit::event(event);
    // Leaving the field shows the value as stored ("7." becomes "7").
    if (event->type() == QEvent::FocusOut)
        showValue();
    return handled;
}

void DBEdit::setDataSource(DataSource *source)
{
    // Without this the edit would go on redrawing on signals of the source it has left.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source)
        follow(this, source, &DBEdit::showValue);
    showValue();
}

void DBEdit::setDataField(const QString &field)
{
    m_field = field;
    showValue();
}

Field *DBEdit::field() const { return boundField(m_source, m_field); }

void DBEdit::showValue()
{
    const Field *f = hasRow(m_source ? m_source->dataSet() : nullptr) ? field() : nullptr;
    const QString text = f ? FieldText::shown(this, f) : QString();
    // setText() moves the cursor to the end, so equal text is left alone and the user's place in
    // the field is kept.
    if (this->text() != text)
        setText(text);
    // Typing is possible only while the source's data set is being edited.
    setReadOnly(!sourceEditing(m_source));
}

void DBEdit::write(const QString &text)
{
    Field *f = field();
    // With nothing to write to, the typed text is replaced by the stored value.
    if (!f || !sourceEditing(m_source)) {
        showValue();
        return;
    }
    // On another verdict the field keeps its value and the typed text stays in the edit.
    if (FieldText::check(this, f, text) != FieldText::Typed::Write)
        return;
    // Lives until the method returns, so it covers the write below and the redraws the write sets
    // off.
    const FieldText::Writing typing(this);
    // An emptied number becomes null rather than a conversion of empty text. Typing " 12 " into a
    // number stores "12"; in a text field the spaces are kept.
    if (FieldText::isNumber(f) && text.trimmed().isEmpty())
        f->clear();
    else
        f->setAsString(FieldText::isNumber(f) ? text.trimmed() : text);
}

// --- DBCheckBox ---

DBCheckBox::DBCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    // clicked comes from the user and not from setChecked(), so redrawing never writes. Qt has
    // already flipped the box by then, which is why the branch that cannot write calls showValue()
    // to turn it back.
    connect(this, &QCheckBox::clicked, this, guarded([this](bool checked) {
        Field *f = field();
        if (f && sourceEditing(m_source))
            f->setValue(checked ? m_checked : m_unchecked);
        else
            showValue();
    }));
}

void DBCheckBox::bind(DataSource *source, const QString &field, const QVariant &checkedValue,
                      const QVariant &uncheckedValue)
{
    // Drops the earlier binding first, so a box can be bound again to another source or field.
    unbind();
    m_source = source;
    m_field = field;
    m_checked = checkedValue;
    m_unchecked = uncheckedValue;
    if (source)
        follow(this, source, &DBCheckBox::showValue);
    showValue();
}

void DBCheckBox::unbind()
{
    // Unbinding does not redraw: the tick stays as it was until the next showValue().
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = nullptr;
    m_field.clear();
}

Field *DBCheckBox::field() const { return boundField(m_source, m_field); }

void DBCheckBox::showValue()
{
    const Field *f = hasRow(m_source ? m_source->dataSet() : nullptr) ? field() : nullptr;
    // Compares as text, so a numeric 1 and the string "1 " both match a checked value of "1".
    // Null, a missing row and every other value show as unticked.
    setChecked(f && !f->isNull() && f->asString().trimmed() == m_checked.toString());
}

// --- DBLookupCombo ---

DBLookupCombo::DBLookupCombo(QWidget *parent)
    : QComboBox(parent)
{
    // This signal also comes when code moves the index, so m_filling marks the moves that must not
    // reach the field. choose() leaves the flag down on purpose of writing like a user.
    connect(this, &QComboBox::currentIndexChanged, this, guarded([this](int index) {
        if (m_filling)
            return;
        // An index of -1 has no key to store, so it goes to showValue() like a change made outside
        // editing.
        Field *f = field();
        if (f && sourceEditing(m_source) && index >= 0)
            f->setValue(itemData(index));
        else
            showValue();
    }));
}

void DBLookupCombo::setDataSource(DataSource *source, const QString &field)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    m_field = field;
    if (source)
        follow(this, source, &DBLookupCombo::showValue);
    showValue();
}

// The list is read once here and not listened to; after its rows change, reload() must be called
// to show them.
void DBLookupCombo::setLookup(DataSet *list, const QString &keyField, const QString &displayField)
{
    m_list = list;
    m_keyField = keyField;
    m_displayField = displayField;
    reload();
}

// The entry is remembered and put first again on each reload, ahead of the rows of the list.
void DBLookupCombo::setExtraEntry(const QString &text, const QString &key)
{
    m_extraText = text;
    m_extraKey = key;
    m_hasExtra = true;
    reload();
}

void DBLookupCombo::reload()
{
    // clear() and the first addItem() move the current index. Unmasked, the handler would write
    // that entry into a row being edited.
    m_filling = true;
    clear();
    if (m_hasExtra)
        addItem(m_extraText, m_extraKey);
    if (m_list && m_list->isActive()) {
        const Field *key = m_list->findField(m_keyField);
        const Field *name = m_list->findField(m_displayField);
        // rowValue() reads by row number, so the list's own current row is not moved. Should
        // either field be missing, no rows are added. Keys are trimmed because showValue()
        // searches with trimmed text.
        for (int row = 0; key && name && row < m_list->recordCount(); ++row)
            addItem(m_list->rowValue(row, name->index()).toString(),
                    m_list->rowValue(row, key->index()).toString().trimmed());
    }
    m_filling = false;
    // Filling has lost the selection; this finds the field's key among the new entries.
    showValue();
}

// True means that the key was found and the combo is enabled. The write is still up to the index
// handler, which needs the source to be in edit. The key must be given trimmed, as reload() stores
// it.
bool DBLookupCombo::choose(const QString &key)
{
    const int at = findData(key);
    if (at < 0 || !isEnabled())
        return false;
    setCurrentIndex(at);
    return true;
}

Field *DBLookupCombo::field() const { return boundField(m_source, m_field); }

void DBLookupCombo::showValue()
{
    const Field *f = hasRow(m_source ? m_source->dataSet() : nullptr) ? field() : nullptr;
    // With no row, or a key that is not among the entries, the index is -1 and the combo shows
    // blank.
    const int at = f ? findData(f->asString().trimmed()) : -1;
    if (at != currentIndex()) {
        m_filling = true;
        setCurrentIndex(at);
        m_filling = false;
    }
}

// --- DBTreeModel ---

DBTreeModel::DBTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

void DBTreeModel::setDataSet(DataSet *dataSet)
{
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (dataSet) {
        // One loop variable serves both signals because they have the same signature. Each signal
        // leads to a full rebuild, as a changed key or parent can move whole branches.
        for (auto signal : {&DataSet::rowsReset, &DataSet::stateChanged})
            connect(dataSet, signal, this, &DBTreeModel::rebuild);
        connect(dataSet, &DataSet::rowInserted, this, &DBTreeModel::rebuild);
        connect(dataSet, &DataSet::rowRemoved, this, &DBTreeModel::rebuild);
        connect(dataSet, &DataSet::rowChanged, this, &DBTreeModel::rebuild);
    }
    rebuild();
}

// Giving the same name twice makes a flat list, since rebuild() then puts each row at the top.
void DBTreeModel::setKeyFields(const QString &keyField, const QString &parentField)
{
    m_keyField = keyField;
    m_parentField = parentField;
    rebuild();
}

void DBTreeModel::setColumns(const QList<Column> &columns)
{
    // Changing the columns alters columnCount(), which views may learn of only through a reset;
    // rebuild() then makes a reset of its own for the rows.
    beginResetModel();
    m_columns = columns;
    endResetModel();
    rebuild();
}

// Needs a data set: rebuild() calls it only for existing rows. An unknown field reads as empty
// text.
QString DBTreeModel::value(int row, const QString &field) const
{
    const Field *f = m_dataSet->findField(field);
    return f ? m_dataSet->rowValue(row, f->index()).toString().trimmed() : QString();
}

void DBTreeModel::rebuild()
{
    beginResetModel();
    m_parentOf.clear();
    m_children.clear();
    const int rows = m_dataSet && m_dataSet->isActive() ? m_dataSet->recordCount() : 0;
    // One list of children per row plus a last one for the top level. With 3 rows, lists 0 to 2
    // belong to the rows and list 3 holds the top rows.
    m_children.resize(rows + 1);
    QHash<QString, int> rowOfKey;
    // With duplicate keys the later row replaces the earlier one in the hash, so the children hang
    // under the last row that has the key.
    for (int row = 0; row < rows; ++row)
        rowOfKey.insert(value(row, m_keyField), row);
    m_parentOf.fill(-1, rows);
    // A parent key that no row carries gives -1, which puts the row at the top instead of losing
    // it.
    for (int row = 0; row < rows; ++row)
        m_parentOf[row] = m_keyField == m_parentField ? -1 : rowOfKey.value(value(row, m_parentField), -1);
    // A row that its own parent chain leads back to goes to the top.
    for (int row = 0; row < rows; ++row) {
        // The set ends walks into a loop that the row itself is not part of. With parents 0→1,
        // 1→2, 2→1, row 0 meets 1, 2 and 1 again and stops, keeping its parent. Row 1 then comes
        // back to itself and goes to the top, after which row 2 walks to 1 and ends. The tree is 1
        // with 0 and 2 below it.
        QSet<int> met{row};
        for (int up = m_parentOf[row]; up >= 0; up = m_parentOf[up]) {
            if (up == row) {
                m_parentOf[row] = -1;
                break;
            }
            if (met.contains(up))
                break;
            met.insert(up);
        }
    }
    // Rows are appended in data set order, so siblings keep that order.
    for (int row = 0; row < rows; ++row)
        m_children[m_parentOf[row] < 0 ? rows : m_parentOf[row]].append(row);
    endResetModel();
}

// Turns a data set row into its place in the tree: the position among its siblings, in column 0. A
// row outside the range, such as the -1 of no current row, gives an invalid index.
QModelIndex DBTreeModel::indexOfRow(int row) const
{
    if (row < 0 || row >= m_parentOf.size())
        return {};
    const int parent = m_parentOf[row];
    const QList<int> &siblings = m_children[parent < 0 ? m_parentOf.size() : parent];
    return createIndex(int(siblings.indexOf(row)), 0, quintptr(row));
}

int DBTreeModel::rowOf(const QModelIndex &index) const
{
    // The internal id of an index is the data set row, whereas index.row() is just the position
    // under its parent. Use this method to get from an index to data.
    return index.isValid() ? int(index.internalId()) : -1;
}

QModelIndex DBTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // The child lists are empty until the first rebuild(); after it there is always at least the
    // top list.
    if (m_children.isEmpty() || column < 0 || column >= columnCount())
        return {};
    const QList<int> &children = m_children[parent.isValid() ? rowOf(parent) : m_parentOf.size()];
    if (row < 0 || row >= children.size())
        return {};
    return createIndex(row, column, quintptr(children[row]));
}

QModelIndex DBTreeModel::parent(const QModelIndex &child) const
{
    const int row = rowOf(child);
    // A top row has parent -1, for which indexOfRow() returns the invalid index that Qt takes as
    // the root.
    return row < 0 || row >= m_parentOf.size() ? QModelIndex() : indexOfRow(m_parentOf[row]);
}

int DBTreeModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention children hang under column 0, so the other columns report none.
    if (m_children.isEmpty() || parent.column() > 0)
        return 0;
    return int(m_children[parent.isValid() ? rowOf(parent) : m_parentOf.size()].size());
}

int DBTreeModel::columnCount(const QModelIndex &) const
{
    return int(m_columns.size());
}

QVariant DBTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataSet)
        return {};
    const Column column = m_columns.value(index.column());
    // A flag column answers only for its check box and a text column only for its text; other
    // roles get nothing.
    if (role != (column.flag ? Qt::CheckStateRole : Qt::DisplayRole))
        return {};
    const Field *f = m_dataSet->findField(column.field);
    if (!f)
        return {};
    const QString text = m_dataSet->rowDisplayText(rowOf(index), f->index());
    // Blank and "0" leave the box unticked, other text such as "1" ticks it.
    if (column.flag)
        return text.trimmed().isEmpty() || text.trimmed() == QLatin1String("0") ? Qt::Unchecked : Qt::Checked;
    return text;
}

QVariant DBTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns[section].caption;
    return {};
}

// --- DBTreeList ---

DBTreeList::DBTreeList(QWidget *parent)
    : QTreeView(parent), m_model(new DBTreeModel(this))
{
    // setModel() creates the selection model that is connected below, so it has to come first.
    setModel(m_model);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setAllColumnsShowFocus(true);
    // A reset loses the open branches and the selection. As this is connected after setModel(), it
    // runs after the view's own reset and then restores both.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        expandAll();
        followDataSet();
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guarded([this](const QModelIndex &current, const QModelIndex &) {
                DataSet *ds = m_model->dataSet();
                const int row = m_model->rowOf(current);
                // Skips changes made by followDataSet() and moves to the row already current.
                // During editing the data set is not moved, since that would leave the row being
                // edited.
                if (!m_syncing && ds && row >= 0 && row != ds->recNo() && !ds->isEditing())
                    ds->setRecNo(row);
            }));
    // A double click gives both signals, so a listener can hear rowClicked more than once for it.
    connect(this, &QAbstractItemView::clicked, this, [this] { emit rowClicked(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit rowClicked(); });
}

void DBTreeList::setDataSet(DataSet *dataSet)
{
    if (DataSet *old = m_model->dataSet())
        disconnect(old, nullptr, this, nullptr);
    // Ends in a model reset, whose handler selects the new set's current row; no further call is
    // needed for that.
    m_model->setDataSet(dataSet);
    if (dataSet)
        connect(dataSet, &DataSet::currentRowChanged, this, &DBTreeList::followDataSet);
}

void DBTreeList::followDataSet()
{
    DataSet *ds = m_model->dataSet();
    const QModelIndex at = m_model->indexOfRow(ds ? ds->recNo() : -1);
    // Selecting here raises currentRowChanged; the flag keeps its handler from setting the data
    // set's row in return.
    m_syncing = true;
    if (at.isValid())
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selectionModel()->clear();
    m_syncing = false;
}

// Does by code what a mouse click does: the selection moves the data set first, then rowClicked is
// sent. A disabled tree ignores it, while a row that is not in the tree still sends the signal.
void DBTreeList::clickRow(int row)
{
    const QModelIndex at = m_model->indexOfRow(row);
    if (!isEnabled())
        return;
    if (at.isValid())
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit rowClicked();
}

// --- TFormSingleTable ---

void ReopenLookups(std::initializer_list<DataSet *> lookups)
{
    QList<DataSet *> read;
    for (DataSet *lookup : lookups) {
        if (!lookup)
            continue;
        // Each list is guarded by itself, so an exception in one does not stop the rest. It joins
        // `read` after it has been opened, so a list whose opening threw is not offered to the
        // next ones.
        runGuarded([lookup, &read] {
            lookup->close();
            TDmData::OpenSharing(lookup, read);
            read.append(lookup);
        });
    }
}

TFormSingleTable::TFormSingleTable(QWidget *parent)
    : TFormRoot(parent),
      dsSingle(new DataSource(this)),
      DBOperation1(new TDBOperation(this))
{
    // Editing starts by command, not by typing into a control.
    dsSingle->setAutoEdit(false);
    DBOperation1->AConnection = DmData ? DmData->cntRemote : nullptr;
    DBOperation1->PrintCount = 0;
    DBOperation1->INOUTFLAG = 0;
    DBOperation1->ProgName = QStringLiteral("NORVIKXP");

    // A null `run` makes an action without a command; its trigger then does nothing here.
    auto action = [this](const char *name, const QString &text, const QKeySequence &key, void (TFormSingleTable::*run)()) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        // The keys work while the focus is within this form, so several open forms can use the
        // same ones. The shortcut takes effect only because addAction() ties the action to the
        // form.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        if (run)
            connect(a, &QAction::triggered, this, safely([this, run] { (this->*run)(); }));
        return a;
    };
    // The actions have to exist before buildToolBar(), which connects the buttons to them.
    ActionNew = action("ActionNew", QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_N), &TFormSingleTable::ActionNewExecute);
    ActionEdit = action("ActionEdit", QStringLiteral("修改"), QKeySequence(Qt::CTRL | Qt::Key_E), &TFormSingleTable::ActionEditExecute);
    ActionDelete = action("ActionDelete", QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_D), &TFormSingleTable::ActionDeleteExecute);
    ActionCancel = action("ActionCancel", QStringLiteral("取消"), QKeySequence(Qt::CTRL | Qt::Key_C), &TFormSingleTable::ActionCancelExecute);
    ActionPost = action("ActionPost", QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), &TFormSingleTable::ActionPostExecute);
    ActionPrint = action("ActionPrint", QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P), nullptr);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *toolBar = new QWidget(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    buildToolBar(toolBar);
    outer->addWidget(toolBar);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *titleLayout = new QVBoxLayout(Panel2);
    fcLabel7 = new QLabel(Panel2);
    fcLabel7->setObjectName(QStringLiteral("fcLabel7"));
    QFont titleFont = fcLabel7->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(29);
    fcLabel7->setFont(titleFont);
    fcLabel7->setAlignment(Qt::AlignCenter);
    fcLabel8 = new QLabel(Panel2);
    fcLabel8->setObjectName(QStringLiteral("fcLabel8"));
    fcLabel8->setFrameShape(QFrame::HLine);
    titleLayout->addWidget(fcLabel7);
    titleLayout->addWidget(fcLabel8);
    outer->addWidget(Panel2);

    auto *splitter = new QSplitter(this);
    Panel1 = new QWidget(splitter);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *listLayout = new QVBoxLayout(Panel1);
    listLayout->setContentsMargins(0, 0, 0, 0);
    cxDBTreeList = new DBTreeList(Panel1);
    cxDBTreeList->setObjectName(QStringLiteral("cxDBTreeList"));
    listLayout->addWidget(cxDBTreeList);
    connect(cxDBTreeList, &DBTreeList::rowClicked, this, safely([this] { cxDBTreeListDblClick(); }));

    PanelClient = new QWidget(splitter);
    PanelClient->setObjectName(QStringLiteral("PanelClient"));
    buildRecordPanel();
    splitter->addWidget(Panel1);
    splitter->addWidget(PanelClient);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    outer->addWidget(splitter, 1);

    // Connected after the controls are built, because the handler uses the buttons, the tree and
    // the editors.
    connect(dsSingle, &DataSource::stateChanged, this, safely([this] { dsSingleStateChange(); }));
    // No data set is assigned yet, so the state-dependent buttons start disabled.
    SetButtonState();
}

TFormSingleTable::~TFormSingleTable() = default;

// The bar must already have its layout; buildToolBar() gives both rows theirs before adding
// buttons.
QToolButton *TFormSingleTable::addButton(QWidget *bar, const QString &text)
{
    auto *button = new QToolButton(bar);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->layout()->addWidget(button);
    return button;
}

void TFormSingleTable::buildToolBar(QWidget *host)
{
    auto *rows = new QVBoxLayout(host);
    rows->setContentsMargins(2, 2, 2, 2);
    auto *first = new QWidget(host);
    auto *second = new QWidget(host);
    for (QWidget *row : {first, second}) {
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        rows->addWidget(row);
    }
    // The buttons are switched by state, not the actions: each command
    // tests the state itself, so the shortcuts stay safe in every state.
    auto bind = [this](QToolButton *button, const char *name, QAction *action) {
        button->setObjectName(QString::fromLatin1(name));
        // The click triggers the action, so button and shortcut run the same command. A null
        // action leaves the button for its own connection further down.
        if (action)
            connect(button, &QToolButton::clicked, action, &QAction::trigger);
        return button;
    };
    ToolButtonNEW = bind(addButton(first, QStringLiteral("新增")), "ToolButtonNEW", ActionNew);
    ToolButtonEDIT = bind(addButton(first, QStringLiteral("修改")), "ToolButtonEDIT", ActionEdit);
    ToolButtonDELETE = bind(addButton(first, QStringLiteral("删除")), "ToolButtonDELETE", ActionDelete);
    ToolButtonCANCEL = bind(addButton(first, QStringLiteral("取消")), "ToolButtonCANCEL", ActionCancel);
    ToolButtonPOST = bind(addButton(first, QStringLiteral("保存")), "ToolButtonPOST", ActionPost);
    ToolButtonRefresh = bind(addButton(first, QStringLiteral("刷新")), "ToolButtonRefresh", nullptr);
    ToolButtonPRINT = bind(addButton(second, QStringLiteral("打印")), "ToolButtonPRINT", ActionPrint);
    ToolButtonDataTo = bind(addButton(second, QStringLiteral("导出")), "ToolButtonDataTo", nullptr);
    ToolButtonPrintStyle = bind(addButton(second, QStringLiteral("打印格式")), "ToolButtonPrintStyle", nullptr);
    ToolButtonSearch = bind(addButton(second, QStringLiteral("查找")), "ToolButtonSearch", nullptr);
    ToolButtonClose = bind(addButton(second, QStringLiteral("关闭")), "ToolButtonClose", nullptr);
    for (QWidget *row : {first, second})
        static_cast<QHBoxLayout *>(row->layout())->addStretch();
    connect(ToolButtonRefresh, &QToolButton::clicked, this, safely([this] { ActionRefreshExecute(); }));
    connect(ToolButtonDataTo, &QToolButton::clicked, this, safely([this] { ToolButtonDataToClick(); }));
    connect(ToolButtonClose, &QToolButton::clicked, this, safely([this] { ToolButtonCloseClick(); }));
    // Print, print format and search have no command here.
    for (QToolButton *b : {ToolButtonPRINT, ToolButtonPrintStyle, ToolButtonSearch})
        b->hide();
    // These are enabled in the browse state alone. Save and cancel are left out as
    // SetButtonState() treats them the opposite way. Close is included, so its button is off while
    // a row is edited.
    m_browseButtons = {ToolButtonNEW, ToolButtonEDIT, ToolButtonDELETE, ToolButtonRefresh, ToolButtonPRINT,
                       ToolButtonDataTo, ToolButtonPrintStyle, ToolButtonSearch, ToolButtonClose};
}

void TFormSingleTable::buildRecordPanel()
{
    m_recordLayout = new QGridLayout(PanelClient);
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, PanelClient);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto edit = [this](const char *name, const QString &field) {
        auto *e = new DBEdit(PanelClient);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(dsSingle);
        e->setDataField(field);
        return e;
    };
    fcLabel1 = label("fcLabel1", QStringLiteral("编    码"));
    fcLabel2 = label("fcLabel2", QStringLiteral("名    称"));
    fcLabel3 = label("fcLabel3", QStringLiteral("备    注"));
    wwDBEdit1 = edit("wwDBEdit1", QStringLiteral("CODE"));
    wwDBEdit8 = edit("wwDBEdit8", QStringLiteral("Shortcut"));
    wwDBEdit2 = edit("wwDBEdit2", QStringLiteral("REMARK"));
    addRecordRow(fcLabel1, wwDBEdit1);
    addRecordRow(fcLabel2, wwDBEdit8);
    addRecordRow(fcLabel3, wwDBEdit2);
    flag_modify = new DBCheckBox(QStringLiteral(" 禁止修改"), PanelClient);
    flag_modify->setObjectName(QStringLiteral("flag_modify"));
    // Bound like the other controls but hidden below; nothing in this class shows it. A tick
    // stores "1" and a cleared box "0".
    flag_modify->bind(dsSingle, QStringLiteral("flag_modify"), QStringLiteral("1"), QStringLiteral("0"));
    flag_modify->hide();
    flag_active = new DBCheckBox(QStringLiteral(" 注销"), PanelClient);
    flag_active->setObjectName(QStringLiteral("flag_active"));
    flag_active->bind(dsSingle, QStringLiteral("flag_active"), QStringLiteral("1"), QStringLiteral("0"));
    flag_active->hide();
    m_recordLayout->setRowStretch(100, 1);
}

void TFormSingleTable::addRecordRow(QLabel *label, QWidget *editor)
{
    // The grid's row count is the first row number not yet used, so the pair goes below what is
    // already there.
    const int row = m_recordLayout->rowCount();
    m_recordLayout->addWidget(label, row, 0);
    m_recordLayout->addWidget(editor, row, 1);
}

void TFormSingleTable::addRecordRow(QWidget *editor)
{
    m_recordLayout->addWidget(editor, m_recordLayout->rowCount(), 1);
}

void TFormSingleTable::setTitle(const QString &title)
{
    // title() reads this label back, so the exported file gets the same heading as the form.
    fcLabel7->setText(title);
    SetFormCaption(this, title);
}

QString TFormSingleTable::title() const
{
    return fcLabel7->text();
}

DataSet *TFormSingleTable::dataSet() const
{
    return dsSingle->dataSet();
}

void TFormSingleTable::setDataSet(DataSet *dataSet)
{
    // The editors reach the data set through dsSingle, while the tree takes it directly, so both
    // must be given the same one.
    dsSingle->setDataSet(dataSet);
    cxDBTreeList->setDataSet(dataSet);
    SetButtonState();
}

bool TFormSingleTable::isEditing() const
{
    return dataSet() && dataSet()->isEditing();
}

void TFormSingleTable::focusFirstEditor()
{
    // A disabled code field cannot take the focus, so the second editor gets it.
    if (wwDBEdit1->isEnabled())
        wwDBEdit1->setFocus();
    else
        wwDBEdit8->setFocus();
}

// Returns null in two cases: with a warning that names the command when the data set is missing or
// closed, and silently while a row is being edited. Callers need only test for null.
DataSet *TFormSingleTable::browsingDataSet(const QString &command) const
{
    DataSet *ds = dataSet();
    if (!ds || !ds->isActive()) {
        Global->Dialog.ShowWarning(QStringLiteral("单据数据资料表还没打开,不能%1单据记录！").arg(command));
        return nullptr;
    }
    return ds->isEditing() ? nullptr : ds;
}

void TFormSingleTable::ActionNewExecute()
{
    DataSet *ds = browsingDataSet(QStringLiteral("新增"));
    if (ds && DBOperation1->InsertRecord(ds))
        focusFirstEditor();
}

void TFormSingleTable::ActionEditExecute()
{
    // An open table without rows ends quietly here. A closed one goes on to browsingDataSet() for
    // its warning.
    if (dataSet() && dataSet()->isActive() && dataSet()->isEmpty())
        return;
    DataSet *ds = browsingDataSet(QStringLiteral("修改"));
    if (ds && DBOperation1->EditRecord(ds))
        focusFirstEditor();
}

void TFormSingleTable::ActionDeleteExecute()
{
    DataSet *ds = browsingDataSet(QStringLiteral("删除"));
    // Tested before the question, so the user is not asked about a row that does not exist.
    if (!ds || ds->isEmpty())
        return;
    if (!Global->Dialog.AskYesNo(QStringLiteral("如果删除, 记录不能恢复,  是否继续?"), ApplicationTitle()))
        return;
    // A row still in use is refused, with its reason, by the engine's delete.
    DBOperation1->DeleteRecord(ds);
}

void TFormSingleTable::ActionCancelExecute()
{
    // Ctrl+C reaches this in every state, so outside editing it must do nothing.
    if (isEditing())
        DBOperation1->CancelRecord(dataSet());
}

void TFormSingleTable::ActionPostExecute()
{
    DBOperation1->PostRecord(dataSet());
}

void TFormSingleTable::ActionRefreshExecute()
{
    DBOperation1->RefreshDataSet(dataSet());
}

void TFormSingleTable::ToolButtonDataToClick()
{
    DataSet *ds = dataSet();
    if (!ds || !ds->isActive())
        return;
    ExportTarget target;
    target.title = title();
    target.filter = dictionaryExportFilter();
    target.defaultSuffix = QStringLiteral("xls");
    const QString path = chooseExportFile(target);
    // An empty path means that no file was chosen, and nothing is written.
    if (path.isEmpty())
        return;
    // The file is written in the kind its name asks for.
    const QList<ExportColumn> columns = exportColumns(ds, ExportColumns);
    // Only the ending html, in upper or lower case, gives an HTML table: "list.HTML" does. Other
    // names, "list.xls" among them, get SYLK text.
    const bool html = QFileInfo(path).suffix().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0;
    writeExportFile(path, html ? writeHtmlTable(ds, columns, title()) : writeSylk(ds, columns));
}

void TFormSingleTable::ToolButtonCloseClick()
{
    closeForm();
}

void TFormSingleTable::cxDBTreeListDblClick()
{
    DataSet *ds = dataSet();
    // A list only to choose from (the users of the rights editor) is not edited.
    if (!ds || !ds->isActive() || ds->isEmpty() || ds->isEditing() || ds->isReadOnly())
        return;
    // One click puts the row into edit and posts it at once, with no typing between. If
    // EditRecord() fails, nothing is posted.
    if (DBOperation1->EditRecord(ds))
        DBOperation1->PostRecord(ds);
}

void TFormSingleTable::SetButtonState()
{
    DataSet *ds = dataSet();
    // A closed data set is neither browsing nor editing, so both groups of buttons are off.
    const bool browsing = ds && ds->state() == DataSetState::Browse;
    const bool editing = ds && ds->isEditing();
    for (QToolButton *b : std::as_const(m_browseButtons))
        b->setEnabled(browsing);
    ToolButtonPOST->setEnabled(editing);
    ToolButtonCANCEL->setEnabled(editing);
    // Locked during editing so that a click cannot select another row while this one is unsaved.
    cxDBTreeList->setEnabled(!editing);
}

void TFormSingleTable::dsSingleStateChange()
{
    SetButtonState();
    // wwDBEdit8 is not switched here; it stays enabled, and DBEdit itself makes it read-only
    // outside editing.
    wwDBEdit1->setEnabled(isEditing());
    wwDBEdit2->setEnabled(isEditing());
}

void TFormSingleTable::FormShow()
{
    TFormRoot::FormShow();
    DataSet *ds = dataSet();
    if (!ds) {
        Global->Dialog.ShowError(QStringLiteral("程序内部错误！数据源为空！"));
        return;
    }
    // A data set that is already open is not read again. A failed opening is logged and the form
    // still appears, with its buttons off.
    if (!ds->isActive() && !DBOperation1->accessDB().OpenDataSet(ds))
        WriteErrorLog(objectName() + QStringLiteral(": ") + title() + QStringLiteral(" 数据打开失败"));
    // Called directly because an already open data set may send no state change to set the
    // controls by.
    dsSingleStateChange();
}

void TFormSingleTable::closeEvent(QCloseEvent *event)
{
    TFormRoot::closeEvent(event);
    // The base class decides whether the form may close. After a refusal nothing is dropped, and
    // m_closed lets FormClose() run once even if Qt delivers another close event.
    if (event->isAccepted() && !m_closed) {
        m_closed = true;
        runGuarded([this] { FormClose(); });
    }
}

void TFormSingleTable::FormClose()
{
    // A pending edit is dropped without a question.
    if (isEditing())
        dataSet()->cancel();
    // Comes after the cancel, so the lists are refreshed once the pending edit is gone.
    if (DmData)
        DmData->RefreshLookups();
}
