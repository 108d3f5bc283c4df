// The rest of a list read behind its first rows, a part per turn of the
// event loop: every row arrives in order, the mark says how far it is and
// goes when all is read; nothing is read while an export holds the list;
// a form that goes stops its reading.
#include "support/TestDatabase.h"

#include "framework/ReadBehind.h"
#include "platform/DataSet.h"

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

#include <memory>

class ReadBehindTest : public EngineTest
{
protected:
    static constexpr int Lines = 7;

    void SetUp() override
    {
        EngineTest::SetUp();
        conn->exec(QStringLiteral("CREATE TABLE R (ID INTEGER PRIMARY KEY, NAME VARCHAR(10))"));
        for (int id = 1; id <= Lines; ++id)
            conn->execCommand(QStringLiteral("INSERT INTO R (ID, NAME) VALUES (?, ?)"),
                              {id, QStringLiteral("圆钢%1").arg(id)});
    }

    // The list with its first two rows read.
    std::unique_ptr<DataSet> list()
    {
        auto ds = std::make_unique<DataSet>(conn.get(), QStringLiteral("SELECT ID, NAME FROM R ORDER BY ID"));
        ds->setReadOnly(true);
        ds->setReadAhead(2);
        ds->open();
        return ds;
    }

    static void turns(int count)
    {
        for (int turn = 0; turn < count; ++turn)
            QCoreApplication::processEvents();
    }
};

TEST_P(ReadBehindTest, TheRestArrivesBehindAMarkThatGoesWhenAllIsRead)
{
    QWidget form;
    auto *mark = new QLabel(&form);
    form.show();
    auto *reader = new ReadBehind(mark, 2, &form);
    const std::unique_ptr<DataSet> rows = list();
    reader->watch(rows.get());
    ASSERT_EQ(rows->rowsRead(), 2);
    {
        // An export reading the list itself: no part is read behind it.
        const ReadBehind::Hold hold(*reader);
        reader->start();
        EXPECT_TRUE(mark->isVisible());
        EXPECT_EQ(mark->text(), QStringLiteral("正在读取数据：2 行"));
        turns(10);
        EXPECT_EQ(rows->rowsRead(), 2);
    }
    for (int turn = 0; turn < 100 && !reader->allRead(); ++turn)
        QCoreApplication::processEvents();
    ASSERT_TRUE(reader->allRead());
    ASSERT_EQ(rows->rowsRead(), Lines);
    for (int r = 0; r < Lines; ++r)
        EXPECT_EQ(rows->rowValue(r, 0).toInt(), r + 1);
    EXPECT_FALSE(mark->isVisible());
    EXPECT_TRUE(mark->text().isEmpty());
}

TEST_P(ReadBehindTest, AFormThatGoesStopsItsReading)
{
    const std::unique_ptr<DataSet> rows = list();
    {
        QWidget form;
        auto *reader = new ReadBehind(new QLabel(&form), 2, &form);
        reader->watch(rows.get());
        reader->start();
        ASSERT_FALSE(reader->allRead());
    }
    // Its first part was due on the next turn.
    turns(10);
    EXPECT_EQ(rows->rowsRead(), 2);
    EXPECT_FALSE(rows->allRead());
}

NORVIK_ENGINE_TESTS(ReadBehindTest);
