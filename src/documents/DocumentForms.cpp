/*
 * Adds the document forms, the order line dialogs and the stock alarm command to the application,
 * takes them out again, and opens the start-up alarms.
 */
#include "DocumentForms.h"

#include "UDLGFormCLIENTYYYYMMDD_BJ.h"
#include "UDLGFormSTORELEDGER_BJ.h"
#include "UDLGFormXSDDMX.h"

void registerDocumentForms()
{
    FormRegistry::registerForms(FormRegistry::declared(DocumentFormTable));
    registerOrderLineDialogs();
    FormRegistry::registerCommand(QStringLiteral("ShowStockAlarm"), [](const QStringList &) { ShowStockAlarmDialog(); });
}

// Mirrors registerDocumentForms(): anything registered there needs its counterpart here.
void unregisterDocumentForms()
{
    FormRegistry::unregisterForms(FormRegistry::declared(DocumentFormTable));
    unregisterOrderLineDialogs();
    FormRegistry::unregisterCommand(QStringLiteral("ShowStockAlarm"));
}

void ShowStartupAlarms()
{
    (new TDLGFormSTORELEDGER_BJ)->show();
    (new TDLGFormCLIENTYYYYMMDD_BJ)->show();
}
