#pragma once

// Registers the dictionary windows with the form registry, so that the main
// menu opens them by name.
void registerMasterDataForms();
void unregisterMasterDataForms();
