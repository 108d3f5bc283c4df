#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One worksheet of an Excel 97-2003 (.xls) workbook, every cell as text:
// numbers without needless decimals, dates as YYYY-MM-DD, a formula as its
// last result, an error cell as its code ("#DIV/0!"), empty cells "".
struct XlsSheet
{
    QStringList columnNames;        // the first row
    QList<QStringList> rows;        // the rows after it that hold a value, as wide as the widest
    QList<int> rowNumbers;          // each row's number in the sheet (the first row is 1)
};

// Reads the sheet of that name (compared without case). Throws Exception
// with a Chinese message when the file cannot be read, is damaged or has
// no such sheet.
XlsSheet ReadXlsSheet(const QString &file, const QString &sheetName);
