/*
 * Collects what user rights can cover and adds the missing entries to the FunctionM table.
 * entries() lists the top menus, then the menu items, then the commands of the registered forms,
 * which it builds only to read their actions and buttons. sync() compares that list with the
 * stored rows by owner and control, inserts what is absent under new keys, and then calls GrantAll
 * for each user, all within one transaction. The order of the list matters, since a row needs the
 * key of its parent.
 */
#include "RightsCatalogue.h"
#include "database/SecurityProcedures.h"
#include "database/KeyProcedures.h"

#include "FormRegistry.h"
#include "UFrmMain.h"
#include "ZembricADOSecurity.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

#include <QAbstractButton>
#include <QAction>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QWidget>

#include <memory>

namespace RightsCatalogue {

namespace {

const QString kMainOwner = QStringLiteral("FrmMain");
// Parent id of top-level rows, and of a row whose parent cannot be found.
const QString kRoot = QStringLiteral("-1");

// Mnemonic marks and spacing differ between forms, so "&打 印" and "打印" have to compare equal.
QString plainCaption(QString caption)
{
    caption.remove(QLatin1Char('&'));
    caption.remove(QLatin1Char(' '));
    return caption.trimmed();
}

// Owner, then control, without regard to case: how ApplySecurity matches them.
QString keyOf(const QString &owner, const QString &control)
{
    return owner.toLower() + QLatin1Char('/') + control.toLower();
}

// Each call draws a new key, so it is called only for a row about to be inserted.
QString drawKey(SqlConnection &c)
{
    return KeyCall::RowKey.call(c, {QStringLiteral("FunctionM")}).key.trimmed();
}

} // namespace

QString controlType(const QString &caption)
{
    // The whole caption has to match, so "取消" (E) and "取消记帐" (C) stay apart. An unlisted caption
    // gives an empty string, which formEntries takes as not covered.
    static const QHash<QString, QString> letters{
        {QStringLiteral("新增"), QStringLiteral("E")},     {QStringLiteral("修改"), QStringLiteral("E")},
        {QStringLiteral("删除"), QStringLiteral("E")},     {QStringLiteral("取消"), QStringLiteral("E")},
        {QStringLiteral("保存"), QStringLiteral("E")},     {QStringLiteral("记帐"), QStringLiteral("J")},
        {QStringLiteral("记账"), QStringLiteral("J")},     {QStringLiteral("取消记帐"), QStringLiteral("C")},
        {QStringLiteral("取消记账"), QStringLiteral("C")}, {QStringLiteral("打印"), QStringLiteral("P")},
        {QStringLiteral("打印格式"), QStringLiteral("X")}, {QStringLiteral("导出"), QStringLiteral("D")},
        {QStringLiteral("导出数据"), QStringLiteral("D")},
    };
    return letters.value(plainCaption(caption));
}

// Actions are gone through before buttons, so that of an action and a button with the same caption
// the action is kept.
QList<Entry> formEntries(QWidget *form, const QString &formName, const QString &parent)
{
    QList<Entry> out;
    QSet<QString> captions;
    const auto add = [&](QObject *control, const QString &caption) {
        const QString type = controlType(caption);
        // A control without an object name could not be found again by Control_Name, and
        // findChildren also reaches nested objects that IsOwnedBy does not count as the form's.
        if (type.isEmpty() || control->objectName().isEmpty() || !TZembricADOSecurity::IsOwnedBy(control, form))
            return;
        // A button standing for an action is forbidden with it.
        if (captions.contains(plainCaption(caption)))
            return;
        // Recorded only for an accepted control, so an unnamed action does not keep its named
        // button out.
        captions << plainCaption(caption);
        out << Entry{formName, control->objectName(), type,
                     form->windowTitle().isEmpty() ? plainCaption(caption)
                                                   : form->windowTitle() + QLatin1Char('-') + plainCaption(caption),
                     parent};
    };
    for (QAction *a : form->findChildren<QAction *>())
        add(a, a->text());
    for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
        add(b, b->text());
    return out;
}

QList<Entry> entries()
{
    QList<Entry> out;
    for (const auto &[name, caption] : TFrmMain::topMenus())
        out << Entry{kMainOwner, name, QStringLiteral("H"), caption, QString()};
    QHash<QString, QString> openedBy;   // form name (lower case) -> first menu item opening it
    for (const QString &item : TFrmMain::menuItemNames()) {
        out << Entry{kMainOwner, item, QStringLiteral("H"), TFrmMain::menuCaption(item), TFrmMain::menuTopName(item)};
        const QString form = TFrmMain::menuFormName(item).toLower();
        // When several menu items open the same form, the first one becomes the parent of its
        // commands.
        if (!form.isEmpty() && !openedBy.contains(form))
            openedBy.insert(form, item);
    }
    for (const QString &className : FormRegistry::openableClasses()) {
        if (!FormRegistry::isRegistered(className))
            continue;
        // The leading letter is dropped: TFORMSTART is entered as FORMSTART.
        const QString formName = FormRegistry::registeredName(className).mid(1);
        // Building a form runs its constructor, including any queries made there; the form is
        // deleted again at the end of the round.
        std::unique_ptr<QWidget> form(FormRegistry::create(className));
        if (!form)
            continue;
        form->setObjectName(formName);
        // A form that no menu item opens gets an empty parent and so ends up at the root.
        out << formEntries(form.get(), formName, openedBy.value(formName.toLower()));
    }
    return out;
}

void sync(SqlConnection &c, const QString &progName)
{
    // The forms are built before the transaction begins, so their own work stays out of it.
    const QList<Entry> wanted = entries();
    TransactionScope transaction(c);
    QHash<QString, QString> ids;    // owner/control -> Function_Id
    QSqlQuery stored = c.exec(
        QStringLiteral("SELECT Function_Id, Control_Owner, Control_Name FROM FunctionM WHERE Program_Name = ?"),
        {progName});
    while (stored.next())
        ids.insert(keyOf(stored.value(1).toString().trimmed(), stored.value(2).toString().trimmed()),
                   stored.value(0).toString().trimmed());
    // Parents come before their children in the list, so their keys are known.
    for (const Entry &e : wanted) {
        const QString key = keyOf(e.owner, e.control);
        if (ids.contains(key))
            continue;
        const QString id = drawKey(c);
        // The parent of a form's command is a main menu item, hence the lookup under kMainOwner.
        const QString parent = e.parent.isEmpty() ? kRoot : ids.value(keyOf(kMainOwner, e.parent), kRoot);
        c.execCommand(QStringLiteral("INSERT INTO FunctionM (Function_Id, Parent_Function_Id, Program_Name, "
                                     "Function_Desc, Control_Owner, Control_Name, Control_Type) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {id, parent, progName, e.desc.left(50), e.owner, e.control, e.type});
        // Lets later children find this row as their parent and keeps a repeated entry from being
        // inserted twice.
        ids.insert(key, id);
    }
    QSqlQuery users = c.exec(QStringLiteral("SELECT UserID FROM Users"));
    // The user ids are read to the end before the procedure is called on the same connection.
    QStringList userIds;
    while (users.next())
        userIds << users.value(0).toString().trimmed();
    for (const QString &user : std::as_const(userIds)) {
        SecurityCall::GrantAll.call(c, {user});
    }
    // Reached only when every insert and grant has gone through without an exception.
    transaction.commit();
}

} // namespace RightsCatalogue
