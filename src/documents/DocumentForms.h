#pragma once

// Registers the bill forms of the business documents with the form
// registry, so that the menu and the bill-type dispatcher open them by name.
void registerDocumentForms();
void unregisterDocumentForms();
