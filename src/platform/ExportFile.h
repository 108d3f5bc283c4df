#pragma once

#include "ExportWriters.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>

class DataGrid;
class QIODevice;
class DataSet;

// Filters of the grid export dialogs: report forms and the like, and
// dictionaries.
QString gridExportFilter();
QString dictionaryExportFilter();

// The proposed file name: the title followed by year, month and day
// without leading zeros (title 2016 3 5 -> "title201635").
QString exportFileName(const QString &title, const QDate &day);

struct ExportTarget
{
    QString title;              // start of the proposed name
    QString filter;             // bar-separated, as the save dialog takes it
    QString defaultSuffix = QStringLiteral("xls");
    QString forcedSuffix;       // the file written always gets this extension
    QDate day = QDate::currentDate();
    QString caption;            // of the message boxes; empty: the application's name
};

// Asks for the file in the save dialog and, for an existing file, whether
// to replace it. Empty when the dialog is cancelled or the answer is No.
QString chooseExportFile(const ExportTarget &target);

// Writes the file through a temporary file that replaces the old one only
// once it is complete, so a failed export leaves the old file as it was.
// When the file cannot be written or replaced the message "不能对该文件操作！"
// is shown and false returned.
bool writeExportFile(const QString &path, const QByteArray &bytes, const QString &caption = {});
// The same, the bytes written into the file by `write` as it goes. A false
// from `write` with the file unharmed is a cancel: no part of the new file
// is left, the old one stays as it was, and "导出已取消，文件没有写入。" is
// shown.
bool writeExportFile(const QString &path, const std::function<bool(QIODevice &)> &write, const QString &caption = {});

enum class GridExportFormat { Sylk, Html };

struct GridExport
{
    const DataSet *dataSet = nullptr;
    QList<ExportColumn> columns;    // empty: the visible fields
    GridExportFormat format = GridExportFormat::Sylk;
    ExportTarget target;
    // How far the writing is, and whether to go on; `total` rows (0: not
    // known) as it is told.
    ExportProgress progress;
    int total = 0;
};

// The export command of a grid: asks for the file, writes the rows in the
// format set (whatever extension was chosen). True when a file was written.
bool exportGrid(const GridExport &request);

// The export of what a grid shows: its data set under its columns'
// captions (the columns whose field the data set has), as a report or list
// form offers it with the report filter.
bool exportDataGrid(const DataGrid &grid, const QString &title, GridExportFormat format = GridExportFormat::Sylk,
                    const ExportProgress &progress = {}, int total = 0);
