/*
 * Feeds a small data set with deliberately unsorted rows and checks the order in which its cursor
 * hands them out. The rows live in one member that is copied on each fetch, the row order is
 * installed before opening, and a helper walks the cursor from first to end to collect the texts.
 * The same list is expected after opening and after a refresh.
 */
#include "platform/ChineseUi.h"
#include "platform/DataSet.h"

#include <gtest/gtest.h>

namespace {

// Steel items as read from the database, in code-point order.
class Items : public DataSet
{
public:
    Items()
    {
        m_rows.columns = {QStringLiteral("NAME"), QStringLiteral("SPECNAME"), QStringLiteral("CODE")};
        m_rows.types = {QMetaType::QString, QMetaType::QString, QMetaType::QString};
        // Φ10 stands before Φ6, as plain text comparison would put it, while by number 6 comes
        // before 10.
        m_rows.rows = {{QStringLiteral("圆钢"), QStringLiteral("Φ10"), QStringLiteral("3")},
                       {QStringLiteral("圆钢"), QStringLiteral("Φ6"), QStringLiteral("2")},
                       {QStringLiteral("工字钢"), QStringLiteral("20#"), QStringLiteral("4")},
                       {QStringLiteral("盘螺"), QStringLiteral("Φ8"), QStringLiteral("1")},
                       {QStringLiteral("角钢"), QStringLiteral("50*5"), QStringLiteral("5")},
                       {QStringLiteral("工字钢"), QStringLiteral("16#"), QStringLiteral("6")}};
    }

protected:
    RowSet fetch() override { return m_rows; }

private:
    RowSet m_rows;
};

QStringList read(DataSet &ds)
{
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.fieldByName(QStringLiteral("NAME"))->asString() + ds.fieldByName(QStringLiteral("SPECNAME"))->asString();
    return out;
}

// Names by pinyin (gong, jiao, pan, yuan), sizes (规格) by their numbers;
// again after a refresh.
TEST(ChineseOrderTest, GoodsReadInPinyinAndNumberOrder)
{
    Items items;
    // CODE would only decide between rows equal in both name and size, and there are none here.
    // The expected order has codes 6, 4, 5, 1, 2, 3.
    items.setRowOrder(ChineseUi::collatedOrder({QStringLiteral("NAME"), QStringLiteral("SPECNAME"), QStringLiteral("CODE")}));
    items.open();
    const QStringList expected{QStringLiteral("工字钢16#"), QStringLiteral("工字钢20#"), QStringLiteral("角钢50*5"),
                               QStringLiteral("盘螺Φ8"),    QStringLiteral("圆钢Φ6"),    QStringLiteral("圆钢Φ10")};
    EXPECT_EQ(read(items), expected);
    items.refresh();
    EXPECT_EQ(read(items), expected);
}

} // namespace
