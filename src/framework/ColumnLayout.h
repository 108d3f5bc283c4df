#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class SqlConnection;

// One SETCOL row: a grid column of a bill or report in a stored layout.
struct ColumnLayoutRow
{
    QString id;             // position: "01", "02" ...
    QString field;          // FEILDNAME
    QString width;          // LEN, characters
    QString caption;        // CHINESENAME
    QString readOnly;       // FABC: "T" read-only, "F" editable
    QString group;          // FGROUP
    int showFlag = 1;       // 1 shown

    QString entry() const;  // the grid column list entry
};

namespace ColumnLayout {

// The stored layout of a bill (or report form) for an edition, in ID order.
QList<ColumnLayoutRow> read(SqlConnection &connection, const QString &billName, const QString &programName);

struct Applied
{
    QStringList entries;        // the grid's new column list
    QStringList hiddenFields;   // fields of rows that are not shown
    int skipped = 0;            // rows that could not be used
};

// Lays the stored rows over the form's own column list: a shown row
// replaces the entry at the next position, a hidden one removes it; entries
// beyond the rows stay behind them. A row without a usable field name or
// width, or naming a field the lines do not have (`hasField`), is skipped:
// a stale layout never keeps a form from opening.
Applied apply(const QStringList &ownEntries, const QList<ColumnLayoutRow> &rows,
              const std::function<bool(const QString &)> &hasField = {});

// --- column-definition files ---

struct Definition
{
    QString billName;
    QList<ColumnLayoutRow> rows;
    bool grouped = false;       // a line had a group caption
};

// The bill a definition file defines: its name without folder and extension.
QString billNameOfFile(const QString &path);
// The lines of a definition file (GBK text): per line field, width,
// caption, read-only flag and an optional group, separated by runs of tabs.
// Lines without any field are skipped.
Definition parseDefinition(const QString &billName, const QByteArray &gbkText);
// Replaces the stored layout of the file's bill for this edition by the
// file's lines in one transaction; other editions keep theirs. Returns the
// rows written. Throws Exception when the file cannot be read (nothing is
// changed then).
int importFile(SqlConnection &connection, const QString &path, const QString &programName);

} // namespace ColumnLayout
