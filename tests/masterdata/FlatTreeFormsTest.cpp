/*
 * Checks the tree windows, which store each node with its parent's code in Prevno, a closure table
 * of ancestor and node pairs, and a path text in GOODSNOJS. Each test first replaces the table's
 * rows with a small known tree, then works through TFormGoodsType, the common base of the forms.
 * The checks cover drawing codes, choosing a parent, refusing loops and rebuilding the closure and
 * paths from Prevno.
 */
#include "MasterDataFixture.h"

#include "masterdata/FlatTree.h"
#include "masterdata/UFormAREA.h"
#include "masterdata/UFormGoodsType.h"
#include "masterdata/UFormINTYPE.h"
#include "masterdata/UFormOUTTYPE.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using Pairs = std::set<std::pair<QString, QString>>;

// make is a function so that every round gets a fresh form of the right class. lookup is null for
// a tree with no look-up dataset to check.
struct TreeCase
{
    const char *table;
    const char *closure;
    std::function<TFormGoodsType *()> make;
    DataSet *TDmData::*lookup;
};

const TreeCase Trees[] = {
    {"GoodsType", "GoodsTypeTree", [] { return new TFormGoodsType; }, nullptr},
    {"AREA", "Areatree", [] { return static_cast<TFormGoodsType *>(new TFormAREA); }, &TDmData::Look_Area},
    {"INTYPE", "INTYPETree", [] { return static_cast<TFormGoodsType *>(new TFormINTYPE); }, &TDmData::LOOK_INTYPE},
    {"OUTTYPE", "OUTTYPETree", [] { return static_cast<TFormGoodsType *>(new TFormOUTTYPE); }, &TDmData::LOOK_OUTTYPE},
};

const QString Success = QStringLiteral("树型结构维护成功");

} // namespace

class FlatTreeFormsTest : public MasterDataTest
{
protected:
    // Replaces all rows of the table; each node is a pair of code and parent, and 0000 as parent
    // means the top level. Parents are not checked, so broken trees can be set up too. The closure
    // table and the paths are left alone.
    void fill(const QString &table, const QList<std::array<const char *, 2>> &nodes)
    {
        conn->exec(QStringLiteral("DELETE FROM %1").arg(table));
        for (const auto &[code, parent] : nodes)
            conn->exec(QStringLiteral("INSERT INTO %1 (LCODE, NAME, Prevno) VALUES (?, ?, ?)").arg(table),
                       {QString::fromLatin1(code), QStringLiteral("N") + QString::fromLatin1(code),
                        QString::fromLatin1(parent)});
    }

    // Each pair is ancestor first, then node. Collecting them in a set makes the comparison
    // independent of the order in which the database returns the rows.
    Pairs closure(const QString &table)
    {
        Pairs rows;
        QSqlQuery q = conn->exec(QStringLiteral("SELECT indirect_no, self_no FROM %1").arg(table));
        while (q.next())
            rows.insert({q.value(0).toString(), q.value(1).toString()});
        return rows;
    }

    QString path(const QString &table, const char *code)
    {
        return scalar(QStringLiteral("SELECT GOODSNOJS FROM %1 WHERE LCODE = ?").arg(table), {QString::fromLatin1(code)})
            .toString();
    }
};

TEST_P(FlatTreeFormsTest, NextCodeFollowsTheLargestFourDigitCode)
{
    // The next code is the largest plus one, and gaps are not filled: 0001, 0002 and 0005 give
    // 0006. Only codes of exactly four digits count, so A001, 00123 and 12 are ignored and 0099
    // leads to 0100. After 9999 the result is empty.
    struct { QList<std::array<const char *, 2>> nodes; const char *next; } cases[] = {
        {{}, "0001"},
        {{{"0001", "0000"}, {"0002", "0000"}, {"0005", "0000"}}, "0006"},
        {{{"0099", "0000"}, {"A001", "0000"}, {"00123", "0000"}, {"12", "0000"}}, "0100"},
        {{{"9999", "0000"}}, ""},
    };
    for (const auto &c : cases) {
        fill(QStringLiteral("AREA"), c.nodes);
        EXPECT_EQ(NextFourDigitCode(*conn, QStringLiteral("AREA"), QStringLiteral("LCODE")), QString::fromLatin1(c.next));
    }

    // A full table: the user is told and no row is started.
    TFormGoodsType *form = show(static_cast<TFormGoodsType *>(new TFormAREA));
    form->ActionNewExecute();
    EXPECT_EQ(form->AQryGoodsType->state(), DataSetState::Browse);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().icon, DialogIcon::Warning);
}

TEST_P(FlatTreeFormsTest, NewNodesStartAtTheTopAndTakeTheirParentFromTheDropDown)
{
    for (const TreeCase &t : Trees) {
        SCOPED_TRACE(t.table);
        const QString table = QString::fromLatin1(t.table);
        // With 0001 and 0002 present, New must draw 0003 in each of the trees.
        fill(table, {{"0001", "0000"}, {"0002", "0001"}});
        TFormGoodsType *form = show(t.make());
        EXPECT_FALSE(form->wwDBEdit1->isEnabled());
        EXPECT_FALSE(form->wwDBLookupCombo1->isEnabled());

        form->ActionNewExecute();
        DataSet *ds = form->AQryGoodsType;
        EXPECT_EQ(ds->fieldByName(QStringLiteral("LCODE"))->asString(), QStringLiteral("0003"));
        EXPECT_EQ(ds->fieldByName(QStringLiteral("Prevno"))->asString(), QStringLiteral("0000"));
        // The code cannot be typed even in a new row, whereas the parent drop-down becomes usable.
        EXPECT_FALSE(form->wwDBEdit1->isEnabled());
        typeInto(form->wwDBEdit8, QStringLiteral("C"));
        ASSERT_TRUE(form->wwDBLookupCombo1->choose(QStringLiteral("0002")));
        form->ActionPostExecute();
        EXPECT_EQ(scalar(QStringLiteral("SELECT Prevno FROM %1 WHERE LCODE = '0003'").arg(table)).toString(),
                  QStringLiteral("0002"));
        // The list shows it under its parent; the drop-down offers it at once.
        const QModelIndex at = form->cxDBTreeList->treeModel()->indexOfRow(ds->recNo());
        EXPECT_EQ(at.parent().data().toString(), QStringLiteral("0002"));
        EXPECT_GE(form->wwDBLookupCombo1->findData(QStringLiteral("0003")), 0);
        // The look-up is tested while the window is still open, so the save itself must have
        // renewed it.
        if (t.lookup) {
            EXPECT_TRUE((dm.get()->*t.lookup)->locate(QStringLiteral("LCODE"), QStringLiteral("0003")));
        }
        closeAndFree(form);
    }
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_P(FlatTreeFormsTest, ANodeCannotHangUnderItselfOrItsDescendants)
{
    // 0001 has the child 0002 and the grandchild 0003, while 0004 is a separate branch.
    fill(QStringLiteral("AREA"), {{"0001", "0000"}, {"0002", "0001"}, {"0003", "0002"}, {"0004", "0000"}});
    TFormGoodsType *form = show(static_cast<TFormGoodsType *>(new TFormAREA));
    DataSet *ds = form->AQryGoodsType;
    ASSERT_TRUE(ds->locate(QStringLiteral("LCODE"), QStringLiteral("0001")));
    // Tries the grandchild, the child and the node itself. The drop-down accepts each of them; it
    // is Save that refuses, with one dialog each, and keeps the edit open. Cancel is needed before
    // the next round can begin a new edit.
    for (const char *parent : {"0003", "0002", "0001"}) {
        form->ActionEditExecute();
        ASSERT_TRUE(form->wwDBLookupCombo1->choose(QString::fromLatin1(parent)));
        form->ActionPostExecute();
        EXPECT_EQ(ds->state(), DataSetState::Edit) << parent;
        form->ActionCancelExecute();
    }
    EXPECT_EQ(dialogs.count(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Prevno FROM AREA WHERE LCODE = '0001'")).toString(), QStringLiteral("0000"));

    // Another branch is fine.
    form->ActionEditExecute();
    ASSERT_TRUE(form->wwDBLookupCombo1->choose(QStringLiteral("0004")));
    form->ActionPostExecute();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Prevno FROM AREA WHERE LCODE = '0001'")).toString(), QStringLiteral("0004"));
}

// Four levels, a node that is its own parent, a node whose parent is gone
// and a cycle left by older data: the maintenance command rebuilds every
// tree's closure table to match the tree, and every path.
TEST_P(FlatTreeFormsTest, MaintenanceRebuildsClosureAndPaths)
{
    for (const TreeCase &t : Trees) {
        SCOPED_TRACE(t.table);
        const QString table = QString::fromLatin1(t.table);
        // 0001 to 0004 form a chain and 0006 lies under 0005. 0007 is its own parent, 0008 names
        // the absent 0099, and 0010 and 0011 point at each other.
        fill(table, {{"0001", "0000"}, {"0002", "0001"}, {"0003", "0002"}, {"0004", "0003"}, {"0005", "0000"},
                     {"0006", "0005"}, {"0007", "0007"}, {"0008", "0099"}, {"0010", "0011"}, {"0011", "0010"}});
        conn->exec(QStringLiteral("DELETE FROM %1").arg(t.closure));
        // A wrong pair, since 0002 is not below 0005. It must vanish, which shows that the rebuild
        // clears old rows and does not merely add new ones.
        conn->exec(QStringLiteral("INSERT INTO %1 (indirect_no, self_no) VALUES ('0005', '0002')").arg(t.closure));
        TFormGoodsType *form = show(t.make());
        form->ButtonMakeTree->click();
        ASSERT_EQ(dialogs.count(), 1);
        EXPECT_EQ(dialogs.last().text, Success);
        dialogs.clear();

        // Every node is paired with itself and with each ancestor, so 0004 at the fourth level has
        // four pairs. The absent 0099 gets none. In the cycle each node counts as ancestor of the
        // other, and the walk ends there.
        const Pairs expected{
            {"0001", "0001"}, {"0002", "0002"}, {"0001", "0002"}, {"0003", "0003"}, {"0002", "0003"},
            {"0001", "0003"}, {"0004", "0004"}, {"0003", "0004"}, {"0002", "0004"}, {"0001", "0004"},
            {"0005", "0005"}, {"0006", "0006"}, {"0005", "0006"}, {"0007", "0007"}, {"0008", "0008"},
            {"0010", "0010"}, {"0011", "0010"}, {"0011", "0011"}, {"0010", "0011"},
        };
        EXPECT_EQ(closure(QString::fromLatin1(t.closure)), expected);
        EXPECT_EQ(path(table, "0001"), QStringLiteral("0001"));
        // A path joins the codes from the top down to the node: 0001, 0002 and 0003.
        EXPECT_EQ(path(table, "0003"), QStringLiteral("000100020003"));
        EXPECT_EQ(path(table, "0004"), QStringLiteral("0001000200030004"));
        EXPECT_EQ(path(table, "0007"), QStringLiteral("0007"));
        // Unlike the closure table, the path does keep the code of the absent parent.
        EXPECT_EQ(path(table, "0008"), QStringLiteral("00990008"));
        // The walk up the cycle stops before it would meet 0010 a second time.
        EXPECT_EQ(path(table, "0010"), QStringLiteral("00110010"));
        // The rebuild also repairs the data: a node that was its own parent is moved to the top
        // level.
        EXPECT_EQ(scalar(QStringLiteral("SELECT Prevno FROM %1 WHERE LCODE = '0007'").arg(table)).toString(),
                  QStringLiteral("0000"));
        EXPECT_EQ(form->AQryGoodsType->state(), DataSetState::Browse);
        closeAndFree(form);
    }
}

TEST_P(FlatTreeFormsTest, APathLongerThanItsColumnIsCut)
{
    QList<std::array<const char *, 2>> chain;
    // Fourteen levels of four characters make a path of 56, which is 6 more than the 50 that are
    // kept.
    static const char *const codes[] = {"0001", "0002", "0003", "0004", "0005", "0006", "0007",
                                        "0008", "0009", "0010", "0011", "0012", "0013", "0014"};
    chain.append(std::array<const char *, 2>{codes[0], "0000"});
    // Hangs each code under the one before it, so the last code has the longest path.
    for (int i = 1; i < 14; ++i)
        chain.append(std::array<const char *, 2>{codes[i], codes[i - 1]});
    fill(QStringLiteral("INTYPE"), chain);
    TFormGoodsType *form = show(static_cast<TFormGoodsType *>(new TFormINTYPE));
    form->ButtonMakeTree->click();
    // Cutting a path is not treated as an error; the command still reports success.
    EXPECT_EQ(dialogs.last().text, Success);
    EXPECT_EQ(path(QStringLiteral("INTYPE"), "0014").size(), 50);
    // The cut takes the end of the path, so the codes nearest the top survive.
    EXPECT_TRUE(path(QStringLiteral("INTYPE"), "0014").startsWith(QStringLiteral("000100020003")));
}

NORVIK_ENGINE_TESTS(FlatTreeFormsTest);
