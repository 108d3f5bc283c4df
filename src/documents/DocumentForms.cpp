#include "DocumentForms.h"

#include "UDLGFormCLIENTYYYYMMDD_BJ.h"
#include "UDLGFormSTORELEDGER_BJ.h"
#include "UDLGFormXSDDMX.h"
#include "UFormCGDDBILL.h"
#include "UFormStoreDouble.h"
#include "UFormXSCKBILL.h"
#include "UFormXSDDBILL.h"

#include "core/FormRegistry.h"

namespace {

const QList<FormRegistry::FormEntry> &forms()
{
    static const QList<FormRegistry::FormEntry> list = {
        FormRegistry::entry<TFormXSCKBILL>("TFormXSCKBILL"),
        FormRegistry::entry<TFormStoreDouble>("TFormStoreDouble"),
        FormRegistry::entry<TFormXSDDBILL>("TFormXSDDBILL"),
        FormRegistry::entry<TFormCGDDBILL>("TFormCGDDBILL"),
    };
    return list;
}

} // namespace

void registerDocumentForms()
{
    FormRegistry::registerForms(forms());
    registerOrderLineDialogs();
    FormRegistry::registerCommand(QStringLiteral("ShowStockAlarm"), [](const QStringList &) { ShowStockAlarmDialog(); });
}

void unregisterDocumentForms()
{
    FormRegistry::unregisterForms(forms());
    unregisterOrderLineDialogs();
    FormRegistry::unregisterCommand(QStringLiteral("ShowStockAlarm"));
}

void ShowStartupAlarms()
{
    (new TDLGFormSTORELEDGER_BJ)->show();
    (new TDLGFormCLIENTYYYYMMDD_BJ)->show();
}
