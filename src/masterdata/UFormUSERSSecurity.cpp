/*
 * Edits the rights in Security, one user at a time. ADOQuery1 lists the users and is the master of
 * ADOQuery2, which reads the selected user's rows for the functions of the running program. A tick
 * in the tree is written through ADOQuery2, while the buttons and group boxes run one UPDATE on
 * the table and then reopen ADOQuery2 to show the result. Function names come from a map filled
 * out of FunctionM, which has to be loaded before the rights are opened.
 */
#include "UFormUSERSSecurity.h"

#include "UFORMSETFunctionM.h"
#include "core/RightsCatalogue.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "framework/DBOperation.h"
#include "platform/DataSet.h"
#include "platform/SqlConnection.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Describes one group box: its object name, its UTF-8 caption, and the CONTROL_TYPE value its
// click updates. The name and letter are read as Latin-1, so keep them plain ASCII.
struct Group
{
    const char *name;
    const char *caption;
    const char *letter;
};

// The order here is the order of the boxes on screen and in GroupBoxes.
const Group Groups[] = {
    {"CheckBoxE", "编辑", "E"},     {"CheckBoxJ", "记帐", "J"},     {"CheckBoxC", "取消记帐", "C"},
    {"CheckBoxP", "打印", "P"},     {"CheckBoxX", "打印格式", "X"}, {"CheckBoxD", "导出数据", "D"},
};

} // namespace

TFormUSERSSecurity::TFormUSERSSecurity(QWidget *parent)
    : TFormSingleTable(parent),
      DataSource2(new DataSource(this)),
      rightsModel(new DBEditTreeModel(this))
{
    setObjectName(QStringLiteral("FormUSERSSecurity"));
    SqlConnection *connection = DmData ? DmData->cntRemote : nullptr;
    ADOQuery1 = new DataSet(connection, QStringLiteral("select UserID, User_Name, Remark from Users ORDER BY USERID"),
                            this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ADOQuery1->setReadOnly(true);

    ADOQuery2 = new DataSet(connection,
                            QStringLiteral("select * from Security where USERID=:USERID and Function_Id in "
                                           "(select Function_Id from FunctionM where Program_Name = :PROGNAME) "
                                           "ORDER BY Function_Id"),
                            this);
    ADOQuery2->setObjectName(QStringLiteral("ADOQuery2"));
    // Set by hand, unlike USERID, which is left to the master link made at the end of the
    // constructor.
    ADOQuery2->setParam(QStringLiteral("PROGNAME"), DBOperation1->ProgName);
    ADOQuery2->setWriteMode(WriteMode::Immediate);
    // Both columns are needed to pick out one row: a user has many functions, and a function has
    // many users.
    ADOQuery2->setUpdateTable(QStringLiteral("Security"), {QStringLiteral("UserID"), QStringLiteral("Function_Id")});
    ADOQuery2->addCalculatedField(QStringLiteral("Function_NAME"), FieldType::String, 50);
    // The id is trimmed because loadFunctionNames() stores trimmed keys. An id that is not in the
    // map gets an empty name.
    ADOQuery2->onCalcFields = [this](DataSet &ds) {
        const QString id = ds.fieldByName(QStringLiteral("Function_Id"))->asString().trimmed();
        ds.fieldByName(QStringLiteral("Function_NAME"))->setAsString(m_functionNames.value(id));
    };
    ADOQuery2->afterOpen = [](DataSet &ds) {
        // The tree takes each row's parent from this column, so it must not be changed by editing.
        ds.fieldByName(QStringLiteral("Parent_Function_Id"))->setReadOnly(true);
    };
    DataSource2->setDataSet(ADOQuery2);

    qryFunctionM = new DataSet(connection, QStringLiteral("select Function_Id, Function_Desc from FunctionM"), this);
    qryFunctionM->setObjectName(QStringLiteral("qryFunctionM"));
    runGuarded([this] { loadFunctionNames(); });

    setTitle(QStringLiteral("用户授权"));
    cxDBTreeList->treeModel()->setKeyFields(QStringLiteral("UserId"), QStringLiteral("UserId"));
    cxDBTreeList->treeModel()->setColumns({{QStringLiteral("UserId"), QStringLiteral("用户编码")},
                                           {QStringLiteral("User_name"), QStringLiteral("用户名称")}});

    // The right side shows the rights instead of a record panel.
    const QList<QWidget *> panelChildren = PanelClient->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // The list of children was taken before rightsPanel exists; taken later, it would include the
    // new panel and hide it too.
    for (QWidget *w : panelChildren)
        w->hide();
    auto *rightsPanel = new QWidget(PanelClient);
    rightsPanel->setObjectName(QStringLiteral("PanelRights"));
    auto *rightsLayout = new QVBoxLayout(rightsPanel);
    rightsLayout->setContentsMargins(0, 0, 0, 0);
    auto *commands = new QHBoxLayout;
    BtnSelectAll = new QPushButton(QStringLiteral("全选"), rightsPanel);
    BtnSelectAll->setObjectName(QStringLiteral("BtnSelectAll"));
    BtnClearAll = new QPushButton(QStringLiteral("全清"), rightsPanel);
    BtnClearAll->setObjectName(QStringLiteral("BtnClearAll"));
    connect(BtnSelectAll, &QPushButton::clicked, this, guarded([this](bool) { SetAllRights(true); }));
    connect(BtnClearAll, &QPushButton::clicked, this, guarded([this](bool) { SetAllRights(false); }));
    commands->addWidget(BtnSelectAll);
    commands->addWidget(BtnClearAll);
    for (const Group &g : Groups) {
        auto *box = new QCheckBox(QString::fromUtf8(g.caption), rightsPanel);
        box->setObjectName(QString::fromLatin1(g.name));
        // The handler captures this string by value, so it stays valid after the loop ends.
        const QString letter = QString::fromLatin1(g.letter);
        // A command, not a display: the box does not show the current rights.
        connect(box, &QCheckBox::clicked, this, guarded([this, letter](bool checked) {
            SetGroupRights(letter, checked);
        }));
        commands->addWidget(box);
        GroupBoxes << box;
    }
    commands->addStretch();
    rightsLayout->addLayout(commands);

    rightsModel->setDataSet(ADOQuery2);
    rightsModel->setKeyFields(QStringLiteral("Function_Id"), QStringLiteral("Parent_Function_Id"));
    rightsModel->setColumns({{QStringLiteral("Function_Id"), QStringLiteral("功能编码")},
                             {QStringLiteral("Function_NAME"), QStringLiteral("功能名称")},
                             {QStringLiteral("CanAccess"), QStringLiteral("是否授权")}});
    rightsModel->setColumnEdit(QStringLiteral("CanAccess"), DBEditTreeModel::Edit::Check);
    cxDBTreeList1 = NewEditTreeView(rightsModel, rightsPanel);
    cxDBTreeList1->setObjectName(QStringLiteral("cxDBTreeList1"));
    rightsLayout->addWidget(cxDBTreeList1, 1);
    addRecordRow(rightsPanel);
    // The rights fill the whole side: the record rows they stand in for are hidden.
    if (auto *grid = qobject_cast<QGridLayout *>(PanelClient->layout())) {
        // addRecordRow() chose the grid row; the panel is put back in that row across columns 0
        // and 1. Just that row gets stretch 1, so if it is row 4, rows 0 to 3 and any later ones
        // get 0 and leave it the spare height.
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(rightsPanel), &row, &column, &rows, &columns);
        grid->removeWidget(rightsPanel);
        grid->addWidget(rightsPanel, row, 0, 1, 2);
        for (int r = 0; r < grid->rowCount(); ++r)
            grid->setRowStretch(r, r == row ? 1 : 0);
    }

    for (QToolButton *b : {ToolButtonNEW, ToolButtonDELETE, ToolButtonCANCEL, ToolButtonRefresh, ToolButtonPRINT,
                           ToolButtonDataTo, ToolButtonPrintStyle, ToolButtonSearch})
        b->hide();
    // The record commands have nothing to do here.
    for (QAction *a : {ActionNew, ActionEdit, ActionDelete, ActionCancel, ActionPost})
        a->setEnabled(false);
    setDataSet(ADOQuery1);
    // From here on the current user row decides which rights ADOQuery2 reads.
    ADOQuery2->setMasterSource(dsSingle);
    dsSingleStateChange();
}

// None of these five calls the base, so a command that still arrives here leaves the user list
// untouched.
void TFormUSERSSecurity::ActionNewExecute() {}
void TFormUSERSSecurity::ActionEditExecute() {}
void TFormUSERSSecurity::ActionDeleteExecute() {}
void TFormUSERSSecurity::ActionCancelExecute() {}
void TFormUSERSSecurity::ActionPostExecute() {}

void TFormUSERSSecurity::loadFunctionNames()
{
    m_functionNames.clear();
    // Closed first so that open() reads the catalogue again, including functions added since the
    // last load.
    qryFunctionM->close();
    qryFunctionM->open();
    for (qryFunctionM->first(); !qryFunctionM->eof(); qryFunctionM->next())
        m_functionNames.insert(qryFunctionM->fieldByName(QStringLiteral("Function_Id"))->asString().trimmed(),
                               qryFunctionM->fieldByName(QStringLiteral("Function_Desc"))->asString());
}

void TFormUSERSSecurity::FormShow()
{
    TFormSingleTable::FormShow();
    // The catalogue follows the program: menu items and form commands added
    // since the last show get their rows, allowed for every user.
    if (SqlConnection *connection = ADOQuery1->connection()) {
        RightsCatalogue::sync(*connection, DBOperation1->ProgName);
        // Comes after the sync and before ADOQuery2 is opened below; otherwise a function just
        // added would show no name.
        loadFunctionNames();
    }
    // Both lists are read afresh on every show, users first.
    ADOQuery1->disableControls();
    ADOQuery2->disableControls();
    // The detail is closed before its master and opened after it, because its rows depend on the
    // current user.
    DBOperation1->CloseDataSet(ADOQuery2);
    DBOperation1->CloseDataSet(ADOQuery1);
    DBOperation1->OpenDataSet(ADOQuery1);
    DBOperation1->OpenDataSet(ADOQuery2);
    ADOQuery2->enableControls();
    ADOQuery1->enableControls();
    dsSingleStateChange();
}

// Overrides the base's result for these two buttons, since there is no user record to edit or
// save.
void TFormUSERSSecurity::dsSingleStateChange()
{
    TFormSingleTable::dsSingleStateChange();
    ToolButtonEDIT->setEnabled(false);
    ToolButtonPOST->setEnabled(false);
}

QString TFormUSERSSecurity::selectedUser() const
{
    return ADOQuery1->isActive() && !ADOQuery1->isEmpty()
               ? ADOQuery1->fieldByName(QStringLiteral("UserID"))->asString().trimmed()
               : QString();
}

// The selected user's code is bound last.
void TFormUSERSSecurity::updateRights(const QString &sql, const QVariantList &values)
{
    // Without a selected user nothing is run. Otherwise the UserID placeholder has to be the last
    // one in the text: ticking 编辑 for user 0002 binds "E" and then "0002".
    const QString user = selectedUser();
    if (user.isEmpty())
        return;
    ADOQuery1->connection()->execCommand(sql, QVariantList(values) << user);
    reopenRights();
}

// The UPDATE goes past ADOQuery2, whose rows would keep showing the old ticks until they are read
// again.
void TFormUSERSSecurity::reopenRights()
{
    DBOperation1->CloseDataSet(ADOQuery2);
    DBOperation1->OpenDataSet(ADOQuery2);
}

// The UPDATE has no condition on the program, so it also reaches rows of this user that ADOQuery2
// filters out.
void TFormUSERSSecurity::SetAllRights(bool allowed)
{
    updateRights(QStringLiteral("update Security set CanAccess = ? where UserID = ?"), {allowed ? 1 : 0});
}

void TFormUSERSSecurity::SetGroupRights(const QString &letter, bool allowed)
{
    // The brackets around the OR matter: AND binds tighter, so without them the letter's rows of
    // all users would be granted. Ticking "E" and then clearing it sets the E rows to 1 and back
    // to 0, while the H rows stay at 1.
    if (allowed)
        updateRights(QStringLiteral("update Security set CanAccess = 1 "
                                    "where (CONTROL_TYPE = ? or CONTROL_TYPE = 'H') and UserID = ?"),
                     {letter});
    else
        updateRights(QStringLiteral("update Security set CanAccess = 0 where CONTROL_TYPE = ? and UserID = ?"),
                     {letter});
}
