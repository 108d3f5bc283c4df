#pragma once

#include "DataSet.h"

#include <QString>
#include <QStringList>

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

// The order a Chinese reader expects of rows: by the fields in turn, texts
// in pinyin order and the numbers within them by value, so 工字钢 comes
// before 圆钢 and Φ6 before Φ10.
DataSet::RowOrder collatedOrder(const QStringList &fields);

} // namespace ChineseUi
