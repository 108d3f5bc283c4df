/*
 * Keeps one table of form creators and one of commands, both looked up by upper-cased name, and
 * opens forms through the first. Forms declared during static initialisation gather in separate
 * named tables, and become openable only once declared() is read and the result is passed to
 * registerForms(). OpenFormByName then ties the parts together: it checks the registration, leaves
 * the query texts in Global, closes an open instance, creates the new form and shows it maximised.
 * A refusal or a cancelled close leaves by a SilentAbort exception, so callers need no result to
 * test for it.
 */
#include "FormRegistry.h"

#include "UFormRootP.h"
#include "b_Global.h"
#include "database/BillKinds.h"
#include "platform/Exceptions.h"
#include "platform/WindowBar.h"

#include <QApplication>
#include <QHash>
#include <QMap>
#include <QMdiArea>
#include <QPointer>
#include <QMdiSubWindow>

namespace {

// The hash key is upper-cased, so the entry keeps the spelling given at registration;
// registeredName() returns it.
struct Entry
{
    QString name;
    FormRegistry::Creator creator;
};

// A static inside the function is built on first use, so the table exists before the first insert
// even when another static initialiser makes that call.
QHash<QString, Entry> &forms()
{
    static QHash<QString, Entry> registry;
    return registry;
}

// Separate from the forms, so a command and a form may bear the same name without one replacing
// the other.
QHash<QString, FormRegistry::Command> &commands()
{
    static QHash<QString, FormRegistry::Command> registry;
    return registry;
}

// Inserts and lookups in both tables must go through this, or a name would be missed by its case:
// "TFormGOODS" and "TFormGoods" both become "TFORMGOODS".
QString key(const QString &name) { return name.toUpper(); }

const QString kNothingHandedOver = QStringLiteral("1=1");

// Recognises a form by its object name, which OpenFormByName sets. A TFormRoot that is already
// closing does not count, so that it is neither returned as open nor closed twice; a widget of
// another class counts by its name alone.
bool isOpenInstance(const QWidget *w, const QString &formName)
{
    if (!w || w->objectName().compare(formName, Qt::CaseInsensitive) != 0)
        return false;
    const auto *form = qobject_cast<const TFormRoot *>(w);
    return !form || !form->isClosing();
}

// Must run before the form is created, since the form takes no arguments and Global is the only
// way the texts travel. Without Global nothing is handed over.
void handOver(const QString &formName, const QString &masterSql, const QString &detailSql, int mode)
{
    if (!Global)
        return;
    if (mode == 1) {
        Global->OpenMasterSQL = masterSql;
        Global->OpenDetailSQL = detailSql;
        // The third query is set only for a bill kind with a sub-detail table. The table name is
        // put into the text because a name cannot be bound, while :BILLID stays a parameter for
        // the form to fill.
        const BillKind *kind = BillKinds::byForm(formName);
        if (kind && !kind->subDetail.isEmpty())
            Global->OpenSubDetailSQL =
                QStringLiteral(" select * from %1 where BILLID=:BILLID ORDER BY ITEMNO ").arg(kind->subDetail);
    } else {
        Global->OpenMasterSQL = kNothingHandedOver;
        Global->OpenDetailSQL = kNothingHandedOver;
    }
}

// Returns false when the window refuses to close. A TFormRoot closes by its own closeForm();
// another widget inside an MDI sub-window is closed through that frame, so that no empty frame
// stays behind.
bool closeInstance(QWidget *w)
{
    if (auto *form = qobject_cast<TFormRoot *>(w))
        return form->closeForm();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        return sub->close();
    return w->close();
}

} // namespace

// Registering a name again, in whatever case, replaces the earlier creator and spelling.
void FormRegistry::registerForm(const QString &className, Creator creator)
{
    forms().insert(key(className), Entry{className, std::move(creator)});
}

void FormRegistry::unregisterForm(const QString &className)
{
    forms().remove(key(className));
}

namespace {

// Filled while the program starts, before main: keyed by table, each in
// class-name order so that registration does not follow the link order.
QHash<QString, QMap<QString, FormRegistry::FormEntry>> &declaredTables()
{
    static QHash<QString, QMap<QString, FormRegistry::FormEntry>> tables;
    return tables;
}

} // namespace

// The name is copied out first because the entry is moved in the same call that uses the name as
// key. Declaring a class twice in one table keeps the later entry.
void FormRegistry::declare(const char *table, FormEntry entry)
{
    const QString name = entry.className;
    declaredTables()[QLatin1String(table)].insert(name, std::move(entry));
}

// value() works on a missing key without adding it, so a table nobody declared into gives an empty
// list.
QList<FormRegistry::FormEntry> FormRegistry::declared(const char *table)
{
    return declaredTables().value(QLatin1String(table)).values();
}

void FormRegistry::registerForms(const QList<FormEntry> &entries)
{
    for (const FormEntry &e : entries)
        registerForm(e.className, e.creator);
}

void FormRegistry::unregisterForms(const QList<FormEntry> &entries)
{
    for (const FormEntry &e : entries)
        unregisterForm(e.className);
}

bool FormRegistry::isRegistered(const QString &className)
{
    return forms().contains(key(className));
}

// The caller takes over the new widget. A null result can also come from the creator itself, which
// is why OpenFormByName tests it even after isRegistered().
QWidget *FormRegistry::create(const QString &className)
{
    const auto it = forms().constFind(key(className));
    return it == forms().cend() ? nullptr : it->creator();
}

// An unknown class yields a default Entry, whose name is empty.
QString FormRegistry::registeredName(const QString &className)
{
    return forms().value(key(className)).name;
}

void FormRegistry::registerCommand(const QString &name, Command command)
{
    commands().insert(key(name), std::move(command));
}

void FormRegistry::unregisterCommand(const QString &name)
{
    commands().remove(key(name));
}

bool FormRegistry::hasCommand(const QString &name)
{
    return commands().contains(key(name));
}

// RefuseNotYetAvailable never returns, so the iterator is not used when it stands at the end.
void FormRegistry::runCommand(const QString &name, const QStringList &args, const QString &functionName)
{
    const auto it = commands().constFind(key(name));
    if (it == commands().cend())
        RefuseNotYetAvailable(functionName);
    // A copy: the command may unregister itself.
    const Command command = *it;
    command(args);
}

// The message needs Global, but the exception is thrown either way, so code after a call is never
// reached.
void RefuseNotYetAvailable(const QString &functionName)
{
    if (Global)
        Global->Dialog.ShowInformation(QStringLiteral("“%1”功能尚未提供").arg(functionName));
    throw SilentAbort();
}

// Returns the form itself, not the sub-window around it. The MDI area is searched first.
QWidget *FindOpenForm(const QString &formName)
{
    if (QMdiArea *area = MdiHost::area()) {
        for (QMdiSubWindow *sub : area->subWindowList())
            if (isOpenInstance(sub->widget(), formName))
                return sub->widget();
    }
    // Forms inside the area are children of their frames and not top-level; this finds those shown
    // as windows of their own.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (isOpenInstance(w, formName))
            return w;
    return nullptr;
}

QWidget *OpenFormByName(const QString &formName, const QString &masterSql,
                        const QString &detailSql, int mode, const QString &functionName)
{
    // "FormXSCKBILL" becomes "TFormXSCKBILL". The check comes first, so an unavailable function
    // leaves Global and any open instance untouched.
    const QString className = QLatin1Char('T') + formName;
    if (!FormRegistry::isRegistered(className))
        RefuseNotYetAvailable(functionName.isEmpty() ? formName : functionName);

    handOver(formName, masterSql, detailSql, mode);
    QPointer<QObject> replaced;
    if (QWidget *open = FindOpenForm(formName)) {
        // Remembers the frame where there is one, since that is the object the area manages. The
        // QPointer turns null if closing deletes it at once.
        replaced = open->parentWidget() ? static_cast<QObject *>(open->parentWidget()) : open;
        if (!closeInstance(open))
            throw SilentAbort();
    }

    QWidget *form = FormRegistry::create(className);
    if (!form)
        throw Exception(QStringLiteral("窗体%1无法创建").arg(formName));
    // The registered spelling without the "T": the name the next opening looks for.
    form->setObjectName(FormRegistry::registeredName(className).mid(1));

    // With an MDI area the form is moved into a sub-window, which is then the window to maximise
    // and show; without one the form is its own frame.
    QWidget *frame = form;
    if (QMdiArea *area = MdiHost::area())
        frame = area->addSubWindow(form);
    // Added to the present state rather than replacing it, and set before show() so that the
    // window appears maximised straight away.
    frame->setWindowState(frame->windowState() | Qt::WindowMaximized);
    // Passes on the title the form gave itself, so that the window-bar button gets it too.
    SetFormCaption(form, form->windowTitle());
    frame->show();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame)) {
        // The new sub-window is the context of the connection below, so the connection ends with
        // it and cannot activate a window that is gone.
        QMdiArea *area = sub->mdiArea();
        area->setActiveSubWindow(sub);
        // The replaced instance goes later and the area then activates the
        // window before it: the new one must stay in front.
        if (replaced)
            QObject::connect(replaced, &QObject::destroyed, sub, [area, sub] { area->setActiveSubWindow(sub); });
    }
    return form;
}

// Change captions through this function: setting the window title alone would not reach the bar.
// Without a bar only the title changes.
void SetFormCaption(QWidget *form, const QString &caption)
{
    form->setWindowTitle(caption);
    if (WindowBar *bar = MdiHost::bar())
        bar->setCaption(form, caption);
}

// A fixed list that opening does not consult: OpenFormByName asks the registry, so a class named
// here can still be refused as not available. It is built at the first call and the reference
// stays valid afterwards.
const QStringList &FormRegistry::openableClasses()
{
    static const QStringList classes{
        QStringLiteral("TFormCGTHBILL"), QStringLiteral("TFormYYYYMMBILLCX"),
        QStringLiteral("TFormEMPTYPE"), QStringLiteral("TFormDBMXB"),
        QStringLiteral("TFormSTOREHZB"), QStringLiteral("TFormStoreFYKZBILL"),
        QStringLiteral("TFormXSSKBILL"), QStringLiteral("TFormCKDBBILL"),
        QStringLiteral("TFormStoreDouble"), QStringLiteral("TFormCKPDBILL"),
        QStringLiteral("TFormGOODS"), QStringLiteral("TFormQTRKBILL"),
        QStringLiteral("TFormSTOREMXB"), QStringLiteral("TFormBANKYYYYMMDD"),
        QStringLiteral("TFormCLIENTXSCKMLR"), QStringLiteral("TFormGOODSXSCKMLRMXB"),
        QStringLiteral("TFormXSCKBILLMLR"), QStringLiteral("TFormUSERS"),
        QStringLiteral("TFormQTCKBILL"), QStringLiteral("TFormJGDBILL"),
        QStringLiteral("TFormQGDBILL"), QStringLiteral("TFormGoodsPrice"),
        QStringLiteral("TFormEMPLOY"), QStringLiteral("TFormSTORELEDGER"),
        QStringLiteral("TFORMCGWSET"), QStringLiteral("TFormSTORELEDGER_XIAN"),
        QStringLiteral("TFormSTORELEDGER_QTY"), QStringLiteral("TFormSTORE"),
        QStringLiteral("TFormVENDOR"), QStringLiteral("TFormCKMXB"),
        QStringLiteral("TFormUpgradeDB"), QStringLiteral("TFormQGADBILL"),
        QStringLiteral("TFormBUMEN"), QStringLiteral("TFormAREA"), QStringLiteral("TFORMSTART"),
        QStringLiteral("TFormYunShuDW"), QStringLiteral("TFORMCW_START"),
        QStringLiteral("TFormCWPingZBILL"), QStringLiteral("TFormCW_RJZINOUTMXB"),
        QStringLiteral("TFormCW_INOUTMXB"), QStringLiteral("TFormCW_ZongFenLeiZhang"),
        QStringLiteral("TFormCW_KeMuHZB"), QStringLiteral("TFormCW_KeMuYuEHZB"),
        QStringLiteral("TFormCW_ShiSuanPHB"), QStringLiteral("TFormCW_LiRunBiaoMBBILL"),
        QStringLiteral("TFormCW_LiRunBiaoBILL"), QStringLiteral("TFormCW_ZiChanFZBMBBILL"),
        QStringLiteral("TFormCW_ZiChanFZBBILL"), QStringLiteral("TFormCW_XianJIN"),
        QStringLiteral("TFormCW_XianJinLLBiaoMBBILL"), QStringLiteral("TFormCW_XianJinLLBiaoBILL"),
        QStringLiteral("TFormCW_PingZhengSH"), QStringLiteral("TFormCW_PingZhengCZ"),
        QStringLiteral("TFormCW_XianJINLXM"), QStringLiteral("TFormUNIT"),
        QStringLiteral("TFormDoubleTable"), QStringLiteral("TFormDBHZTJB"),
        QStringLiteral("TFormCSHBILL"), QStringLiteral("TFormXSCKBILL"),
        QStringLiteral("TFormQTSRMXB"), QStringLiteral("TFormChanDi"),
        QStringLiteral("TFormCaiZhi"), QStringLiteral("TFormPDHZTJB"),
        QStringLiteral("TFormXSTHBILL"), QStringLiteral("TFormXSDDBILL"),
        QStringLiteral("TFormCGDDBILL"), QStringLiteral("TFormXSFPBILL"),
        QStringLiteral("TFormRKHZTJB"), QStringLiteral("TFormRKMXB"),
        QStringLiteral("TFormCKHZTJB"), QStringLiteral("TFormPDMXB"),
        QStringLiteral("TFormCLIENTYYYYMMDD"), QStringLiteral("TFormClient"),
        QStringLiteral("TFormYunShuQingDan"), QStringLiteral("TFormXSFaPiaoTJB"),
        QStringLiteral("TFormCGFaPiaoTJB"), QStringLiteral("TFormCGFPBILL"),
        QStringLiteral("TFormGoodsType"), QStringLiteral("TFrmSTORE_Calculate_Aprice"),
        QStringLiteral("TFormUSERSSecurity"), QStringLiteral("TFrmYueJie"),
        QStringLiteral("TFrmYueJieDel"), QStringLiteral("TFormCLIENTXSCKMXB"),
        QStringLiteral("TFormStoreDoubleHZTJB"), QStringLiteral("TFormTPHZB"),
        QStringLiteral("TFormXSMXB"), QStringLiteral("TFormCGMXB"), QStringLiteral("TFormXSWSBILL"),
        QStringLiteral("TFormVENDORINOUTMXBREP"), QStringLiteral("TFormBANKINOUTMXBREP"),
        QStringLiteral("TFormStoreDoubleMXB"), QStringLiteral("TFormXSCKBILLHZTJB"),
        QStringLiteral("TFormYunShuDWINOUTMXBREP"), QStringLiteral("TFormCGWFBILL"),
        QStringLiteral("TFormRUKUTYPE"), QStringLiteral("TFormCHUKUTYPE"),
        QStringLiteral("TFormVENDORCGDDMXB"), QStringLiteral("TFormVENDORYYYYMMDD"),
        QStringLiteral("TFormMOVEBILL"), QStringLiteral("TFormStoreDouble2005"),
        QStringLiteral("TFormINTYPE"), QStringLiteral("TFormVENDORCGRKMXB"),
        QStringLiteral("TFormVENDORCGRKHZTJB"), QStringLiteral("TFormYunShuDWYYYYMMDD"),
        QStringLiteral("TFormZhaiYao"), QStringLiteral("TCW_FormCSH"),
        QStringLiteral("TFormGoodsPriceBATCH"), QStringLiteral("TFormCLIENTXSDDMXB"),
        QStringLiteral("TFormCLIENTXSCKHZTJB"), QStringLiteral("TFormXSCKDayBB"),
        QStringLiteral("TFormXSCKMonthBB"), QStringLiteral("TFormGOODSCGDDMXB"),
        QStringLiteral("TFormGOODSXSDDMXB"), QStringLiteral("TFormXSCKBILLMXB"),
        QStringLiteral("TFormQTSRBILLTREE"), QStringLiteral("TFormFYKZBILLTREE"),
        QStringLiteral("TFormFYKZMXB"), QStringLiteral("TFormPAYTYPE"),
        QStringLiteral("TFormXSCKBILLMLRHZB"), QStringLiteral("TFormGOODS_STOREMXB"),
        QStringLiteral("TFormBANK"), QStringLiteral("TFormCLIENTINOUTMXBREP"),
        QStringLiteral("TFormCGFKBILL"), QStringLiteral("TFormOUTTYPE"),
        QStringLiteral("TFormYunFeiFKBILL")
    };
    return classes;
}
