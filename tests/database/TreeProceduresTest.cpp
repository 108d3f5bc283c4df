/*
 * Tests the walk up a tree stored as parent codes, and the closure tables that four procedures
 * rebuild from such trees. The database cases write nodes into a table, run its procedure once per
 * node code and compare the rows then stored with an expected set. closureOf builds that set with
 * flatTreeAncestors, so the plain test of that function, with its answers written out by hand,
 * backs the larger comparison.
 */
#include "database/AccountSet.h"
#include "database/ProcedureRegistry.h"
#include "database/TreeProcedures.h"
#include "platform/StoredProc.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSet>

#include <set>
#include <utility>

namespace {

using Pairs = std::set<std::pair<QString, QString>>;

// ancestor -> node rows as the closure should hold them after a rebuild.
Pairs closureOf(const QList<std::pair<QString, QString>> &nodes)
{
    // The map is filled before any walk starts, so a node may be listed ahead of its parent.
    QHash<QString, QString> parentOf;
    for (const auto &[code, parent] : nodes)
        parentOf.insert(code, parent);
    Pairs rows;
    for (const auto &[code, parent] : nodes) {
        // The walk leaves out the node itself, so its own row is added here. With 0003 under 0002
        // under 0001, node 0003 gives (0003,0003), (0002,0003) and (0001,0003).
        rows.insert({code, code});
        for (const QString &a : flatTreeAncestors(parentOf, code, false))
            rows.insert({a, code});
    }
    return rows;
}

} // namespace

TEST(FlatTreeAncestors, WalksUpAndStopsAtTopMissingParentAndCycles)
{
    const QHash<QString, QString> parentOf{
        {"0001", "0000"}, {"0002", "0001"}, {"0003", "0002"},   // a chain
        {"0004", "0009"},                                       // parent deleted
        {"0005", "0006"}, {"0006", "0005"}, {"0007", "0005"},   // a cycle and a node below it
        {"0008", "0008"},                                       // its own parent
    };
    EXPECT_EQ(flatTreeAncestors(parentOf, "0003", false), (QStringList{"0002", "0001"}));
    EXPECT_EQ(flatTreeAncestors(parentOf, "0001", false), QStringList{});
    EXPECT_EQ(flatTreeAncestors(parentOf, "0004", false), QStringList{});
    // With true, a parent that has no entry of its own is still reported, and the walk ends there.
    EXPECT_EQ(flatTreeAncestors(parentOf, "0004", true), QStringList{"0009"});
    EXPECT_EQ(flatTreeAncestors(parentOf, "0005", false), QStringList{"0006"});
    // From 0007 the walk takes 0005 and 0006, whose parent is 0005 again, so it stops with each
    // listed once.
    EXPECT_EQ(flatTreeAncestors(parentOf, "0007", false), (QStringList{"0005", "0006"}));
    EXPECT_EQ(flatTreeAncestors(parentOf, "0008", false), QStringList{});
}

class TreeProceduresTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AccountSet::upgrade(*conn);
        registerTreeProcedures(registry);
        conn->setProcedureHost(&registry);
    }

    void addNodes(const QString &table, const QList<std::pair<QString, QString>> &nodes)
    {
        for (const auto &[code, parent] : nodes)
            conn->exec(QStringLiteral("INSERT INTO %1 (LCODE, NAME, Prevno) VALUES (?, ?, ?)").arg(table),
                       {code, QStringLiteral("节点") + code, parent});
    }

    void rebuild(const QString &procedure, const QString &code)
    {
        StoredProc proc(conn.get(), procedure);
        proc.addParam(QString(), ParamDirection::Input, QMetaType::QString, 20, code);
        proc.execProc();
    }

    Pairs stored(const QString &closure)
    {
        // A set makes the order of the stored rows irrelevant. The ancestor comes first in each
        // pair, as in closureOf.
        Pairs rows;
        QSqlQuery q = conn->exec(QStringLiteral("SELECT indirect_no, self_no FROM %1").arg(closure));
        while (q.next())
            rows.insert({q.value(0).toString(), q.value(1).toString()});
        return rows;
    }

    // A member and not a local of SetUp, because conn is given its address and the procedures run
    // after SetUp returns.
    ProcedureRegistry registry;
};

// Three levels under one top node, a second top node, a moved node.
TEST_P(TreeProceduresTest, EveryTreesClosureMatchesItsTreeAfterARebuild)
{
    const QList<std::pair<QString, QString>> nodes{
        {"0001", "0000"}, {"0002", "0001"}, {"0003", "0002"}, {"0004", "0003"},
        {"0005", "0000"}, {"0006", "0005"}, {"0007", "0001"},
    };
    const struct { const char *procedure, *table, *closure; } trees[] = {
        {"Bs_Update_AREATree", "AREA", "Areatree"},
        {"Bs_Update_INTYPETree", "INTYPE", "INTYPETree"},
        {"Bs_Update_OUTTYPETree", "OUTTYPE", "OUTTYPETree"},
        {"Bs_Update_GoodsTypeTree", "GoodsType", "GoodsTypeTree"},
    };
    for (const auto &t : trees) {
        SCOPED_TRACE(t.table);
        const QString table = QString::fromLatin1(t.table);
        addNodes(table, nodes);
        // A stale row of a node that is gone, and one of a node since moved.
        conn->exec(QStringLiteral("INSERT INTO %1 (indirect_no, self_no) VALUES ('0001', '0099')").arg(t.closure));
        conn->exec(QStringLiteral("INSERT INTO %1 (indirect_no, self_no) VALUES ('0005', '0007')").arg(t.closure));
        // No call names 0099, so its stale row has to go during the calls for other codes for the
        // comparison to hold.
        for (const auto &node : nodes)
            rebuild(QString::fromLatin1(t.procedure), node.first);

        const Pairs rows = stored(QString::fromLatin1(t.closure));
        EXPECT_EQ(rows, closureOf(nodes));
        // These two checks do not rest on closureOf: 0004 climbs through 0003 and 0002 to 0001,
        // while 0005 tops the other tree.
        EXPECT_TRUE(rows.count({"0001", "0004"}));     // four levels deep
        EXPECT_FALSE(rows.count({"0005", "0004"}));
    }
}

TEST_P(TreeProceduresTest, ACycleInTheParentsEndsTheWalk)
{
    addNodes(QStringLiteral("AREA"), {{"0001", "0002"}, {"0002", "0001"}, {"0003", "0003"}});
    for (const char *code : {"0001", "0002", "0003"})
        rebuild(QStringLiteral("Bs_Update_AREATree"), QString::fromLatin1(code));
    // Each node of the cycle is an ancestor of the other, which with their own rows makes four;
    // 0003 has just its own.
    EXPECT_EQ(stored(QStringLiteral("Areatree")),
              (Pairs{{"0001", "0001"}, {"0002", "0001"}, {"0002", "0002"}, {"0001", "0002"}, {"0003", "0003"}}));
}

NORVIK_ENGINE_TESTS(TreeProceduresTest);
