/*
 * Edits one edition's FunctionM rows in a modal window, as a tree and as a record form over the
 * same dataset. ShowFunctionCodes makes the dataset, hands it to the editor through setDataSet and
 * opens it after that, so tree and form are attached when the rows arrive. Tree cells write
 * through DBEditTreeModel::setData, which posts at once; navigate drives the record form. Both
 * share the dataset's current row and edit state, so setData first posts an edit left open on
 * another row. A new row gets its key and edition in afterInsert.
 */
#include "UFORMSETFunctionM.h"
#include "database/KeyProcedures.h"

#include "core/FormRegistry.h"
#include "core/UDmData.h"
#include "core/UDMSystem.h"
#include "core/b_Global.h"
#include "platform/DataSet.h"
#include "platform/StoredProc.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

// --- DBEditTreeModel ---

void DBEditTreeModel::setColumnEdit(const QString &field, Edit edit)
{
    // Stored in lower case because editOf looks up in lower case; the case in which callers write
    // a field name then makes no difference.
    m_edits.insert(field.toLower(), edit);
}

// A column that was never given to setColumnEdit, and an invalid index, both come out as
// Edit::None.
DBEditTreeModel::Edit DBEditTreeModel::editOf(const QModelIndex &index) const
{
    return index.isValid() ? m_edits.value(columns().value(index.column()).field.toLower(), Edit::None) : Edit::None;
}

// Null without a dataset or when the dataset lacks the column's field. data and setData rely on
// this one null to cover both cases.
Field *DBEditTreeModel::fieldOf(const QModelIndex &index) const
{
    return dataSet() ? dataSet()->findField(columns().value(index.column()).field) : nullptr;
}

Qt::ItemFlags DBEditTreeModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = DBTreeModel::flags(index);
    switch (editOf(index)) {
    case Edit::Text:
        return f | Qt::ItemIsEditable;
    case Edit::Check:
        return f | Qt::ItemIsUserCheckable;
    case Edit::None:
        break;
    }
    return f;
}

// Read-only columns, and columns without a field, are left to the base class. For the others the
// stored value is read by row, without moving the dataset's current row.
QVariant DBEditTreeModel::data(const QModelIndex &index, int role) const
{
    const Edit edit = editOf(index);
    const Field *f = edit == Edit::None ? nullptr : fieldOf(index);
    if (!f)
        return DBTreeModel::data(index, role);
    const QVariant value = dataSet()->rowValue(rowOf(index), f->index());
    if (edit == Edit::Check) {
        if (role == Qt::CheckStateRole)
            return value.toInt() != 0 ? Qt::Checked : Qt::Unchecked;
        // The display text is blanked so that the cell shows the tick box alone and not a 0 or 1
        // beside it.
        return role == Qt::DisplayRole ? QVariant() : DBTreeModel::data(index, role);
    }
    // The cell editor opens on the trimmed text, so blanks that pad a stored value are not in the
    // user's way.
    return role == Qt::EditRole ? QVariant(value.toString().trimmed()) : DBTreeModel::data(index, role);
}

// Writes one cell as a whole edit and post of its row. For example, with row 5 in edit and a cell
// of row 2 changed, row 5 is posted, the dataset moves to row 2, and row 2 is edited and posted.
// An edit already open on the same row is continued, so what was typed into it before is posted
// together with the cell.
bool DBEditTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const Edit edit = editOf(index);
    DataSet *ds = dataSet();
    Field *f = fieldOf(index);
    const int row = rowOf(index);
    // A null field also stands for a missing dataset, so it must be tested before ds is used. The
    // role has to fit the column: a check column takes the check state and no other role, a text
    // column the edit role.
    if (!f || !ds->isActive() || row < 0 || (edit == Edit::Check) != (role == Qt::CheckStateRole)
        || (edit == Edit::Text && role != Qt::EditRole))
        return false;
    // Ticked is stored as 1, any other check state as 0.
    const QVariant written = edit == Edit::Check
                                 ? QVariant(value.value<Qt::CheckState>() == Qt::Checked ? 1 : 0)
                                 : QVariant(value.toString());
    try {
        // The open edit belongs to another row and has to be posted before the dataset moves. If
        // that post fails, the new cell is not written.
        if (ds->isEditing() && ds->recNo() != row)
            ds->post();
        if (ds->recNo() != row)
            ds->setRecNo(row);
        if (!ds->isEditing())
            ds->edit();
        f->setValue(written);
        ds->post();
        return true;
    } catch (...) {
        HandleCurrentException();
    }
    // A refused edit or post can leave the dataset in edit. The cancel puts the stored values
    // back; it is guarded itself, so its own failure does not leave setData.
    if (ds->isEditing())
        runGuarded([ds] { ds->cancel(); });
    return false;
}

// The tree model answers a re-read with a reset, which makes the view lose its open branches,
// current row and scroll position. The first handler below notes them before the reset and the
// second puts them back. Model indexes do not outlive a reset, so rows are remembered by the text
// of column 0, which should therefore be unique in the tree.
QTreeView *NewEditTreeView(DBEditTreeModel *model, QWidget *parent)
{
    auto *view = new QTreeView(parent);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAllColumnsShowFocus(true);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Every tick is written at once and read back: the row the user is at
    // and the part of the tree shown stay where they were.
    // Branches the user closed stay closed.
    struct Place
    {
        int scroll = 0;
        QString key;
        QStringList closed;
        bool sized = false;
    };
    // Shared by both handlers, and freed when the connections go with the view or the model.
    auto place = std::make_shared<Place>();
    // Visits each node that has children, level by level, from a queue that starts at the
    // invisible root. Leaves are skipped, as they have nothing to open or close.
    const auto branches = [model](auto &&visit) {
        QList<QModelIndex> pending{QModelIndex()};
        while (!pending.isEmpty()) {
            const QModelIndex parent = pending.takeFirst();
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex child = model->index(r, 0, parent);
                if (model->hasChildren(child)) {
                    visit(child);
                    pending.append(child);
                }
            }
        }
    };
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, view, [view, place, branches] {
        place->scroll = view->verticalScrollBar()->value();
        place->key = view->currentIndex().siblingAtColumn(0).data().toString();
        place->closed.clear();
        branches([&](const QModelIndex &branch) {
            if (!view->isExpanded(branch))
                place->closed.append(branch.data().toString());
        });
    });
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [view, model, place, branches] {
        // All is opened first and the noted branches are closed after that, so a branch that is
        // new since the last read shows open.
        view->expandAll();
        if (!place->closed.isEmpty())
            branches([&](const QModelIndex &branch) {
                if (place->closed.contains(branch.data().toString()))
                    view->collapse(branch);
            });
        // Looks for the first row with the remembered text at any depth. If that row was deleted,
        // no current row is set here.
        if (!place->key.isEmpty() && model->rowCount() > 0) {
            const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, place->key, 1,
                                                       Qt::MatchExactly | Qt::MatchRecursive);
            if (!found.isEmpty())
                view->selectionModel()->setCurrentIndex(found.first(), QItemSelectionModel::ClearAndSelect
                                                                           | QItemSelectionModel::Rows);
        }
        // The first rows set the columns wide enough for their texts; later
        // reads keep what the user may have dragged.
        if (!place->sized && model->rowCount() > 0) {
            place->sized = true;
            for (int c = 0; c < model->columnCount(); ++c)
                view->resizeColumnToContents(c);
        }
        // Setting the current row may scroll the view, so the scroll position comes last. It is
        // set again once control is back in the event loop, because the view can lay out its rows
        // later than the reset and until then the bar's range may be too short for the value.
        const int scroll = place->scroll;
        view->verticalScrollBar()->setValue(scroll);
        QPointer<QTreeView> alive(view);
        QTimer::singleShot(0, view, [alive, scroll] {
            if (alive)
                alive->verticalScrollBar()->setValue(scroll);
        });
    });
    return view;
}

// --- TFORMSETFunctionM ---

std::function<int(TFORMSETFunctionM &)> TFORMSETFunctionM::execHook;

namespace {

const char *const CodeLegend[] = {
    "E  代表编辑", "J  代表记帐", "C  代表取消记帐", "P  代表打印", "X  代表打印格式", "D  代表导出数据", "H  代表主菜单",
};

} // namespace

// Builds the window without rows: setDataSet brings them later, and the editors and the tree are
// tied to DataSource1 and treeModel until then.
TFORMSETFunctionM::TFORMSETFunctionM(SqlConnection *connection, const QString &progName, QWidget *parent)
    : QDialog(parent),
      DataSource1(new DataSource(this)),
      treeModel(new DBEditTreeModel(this)),
      m_connection(connection),
      m_progName(progName)
{
    setObjectName(QStringLiteral("FORMSETFunctionM"));
    setWindowTitle(QStringLiteral("功能编码维护"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // With automatic editing off, a record goes into edit through the navigator or through a write
    // to a tree cell.
    DataSource1->setAutoEdit(false);

    auto *outer = new QVBoxLayout(this);
    auto *legend = new QHBoxLayout;
    for (const char *text : CodeLegend)
        legend->addWidget(new QLabel(QString::fromUtf8(text), this));
    legend->addStretch();
    outer->addLayout(legend);

    auto *record = new QGridLayout;
    auto edit = [this, record](const char *name, const QString &label, const char *field) {
        auto *e = new DBEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(DataSource1);
        e->setDataField(QString::fromLatin1(field));
        // The row number is read once, before the label is added, as adding a widget makes the
        // count grow. An empty QGridLayout already counts one row, so the four fields land in rows
        // 1 to 4.
        const int row = record->rowCount();
        record->addWidget(new QLabel(label, this), row, 0);
        record->addWidget(e, row, 1);
        return e;
    };
    DBEditOwner = edit("DBEditOwner", QStringLiteral("Control_Owner"), "Control_Owner");
    DBEditName = edit("DBEditName", QStringLiteral("Control_Name"), "Control_Name");
    DBEditDesc = edit("DBEditDesc", QStringLiteral("功能名称"), "Function_Desc");
    DBEditProgram = edit("DBEditProgram", QStringLiteral("系统代号"), "Program_Name");
    outer->addLayout(record);

    auto *navigator = new QWidget(this);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    buildNavigator(navigator);
    outer->addWidget(navigator);

    // Builds the tree from the rows themselves: a row hangs under the one whose Function_Id equals
    // its Parent_Function_Id.
    treeModel->setKeyFields(QStringLiteral("Function_Id"), QStringLiteral("Parent_Function_Id"));
    treeModel->setColumns({{QStringLiteral("Function_Id"), QStringLiteral("Function_Id")},
                           {QStringLiteral("Program_Name"), QStringLiteral("Program_Name")},
                           {QStringLiteral("Function_Desc"), QStringLiteral("Function_Desc")},
                           {QStringLiteral("Control_Owner"), QStringLiteral("Control_Owner")},
                           {QStringLiteral("Control_Name"), QStringLiteral("Control_Name")},
                           {QStringLiteral("Parent_Function_Id"), QStringLiteral("Parent_Function_Id")},
                           {QStringLiteral("Control_Type"), QStringLiteral("Control_Type")}});
    // The key comes from the key procedure and the edition from the
    // editor, so neither is typed over.
    for (const char *field : {"Function_Desc", "Control_Owner", "Control_Name", "Parent_Function_Id", "Control_Type"})
        treeModel->setColumnEdit(QString::fromLatin1(field), DBEditTreeModel::Edit::Text);
    cxDBTreeList1 = NewEditTreeView(treeModel, this);
    cxDBTreeList1->setObjectName(QStringLiteral("cxDBTreeList1"));
    outer->addWidget(cxDBTreeList1, 1);

    BitBtnClose = new QToolButton(this);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    BitBtnClose->setText(QStringLiteral("关闭"));
    connect(BitBtnClose, &QToolButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnClose);
    outer->addLayout(buttons);
    resize(900, 600);
}

// DataSource1 is a child object and still exists here, since QObject deletes children after this
// body. The close is guarded because an exception that leaves a destructor ends the program.
TFORMSETFunctionM::~TFORMSETFunctionM()
{
    if (DataSet *rows = dataSet())
        runGuarded([rows] { rows->close(); });
}

// Form and tree must get the same dataset, or they would show different rows. The insert hook
// holds a pointer to this editor, so it is taken off the old dataset before that is let go. Null
// detaches both.
void TFORMSETFunctionM::setDataSet(DataSet *rows)
{
    if (DataSet *old = dataSet())
        old->afterInsert = nullptr;
    DataSource1->setDataSet(rows);
    treeModel->setDataSet(rows);
    if (rows)
        rows->afterInsert = [this](DataSet &ds) { afterInsert(ds); };
}

DataSet *TFORMSETFunctionM::dataSet() const
{
    return DataSource1->dataSet();
}

void TFORMSETFunctionM::buildNavigator(QWidget *bar)
{
    struct Button
    {
        const char *name;
        const char *text;
        Nav step;
    };
    static const Button Buttons[] = {
        {"NavFirst", "|<", Nav::First},  {"NavPrior", "<", Nav::Prior},   {"NavNext", ">", Nav::Next},
        {"NavLast", ">|", Nav::Last},    {"NavInsert", "+", Nav::Insert}, {"NavDelete", "-", Nav::Delete},
        {"NavEdit", "▲", Nav::Edit},     {"NavPost", "✓", Nav::Post},     {"NavCancel", "✗", Nav::Cancel},
    };
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const Button &b : Buttons) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(QString::fromUtf8(b.text));
        const Nav step = b.step;
        // The step is copied into the handler, and guarded wraps the call, since posts and deletes
        // can throw on a database error.
        connect(button, &QToolButton::clicked, this, guarded([this, step](bool) { navigate(step); }));
        layout->addWidget(button);
    }
    layout->addStretch();
}

// Does nothing without an open dataset. Insert, delete and edit are ignored while a record is in
// edit, so a second click does not start over; post and cancel need a record in edit.
void TFORMSETFunctionM::navigate(Nav step)
{
    DataSet *ds = dataSet();
    if (!ds || !ds->isActive())
        return;
    switch (step) {
    case Nav::First: ds->first(); break;
    case Nav::Prior: ds->prior(); break;
    case Nav::Next: ds->next(); break;
    case Nav::Last: ds->last(); break;
    case Nav::Insert:
        if (!ds->isEditing())
            ds->insert();
        break;
    case Nav::Delete:
        // The tests run from left to right, so the question is asked only when there is a row to
        // delete and no edit is open.
        if (!ds->isEditing() && !ds->isEmpty()
            && Global->Dialog.AskYesNo(QStringLiteral("如果删除, 记录不能恢复,  是否继续?"), ApplicationTitle()))
            ds->deleteRecord();
        break;
    case Nav::Edit:
        if (!ds->isEditing() && !ds->isEmpty())
            ds->edit();
        break;
    case Nav::Post:
        if (ds->isEditing())
            ds->post();
        break;
    case Nav::Cancel:
        if (ds->isEditing())
            ds->cancel();
        break;
    }
}

// Asks the key procedure for the next FunctionM key. Without a connection, or when the call throws
// a standard exception, the fixed key below is used and the insert goes on without a message.
// m_connection is a QPointer and turns null if the connection is deleted first.
QString TFORMSETFunctionM::nextFunctionId() const
{
    try {
        if (m_connection)
            return KeyCall::RowKey.call(*m_connection, {QStringLiteral("FunctionM")}).key.trimmed();
    } catch (const std::exception &) {
    }
    return QStringLiteral("00000001");
}

// Runs for an insert from the navigator, while the new row is still in edit. The edition set here
// is the one the query filters on, so the row is found again at the next read.
void TFORMSETFunctionM::afterInsert(DataSet &rows)
{
    rows.fieldByName(QStringLiteral("Function_Id"))->setAsString(nextFunctionId());
    rows.fieldByName(QStringLiteral("Program_Name"))->setAsString(m_progName);
}

void ShowFunctionCodes(SqlConnection *connection, const QString &progName, QWidget *parent)
{
    // The dialog lives on the stack. When it goes, its destructor closes the rows, and QObject
    // then deletes them as its child, so they must not be deleted here.
    TFORMSETFunctionM dialog(connection, progName, parent);
    // The rows belong to the editor and go with it.
    auto *rows = new DataSet(connection,
                             QStringLiteral("SELECT * FROM FunctionM WHERE Program_Name = :PROGNAME "
                                            "ORDER BY Function_Id"),
                             &dialog);
    rows->setParam(QStringLiteral("PROGNAME"), progName);
    rows->setWriteMode(WriteMode::Immediate);
    rows->setUpdateTable(QStringLiteral("FunctionM"), {QStringLiteral("Function_Id")});
    // Parameter, write mode and update table are set before the rows are opened, and the editor is
    // attached first as well.
    dialog.setDataSet(rows);
    rows->open();
    if (TFORMSETFunctionM::execHook)
        TFORMSETFunctionM::execHook(dialog);
    else
        dialog.exec();
}

void registerFunctionCodesCommand()
{
    FormRegistry::registerCommand(QStringLiteral("ShowFunctionCodes"), [](const QStringList &args) {
        // QStringList::value gives an empty string for a missing entry, so no argument and an
        // empty argument both fall back to the built-in edition.
        const QString progName = args.value(0).isEmpty() ? QStringLiteral("NORVIKXP") : args.value(0);
        // The data module is looked up when the command runs, not when it is registered, so
        // registration may come before DmData exists.
        ShowFunctionCodes(DmData ? DmData->cntRemote : nullptr, progName);
    });
}
