#pragma once

#include <QList>
#include <QString>

class QWidget;
class SqlConnection;

// The catalogue of what rights can forbid (FunctionM): every item of the
// main menu and the commands of every form that can be opened by name
// (edit, post, cancel posting, print, print format, export), with the menu
// item that opens a form as the parent of its commands.
namespace RightsCatalogue {

struct Entry
{
    QString owner;      // Control_Owner: "FrmMain" or the form's name
    QString control;    // Control_Name: the menu item, action or button
    QString type;       // Control_Type: H, E, J, C, P, X or D
    QString desc;       // Function_Desc
    QString parent;     // the control of the parent row ("" at the root)
};

// The letter of a command by its caption ("记帐" -> "J"); empty when rights
// do not cover it (navigation, close, refresh).
QString controlType(const QString &caption);

// The commands of one form that rights cover: its actions, and its buttons
// that no action of the same caption stands for.
QList<Entry> formEntries(QWidget *form, const QString &formName, const QString &parent);

// The menu items and the commands of every form registered now.
QList<Entry> entries();

// Adds the missing FunctionM rows of the edition and gives every user the
// Security rows of them (allowed); rows already there keep their keys and
// every right granted or withdrawn.
void sync(SqlConnection &connection, const QString &progName);

} // namespace RightsCatalogue
