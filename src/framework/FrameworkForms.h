#pragma once

// Registers the framework's forms, pick dialogs and dialog commands by name.
void registerFrameworkForms();
