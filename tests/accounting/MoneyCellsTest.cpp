/*
 * Checks how an amount is spread over a row of one-digit cells, how the lines between the cells
 * are coloured, which field names count as amounts, and how key strokes become a decimal. The
 * first three tests call static functions of MoneyCells, while the others send key events to a
 * TsncCurrencyEdit and read its value or its leaveKey signal. Display and editor share one limit,
 * ten yuan digits and two fen, and both round half a fen up.
 */
#include "accounting/MoneyCells.h"
#include "support/DecimalLiteral.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

TEST(MoneyCellsTest, AmountsFillTheCellsFromTheRight)
{
    // One character stands for one cell, with no decimal point: 1234.5 gives 123450 behind six
    // blanks. A minus sign uses up a cell, which leaves nine yuan digits for a negative amount.
    struct Case
    {
        Decimal amount;
        const char *cells;
    } cases[] = {
        {0, "            "},
        {0.004_d, "            "},          // rounds to zero: empty
        {1234.5_d, "      123450"},
        {0.05_d, "          05"},
        {-5.5_d, "        -550"},
        {9999999999.99_d, "999999999999"},
        {-999999999.99_d, "-99999999999"},
        {-1000000000, "************"},      // nine yuan digits and the sign are the most
        {12345678901_d, "************"},
        // Half a fen is one: 1.005 is the amount, not the double below it.
        {1.005_d, "         101"},
        {12345678.125_d, "  1234567813"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MoneyCells::cellText(c.amount), QString::fromLatin1(c.cells)) << c.amount.toString().toStdString();
}

TEST(MoneyCellsTest, LinesMarkTheCentsAndTheThousands)
{
    for (int cell = 1; cell < MoneyCells::Count; ++cell) {
        // The line belongs to the left edge of its cell. Cell 10 holds the first fen digit, and 7,
        // 4 and 1 step back from it by three yuan digits.
        const QColor expected = cell == 10 ? QColor(Qt::red)
                                : (cell == 1 || cell == 4 || cell == 7) ? QColor(Qt::blue)
                                                                       : QColor(192, 192, 192);
        EXPECT_EQ(MoneyCells::separatorColor(cell), expected) << cell;
    }
}

TEST(MoneyCellsTest, OnlyTheThreeMoneyFieldsAreAmountCells)
{
    EXPECT_TRUE(MoneyCells::isMoneyField(QStringLiteral("debit")));
    EXPECT_TRUE(MoneyCells::isMoneyField(QStringLiteral("AmountPaid")));
    EXPECT_FALSE(MoneyCells::isMoneyField(QStringLiteral("DEBIT")));
    EXPECT_FALSE(MoneyCells::isMoneyField(QStringLiteral("brief")));
}

TEST(MoneyCellsTest, TypingEntersYuanThenCentsAndStartsOverAShownAmount)
{
    TsncCurrencyEdit edit;
    QTest::keyClicks(&edit, QStringLiteral("1234.567"));    // a third cent digit is ignored
    EXPECT_EQ(edit.value(), 1234.56_d);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.value(), 1234.5_d);
    // A minus typed after the digits changes the sign and does not start a new amount.
    QTest::keyClicks(&edit, QStringLiteral("-"));
    EXPECT_EQ(edit.value(), -1234.5_d);

    // After setValue a digit replaces the shown amount, but Backspace edits it: 100 becomes 10.
    edit.setValue(100);
    QTest::keyClicks(&edit, QStringLiteral("5"));
    EXPECT_EQ(edit.value(), 5);
    edit.setValue(100);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.value(), 10);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.value(), 0);

    QTest::keyClicks(&edit, QStringLiteral("123456789012"));  // ten yuan digits fit
    EXPECT_EQ(edit.value(), 1234567890);

    // Every typed digit: ten yuan and two fen.
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClicks(&edit, QStringLiteral("9876543210.99"));
    EXPECT_EQ(edit.value(), 9876543210.99_d);
    // An amount shown: editing starts from its cents, 1.005 as 1.01.
    edit.setValue(1.005_d);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.value(), 1.0_d);
}

TEST(MoneyCellsTest, TabAndEnterHandTheKeyBackToTheGrid)
{
    TsncCurrencyEdit edit;
    QList<int> keys;
    QObject::connect(&edit, &TsncCurrencyEdit::leaveKey, [&](int key) { keys << key; });
    QTest::keyClick(&edit, Qt::Key_Tab);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(keys, (QList<int>{Qt::Key_Tab, Qt::Key_Return}));
}
