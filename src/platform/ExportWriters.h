#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class DataSet;
class QIODevice;

// One exported column: the field it shows, its caption and its width in
// characters (0: the field's display width).
struct ExportColumn
{
    QString field;
    QString caption;
    int width = 0;
    bool visible = true;
};

// The columns as given, or every visible field of the dataset when none
// are; empty captions and widths are taken from the fields.
QList<ExportColumn> exportColumns(const DataSet *dataSet, const QList<ExportColumn> &given = {});

// The writers read the rows in memory and leave the dataset's cursor alone;
// a dataset read in parts is read on as the writing reaches its end.
// Texts are written in GBK, the code page of the users' spreadsheets.

// Told every few thousand rows: `done` rows written of `total` (0: not
// known yet). Returning false stops the writing.
using ExportProgress = std::function<bool(int done, int total)>;

// A SYLK spreadsheet: the captions in row 1, the rows below; numeric
// fields as numbers, everything else as its display text.
QByteArray writeSylk(const DataSet *dataSet, const QList<ExportColumn> &columns);
// The same sheet written into `out` as the rows go, never whole in memory.
// False when `progress` stopped it or `out` took less than it was given:
// what was written is then not a whole sheet.
bool writeSylk(QIODevice &out, const DataSet *dataSet, const QList<ExportColumn> &columns,
               const ExportProgress &progress = {}, int total = 0);

// An HTML page with one table: a caption row and one row per record.
QByteArray writeHtmlTable(const DataSet *dataSet, const QList<ExportColumn> &columns, const QString &title);
bool writeHtmlTable(QIODevice &out, const DataSet *dataSet, const QList<ExportColumn> &columns, const QString &title,
                    const ExportProgress &progress = {}, int total = 0);

// Plain text: a caption line and one line per record, each column padded
// to its width, no separators.
QByteArray writeFixedText(const DataSet *dataSet, const QList<ExportColumn> &columns);

// A minimal BIFF worksheet stream (BOF, LABEL, NUMBER, RK, EOF records, no
// compound-document container): the captions of every column, hidden ones
// included, then one cell per column and row. Integer fields go out as RK
// records when the value fits the RK's 30 bits and as NUMBER otherwise.
QByteArray writeBiff(const DataSet *dataSet, const QList<ExportColumn> &columns);
