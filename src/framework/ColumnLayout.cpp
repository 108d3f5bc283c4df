/*
 * Carries grid column layouts between the SETCOL table, definition files and a form's column list.
 * On opening, the rows from read() go to apply(), which checks each one and turns the shown ones
 * into list entries through entry(). On import, the file name gives the bill, parseDefinition()
 * gives the rows, and importFile() swaps them for the stored ones. Width and flags stay text in a
 * row until entry() converts them, so usable() can still tell a bad width from an empty one.
 */
#include "ColumnLayout.h"

#include "platform/DataGrid.h"
#include "platform/Exceptions.h"
#include "platform/SqlConnection.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Column names come back in the engine's case.
QString column(const QSqlQuery &query, const char *name)
{
    // A column the table lacks gives "", as a NULL does. For SHOWFLAG that becomes 0 in read(), so
    // apply() treats the row as hidden.
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return query.value(i).toString().trimmed();
    return {};
}

// An empty width passes and becomes 0 in entry(); "12" passes, while "-1" and "1.5" fail. Without
// a hasField callback, only the form of the name is checked.
bool usable(const ColumnLayoutRow &row, const std::function<bool(const QString &)> &hasField)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    bool number = false;
    const int width = row.width.toInt(&number);
    return name.match(row.field).hasMatch() && (row.width.isEmpty() || (number && width >= 0))
           && (!hasField || hasField(row.field));
}

} // namespace

QString ColumnLayoutRow::entry() const
{
    GridColumn column;
    column.field = field;
    column.width = width.toInt();
    column.caption = caption;
    column.readOnly = readOnly.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
    column.group = group;
    return column.entry();
}

QList<ColumnLayoutRow> ColumnLayout::read(SqlConnection &connection, const QString &billName,
                                          const QString &programName)
{
    QSqlQuery query = connection.exec(QStringLiteral("SELECT * FROM SETCOL WHERE BILLNAME = ? AND PROGRAMNAME = ? "
                                                     "ORDER BY ID"),
                                      {billName, programName});
    QList<ColumnLayoutRow> rows;
    while (query.next()) {
        ColumnLayoutRow row;
        row.id = column(query, "ID");
        row.field = column(query, "FEILDNAME");
        row.width = column(query, "LEN");
        row.caption = column(query, "CHINESENAME");
        row.readOnly = column(query, "FABC");
        row.group = column(query, "FGROUP");
        row.showFlag = column(query, "SHOWFLAG").toInt();
        rows << row;
    }
    return rows;
}

ColumnLayout::Applied ColumnLayout::apply(const QStringList &ownEntries, const QList<ColumnLayoutRow> &rows,
                                          const std::function<bool(const QString &)> &hasField)
{
    // Example: own entries A, B, C and rows X shown, Y hidden, Z shown. X replaces A, Y removes B,
    // and Z replaces C, which has moved up to position 1; the result is X, Z.
    Applied applied{ownEntries, {}, 0};
    int position = 0;
    for (const ColumnLayoutRow &row : rows) {
        if (!usable(row, hasField)) {
            ++applied.skipped;
            continue;
        }
        // Only 1 means shown; other values hide the column.
        if (row.showFlag == 1) {
            if (position < applied.entries.size())
                applied.entries[position] = row.entry();
            else
                applied.entries.append(row.entry());
            ++position;
        } else {
            // The position stays put here, because the removal brings the next entry to it. The
            // field is noted as hidden even when no entry was left to remove.
            if (position < applied.entries.size())
                applied.entries.removeAt(position);
            applied.hiddenFields << row.field;
        }
    }
    return applied;
}

QString ColumnLayout::billNameOfFile(const QString &path)
{
    // Written on Windows with backslashes as often as not.
    QString name = path.section(QLatin1Char('\\'), -1);
    // Only the last extension is dropped: "A.B.txt" gives "A.B". QFileInfo also takes off a folder
    // written with forward slashes.
    return QFileInfo(name).completeBaseName();
}

ColumnLayout::Definition ColumnLayout::parseDefinition(const QString &billName, const QByteArray &gbkText)
{
    Definition definition;
    definition.billName = billName;
    const QStringList lines = fromGbk(gbkText).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line.remove(QLatin1Char('\r'));
        const QStringList parts = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (parts.isEmpty() || parts.first().trimmed().isEmpty())
            continue;
        ColumnLayoutRow row;
        // Numbered by rows kept, so skipped lines leave no gap. The leading zero keeps text order
        // in step with line order: "09" comes before "10".
        row.id = QStringLiteral("%1").arg(definition.rows.size() + 1, 2, 10, QLatin1Char('0'));
        row.field = parts.value(0).trimmed();
        row.width = parts.value(1).trimmed();
        row.caption = parts.value(2).trimmed();
        row.readOnly = parts.value(3).trimmed();
        row.group = parts.value(4).trimmed();
        definition.grouped = definition.grouped || parts.size() >= 5;
        definition.rows << row;
    }
    return definition;
}

int ColumnLayout::importFile(SqlConnection &connection, const QString &path, const QString &programName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw InputRefused(QStringLiteral("不能读取文件“%1”（%2），栏目设置没有改动。").arg(path, file.errorString()));
    const Definition definition = parseDefinition(billNameOfFile(path), file.readAll());
    // The stored layout is replaced only by one that has columns.
    if (file.error() != QFileDevice::NoError || definition.rows.isEmpty())
        throw InputRefused(QStringLiteral("文件“%1”中没有栏目定义，栏目设置没有改动。").arg(path));

    // The delete and the inserts share one transaction, and commit() is reached only after the
    // last insert has succeeded.
    TransactionScope scope(connection);
    connection.execCommand(QStringLiteral("DELETE FROM SETCOL WHERE BILLNAME = ? AND PROGRAMNAME = ?"),
                           {definition.billName, programName});
    // NULL rather than 0 when no line had a group; the column dialog reads both as not grouped.
    const QVariant haveGroup = definition.grouped ? QVariant(1) : QVariant();
    // Width and caption are written twice, as current value and as QS default, so that restoring
    // defaults in the dialog brings back the imported layout.
    for (const ColumnLayoutRow &row : definition.rows)
        connection.execCommand(QStringLiteral("INSERT INTO SETCOL (BILLNAME, ProgramName, ID, FEILDNAME, LEN, "
                                              "CHINESENAME, FABC, FGROUP, SHOWFLAG, HAVEGROUP, QSLEN, QSCHINESENAME, "
                                              "QSSHOWFLAG) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, 1)"),
                               {definition.billName, programName, row.id, row.field, row.width, row.caption,
                                row.readOnly, row.group, haveGroup, row.width, row.caption});
    scope.commit();
    return int(definition.rows.size());
}
