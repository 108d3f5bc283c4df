/*
 * Rebuilds the closure rows of one node in a flat-code tree. A call clears the node's rows, loads
 * the parent codes of the whole tree, walks them upward and inserts a row for the node and for
 * each ancestor found. Rows of the node's descendants are not rewritten.
 */
#include "TreeProcedures.h"

#include "ProcedureRegistry.h"
#include "platform/SqlConnection.h"

#include <QSet>

namespace {

struct FlatTreeTables
{
    const ProcedureContract<TreeCall::NodeIn> *procedure;
    const char *nodes;
    const char *closure;
};

const FlatTreeTables Trees[] = {
    {&TreeCall::Area, "AREA", "Areatree"},
    {&TreeCall::InType, "INTYPE", "INTYPETree"},
    {&TreeCall::OutType, "OUTTYPE", "OUTTYPETree"},
    {&TreeCall::GoodsType, "GoodsType", "GoodsTypeTree"},
};

// Both codes are trimmed so that padded column values still match the trimmed @LCODE.
QHash<QString, QString> parentCodes(const ProcedureContext &c, const QString &nodes)
{
    QHash<QString, QString> parentOf;
    const RowSet rows = c.query(QStringLiteral("SELECT LCODE, Prevno FROM %1").arg(nodes));
    for (const QVariantList &row : rows.rows)
        parentOf.insert(row.at(0).toString().trimmed(), row.at(1).toString().trimmed());
    return parentOf;
}

void rebuildNode(ProcedureContext &c, const FlatTreeTables &tree)
{
    const QString nodes = QString::fromLatin1(tree.nodes);
    const QString closure = QString::fromLatin1(tree.closure);
    const QString code = c.text(QStringLiteral("@LCODE")).trimmed();
    SqlConnection &conn = c.connection();

    conn.exec(QStringLiteral("DELETE FROM %1 WHERE self_no = ?").arg(closure), {code});
    // Rows of nodes deleted since the last run would still name them as
    // members of their former ancestors.
    conn.exec(QStringLiteral("DELETE FROM %1 WHERE self_no NOT IN (SELECT LCODE FROM %2)").arg(closure, nodes));

    const QHash<QString, QString> parentOf = parentCodes(c, nodes);
    // The deletes come first, so a code that is no longer a node ends here with its closure rows
    // gone.
    if (code.isEmpty() || !parentOf.contains(code))
        return;
    // A missing parent is left out, so the closure names existing nodes only. For 0102 under 01
    // under 0000 the members are 0102 and 01.
    QStringList members = flatTreeAncestors(parentOf, code, false);
    members.prepend(code);
    for (const QString &ancestor : std::as_const(members))
        conn.exec(QStringLiteral("INSERT INTO %1 (indirect_no, self_no) VALUES (?, ?)").arg(closure), {ancestor, code});
}

} // namespace

QStringList flatTreeAncestors(const QHash<QString, QString> &parentOf, const QString &code, bool keepMissing)
{
    const QString top = QString::fromLatin1(FlatTreeTop);
    QStringList ancestors;
    // Holding the start code from the outset ends a cycle through it: with A under B and B under
    // A, the walk from A yields just B.
    QSet<QString> met{code};
    QString current = parentOf.value(code);
    while (!current.isEmpty() && current != top && !met.contains(current)) {
        const auto parent = parentOf.constFind(current);
        if (parent == parentOf.cend()) {
            if (keepMissing)
                ancestors.append(current);
            break;
        }
        ancestors.append(current);
        met.insert(current);
        current = *parent;
    }
    return ancestors;
}

void registerTreeProcedures(ProcedureRegistry &registry)
{
    for (const FlatTreeTables &tree : Trees) {
        registry.add(tree.procedure->procedure([tree](ProcedureContext &c) { rebuildNode(c, tree); }, true));
    }
}
