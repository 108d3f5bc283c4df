#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TFormRoot;

// The form classes that can be opened by name, and the commands of later
// subsystems that the main menu calls. Names are compared without regard to
// case. The subsystems register their own forms and commands at start-up;
// core knows none of them, so a name nobody registered is a function that is
// not available yet.
class FormRegistry
{
public:
    using Creator = std::function<QWidget *()>;
    using Command = std::function<void(const QStringList &args)>;

    // className is "T" + the form name, for example "TFormXSCKBILL".
    static void registerForm(const QString &className, Creator creator);
    static void unregisterForm(const QString &className);

    // A subsystem's table of forms: FormRegistry::entry<TFormGOODS>().
    struct FormEntry
    {
        QString className;
        Creator creator;
    };
    template <typename Form>
    static FormEntry entry(const char *className)
    {
        return {QString::fromLatin1(className), [] { return static_cast<QWidget *>(new Form); }};
    }
    // The entry under the form's own class name.
    template <typename Form>
    static FormEntry entry()
    {
        static_assert(QtPrivate::HasQ_OBJECT_Macro<Form>::Value, "the form names itself through Q_OBJECT");
        return entry<Form>(Form::staticMetaObject.className());
    }
    // A form that registers itself where it is declared, in its
    // subsystem's table of forms, which the subsystem registers at start-up:
    //   const FormRegistry::Declared<TFormXSCKBILL> declared(DocumentFormTable);
    template <typename Form>
    struct Declared
    {
        explicit Declared(const char *table) { declare(table, entry<Form>()); }
    };
    static void declare(const char *table, FormEntry entry);
    // The forms declared in that table, by class name.
    static QList<FormEntry> declared(const char *table);
    static void registerForms(const QList<FormEntry> &entries);
    static void unregisterForms(const QList<FormEntry> &entries);
    static bool isRegistered(const QString &className);
    // A new instance, or nullptr when the class is not registered.
    static QWidget *create(const QString &className);
    // The registered spelling of a class name, or an empty text.
    static QString registeredName(const QString &className);

    static void registerCommand(const QString &name, Command command);
    static void unregisterCommand(const QString &name);
    static bool hasCommand(const QString &name);
    // Runs a registered command; a missing one refuses as not available.
    static void runCommand(const QString &name, const QStringList &args,
                           const QString &functionName);

    // Every form class the main window can open by name.
    static const QStringList &openableClasses();
};

// The refusal of a function whose form or command is not built: an
// information box "“<function>”功能尚未提供" and a silent abort.
[[noreturn]] void RefuseNotYetAvailable(const QString &functionName);

// Opens a fresh instance of the form "T" + formName, maximised in the main
// window's MDI area, with its caption on its window-bar button. An open
// instance of that name is closed first; when it refuses (the user cancelled
// its save question) nothing is opened and the command ends silently.
// Mode 1 hands the two query texts to the new form through Global; any other
// mode hands over "1=1", that is nothing. An unregistered name refuses as not
// available, naming functionName (the form name when empty).
QWidget *OpenFormByName(const QString &formName, const QString &masterSql,
                        const QString &detailSql, int mode,
                        const QString &functionName = QString());

// The open instance of a form name (not one that is closing), or nullptr.
QWidget *FindOpenForm(const QString &formName);

// The form's caption and its window-bar button's caption.
void SetFormCaption(QWidget *form, const QString &caption);
