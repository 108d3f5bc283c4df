/*
 * Brings a database's tables up to date by running numbered SQL scripts from the program's
 * resources and recording each one in the same transaction that ran it. scriptFiles() finds and
 * orders a component's files, and ranFiles() reads which numbers the database already has.
 * upgrade() then takes each file left over through loadScript(), which fills in shared column
 * groups, and runScript(), which splits the text and adapts each statement to the engine. Two
 * tables hold the state: the highest number per component, and one row per file run. state()
 * compares the same two sets of numbers without running a script.
 */
#include "Schema.h"

#include "platform/JobProgress.h"

#include "platform/SqlConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace {

// One row per component, holding the highest file number run; no row reads as version 0.
const QString VersionTable = QStringLiteral("SchemaVersion");

// The number is the second part of the name: "books-007-sales.sql" gives 7. A name of another
// shape gives -1, which scriptFiles() uses to drop it. The first part may hold no hyphen, so a
// component name with one would lose its files.
int fileNumber(const QString &fileName)
{
    static const QRegularExpression re(QStringLiteral("^[^-]+-(\\d+)-"));
    const auto m = re.match(fileName);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Statements marked so are for one engine only: storage settings SQLite
// has no word for, and triggers, whose bodies the engines write apart.
const QString PostgresOnly = QStringLiteral("/* PostgreSQL */");
// Both markers are matched at the very start of a statement, which works because splitStatements()
// hands over trimmed text.
const QString SqliteOnly = QStringLiteral("/* SQLite */");

// The statement as the engine takes it; empty when it is not for it.
QString forEngine(const SqlConnection &connection, const QString &statement)
{
    if (statement.startsWith(PostgresOnly))
        return connection.isPostgres() ? statement.mid(PostgresOnly.size()).trimmed() : QString();
    if (statement.startsWith(SqliteOnly))
        return connection.isPostgres() ? QString() : statement.mid(SqliteOnly.size()).trimmed();
    if (!connection.isPostgres())
        return statement;
    // Matches the whole word in either case, anywhere in an unmarked statement, so a column or a
    // literal spelled BLOB would be rewritten too. A statement marked for PostgreSQL has returned
    // above and must spell BYTEA itself.
    static const QRegularExpression blob(QStringLiteral("\\bBLOB\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString s = statement;
    s.replace(blob, QStringLiteral("BYTEA"));
    return s;
}

void ensureVersionTable(SqlConnection &connection)
{
    connection.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                                   "Component VARCHAR(30) NOT NULL PRIMARY KEY, "
                                   "Version INTEGER NOT NULL)")
                        .arg(VersionTable));
}

// One row per file run. The name also goes into the key of the lock that upgrade() takes.
const QString ScriptTable = QStringLiteral("SchemaScript");

// The primary key admits a file number once per component, so a second record of the same file
// fails instead of passing unnoticed.
void ensureScriptTable(SqlConnection &connection)
{
    connection.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                                   "Component VARCHAR(30) NOT NULL, "
                                   "Number INTEGER NOT NULL, "
                                   "PRIMARY KEY (Component, Number))")
                        .arg(ScriptTable));
}

void recordScript(SqlConnection &connection, const QString &component, int number)
{
    connection.exec(QStringLiteral("INSERT INTO %1 (Component, Number) VALUES (?, ?)").arg(ScriptTable),
                    {component, number});
}

} // namespace

namespace Schema {

// Works line by line and knows nothing of SQL quoting or blocks. A ';' inside a line does not
// split, so "BEGIN UPDATE t SET a = 1; END;" stays one statement, while a trigger body with a line
// ending in ';' would be cut there. A note behind the ';' on the same line keeps the statement
// open.
QStringList splitStatements(const QString &script)
{
    QStringList statements;
    QString current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // Skipped before the ';' test below, so a comment line that ends in ';' does not end the
        // statement around it.
        if (trimmed.startsWith(QLatin1String("--")))
            continue;
        if (!current.isEmpty())
            current += QLatin1Char('\n');
        if (trimmed.endsWith(QLatin1Char(';'))) {
            // Cuts at the last ';' of the line, which also drops blanks behind it; earlier ones
            // stay in the statement.
            QString last = line;
            last.truncate(last.lastIndexOf(QLatin1Char(';')));
            current += last;
            if (!current.trimmed().isEmpty())
                statements.append(current.trimmed());
            current.clear();
        } else {
            current += line;
        }
    }
    // A last statement without a closing ';' still counts.
    if (!current.trimmed().isEmpty())
        statements.append(current.trimmed());
    return statements;
}

void runScript(SqlConnection &connection, const QString &script)
{
    // The commit is reached only when every statement has run; an exception from one of them
    // leaves the function before it. Statements meant for the other engine come back empty from
    // forEngine() and are passed over.
    TransactionScope scope(connection);
    for (const QString &statement : splitStatements(script))
        if (const QString sql = forEngine(connection, statement); !sql.isEmpty())
            connection.exec(sql);
    scope.commit();
}

namespace {

QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Cannot read schema file %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

// The shared column groups by name (columns.sql beside the scripts): a
// line "@name" starts one, its column lines follow up to a blank line.
const QHash<QString, QString> &columnGroups()
{
    // Read once, at the first call. If reading throws, the static stays uninitialised and the next
    // call tries again.
    static const QHash<QString, QString> groups = [] {
        QHash<QString, QString> read;
        QString name;
        QStringList lines;
        // Stores the group being read, if there is one, and forgets its name. Lines that follow
        // without a new "@name" are then dropped, and a repeated name replaces the earlier group.
        const auto close = [&] {
            if (!name.isEmpty())
                read.insert(name, lines.join(QLatin1Char('\n')));
            name.clear();
            lines.clear();
        };
        for (const QString &line : readFile(QStringLiteral(":/schema/columns.sql")).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1Char('@'))) {
                close();
                name = line.mid(1).trimmed();
            } else if (line.trimmed().isEmpty() || line.startsWith(QLatin1String("--"))) {
                // A comment line ends a group just as a blank line does, so a comment between two
                // columns would lose the columns below it.
                close();
            } else if (!name.isEmpty()) {
                lines << line;
            }
        }
        close();
        return read;
    }();
    return groups;
}

} // namespace

// Gives the text as stored: placeholders such as {1} stay unfilled and the last comma stays on,
// unlike in loadScript().
QString columnGroup(const QString &name)
{
    const auto group = columnGroups().constFind(name);
    if (group == columnGroups().cend())
        throw DatabaseError(QStringLiteral("No column group %1").arg(name));
    return *group;
}

QString loadScript(const QString &path)
{
    // "@name" stands for a group as it is; "@name(a | b)" for one whose
    // {1}, {2} … are the values given, so tables or triggers that differ
    // only in their names are written once.
    static const QRegularExpression call(QStringLiteral("^@([\\w-]+)\\((.*)\\)$"));
    QStringList lines = readFile(path).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString &line = lines[i];
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(QLatin1Char('@')))
            continue;
        const auto m = call.match(trimmed);
        const QString name = m.hasMatch() ? m.captured(1) : trimmed.mid(1);
        const auto group = columnGroups().constFind(name);
        if (group == columnGroups().cend())
            throw DatabaseError(QStringLiteral("Schema file %1 names no column group %2").arg(path, trimmed));
        // A copy, because the values are filled into it and the shared group must stay as it was
        // read.
        QString text = *group;
        const QStringList values = m.hasMatch() ? m.captured(2).split(QLatin1Char('|')) : QStringList();
        // With "@name(a | b)", {1} becomes "a" and {2} becomes "b", blanks trimmed. Values beyond
        // the placeholders in the group have no effect, and "@name()" passes one empty value for
        // {1}.
        for (qsizetype i = 0; i < values.size(); ++i)
            text.replace(QStringLiteral("{%1}").arg(i + 1), values[i].trimmed());
        // Also catches a group with placeholders that is called without values, before its braces
        // could reach the database.
        static const QRegularExpression unfilled(QStringLiteral("\\{\\d+\\}"));
        if (text.contains(unfilled))
            throw DatabaseError(QStringLiteral("Schema file %1 leaves values of %2 unfilled").arg(path, trimmed));
        // A group of columns that closes its table ends without a comma.
        if (i + 1 < lines.size() && lines[i + 1].trimmed().startsWith(QLatin1Char(')')) && text.endsWith(QLatin1Char(',')))
            text.chop(1);
        // The entry now holds several lines of text, and the loop moves on past it, so an "@"
        // inside a group is not expanded in turn.
        line = text;
    }
    return lines.join(QLatin1Char('\n'));
}

// Sorts by number and not by name, so 10 follows 9 even without leading zeros. Numbers must be
// unique within a component: upgrade() would take the second file with the same number as already
// run.
QStringList scriptFiles(const QString &component)
{
    QDir dir(QStringLiteral(":/schema"));
    QStringList files = dir.entryList({component + QStringLiteral("-*.sql")}, QDir::Files);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const QString &f) { return fileNumber(f) < 0; }),
                files.end());
    std::sort(files.begin(), files.end(),
              [](const QString &a, const QString &b) { return fileNumber(a) < fileNumber(b); });
    for (QString &f : files)
        f = dir.filePath(f);
    return files;
}

// Relies on scriptFiles() being sorted, so the last file has the highest number; 0 when the
// component has no files.
int latestVersion(const QString &component)
{
    const QStringList files = scriptFiles(component);
    return files.isEmpty() ? 0 : fileNumber(QFileInfo(files.last()).fileName());
}

// Creates the version table first, so the query also works on a new database. Asking for the
// version can therefore write to the database.
int version(SqlConnection &connection, const QString &component)
{
    ensureVersionTable(connection);
    return connection
        .scalar(QStringLiteral("SELECT Version FROM %1 WHERE Component = ?").arg(VersionTable),
                {component})
        .toInt();
}

int upgrade(SqlConnection &connection, const QString &component)
{
    return upgrade(connection, component, scriptFiles(component));
}

namespace {

// The numbers of the files the database ran. One from before files were
// recorded one by one ran every file up to its version; `record` notes them.
QSet<int> ranFiles(SqlConnection &connection, const QString &component, const QStringList &files, bool record)
{
    const int current = version(connection, component);
    ensureScriptTable(connection);
    QSet<int> ran;
    {
        // The block ends the query before the inserts below begin.
        QSqlQuery q = connection.exec(QStringLiteral("SELECT Number FROM %1 WHERE Component = ?").arg(ScriptTable),
                                      {component});
        while (q.next())
            ran.insert(q.value(0).toInt());
    }
    // Example: version 5, no recorded files, and files 1 to 7 in the program. Numbers 1 to 5 count
    // as run, and 6 and 7 remain for upgrade().
    if (ran.isEmpty() && current > 0) {
        // Opened only when there is something to write, so that the notes go in together: half of
        // them would make the set non-empty, and the rest would then look pending.
        std::optional<TransactionScope> scope;
        if (record)
            scope.emplace(connection);
        for (const QString &path : files) {
            const int number = fileNumber(QFileInfo(path).fileName());
            if (number <= current) {
                if (record)
                    recordScript(connection, component, number);
                ran.insert(number);
            }
        }
        if (scope)
            scope->commit();
    }
    return ran;
}

// fileNumber() expects a bare name; a hyphen in the directory part of a path would upset its
// pattern.
QSet<int> fileNumbers(const QStringList &files)
{
    QSet<int> numbers;
    for (const QString &path : files)
        numbers.insert(fileNumber(QFileInfo(path).fileName()));
    return numbers;
}

} // namespace

// Passes false for `record`, so a version from before single records is interpreted but not
// written down, though missing tables are still created. With files 1 to 4 known and 1, 2 and 5
// run, pending is 2 and unknown is 1.
State state(SqlConnection &connection, const QString &component)
{
    const QStringList files = scriptFiles(component);
    const QSet<int> ran = ranFiles(connection, component, files, false);
    const QSet<int> known = fileNumbers(files);
    State result;
    for (int number : known)
        result.pending += ran.contains(number) ? 0 : 1;
    for (int number : ran)
        result.unknown += known.contains(number) ? 0 : 1;
    return result;
}

// Runs the files in the order given, each in its own transaction. If the third one fails, the
// first two stay applied and recorded, and the next call resumes at the third.
int upgrade(SqlConnection &connection, const QString &component, const QStringList &files)
{
    int current = version(connection, component);
    QSet<int> ran = ranFiles(connection, component, files, true);
    // Files are run by whether they ran, not by the highest number: a file
    // numbered below one already run (work landed in another order) still runs.
    // A file can fill a table from every bill: the waiting window counts them.
    const auto pending = std::count_if(files.begin(), files.end(), [&ran](const QString &path) {
        return !ran.contains(fileNumber(QFileInfo(path).fileName()));
    });
    int count = 0;
    for (const QString &path : files) {
        const int number = fileNumber(QFileInfo(path).fileName());
        if (ran.contains(number))
            continue;
        JobProgress::report(QStringLiteral("数据库升级"), count + 1, int(pending));
        TransactionScope scope(connection);
        // Two workstations that open older books at once: the second waits
        // here for the first's file and then finds it run.
        if (connection.isPostgres()) {
            // The key is per component, and PostgreSQL holds the lock until the transaction ends,
            // so no unlock is needed.
            connection.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), {ScriptTable + component});
            // Asks the table again because `ran` was read before the lock was granted.
            if (connection
                    .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Component = ? AND Number = ?").arg(ScriptTable),
                            {component, number})
                    .toInt()
                > 0) {
                scope.commit();
                ran.insert(number);
                current = std::max(current, number);
                continue;
            }
            // Another workstation may have written the version row meanwhile. With a stale 0 the
            // code below would insert a second row and break the primary key.
            current = version(connection, component);
        }
        runScript(connection, loadScript(path));
        // Inside the script's transaction, so a file's changes and its record are committed
        // together.
        recordScript(connection, component, number);
        // Version 0 means there is no row to update yet, so file numbers have to start at 1. A
        // late file with a low number leaves the version alone: at version 7, file 5 is recorded
        // and the version stays 7.
        if (current == 0)
            connection.exec(QStringLiteral("INSERT INTO %1 (Component, Version) VALUES (?, ?)").arg(VersionTable),
                            {component, number});
        else if (number > current)
            connection.exec(QStringLiteral("UPDATE %1 SET Version = ? WHERE Component = ?").arg(VersionTable),
                            {number, component});
        scope.commit();
        // Follows the commit, so the values in memory do not run ahead of the database.
        current = std::max(current, number);
        ran.insert(number);
        ++count;
    }
    return count;
}

} // namespace Schema
