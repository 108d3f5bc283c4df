/*
 * Checks the formula language, the sheet built on it and the text form of amounts with no database
 * behind them. The function figure answers account lookups in place of real books, and rows turns
 * literal texts into the cells a Sheet takes. Single formulas go through Formula::parse and
 * evaluate; a sheet is parsed first and evaluated after, since references between cells have to be
 * followed. Errors are expected as thrown Error objects whose message contains a given piece of
 * text.
 */
#include "database/StatementFormula.h"

#include <gtest/gtest.h>

using namespace StatementFormula;

namespace {

// The result of parse is dereferenced unchecked, so the text has to be a valid plain number.
Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// Account figures of a made-up chart: QM("1001") is 1 000.10 and so on.
Decimal figure(const QString &function, const QString &code)
{
    if (function == QLatin1String("QM") && code == QLatin1String("1001"))
        return dec("1000.10");
    if (function == QLatin1String("QM") && code == QLatin1String("1002"))
        return dec("250.25");
    if (function == QLatin1String("FS") && code == QLatin1String("6001"))
        return dec("-3.5");
    // A pair not listed above counts as zero, which the case with account 9999 relies on.
    return Decimal();
}

// One row per test: cells A to C.
QList<QHash<QChar, QString>> rows(const QList<QStringList> &texts)
{
    QList<QHash<QChar, QString>> out;
    for (const QStringList &r : texts) {
        QHash<QChar, QString> row;
        // The letter comes from the position: index 0 is A, index 2 is C. Row numbers come from
        // the outer list, whose first entry is row 1.
        for (int i = 0; i < r.size(); ++i)
            row.insert(QChar('A' + i), r[i]);
        out << row;
    }
    return out;
}

} // namespace

TEST(StatementFormulaTest, ArithmeticFunctionsAndCentsRounding)
{
    const struct
    {
        const char *formula, *value;
    } cases[] = {
        {"=QM(\"1001\")+QM(\"1002\")", "1250.35"},
        {"= qm( \"1001\" ) - FS(\"6001\")", "1003.60"},       // blanks and case do not matter
        {"=1+2*3", "7"},
        {"=(1+2)*3", "9"},
        {"=-FS(\"6001\")*2", "7"},
        {"=10-4-3", "3"},                                    // left to right
        {"=2/3", "0.67"},                                    // rounded half up once, at the end
        {"=1/8", "0.13"},
        {"=1/3*3", "1"},                                     // exact quotient kept until then
        {"=QM(\"9999\")", "0"},                              // an account not in the chart
        {"=0.005", "0.01"},
    };
    for (const auto &c : cases) {
        const Formula f = Formula::parse(QString::fromUtf8(c.formula));
        // None of these formulas refers to a cell, so the lookup may answer zero. Rounding after
        // each step instead of at the end would turn 1/3*3 into 0.33*3 = 0.99.
        EXPECT_EQ(evaluate(f, {figure, [](const CellRef &) { return Decimal(); }}), dec(c.value)) << c.formula;
    }
}

TEST(StatementFormulaTest, BadFormulasAreRefusedWithTheReason)
{
    const struct
    {
        const char *formula, *reason;
    } cases[] = {
        {"=QM(\"1001\"", "缺少“)”"},
        {"=QM(1001)", "双引号"},
        {"=XX(\"1001\")", "没有函数XX"},
        {"=1+", "公式不完整"},
        {"=1 2", "多余的“2”"},
        {"=Z9", "不认识的“Z9”"},
        {"=C0", "不认识的“C0”"},
        {"=SUM(QM(\"1\"):C2)", "不是单元格区域"},
        {"=1%", "多余的“%”"},
    };
    for (const auto &c : cases) {
        try {
            Formula::parse(QString::fromUtf8(c.formula));
            // Reached only when parse returned without throwing.
            ADD_FAILURE() << c.formula << " was accepted";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << c.formula << ": " << e.message().toStdString();
        }
    }
}

TEST(StatementFormulaTest, SheetWorksOutReferencesInTheOrderTheyNeed)
{
    // C3 needs C4, which needs C1 and C2; B holds typed numbers.
    Sheet sheet(rows({{"货币资金", "1,000.50", "=QM(\"1001\")"},
                      {"其他", "", "=QM(\"1002\")+B1"},
                      {"合计", "", "=C4*2"},
                      {"小计", "-0.5", "=SUM(C1:C2)+B4"},
                      {"文字", "", "不是公式"}}));
    sheet.parse();
    const auto values = sheet.evaluate(figure);
    // C1 is 1000.10; C2 is 250.25 + 1000.50 = 1250.75; C4 is their sum less 0.5 = 2250.35; C3
    // doubles that to 4500.70.
    EXPECT_EQ(values[1]['C'], dec("1000.10"));
    EXPECT_EQ(values[2]['C'], dec("1250.75"));
    EXPECT_EQ(values[4]['C'], dec("2250.35"));
    EXPECT_EQ(values[3]['C'], dec("4500.70"));
    // Plain text in a cell gives no value at all, not a zero.
    EXPECT_FALSE(values.value(5).contains('C'));
    QStringList called = sheet.calls().value(QStringLiteral("QM"));
    // Sorted because the order of the collected codes is not part of what is checked.
    called.sort();
    EXPECT_EQ(called, (QStringList{"1001", "1002"}));
}

TEST(StatementFormulaTest, SheetNamesTheCellOfACycleOrAZeroDivisor)
{
    const struct
    {
        QList<QStringList> cells;
        const char *reason;
    } cases[] = {
        {{{"a", "", "=C2"}, {"b", "", "=C1+1"}}, "循环引用"},
        {{{"a", "", "=C1"}}, "单元格C1的公式循环引用"},
        {{{"a", "", "=1"}, {"b", "", "=5/(C1-1)"}}, "单元格C2：公式中除数为零"},
        {{{"a", "", "=1+"}}, "单元格C1："},
    };
    for (const auto &c : cases) {
        try {
            // Parsing and evaluating share the try: the unfinished formula can already fail in
            // parse, while the zero divisor shows only once C1 is known to be 1.
            Sheet sheet(rows(c.cells));
            sheet.parse();
            sheet.evaluate(figure);
            ADD_FAILURE() << c.reason;
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
        }
    }
}

TEST(StatementFormulaTest, FiguresAreWrittenAsTheAccountsShowThem)
{
    EXPECT_EQ(amountText(dec("1234567.5")), QStringLiteral("1,234,567.50"));
    EXPECT_EQ(amountText(dec("-1000")), QStringLiteral("-1,000.00"));
    EXPECT_EQ(amountText(dec("999.99")), QStringLiteral("999.99"));
    EXPECT_EQ(amountText(dec("0.5")), QStringLiteral("0.50"));
    EXPECT_EQ(amountText(Decimal()), QString());
    // The way back from text: outer blanks and thousands separators are dropped, and text that is
    // no number counts as zero.
    EXPECT_EQ(cellNumber(QStringLiteral(" -1,234.50 ")), dec("-1234.5"));
    EXPECT_EQ(cellNumber(QStringLiteral("行次")), Decimal());
}
