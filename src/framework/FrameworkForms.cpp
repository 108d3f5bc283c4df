/*
 * Hands the registries a factory or handler for each name, so callers can reach these windows
 * without including their headers.
 */
#include "FrameworkForms.h"

#include "ColumnLayoutDialogs.h"
#include "UDLGFormSTOREGOODS.h"
#include "UFormYYYYMMBILLCX.h"
#include "UformDatainto.h"
#include "core/FormRegistry.h"
#include "core/Pickers.h"
#include "core/UDmData.h"

void registerFrameworkForms()
{
    FormRegistry::registerForm(QStringLiteral("TFormYYYYMMBILLCX"), [] { return new TFormYYYYMMBILLCX; });
    PickDialogs::registerDialog(QStringLiteral("TDLGFormSTOREGOODS"),
                                [] { return std::make_unique<TDLGFormSTOREGOODS>(); });
    FormRegistry::registerCommand(QStringLiteral("ShowTreeColumnSetup"), [](const QStringList &args) {
        // The connection is read when the command runs, not at registration; a missing argument
        // arrives as an empty string.
        ShowTreeColumnLayout(DmData->cntRemote, args.value(0), QStringLiteral("NORVIKXP"));
    });
    FormRegistry::registerCommand(QStringLiteral("ShowDataImport"), [](const QStringList &) { ShowDataImport(); });
}
