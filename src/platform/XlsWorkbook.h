#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One worksheet of an Excel 97-2003 (.xls) workbook, every cell as text:
// numbers without needless decimals, dates as YYYY-MM-DD, empty cells "".
struct XlsSheet
{
    QStringList columnNames;        // the first row
    QList<QStringList> rows;        // the rows after it, as wide as the first
};

// Reads the sheet of that name (compared without case). Throws Exception
// with a Chinese message when the file cannot be read or has no such sheet.
XlsSheet ReadXlsSheet(const QString &file, const QString &sheetName);
