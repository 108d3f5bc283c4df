#pragma once

#include <QString>

// The program speaks Chinese everywhere: Qt's own translations (standard
// buttons, file and colour dialogs, context menus), the Chinese locale for
// dates and numbers, and one CJK font for screen and print that stands in
// for the Windows fonts the report templates and forms ask for.
namespace ChineseUi {

// Before the application object exists: the system locale, which Qt's file
// dialogs and file lists read for their dates, becomes Chinese too.
void prepareEnvironment();

// Installs the translations, the locale and the font once per application;
// later calls do nothing. Returns false when Qt's Chinese translations are
// not installed (the program still runs, with English standard texts).
bool install();

// The family that screen and print use for Chinese text.
QString fontFamily();

} // namespace ChineseUi
