#pragma once

#include "core/FormRegistry.h"

// The table the bill forms of the business documents declare themselves in,
// beside their declarations:
//   const FormRegistry::Declared<TFormXSCKBILL> declared(DocumentFormTable);
inline constexpr char DocumentFormTable[] = "documents";

// Registers those forms with the form registry, so that the menu and the
// bill-type dispatcher open them by name, and the stock alarm command of
// the menu.
void registerDocumentForms();
void unregisterDocumentForms();

// The two alarm windows of the start-up, created after the main window:
// stock (库存报警), then receivables (应收账款报警). Each shows itself at
// once, not modal, and closes itself when it has nothing to list.
void ShowStartupAlarms();
