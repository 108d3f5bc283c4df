/*
 * Runs a DataSetModel over a live DataSet on a small table G and checks that rows, columns,
 * headers and cells follow each change of the dataset, and that edits made through the model reach
 * it. Qt's model tester watches the signals meanwhile and reports breaches as Qt warnings. A
 * message handler installed for each test gathers those in a shared list, which the first test
 * requires to be empty at its end.
 */
#include "support/TestDatabase.h"

#include "platform/DataSet.h"
#include "platform/DataSetModel.h"

#include <QAbstractItemModelTester>

namespace {
// Global because a Qt message handler is a plain function and cannot carry a fixture's state.
QStringList g_modelWarnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_modelWarnings << message;
}
} // namespace

class DataSetModelTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        conn->exec(QStringLiteral("CREATE TABLE G (ID INTEGER PRIMARY KEY, NAME VARCHAR(20), PRICE NUMERIC(18,4))"));
        for (int i = 1; i <= 4; ++i)
            conn->exec(QStringLiteral("INSERT INTO G (ID, NAME, PRICE) VALUES (?, ?, ?)"),
                       {i, QStringLiteral("G%1").arg(i), i * 1.5});
        // The list outlives each test, so it is emptied before the handler starts filling it.
        g_modelWarnings.clear();
        previous = qInstallMessageHandler(collectWarnings);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        EngineTest::TearDown();
    }
    QtMessageHandler previous = nullptr;
};

TEST_P(DataSetModelTest, FollowsTheDatasetUnderTheModelTester)
{
    DataSet ds(conn.get(), QStringLiteral("SELECT ID, NAME, PRICE FROM G ORDER BY ID"));
    ds.setUpdateTable(QStringLiteral("G"), {QStringLiteral("ID")});
    ds.setWriteMode(WriteMode::Cached);
    DataSetModel model(&ds);
    // Warning mode only logs a breach; the check of g_modelWarnings at the end is what fails the
    // test. Declared last, the tester goes before the model and the model before the dataset.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    ds.open();
    ASSERT_EQ(model.rowCount(), 4);
    ASSERT_EQ(model.columnCount(), 3);
    ds.fieldByName(QStringLiteral("PRICE"))->setDisplayLabel(QStringLiteral("单价"));
    ds.fieldByName(QStringLiteral("PRICE"))->setDisplayFormat(QStringLiteral("0.00"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("单价"));
    // Row 0 holds 1 * 1.5 = 1.5, which the mask 0.00 shows as 1.50.
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("1.50"));

    ds.append();
    ds.setFieldValue(QStringLiteral("ID"), 9);
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.data(model.index(4, 0), Qt::EditRole).toInt(), 9);
    ds.cancel();
    EXPECT_EQ(model.rowCount(), 4);
    ds.insert();
    ds.setFieldValue(QStringLiteral("ID"), 8);
    ds.post();
    ds.last();
    ds.deleteRecord();
    EXPECT_EQ(model.rowCount(), 4);

    // Editing through the model: the row stays in edit until the cursor moves.
    ASSERT_TRUE(model.setData(model.index(1, 1), QStringLiteral("renamed")));
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("renamed"));
    // Editing row 2 moves the cursor there, which posts row 1 with its new name.
    ASSERT_TRUE(model.setData(model.index(2, 1), QStringLiteral("other")));
    EXPECT_EQ(ds.rowValue(1, 1).toString(), QStringLiteral("renamed"));
    // The refused text leaves row 2 in edit, so the post() below has a row to post; in Browse it
    // would throw.
    EXPECT_FALSE(model.setData(model.index(2, 0), QStringLiteral("not a number")));
    ds.post();
    ds.applyUpdates();
    ds.refresh();
    EXPECT_EQ(model.rowCount(), 4);

    ds.disableControls();
    ds.first();
    ds.deleteRecord();
    // The model catches up here with the row deleted while controls were disabled: 4 - 1 = 3.
    ds.enableControls();
    EXPECT_EQ(model.rowCount(), 3);

    model.setColumns({QStringLiteral("price"), QStringLiteral("ID")});
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString().toUpper(), QStringLiteral("ID"));
    ds.close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(g_modelWarnings.isEmpty()) << g_modelWarnings.join(QLatin1Char('\n')).toStdString();
}

TEST_P(DataSetModelTest, ReadOnlyDatasetGivesReadOnlyCells)
{
    // No update table is set, which makes the dataset read-only.
    DataSet ds(conn.get(), QStringLiteral("SELECT ID, NAME FROM G"));
    DataSetModel model(&ds);
    ds.open();
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("x")));
}

NORVIK_ENGINE_TESTS(DataSetModelTest);
