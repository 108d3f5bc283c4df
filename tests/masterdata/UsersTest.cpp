/*
 * Follows a user's rights from the function catalogue to the controls they govern, through the
 * user list, the rights editor and the function code editor. FunctionM holds the catalogue, saving
 * a user writes rows for it into Security, the rights editor changes those rows, and the security
 * component hides controls by them. The user list and the rights editor are created by name
 * through the form registry, so the forms have to be registered before any test opens one. Results
 * are mostly read back with SQL on the fixture's connection, so they show what was stored and not
 * just what a form displays.
 */
#include "MasterDataFixture.h"

#include "core/FormRegistry.h"
#include "core/ZembricADOSecurity.h"
#include "database/SecurityProcedures.h"
#include "masterdata/MasterDataForms.h"
#include "masterdata/UFORMSETFunctionM.h"
#include "masterdata/UFormUSERS.h"
#include "masterdata/UFormUSERSSecurity.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QToolButton>
#include <QHeaderView>
#include <QTreeView>

#include <gtest/gtest.h>

class UsersTest : public MasterDataTest
{
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        // The connections already point at this registry from the base setup, so adding procedures
        // to it now is enough for them to be found.
        registerSecurityProcedures(procs);
        registerMasterDataForms();
        // A small catalogue: a menu entry ("H") over an edit and a post
        // function of one window, and a row of another edition.
        function("F1", "-1", "H", "FrmMain", "N1", "基础资料");
        // F2 and F3 differ in their type letter, E and J. The group boxes 编辑 and 记帐 choose
        // functions by it, and H marks the menu entry above them.
        function("F2", "F1", "E", "FormSmall", "btnEdit", "修改单据");
        function("F3", "F1", "J", "FormSmall", "btnPost", "记帐");
        // Names the same window and button as F2 under another Program_Name. It tells apart what
        // is limited to the edition, such as the editor's tree, from what reaches all rows, such
        // as the grants on saving.
        function("F9", "-1", "E", "FormSmall", "btnEdit", "别的版本", "OTHER");
    }
    void TearDown() override
    {
        // The hook captures locals of its test by reference, so it is cleared before another test
        // could run it.
        TFORMSETFunctionM::execHook = nullptr;
        unregisterMasterDataForms();
        MasterDataTest::TearDown();
    }

    // The default edition has to equal the ProgName given to the security component below, or the
    // rows would not count for it.
    void function(const char *id, const char *parent, const char *type, const char *owner, const char *name,
                  const char *desc, const char *edition = "NORVIKXP")
    {
        conn->execCommand(QStringLiteral("INSERT INTO FunctionM (Function_Id, Parent_Function_Id, Program_Name, "
                                         "Function_Desc, Control_Owner, Control_Name, Control_Type) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          {id, parent, edition, QString::fromUtf8(desc), owner, name, type});
    }

    // "F1=1 F2=0 ..." of a user's rights rows of the functions above (the
    // rights editor adds the program's own catalogue beside them).
    QString rights(const QString &user)
    {
        // Without any rows the result is an empty string, which the tests use to show that nothing
        // was granted yet or that the rights went with the user.
        QSqlQuery q = conn->exec(QStringLiteral("SELECT Function_Id, CanAccess FROM Security WHERE UserID = ? "
                                                "AND Function_Id LIKE 'F%' ORDER BY Function_Id"),
                                 {user});
        QStringList rows;
        // Trimming the id keeps the comparison independent of whether the column comes back padded
        // with blanks.
        while (q.next())
            rows << q.value(0).toString().trimmed() + QLatin1Char('=') + q.value(1).toString();
        return rows.join(QLatin1Char(' '));
    }

    // Opening the form by its registered name also checks that the name leads to this type of
    // form.
    TFormUSERS *users() { return show(qobject_cast<TFormUSERS *>(FormRegistry::create(QStringLiteral("TformUsers")))); }

    // Adds a user through the user list; returns its code.
    QString addUser(TFormUSERS *form, const QString &name)
    {
        form->ActionNewExecute();
        // The code is given out when the new row starts, so it can be read before the save.
        const QString code = form->ADOQuery1->fieldByName(QStringLiteral("UserID"))->asString();
        typeInto(form->wwDBEdit8, name);
        form->ActionPostExecute();
        return code;
    }

    TFormUSERSSecurity *rightsEditor(const QString &user)
    {
        auto *form = qobject_cast<TFormUSERSSecurity *>(FormRegistry::create(QStringLiteral("TFormUSERSSecurity")));
        show(form);
        // The rights tree and its buttons work on the current user row, so this locate decides
        // whose rights the editor shows and changes.
        form->ADOQuery1->locate(QStringLiteral("UserID"), user);
        return form;
    }

    // The tree's row of a function.
    static QModelIndex rightOf(TFormUSERSSecurity *form, const QString &functionId, int column)
    {
        const QAbstractItemModel *model = form->cxDBTreeList1->model();
        // Searches the first column, which holds the function id, through all levels and stops at
        // the first hit. Callers then ask for a column of that row: 0 is the id, 1 the
        // description, 2 the tick. An invalid index means the function is not in the tree. Tests
        // call this again after a change instead of keeping an old index, which a rebuilt model
        // would make invalid.
        const QModelIndexList hits = model->match(model->index(0, 0), Qt::DisplayRole, functionId, 1,
                                                  Qt::MatchExactly | Qt::MatchRecursive);
        return hits.isEmpty() ? QModelIndex() : hits.first().siblingAtColumn(column);
    }
};

TEST_P(UsersTest, NewUsersTakeTheNextCodeAndEverySaveGrantsTheCatalogue)
{
    // Codes of other lengths do not count.
    conn->execCommand(QStringLiteral("INSERT INTO Users (UserID, User_Name) VALUES ('999', 'x'), ('00099', 'y')"));
    TFormUSERS *form = users();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("用户资料"));
    EXPECT_FALSE(form->ToolButtonSearch->isVisibleTo(form));
    EXPECT_FALSE(form->ToolButtonDataTo->isVisibleTo(form));

    form->ActionNewExecute();
    EXPECT_EQ(form->ADOQuery1->fieldByName(QStringLiteral("UserID"))->asString(), QStringLiteral("0002"));
    EXPECT_FALSE(form->wwDBEdit1->isEnabled());  // the code is never typed
    typeInto(form->wwDBEdit8, QStringLiteral("Wang"));
    // A tick made in the form has to reach CBPriceQX with the same save as the name.
    form->DBCheckBoxCBPriceQX->click();
    form->ActionPostExecute();
    EXPECT_EQ(scalar(QStringLiteral("SELECT User_Name FROM Users WHERE UserID = '0002'")).toString(),
              QStringLiteral("Wang"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT CBPriceQX FROM Users WHERE UserID = '0002'")).toInt(), 1);
    // F9 belongs to another edition and is granted all the same: the grant on saving does not look
    // at Program_Name.
    EXPECT_EQ(rights(QStringLiteral("0002")), QStringLiteral("F1=1 F2=1 F3=1 F9=1"));
    EXPECT_EQ(addUser(form, QStringLiteral("Zhao")), QStringLiteral("0003"));

    // Saving an existing user grants the catalogue too.
    EXPECT_EQ(rights(QStringLiteral("0001")), QString());
    // The first user starts without rights rows, and the edit changes no field, so the rows found
    // afterwards come from the save itself.
    ASSERT_TRUE(form->ADOQuery1->locate(QStringLiteral("UserID"), QStringLiteral("0001")));
    form->ActionEditExecute();
    form->ActionPostExecute();
    EXPECT_EQ(rights(QStringLiteral("0001")), QStringLiteral("F1=1 F2=1 F3=1 F9=1"));
    // Covers the whole test: neither the inserts nor the edit may have shown a box.
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_P(UsersTest, AdministratorCannotBeDeletedFromEitherWindow)
{
    TFormUSERS *form = users();
    const QString code = addUser(form, QStringLiteral("Wang"));
    ASSERT_TRUE(form->ADOQuery1->locate(QStringLiteral("UserID"), QStringLiteral("0001")));
    form->ActionDeleteExecute();
    // One message and no question before it: the first user is refused before the usual
    // confirmation, which is why no answer was prepared.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("0001超级用户不能删除")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Users WHERE UserID = '0001'")).toInt(), 1);

    // Another user goes after the question, with its rights rows.
    ASSERT_TRUE(form->ADOQuery1->locate(QStringLiteral("UserID"), code));
    // The answer must be waiting before the deletion starts, because the question is asked inside
    // the handler.
    dialogs.answer(DialogButton::Yes);
    form->ActionDeleteExecute();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Users WHERE UserID = ?"), {code}).toInt(), 0);
    // A code that is given out again later must not find the rights of the user who had it before.
    EXPECT_EQ(rights(code), QString());
    closeAndFree(form);

    // The rights editor's record keys start, change and delete nothing.
    TFormUSERSSecurity *editor = rightsEditor(QStringLiteral("0001"));
    dialogs.clear();
    // A yes is prepared although no question is expected: if one did appear, the deletion would go
    // through and show in the count of users.
    dialogs.answer(DialogButton::Yes);
    // Triggering the actions covers the keyboard route, but a disabled action ignores a trigger.
    // The direct calls after the loop check that the handlers themselves do nothing.
    for (QAction *a : {editor->ActionDelete, editor->ActionNew, editor->ActionEdit, editor->ActionPost})
        a->trigger();
    editor->ActionDeleteExecute();
    editor->ActionNewExecute();
    EXPECT_EQ(editor->ADOQuery1->state(), DataSetState::Browse);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Users WHERE UserID = '0001'")).toInt(), 1);
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_FALSE(editor->ToolButtonNEW->isVisibleTo(editor));
    EXPECT_FALSE(editor->ToolButtonDELETE->isVisibleTo(editor));
    // Editing is shown but disabled, unlike new and delete, which are hidden altogether; closing
    // stays possible.
    EXPECT_TRUE(editor->ToolButtonEDIT->isVisibleTo(editor));
    EXPECT_FALSE(editor->ToolButtonEDIT->isEnabled());
    EXPECT_FALSE(editor->ToolButtonPOST->isEnabled());
    EXPECT_TRUE(editor->ToolButtonClose->isEnabled());
}

TEST_P(UsersTest, RightsClearedInTheTreeHideTheControlForThatUserOnly)
{
    TFormUSERS *form = users();
    // The first added user gets 0002 and the second 0003, the code used as a literal at the end of
    // the test.
    const QString user = addUser(form, QStringLiteral("Wang"));
    addUser(form, QStringLiteral("Zhao"));
    closeAndFree(form);

    TFormUSERSSecurity *editor = rightsEditor(user);
    // The edition's functions only, as a tree under the menu entry, named.
    const QModelIndex post = rightOf(editor, QStringLiteral("F3"), 2);
    ASSERT_TRUE(post.isValid());
    // The saved user has a rights row for F9, so the editor filters by edition and does not simply
    // show all rows.
    EXPECT_FALSE(rightOf(editor, QStringLiteral("F9"), 0).isValid());
    EXPECT_EQ(post.parent().data().toString(), QStringLiteral("F1"));
    EXPECT_EQ(post.siblingAtColumn(1).data().toString(), QStringLiteral("记帐"));
    EXPECT_EQ(post.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    // The tick is written to the database by setData itself; the next line reads it back without
    // any post.
    ASSERT_TRUE(editor->cxDBTreeList1->model()->setData(post, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(rights(user), QStringLiteral("F1=1 F2=1 F3=0 F9=1"));
    EXPECT_EQ(rightOf(editor, QStringLiteral("F3"), 2).data(Qt::CheckStateRole).value<Qt::CheckState>(),
              Qt::Unchecked);
    closeAndFree(editor);

    // A small window shown for each user afterwards.
    auto hiddenFor = [&](const QString &userId) {
        // The object names have to equal Control_Owner and Control_Name in the catalogue, since
        // they are what links a widget to a function.
        QWidget window;
        window.setObjectName(QStringLiteral("FormSmall"));
        auto *edit = new QPushButton(&window);
        edit->setObjectName(QStringLiteral("btnEdit"));
        auto *post = new QPushButton(&window);
        post->setObjectName(QStringLiteral("btnPost"));
        // A component set up by hand for one user stands apart from the data module's own, so two
        // users can be compared in one test.
        TZembricADOSecurity security;
        security.DatabaseConnection = conn.get();
        security.UserID = userId;
        security.ProgName = QStringLiteral("NORVIKXP");
        security.LinkStr = db->params().toLinkString();
        security.ApplySecurity(&window);
        QStringList hidden;
        // The window is never shown, so isVisible would be false for both buttons. isHidden tells
        // whether a child was hidden explicitly.
        for (QPushButton *b : {edit, post})
            if (b->isHidden())
                hidden << b->objectName();
        return hidden;
    };
    EXPECT_EQ(hiddenFor(user), QStringList{QStringLiteral("btnPost")});
    EXPECT_EQ(hiddenFor(QStringLiteral("0003")), QStringList());
}

// Choosing a user is all a click on the user list does; a tick leaves the
// row the user is at where it was.
TEST_P(UsersTest, TheRightsEditorSelectsUsersQuietlyAndKeepsItsRowOnATick)
{
    TFormUSERS *form = users();
    const QString user = addUser(form, QStringLiteral("Wang"));
    addUser(form, QStringLiteral("Zhao"));
    closeAndFree(form);

    TFormUSERSSecurity *editor = rightsEditor(user);
    dialogs.clear();
    // On the user list a double-click would open the record for editing; here it must only choose
    // the user.
    editor->cxDBTreeListDblClick();
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_FALSE(editor->ADOQuery1->isEditing());

    // The rights take the side the record rows would have taken.
    editor->resize(1000, 700);
    // Lets the layout react to the new size before the heights are compared.
    QCoreApplication::processEvents();
    EXPECT_GT(editor->cxDBTreeList1->height(), editor->PanelClient->height() * 2 / 3);

    QTreeView *tree = editor->cxDBTreeList1;
    // Every column wide enough for its caption and its texts, the first with
    // the indent of its level.
    const QAbstractItemModel *model = tree->model();
    // A walk over the tree level by level: a pair holds a parent and the depth of its children,
    // and the invalid index stands for the root.
    QList<QPair<QModelIndex, int>> pending{{QModelIndex(), 0}};
    while (!pending.isEmpty()) {
        const auto [parent, depth] = pending.takeFirst();
        for (int r = 0; r < model->rowCount(parent); ++r)
            for (int c = 0; c < model->columnCount(); ++c) {
                const QModelIndex cell = model->index(r, c, parent);
                // The tree indents its top level by one step too, so depth 0 needs one indentation
                // and depth 1 needs two. Other columns have no indent.
                const int indent = c == 0 ? tree->indentation() * (depth + 1) : 0;
                EXPECT_GE(tree->columnWidth(c), indent + tree->fontMetrics().horizontalAdvance(cell.data().toString()))
                    << cell.data().toString().toStdString();
                // Children hang on the first column of a row, so looking at the other cells would
                // find no further branches.
                if (c == 0 && model->hasChildren(cell))
                    pending.append({cell, depth + 1});
            }
    }
    // The loop above measured the cells; this one adds the captions, with the header's own
    // margins.
    for (int c = 0; c < model->columnCount(); ++c)
        EXPECT_GE(tree->columnWidth(c), tree->header()->sectionSizeHint(c)) << c;
    const QModelIndex post = rightOf(editor, QStringLiteral("F3"), 2);
    ASSERT_TRUE(post.isValid());
    // A branch the user closed to find the row stays closed after the tick.
    QModelIndex top = post.siblingAtColumn(0);
    // Climbs to the top-level entry above F3, so that the branch closed below is a different one.
    while (top.parent().isValid())
        top = top.parent();
    QString closed;
    // Closes the first other top-level entry that has children. It comes from the program's own
    // catalogue, which the editor adds beside the functions of this test.
    for (int r = 0; r < tree->model()->rowCount() && closed.isEmpty(); ++r) {
        const QModelIndex branch = tree->model()->index(r, 0);
        if (branch != top && tree->model()->hasChildren(branch)) {
            tree->collapse(branch);
            closed = branch.data().toString();
        }
    }
    // Without a closed branch, the check after the tick would prove nothing.
    ASSERT_FALSE(closed.isEmpty());
    tree->setCurrentIndex(post);
    ASSERT_TRUE(tree->model()->setData(post, Qt::Unchecked, Qt::CheckStateRole));
    // Compared by function id, since the indexes taken before the tick may no longer be valid
    // after it.
    EXPECT_EQ(tree->currentIndex().siblingAtColumn(0).data().toString(), QStringLiteral("F3"));
    EXPECT_FALSE(tree->isExpanded(rightOf(editor, closed, 0)));
    // The branch holding the ticked row must stay open, so the editor cannot pass by collapsing or
    // expanding everything.
    EXPECT_TRUE(tree->isExpanded(rightOf(editor, QStringLiteral("F3"), 0).parent()));
    EXPECT_EQ(rights(user), QStringLiteral("F1=1 F2=1 F3=0 F9=1"));
    closeAndFree(editor);
}

TEST_P(UsersTest, SelectAllClearAllAndTheGroupBoxes)
{
    TFormUSERS *form = users();
    const QString user = addUser(form, QStringLiteral("Wang"));
    const QString other = addUser(form, QStringLiteral("Zhao"));
    // Saving the first user gives it rights rows; the end of this test needs them to have
    // something to clear.
    ASSERT_TRUE(form->ADOQuery1->locate(QStringLiteral("UserID"), QStringLiteral("0001")));
    form->ActionEditExecute();
    form->ActionPostExecute();
    closeAndFree(form);
    TFormUSERSSecurity *editor = rightsEditor(user);

    QStringList boxes;
    for (QCheckBox *box : std::as_const(editor->GroupBoxes))
        boxes << box->text();
    // The order matters as well as the texts, because the boxes are used by position below.
    EXPECT_EQ(boxes, QStringList({QStringLiteral("编辑"), QStringLiteral("记帐"), QStringLiteral("取消记帐"),
                                  QStringLiteral("打印"), QStringLiteral("打印格式"), QStringLiteral("导出数据")}));

    // 全清 and 全选 reach every row of the user, whatever the edition.
    editor->BtnClearAll->click();
    EXPECT_EQ(rights(user), QStringLiteral("F1=0 F2=0 F3=0 F9=0"));
    EXPECT_EQ(rightOf(editor, QStringLiteral("F1"), 2).data(Qt::CheckStateRole).value<Qt::CheckState>(),
              Qt::Unchecked);

    // 记帐 ticked grants the post functions and the menu entries to them.
    QCheckBox *post = editor->GroupBoxes.at(1);
    // From all zeros, this sets F3 of type J and the menu entry F1, while F2 and F9 of type E stay
    // 0. Without F1, the granted function could not be reached from the menu.
    post->click();
    EXPECT_EQ(rights(user), QStringLiteral("F1=1 F2=0 F3=1 F9=0"));
    EXPECT_EQ(rightOf(editor, QStringLiteral("F3"), 2).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    // Cleared, it forbids them and leaves the menu entries granted.
    post->click();
    EXPECT_EQ(rights(user), QStringLiteral("F1=1 F2=0 F3=0 F9=0"));
    // Position 0 is 编辑. It sets F2 and also F9, so the group boxes cross editions just as the two
    // buttons do; F3 stays cleared.
    editor->GroupBoxes.at(0)->click();
    EXPECT_EQ(rights(user), QStringLiteral("F1=1 F2=1 F3=0 F9=1"));

    editor->BtnSelectAll->click();
    EXPECT_EQ(rights(user), QStringLiteral("F1=1 F2=1 F3=1 F9=1"));
    // The other user kept the grants from its own save through all the clicks above.
    EXPECT_EQ(rights(other), QStringLiteral("F1=1 F2=1 F3=1 F9=1"));

    // The administrator's rights are cleared like anyone's.
    ASSERT_TRUE(editor->ADOQuery1->locate(QStringLiteral("UserID"), QStringLiteral("0001")));
    // Moving to another user row redirects the button, so this clears the first user and leaves
    // the other rows alone.
    editor->BtnClearAll->click();
    EXPECT_EQ(rights(QStringLiteral("0001")), QStringLiteral("F1=0 F2=0 F3=0 F9=0"));
    EXPECT_EQ(rights(other), QStringLiteral("F1=1 F2=1 F3=1 F9=1"));
}

TEST_P(UsersTest, FunctionCodeEditorAddsRowsOfItsEdition)
{
    QStringList listed;
    // Runs in place of the editor's modal loop, so the whole session with the window takes place
    // in here, and its findings leave through the captured list and the database.
    TFORMSETFunctionM::execHook = [&](TFORMSETFunctionM &editor) {
        DataSet *rows = editor.dataSet();
        // The ids are collected before the insert, so the new row does not appear among them.
        for (rows->first(); !rows->eof(); rows->next())
            listed << rows->fieldByName(QStringLiteral("Function_Id"))->asString().trimmed();
        editor.navigate(TFORMSETFunctionM::Nav::Insert);
        typeInto(editor.DBEditDesc, QStringLiteral("PrintStyle"));
        typeInto(editor.DBEditOwner, QStringLiteral("FormSmall"));
        editor.navigate(TFORMSETFunctionM::Nav::Post);
        // The type is changed in the tree and written at once.
        const QAbstractItemModel *model = editor.cxDBTreeList1->model();
        // Read after the post, when the new row is still the current one and has its generated id.
        // The tree is then searched by it.
        const QString id = rows->fieldByName(QStringLiteral("Function_Id"))->asString();
        const QModelIndexList hit = model->match(model->index(0, 0), Qt::DisplayRole, id, 1,
                                                 Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_FALSE(hit.isEmpty());
        // A function that returns a value cannot use ASSERT, so a missing row is reported and then
        // skipped.
        if (!hit.isEmpty()) {
            // Column 6 holds the type. No post follows the change, so the X found in the table at
            // the end was written by setData.
            EXPECT_TRUE(editor.cxDBTreeList1->model()->setData(hit.first().siblingAtColumn(6), QStringLiteral("X")));
            EXPECT_FALSE(model->flags(hit.first().siblingAtColumn(1)) & Qt::ItemIsEditable);
        }
        editor.BitBtnClose->click();
        return editor.result();
    };
    // The editor is reached through a registered command, so the hook has to be in place before
    // this call.
    FormRegistry::runCommand(QStringLiteral("ShowFunctionCodes"), {}, QString());
    EXPECT_EQ(listed, QStringList({QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3")}));
    // The id is generated, so the description typed above is what finds the new row.
    QSqlQuery q = conn->exec(QStringLiteral("SELECT Function_Id, Program_Name, Control_Type FROM FunctionM "
                                            "WHERE Function_Desc = ?"),
                             {QStringLiteral("PrintStyle")});
    ASSERT_TRUE(q.next());
    EXPECT_FALSE(q.value(0).toString().trimmed().isEmpty());
    // The edition was not typed in: the editor fills it in, and without it the new row would be
    // missing from its own list.
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("NORVIKXP"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("X"));
}

NORVIK_ENGINE_TESTS(UsersTest);
