#pragma once

#include "platform/ExportWriters.h"

#include <QDate>
#include <QList>
#include <QString>

class DataSet;

// What the export reads of a tree list: its dataset and its columns in
// their order, hidden ones included.
struct TTreeListExport
{
    const DataSet *Data = nullptr;
    QList<ExportColumn> Columns;
};

// Kinds of ExportTreeList.
enum { TreeExportExcel = 0, TreeExportText = 1, TreeExportHtml = 2 };

// Writes the tree list to a file chosen in the save dialog: kind 0 a BIFF
// spreadsheet (every column), 1 plain text, 2 HTML (visible columns). The
// proposed name is the title followed by today's year, month and day. True
// when a file was written; a cancelled dialog or a declined replacement
// writes nothing.
bool ExportTreeList(const TTreeListExport &treeList, int kind, const QString &title,
                    const QDate &today = QDate::currentDate());
