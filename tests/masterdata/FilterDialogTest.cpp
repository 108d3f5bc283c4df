/*
 * Builds filter conditions in the list dialogs and checks both their display text and the SQL made
 * from them, without a database. Text typed on an item's page becomes a row when another item is
 * chosen or FindClick runs, and filter then turns the rows into a where clause with bound values.
 */
#include "masterdata/UFormListFilter.h"

#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// The order matters: a page that is shown but not entered adds no row. The text stays on the page
// until the next chooseItem or FindClick.
void typeCondition(TFormListFilter &d, int item, const QString &text)
{
    d.chooseItem(item);
    d.enterPage();
    d.pageEdit()->setText(text);
}

} // namespace

TEST(FilterDialogTest, ConditionTextBindsValuesAndReplacesRowsOfTheSameCaption)
{
    TFormClientFilter d;
    typeCondition(d, 0, QStringLiteral("A1"));
    typeCondition(d, 3, QStringLiteral("东"));
    typeCondition(d, 0, QStringLiteral("B2"));
    d.FindClick();
    // B2 has the caption of A1 and takes over its row, so three entries leave two rows.
    ASSERT_EQ(d.rows().size(), 2);
    EXPECT_EQ(d.rows()[0].condition, QStringLiteral("like '%B2%'"));
    const ListFilter f = d.filter();
    EXPECT_EQ(f.where, QStringLiteral("(CODE like :F1 ESCAPE '!') and "
                                      "(areaid in(select lcode from area where name like :F2 ESCAPE '!'))"));
    EXPECT_EQ(f.params.value(QStringLiteral("F1")).toString(), QStringLiteral("%B2%"));
}

TEST(FilterDialogTest, GradeAndDateRangeRows)
{
    TFormClientFilter client;
    typeCondition(client, 2, QStringLiteral("3"));
    typeCondition(client, 0, QString());
    EXPECT_EQ(client.rows()[0].condition, QStringLiteral(" ='3'"));
    typeCondition(client, 2, QStringLiteral("3"));
    client.FindClick();
    // Leaving the page gives the text a leading blank, while FindClick gives it none.
    EXPECT_EQ(client.rows()[0].condition, QStringLiteral("='3'"));
    // An empty text still makes a row; its pattern is just the two wildcards.
    EXPECT_EQ(client.rows()[1].condition, QStringLiteral("like '%%'"));

    TuformfilterEMPLOY1 employ;
    employ.chooseItem(2);
    employ.setPageDates(QDate(2016, 1, 1), QDate(2016, 12, 31));
    employ.FindClick();
    // One date page yields two rows, a lower and an upper bound, both inclusive.
    ASSERT_EQ(employ.rows().size(), 2);
    EXPECT_EQ(employ.rows()[0].condition, QStringLiteral(">= '2016-01-01'"));
    EXPECT_EQ(employ.filter().where, QStringLiteral("(BIRTHDAY >= :F1) and (BIRTHDAY <= :F2)"));
}

TEST(FilterDialogTest, PageOnlyShownAddsNothingAndDoubleClickDeletes)
{
    TFormVENDORFilter d;
    d.chooseItem(1);
    d.chooseItem(2);
    EXPECT_TRUE(d.rows().isEmpty());
    typeCondition(d, 0, QStringLiteral("a"));
    typeCondition(d, 1, QStringLiteral("b"));
    // Choosing another item is what stores the b typed just before.
    d.chooseItem(20);
    ASSERT_EQ(d.rows().size(), 2);
    d.selectRow(0);
    d.conditionListDblClick();
    ASSERT_EQ(d.rows().size(), 1);
    EXPECT_EQ(d.rows()[0].field, QStringLiteral("name"));
    // Works without a new selectRow: after a deletion the remaining row is the selected one.
    d.conditionListDblClick();
    EXPECT_TRUE(d.rows().isEmpty());
}
