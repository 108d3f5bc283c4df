/*
 * Each box is a DialogRequest filled in and handed to the dialog service, and the question methods
 * turn its answer into a bool or a number. AbortWithWarning shows its notice through Global, which
 * starts as null and is tested first. GlobalScope swaps in its own object and later puts the
 * previous pointer back.
 */
#include "b_Global.h"

#include "platform/Exceptions.h"

TGlobal *Global = nullptr;

QString ApplicationTitle()
{
    return QStringLiteral("【ZembricNorvik2016专业版】");
}

void TAccessDialog::ShowWarning(const QString &text) { ShowMsgBox(text, 0); }
void TAccessDialog::ShowError(const QString &text) { ShowMsgBox(text, 1); }
void TAccessDialog::ShowInformation(const QString &text) { ShowMsgBox(text, 2); }

void TAccessDialog::ShowMsgBox(const QString &text, int kind)
{
    DialogRequest r;
    r.icon = kind == 0 ? DialogIcon::Warning
           : kind == 1 ? DialogIcon::Error
           : kind == 2 ? DialogIcon::Information
                       : DialogIcon::None;
    r.caption = ApplicationTitle();
    r.text = text;
    r.buttons = {DialogButton::Ok};
    r.defaultButton = DialogButton::Ok;
    DialogService::instance().show(r);
}

bool TAccessDialog::AskYesNo(const QString &text, const QString &caption)
{
    DialogRequest r;
    r.icon = DialogIcon::Information;
    r.caption = caption;
    r.text = text;
    r.buttons = {DialogButton::Yes, DialogButton::No};
    r.defaultButton = DialogButton::No;
    return DialogService::instance().show(r) == DialogButton::Yes;
}

int TAccessDialog::AskYesNoCancel(const QString &text, const QString &caption)
{
    DialogRequest r;
    r.icon = DialogIcon::Information;
    r.caption = caption;
    r.text = text;
    r.buttons = {DialogButton::Yes, DialogButton::No, DialogButton::Cancel};
    r.defaultButton = DialogButton::No;
    switch (DialogService::instance().show(r)) {
    case DialogButton::Yes: return 0;
    case DialogButton::No: return 1;
    default: return 2;
    }
}

GlobalScope::GlobalScope()
    : m_global(std::make_unique<TGlobal>()), m_previous(Global)
{
    // m_previous took the old pointer in the initialiser list, before this overwrites it, so
    // nested scopes must end in reverse order.
    Global = m_global.get();
}

GlobalScope::~GlobalScope()
{
    Global = m_previous;
}

void AbortWithWarning(const QString &text)
{
    // Without a Global the notice is lost, but the throw still ends the command;
    // TAccessDB::guarded passes SilentAbort on without a second box.
    if (Global)
        Global->Dialog.ShowWarning(text);
    throw SilentAbort();
}
