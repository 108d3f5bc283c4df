#include "DocumentForms.h"

#include "UDLGFormCLIENTYYYYMMDD_BJ.h"
#include "UDLGFormSTORELEDGER_BJ.h"
#include "UDLGFormXSDDMX.h"
#include "UFormCGDDBILL.h"
#include "UFormCGFKBILL.h"
#include "UFormCGFPBILL.h"
#include "UFormCGTHBILL.h"
#include "UFormMOVEBILL.h"
#include "UFormStoreDouble2005.h"
#include "UFormStoreFYKZBILL.h"
#include "UFormYunFeiFKBILL.h"
#include "UFormStoreDouble.h"
#include "UFormXSCKBILL.h"
#include "UFormXSDDBILL.h"
#include "UFormCKDBBILL.h"
#include "UFormCKPDBILL.h"
#include "UFormCSHBILL.h"
#include "UFormQTCKBILL.h"
#include "UFormQTRKBILL.h"
#include "UFormQGDBILL.h"
#include "UFormQGADBILL.h"
#include "UFormJGDBILL.h"
#include "UFormXSFPBILL.h"
#include "UFormXSSKBILL.h"
#include "UFormXSTHBILL.h"

#include "core/FormRegistry.h"

namespace {

const QList<FormRegistry::FormEntry> &forms()
{
    static const QList<FormRegistry::FormEntry> list = {
        FormRegistry::entry<TFormXSCKBILL>(),
        FormRegistry::entry<TFormStoreDouble>(),
        FormRegistry::entry<TFormXSDDBILL>(),
        FormRegistry::entry<TFormCGDDBILL>(),
        FormRegistry::entry<TFormMOVEBILL>(),
        FormRegistry::entry<TFormYunFeiFKBILL>(),
        FormRegistry::entry<TFormStoreFYKZBILL>(),
        FormRegistry::entry<TFormStoreDouble2005>(),
        FormRegistry::entry<TFormQTRKBILL>(),
        FormRegistry::entry<TFormQTCKBILL>(),
        FormRegistry::entry<TFormCKDBBILL>(),
        FormRegistry::entry<TFormCKPDBILL>(),
        FormRegistry::entry<TFormCSHBILL>(),
        FormRegistry::entry<TFormQGDBILL>(),
        FormRegistry::entry<TFormQGADBILL>(),
        FormRegistry::entry<TFormJGDBILL>(),
        FormRegistry::entry<TFormXSSKBILL>(),
        FormRegistry::entry<TFormCGFKBILL>(),
        FormRegistry::entry<TFormXSFPBILL>(),
        FormRegistry::entry<TFormCGFPBILL>(),
        FormRegistry::entry<TFormXSTHBILL>(),
        FormRegistry::entry<TFormCGTHBILL>(),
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
