/*
 * Reads and maintains trees of four-digit codes in which each row names its parent in Prevno. One
 * read of a node table gives a map from code to parent, and the path, the parent check and the
 * rebuild walk that map in memory instead of querying level by level. The rebuild changes Prevno
 * before it reads the map, so every path is built from the corrected parents.
 */
#include "FlatTree.h"

#include "database/TreeProcedures.h"
#include "framework/DBOperation.h"
#include "platform/DataSet.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

#include <QHash>

#include <algorithm>

namespace {

constexpr int CodeLength = 4;
constexpr int PathLength = 50;

// Both codes are trimmed so that padded column values still match as keys. A null Prevno becomes
// an empty parent, and if a code occurs twice the row read last wins.
QHash<QString, QString> parentCodes(SqlConnection &connection, const QString &table)
{
    QHash<QString, QString> parentOf;
    QSqlQuery q = connection.exec(QStringLiteral("SELECT LCODE, Prevno FROM %1").arg(table));
    while (q.next())
        parentOf.insert(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
    return parentOf;
}

QString pathOf(const QHash<QString, QString> &parentOf, const QString &code)
{
    QStringList parts = flatTreeAncestors(parentOf, code, true);
    // The ancestors come nearest first, so they are reversed before the node itself is added:
    // 0002, 0001 for node 0003 gives 000100020003. With four-character codes, twelve levels fill
    // 48 characters and the thirteenth is cut after two.
    std::reverse(parts.begin(), parts.end());
    parts.append(code);
    return parts.join(QString()).left(PathLength);
}

void rebuildClosure(SqlConnection &connection, const FlatTree &tree, const QString &code)
{
    tree.closureProcedure.call(connection, {code});
}

// Lets views catch up once, after a walk over every row.
class ControlsOff
{
public:
    explicit ControlsOff(DataSet *ds) : m_ds(ds) { m_ds->disableControls(); }
    ~ControlsOff() { m_ds->enableControls(); }
    ControlsOff(const ControlsOff &) = delete;
    ControlsOff &operator=(const ControlsOff &) = delete;

private:
    DataSet *m_ds;
};

} // namespace

const FlatTree &GoodsTypeTree()
{
    static const FlatTree tree{QStringLiteral("GoodsType"), TreeCall::GoodsType};
    return tree;
}

const FlatTree &AreaTree()
{
    static const FlatTree tree{QStringLiteral("AREA"), TreeCall::Area};
    return tree;
}

const FlatTree &IncomeTypeTree()
{
    static const FlatTree tree{QStringLiteral("INTYPE"), TreeCall::InType};
    return tree;
}

const FlatTree &ExpenseTypeTree()
{
    static const FlatTree tree{QStringLiteral("OUTTYPE"), TreeCall::OutType};
    return tree;
}

QString NextFourDigitCode(SqlConnection &connection, const QString &table, const QString &field)
{
    int largest = 0;
    QSqlQuery q = connection.exec(QStringLiteral("SELECT %1 FROM %2").arg(field, table));
    while (q.next()) {
        const QString code = q.value(0).toString().trimmed();
        bool number = false;
        const int value = code.toInt(&number);
        // toInt also accepts a sign, so the first-character test keeps "-123" and "+123" out. From
        // 0007, 0012 and A001 the largest is 12 and the result 0013.
        if (number && code.size() == CodeLength && code.front().isDigit())
            largest = std::max(largest, value);
    }
    if (largest >= 9999)
        return {};
    return QStringLiteral("%1").arg(largest + 1, CodeLength, 10, QLatin1Char('0'));
}

QString FlatTreeAncestorPath(SqlConnection &connection, const FlatTree &tree, const QString &code)
{
    try {
        return pathOf(parentCodes(connection, tree.table), code);
    } catch (const Exception &) {
        // A database Exception ends here as an empty path; the parent check below has no such
        // catch and passes it on.
        return {};
    }
}

bool FlatTreeParentAllowed(SqlConnection &connection, const FlatTree &tree, const QString &code,
                           const QString &parent)
{
    if (parent.isEmpty() || parent == QLatin1String(FlatTreeTop))
        return true;
    if (parent == code)
        return false;
    QHash<QString, QString> parentOf = parentCodes(connection, tree.table);
    // The map is changed as if the move were already made. With 0002 under 0001, moving 0001 under
    // 0002 is refused because the walk up from 0002 meets 0001.
    parentOf.insert(code, parent);
    return !flatTreeAncestors(parentOf, parent, false).contains(code);
}

bool RebuildFlatTree(const FlatTree &tree, DataSet *nodes, TDBOperation &engine)
{
    SqlConnection *connection = engine.AConnection;
    if (!connection || !nodes || !nodes->isActive() || nodes->isEditing())
        return false;
    // A row whose parent is itself counts as a top node from now on.
    connection->exec(QStringLiteral("UPDATE %1 SET Prevno = ? WHERE Prevno = LCODE").arg(tree.table),
                     {QString::fromLatin1(FlatTreeTop)});
    if (!engine.RefreshDataSet(nodes))
        return false;

    // The destructor turns the controls on again on the early returns in the loop too.
    ControlsOff quiet(nodes);
    const QHash<QString, QString> parentOf = parentCodes(*connection, tree.table);
    for (nodes->first(); !nodes->eof(); nodes->next()) {
        const QString code = nodes->fieldByName(QStringLiteral("LCODE"))->asString().trimmed();
        rebuildClosure(*connection, tree, code);
        if (!engine.EditRecord(nodes))
            return false;
        nodes->fieldByName(QStringLiteral("GOODSNOJS"))->setAsString(pathOf(parentOf, code));
        if (!engine.PostRecord(nodes) || nodes->isEditing())
            return false;
    }
    return true;
}
