/*
 * Drives a grid, its model and its lookup editor over a small in-memory data set, checking that
 * both sides stay in step. Column lists given as tab-separated entries decide what is shown and
 * what can be edited; edits go through the model or an open cell editor into the current record of
 * the data set, and moves of the current cell move that record. Tests that depend on layout, focus
 * or editors show the widget first and process events where the effect may come later. The data
 * set is declared before the grid or model using it, so it outlives them.
 */
#include "platform/DataGrid.h"
#include "platform/DataGridEditors.h"
#include "platform/DataSet.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Rows of the test's own, written nowhere.
class Lines : public DataSet
{
public:
    // open() comes last because it needs the rows and settings above. Called from a constructor, a
    // virtual call reaches this class's own fetch(), not an override in a class derived from it.
    Lines()
    {
        m_rows.columns = {QStringLiteral("GOODSID"), QStringLiteral("NAME"), QStringLiteral("QTY")};
        m_rows.types = {QMetaType::QString, QMetaType::QString, QMetaType::Double};
        m_rows.rows = {{QStringLiteral("G1"), QStringLiteral("圆钢"), 1.5}, {QStringLiteral("G2"), QStringLiteral("角钢"), 2.0}};
        setReadOnly(false);
        // Posted changes are held back in the data set, and no test here applies them, so the
        // table name below is never written to.
        setWriteMode(WriteMode::Cached);
        setUpdateTable(QStringLiteral("LINES"), {QStringLiteral("GOODSID")});
        open();
    }

protected:
    // Returns a copy, so edits in the data set leave m_rows alone and a refresh brings back the
    // two original rows.
    RowSet fetch() override { return m_rows; }

private:
    RowSet m_rows;
};

TEST(DataGridTest, ColumnEntriesRoundTrip)
{
    struct Case
    {
        QString entry;
        GridColumn column;
    };
    // The parts are field, width in characters, caption, T for read-only or F for editable, and an
    // optional group. Without a group the entry ends after the flag, with no trailing tab.
    const Case cases[] = {
        {QStringLiteral("GOODSNAME\t20\t钢材名称\tF"), {QStringLiteral("GOODSNAME"), 20, QStringLiteral("钢材名称"), false, {}}},
        {QStringLiteral("UNITQTY\t8\t数量\tT\t数量重量"), {QStringLiteral("UNITQTY"), 8, QStringLiteral("数量"), true, QStringLiteral("数量重量")}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GridColumn::parse(c.entry), c.column);
        EXPECT_EQ(c.column.entry(), c.entry);
    }
    // Missing parts default, parts past the fifth are ignored.
    EXPECT_EQ(GridColumn::parse(QStringLiteral("MEMO")), (GridColumn{QStringLiteral("MEMO"), 0, {}, false, {}}));
    EXPECT_EQ(GridColumn::parse(QStringLiteral("A\t1\tx\tT\tg\textra")).group, QStringLiteral("g"));
}

TEST(DataGridTest, ModelFollowsTheColumnListAndPassesTheTester)
{
    Lines lines;
    DataGrid grid;
    grid.setDataSet(&lines);
    // Attached before the columns are set, so it watches that change and all later ones; in Fatal
    // mode a broken model rule ends the program. Being declared after the grid, it is destroyed
    // before the grid's model.
    QAbstractItemModelTester tester(grid.gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid.setColumnList({QStringLiteral("NAME\t10\t名称\tT\t货品"), QStringLiteral("MISSING\t5\t无\tF"),
                        QStringLiteral("QTY\t6\t数量\tF\t货品")});
    DataGridModel *model = grid.gridModel();
    ASSERT_EQ(model->columnCount(), 2);     // a field the rows lack has no column
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
    // Model columns count only the shown fields: MISSING is left out, so QTY, the third entry, is
    // column 1.
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    // NAME and QTY become neighbours once MISSING is gone, so their common group forms one band of
    // two columns.
    ASSERT_EQ(grid.bands().size(), 1);
    EXPECT_EQ(grid.bands().first().caption, QStringLiteral("货品"));
    EXPECT_EQ(grid.bands().first().count, 2);

    // From here the rows are changed in several ways for the tester to watch: a cell edit, an
    // append (3 rows), a delete (2 rows), a cancel and a refresh. The final count is again that of
    // fetch().
    EXPECT_TRUE(model->setData(model->index(1, 1), 7.25));
    lines.append();
    lines.setFieldValue(QStringLiteral("GOODSID"), QStringLiteral("G3"));
    lines.post();
    lines.first();
    lines.deleteRecord();
    lines.cancelUpdates();
    lines.refresh();
    EXPECT_EQ(model->rowCount(), 2);

    // Footers only for shown columns.
    EXPECT_TRUE(grid.setFooter(QStringLiteral("qty"), QStringLiteral("3.50")));
    EXPECT_EQ(grid.footer(QStringLiteral("QTY")), QStringLiteral("3.50"));
    // GOODSID is a field of the data set but not a shown column, so the text is refused and not
    // kept.
    EXPECT_FALSE(grid.setFooter(QStringLiteral("GOODSID"), QStringLiteral("x")));
    EXPECT_EQ(grid.footer(QStringLiteral("GOODSID")), QString());
}

// The footer row shows once it has a text, unless the form chose.
TEST(DataGridTest, FooterRowShowsWhenItHoldsATotal)
{
    Lines lines;
    DataGrid list;
    list.setDataSet(&lines);
    list.setColumnList({QStringLiteral("NAME\t10\t名称\tT"), QStringLiteral("QTY\t6\t数量\tF")});
    EXPECT_FALSE(list.isFooterVisible());
    // Setting an empty text does not count as having a total, so the row stays hidden.
    list.setFooter(QStringLiteral("QTY"), QString());
    EXPECT_FALSE(list.isFooterVisible());
    list.setFooter(QStringLiteral("QTY"), QStringLiteral("3.50"));
    EXPECT_TRUE(list.isFooterVisible());
    list.clearFooters();
    EXPECT_TRUE(list.isFooterVisible());     // no jump while totals are worked out again

    DataGrid chosen;
    chosen.setDataSet(&lines);
    chosen.setColumnList({QStringLiteral("QTY\t6\t数量\tF")});
    // An explicit choice outranks the automatic showing in both directions: hidden stays hidden
    // with a total, and shown stays shown without one.
    chosen.setFooterVisible(false);
    chosen.setFooter(QStringLiteral("QTY"), QStringLiteral("3.50"));
    EXPECT_FALSE(chosen.isFooterVisible());
    chosen.setFooterVisible(true);
    chosen.clearFooters();
    EXPECT_TRUE(chosen.isFooterVisible());

    // A total wider than its column widens it rather than losing its
    // leading digits; a short one leaves the width as it was.
    QHeaderView *header = list.view()->horizontalHeader();
    // Section 1 is QTY. Its width is taken before the next totals are set, as the measure for both
    // checks below.
    const int narrow = header->sectionSize(1);
    list.setFooter(QStringLiteral("QTY"), QStringLiteral("1.00"));
    EXPECT_EQ(header->sectionSize(1), narrow);
    const QString wide = QStringLiteral("2,966,246,441.00");
    list.setFooter(QStringLiteral("QTY"), wide);
    EXPECT_GE(header->sectionSize(1), list.fontMetrics().horizontalAdvance(wide) + 6);     // the cell's margins
}

// Squeezed by its neighbours, a grid keeps the rows it was given.
TEST(DataGridTest, MinimumRowsStayInView)
{
    Lines lines;
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    // The form is the parent of the grid and the filler and deletes them when it goes out of
    // scope, hence the plain new.
    auto *grid = new DataGrid(&form);
    grid->setDataSet(&lines);
    grid->setColumnList({QStringLiteral("NAME\t10\t名称\tT"), QStringLiteral("QTY\t6\t数量\tF")});
    grid->setMinimumRows(3);
    auto *filler = new QWidget(&form);
    // The filler demands far more height than is likely to be free, and both widgets have the same
    // stretch, so only the grid's own minimum protects its rows.
    filler->setMinimumHeight(2000);
    layout->addWidget(grid, 1);
    layout->addWidget(filler, 1);
    form.show();
    // Lets the pending layout and resize events run; before that the viewport height would not be
    // the final one.
    QApplication::processEvents();
    const int rowHeight = grid->view()->verticalHeader()->defaultSectionSize();
    // The viewport excludes the header, so this is room for rows alone. Three rows must fit
    // although the data set has only two.
    EXPECT_GE(grid->view()->viewport()->height(), 3 * rowHeight);
}

TEST(DataGridTest, UntouchedAppendedRowIsDroppedWhenLeft)
{
    Lines lines;
    DataGrid grid;
    grid.setDataSet(&lines);
    grid.setColumnList({QStringLiteral("GOODSID\t6\t编号\tF"), QStringLiteral("QTY\t6\t数量\tF")});
    DataGridView *view = grid.view();

    lines.append();
    ASSERT_EQ(lines.recordCount(), 3);
    // Moving the current cell away from the appended row is what drops it. The count goes from 3
    // back to 2, and the record number, counted from 0, follows the cell to the first row.
    view->setCurrentIndex(grid.gridModel()->index(0, 0));
    EXPECT_EQ(lines.recordCount(), 2);
    EXPECT_EQ(lines.recNo(), 0);

    // A row the user typed into stays.
    lines.append();
    // Row 2 is the appended one. A value written through the model counts as typing, so leaving
    // the row keeps it.
    EXPECT_TRUE(grid.gridModel()->setData(grid.gridModel()->index(2, 0), QStringLiteral("G9")));
    view->setCurrentIndex(grid.gridModel()->index(0, 0));
    EXPECT_EQ(lines.recordCount(), 3);
    // Browse state shows that leaving the row also posted it, rather than leaving the insert
    // pending.
    EXPECT_EQ(lines.state(), DataSetState::Browse);
}

TEST(DataGridTest, CommitWritesTheOpenEditor)
{
    Lines lines;
    DataGrid grid;
    grid.setDataSet(&lines);
    grid.setColumnList({QStringLiteral("NAME\t10\t名称\tF")});
    grid.resize(300, 200);
    grid.show();
    const QModelIndex cell = grid.gridModel()->index(0, 0);
    grid.view()->setCurrentIndex(cell);
    grid.view()->edit(cell);
    // Item views make their cell editors children of the viewport, so the editor is looked for
    // there.
    auto *editor = grid.view()->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("扁钢"));
    // The text has only been put into the editor so far; the commit carries it into the record.
    // The second call below returns false because no editor is open any more.
    EXPECT_TRUE(grid.commitEditor());
    EXPECT_EQ(lines.fieldValue(QStringLiteral("NAME")).toString(), QStringLiteral("扁钢"));
    EXPECT_FALSE(grid.commitEditor());

    grid.setEditable(false);
    EXPECT_FALSE(grid.isEditable());
}

TEST(DataGridTest, LookupComboWritesTheKeyOfTheTypedRow)
{
    Lines goods;
    LookupComboDelegate combo(&goods, QStringLiteral("GOODSID"), {QStringLiteral("NAME")});
    // A key is found whatever its case, and part of a shown name is enough: the first character of
    // 角钢 gives G2. Text that matches nothing gives an empty key.
    EXPECT_EQ(combo.keyForText(QStringLiteral("g2")), QStringLiteral("G2"));
    EXPECT_EQ(combo.keyForText(QStringLiteral("角")), QStringLiteral("G2"));
    EXPECT_EQ(combo.keyForText(QStringLiteral("扁")), QString());

    // A second data set takes the result, so the list searched and the record written are
    // separate. Its first row starts with G1, which makes the change to G2 visible.
    Lines lines;
    DataGridModel model(&lines);
    model.setGridColumns({GridColumn::parse(QStringLiteral("GOODSID\t6\t编号\tF"))});
    QWidget parent;
    QWidget *editor = combo.createEditor(&parent, {}, model.index(0, 0));
    combo.setEditorData(editor, model.index(0, 0));
    // Sets the text as typing would, without picking a list entry, so setModelData has to find the
    // key from the text.
    static_cast<QComboBox *>(editor)->setEditText(QStringLiteral("角钢"));
    combo.setModelData(editor, &model, model.index(0, 0));
    EXPECT_EQ(lines.fieldValue(QStringLiteral("GOODSID")).toString(), QStringLiteral("G2"));
}

// The line of a bill: item and quantity are typed, the name is looked up.
TEST(DataGridTest, TabGoesThroughTheCellsOneMayTypeIntoAndKeepsTheFocus)
{
    Lines lines;
    DataGrid grid;
    grid.setDataSet(&lines);
    grid.setColumnList({QStringLiteral("GOODSID\t6\t编号\tF"), QStringLiteral("NAME\t10\t名称\tT"),
                        QStringLiteral("QTY\t8\t数量\tF")});
    grid.resize(400, 200);
    grid.show();
    // Qt reports a focus widget only for the active window, so the window is activated before the
    // view takes the focus.
    QApplication::setActiveWindow(&grid);
    QTableView *view = grid.view();
    view->setFocus();
    view->setCurrentIndex(grid.gridModel()->index(0, 0));
    const auto at = [view] { return std::pair{view->currentIndex().row(), view->currentIndex().column()}; };

    // Browsing the cells: the name is passed by.
    QTest::keyClick(view, Qt::Key_Tab);
    // Column 1 is read-only, so Tab goes from column 0 to 2. The next Tab wraps to column 0 of the
    // following row, and Backtab returns the same way.
    EXPECT_EQ(at(), (std::pair{0, 2}));
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(at(), (std::pair{1, 0}));
    QTest::keyClick(view, Qt::Key_Backtab);
    EXPECT_EQ(at(), (std::pair{0, 2}));

    // With a cell editor open: what was typed is kept, the next editor opens
    // on the quantity and the grid keeps the focus.
    view->setCurrentIndex(grid.gridModel()->index(0, 0));
    view->edit(view->currentIndex());
    QCoreApplication::processEvents();
    auto *editor = view->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("G9"));
    // The key goes to the editor, which holds the focus while open, not to the view as above.
    QTest::keyClick(editor, Qt::Key_Tab);
    // Gives work queued by the Tab key a chance to run before the cell and the focus are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(lines.fieldValue(QStringLiteral("GOODSID")).toString(), QStringLiteral("G9"));
    EXPECT_EQ(at(), (std::pair{0, 2}));
    QWidget *focus = QApplication::focusWidget();
    // The focus may be on the view itself or on the new editor inside it; either keeps it within
    // the grid.
    EXPECT_TRUE(focus && (focus == view || view->isAncestorOf(focus)));

    // The calculated cell is drawn unlike the typed ones while the grid edits.
    struct Probe : QStyledItemDelegate
    {
        using QStyledItemDelegate::initStyleOption;
    };
    auto *delegate = view->itemDelegate();
    ASSERT_TRUE(delegate);
    // Asks the delegate how it would paint a cell of row 1, away from the current cell in row 0.
    // NoBrush means that it sets no background of its own.
    const auto background = [&](int column) {
        QStyleOptionViewItem option;
        option.initFrom(view);
        static_cast<Probe *>(static_cast<QStyledItemDelegate *>(delegate))
            ->initStyleOption(&option, grid.gridModel()->index(1, column));
        return option.backgroundBrush;
    };
    EXPECT_EQ(background(0).style(), Qt::NoBrush);
    EXPECT_NE(background(1).style(), Qt::NoBrush);
    // Once nothing can be typed there is nothing to tell apart, so the read-only column loses its
    // background too.
    grid.setEditable(false);
    EXPECT_EQ(background(1).style(), Qt::NoBrush);
}

// A recalculation walks the lines with the controls held off: the same rows
// come back, and the current cell and its open editor stay.
TEST(DataGridTest, TheSameRowsReadAgainKeepTheCurrentCellAndItsEditor)
{
    Lines lines;
    DataGrid grid;
    grid.setDataSet(&lines);
    grid.setColumnList({QStringLiteral("GOODSID\t6\t编号\tF"), QStringLiteral("QTY\t8\t数量\tF")});
    grid.resize(400, 200);
    grid.show();
    QTableView *view = grid.view();
    const QModelIndex cell = grid.gridModel()->index(1, 1);
    view->setCurrentIndex(cell);
    view->edit(cell);
    ASSERT_TRUE(view->viewport()->findChild<QLineEdit *>());
    // Until the matching enableControls(), the grid does not follow the cursor, so the walk below
    // does not drag the current cell along.
    lines.disableControls();
    for (lines.first(); !lines.eof(); lines.next()) {
    }
    // Record numbers start at 0, so this is the second row, where the editor is open. Without it
    // the walk would leave the cursor at the end when the controls come back.
    lines.setRecNo(1);
    lines.enableControls();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->currentIndex(), cell);
    // The editor is looked up anew, since a pointer kept from before would dangle if the grid had
    // closed and deleted it.
    auto *editor = view->viewport()->findChild<QLineEdit *>();
    EXPECT_TRUE(editor && editor->isVisible());
}

// A caption longer than the column's width in characters widens the column.
TEST(DataGridTest, ColumnsAreNeverNarrowerThanTheirCaptions)
{
    Lines lines;
    DataGrid grid;
    grid.setDataSet(&lines);
    // The first caption has nine characters, most of them full-width, against a width of 6; the
    // second is short for its width of 30.
    grid.setColumnList({QStringLiteral("QTY\t6\t当前库存重量(吨)\tT"), QStringLiteral("NAME\t30\t名称\tT")});
    const QHeaderView *header = grid.view()->horizontalHeader();
    EXPECT_GT(grid.view()->columnWidth(0), header->fontMetrics().horizontalAdvance(QStringLiteral("当前库存重量(吨)")));
    // A wide column keeps its own width.
    EXPECT_EQ(grid.view()->columnWidth(1), 30 * grid.view()->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 8);
    // A dialog laid out around the grid opens wide enough for both columns,
    // also when its rows are read only once it is shown (the month-end list).
    EXPECT_GT(grid.sizeHint().width(), grid.view()->columnWidth(0) + grid.view()->columnWidth(1));
    DataGrid unread;
    unread.setColumns({{QStringLiteral("CODE"), 20, QStringLiteral("单据号"), true, {}},
                       {QStringLiteral("STATE"), 10, QStringLiteral("单据状态"), true, {}}});
    // This grid has no data set, so its size must come from the column list alone: 20 + 10 = 30
    // digit widths, plus 8 pixels for each of the two columns.
    EXPECT_GT(unread.sizeHint().width(), 30 * unread.view()->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 16);
}

// A yes/no flag reads as a tick, not as a digit.
TEST(DataGridTest, FlagColumnsShowCheckBoxes)
{
    Lines lines;
    lines.last();
    lines.edit();
    // The last row gets 0 to read as unticked, while the first keeps 1.5, which shows that a
    // nonzero value reads as ticked, not just 1.
    lines.setFieldValue(QStringLiteral("QTY"), 0);
    lines.post();
    DataGridModel model(&lines);
    model.setGridColumns({GridColumn::parse(QStringLiteral("NAME\t6\t名称\tT")), GridColumn::parse(QStringLiteral("QTY\t4\t要票\tT"))});
    model.setCheckFields({QStringLiteral("qty")});
    EXPECT_FALSE(model.isCheckColumn(0));
    EXPECT_TRUE(model.isCheckColumn(1));
    EXPECT_EQ(model.data(model.index(0, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(model.data(model.index(1, 1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // A check column gives no display text, or the number would be drawn beside the box. An
    // ordinary column in turn gives no check state, since a valid one makes a view draw a box.
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::DisplayRole).isValid());
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("圆钢"));
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::CheckStateRole).isValid());
}

// A narrow cell still drops down a list wide enough for whole names.
TEST(DataGridTest, LookupComboDropsDownWholeNames)
{
    Lines types;
    types.first();
    types.edit();
    types.setFieldValue(QStringLiteral("NAME"), QStringLiteral("出租门面房屋取得的租金收入"));
    types.post();
    LookupComboDelegate combo(&types, QStringLiteral("GOODSID"), {QStringLiteral("GOODSID"), QStringLiteral("NAME")});
    Lines lines;
    DataGridModel model(&lines);
    QWidget parent;
    auto *editor = static_cast<QComboBox *>(combo.createEditor(&parent, {}, model.index(0, 0)));
    // Makes the editor far narrower than the long name, so the width of the list cannot simply
    // follow the cell.
    editor->resize(60, 24);
    // Measured in the font of the drop-down list, which draws the names and may differ from the
    // editor's.
    const QFontMetrics metrics(editor->view()->font());
    EXPECT_GE(editor->view()->minimumWidth(), metrics.horizontalAdvance(QStringLiteral("出租门面房屋取得的租金收入")));
}

} // namespace
