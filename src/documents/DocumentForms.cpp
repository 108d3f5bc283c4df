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
        FormRegistry::entry<TFormXSCKBILL>("TFormXSCKBILL"),
        FormRegistry::entry<TFormStoreDouble>("TFormStoreDouble"),
        FormRegistry::entry<TFormXSDDBILL>("TFormXSDDBILL"),
        FormRegistry::entry<TFormCGDDBILL>("TFormCGDDBILL"),
        FormRegistry::entry<TFormMOVEBILL>("TFormMOVEBILL"),
        FormRegistry::entry<TFormYunFeiFKBILL>("TFormYunFeiFKBILL"),
        FormRegistry::entry<TFormStoreFYKZBILL>("TFormStoreFYKZBILL"),
        FormRegistry::entry<TFormStoreDouble2005>("TFormStoreDouble2005"),
        FormRegistry::entry<TFormQTRKBILL>("TFormQTRKBILL"),
        FormRegistry::entry<TFormQTCKBILL>("TFormQTCKBILL"),
        FormRegistry::entry<TFormCKDBBILL>("TFormCKDBBILL"),
        FormRegistry::entry<TFormCKPDBILL>("TFormCKPDBILL"),
        FormRegistry::entry<TFormCSHBILL>("TFormCSHBILL"),
        FormRegistry::entry<TFormQGDBILL>("TFormQGDBILL"),
        FormRegistry::entry<TFormQGADBILL>("TFormQGADBILL"),
        FormRegistry::entry<TFormJGDBILL>("TFormJGDBILL"),
        FormRegistry::entry<TFormXSSKBILL>("TFormXSSKBILL"),
        FormRegistry::entry<TFormCGFKBILL>("TFormCGFKBILL"),
        FormRegistry::entry<TFormXSFPBILL>("TFormXSFPBILL"),
        FormRegistry::entry<TFormCGFPBILL>("TFormCGFPBILL"),
        FormRegistry::entry<TFormXSTHBILL>("TFormXSTHBILL"),
        FormRegistry::entry<TFormCGTHBILL>("TFormCGTHBILL"),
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
