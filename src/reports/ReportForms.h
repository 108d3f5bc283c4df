#pragma once

// Registers the report forms so that the main window can open them by name.
void registerReportForms();
