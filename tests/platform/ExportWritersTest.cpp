#include "platform/DataSet.h"
#include "platform/Decimal.h"
#include "platform/ExportWriters.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cstring>

namespace {

// A dataset whose rows are given in memory.
class RowsDataSet : public DataSet
{
public:
    explicit RowsDataSet(RowSet rows) : m_rows(std::move(rows)) {}

protected:
    RowSet fetch() override { return m_rows; }

private:
    RowSet m_rows;
};

// CODE (text), QTY (integer), W (float).
std::unique_ptr<RowsDataSet> fixture(const QList<QVariantList> &rows)
{
    RowSet set;
    set.columns = {QStringLiteral("CODE"), QStringLiteral("QTY"), QStringLiteral("W")};
    set.types = {QMetaType::QString, QMetaType::LongLong, QMetaType::Double};
    set.rows = rows;
    auto ds = std::make_unique<RowsDataSet>(set);
    ds->open();
    return ds;
}

const QList<ExportColumn> kColumns{{QStringLiteral("CODE"), QStringLiteral("编码"), 10},
                                   {QStringLiteral("QTY"), QStringLiteral("QTY"), 6},
                                   {QStringLiteral("W"), QStringLiteral("W"), 8}};

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// The records of a BIFF stream: id and data.
QList<QPair<int, QByteArray>> records(const QByteArray &biff)
{
    QList<QPair<int, QByteArray>> out;
    for (int at = 0; at + 4 <= biff.size();) {
        const int id = quint8(biff[at]) | quint8(biff[at + 1]) << 8;
        const int len = quint8(biff[at + 2]) | quint8(biff[at + 3]) << 8;
        out.append({id, biff.mid(at + 4, len)});
        at += 4 + len;
    }
    return out;
}

} // namespace

TEST(ExportWriters, SylkWritesCaptionsNumbersAndEscapedTextInGbk)
{
    auto ds = fixture({{QStringLiteral("A;1"), 7, 1.5}, {QStringLiteral("B"), QVariant(), -2.0}});
    const QByteArray expected = "ID;PNORVIK\r\n"
                                "F;W1 1 10\r\nF;W2 2 6\r\nF;W3 3 8\r\n"
                                "C;Y1;X1;K\"" + hex("b1e0c2eb") + "\"\r\n"
                                "C;Y1;X2;K\"QTY\"\r\nC;Y1;X3;K\"W\"\r\n"
                                "C;Y2;X1;K\"A;;1\"\r\nC;Y2;X2;K7\r\nC;Y2;X3;K1.5\r\n"
                                "C;Y3;X1;K\"B\"\r\nC;Y3;X3;K-2\r\n"
                                "E\r\n";
    EXPECT_EQ(writeSylk(ds.get(), kColumns), expected);
    EXPECT_EQ(ds->recNo(), 0) << "the writers leave the cursor alone";
}

// Numbers go out as the grid shows them: every digit of a Decimal at the
// display decimals by the amounts' rule, no binary noise of a double.
TEST(ExportWriters, NumbersAreWrittenExactlyWithTheDisplayDecimals)
{
    const QVariant exact = QVariant::fromValue(Decimal::parse(u"136463.555").value());
    auto ds = fixture({{QStringLiteral("A"), 1, exact}, {QStringLiteral("B"), 2, 0.1 + 0.2}, {QStringLiteral("C"), 3, 1.0000000002}});
    const QByteArray plain = writeSylk(ds.get(), kColumns);
    EXPECT_TRUE(plain.contains("C;Y2;X3;K136463.555\r\n")) << plain.constData();
    EXPECT_TRUE(plain.contains("C;Y3;X3;K0.3\r\n")) << plain.constData();
    EXPECT_TRUE(plain.contains("C;Y4;X3;K1\r\n")) << plain.constData();

    ds->fieldByName(QStringLiteral("W"))->setDisplayFormat(QStringLiteral("#,##0.00"));
    EXPECT_TRUE(writeSylk(ds.get(), kColumns).contains("C;Y2;X3;K136463.56\r\n"));
    EXPECT_TRUE(writeHtmlTable(ds.get(), kColumns, QStringLiteral("t")).contains("<td align=\"right\">136,463.56</td>"));
    EXPECT_TRUE(writeFixedText(ds.get(), kColumns).contains("136,463.56"));
    double written = 0;
    for (const auto &[id, data] : records(writeBiff(ds.get(), kColumns)))
        if (id == 0x0203 && data.size() == 14 && quint8(data[0]) == 1 && quint8(data[2]) == 2)
            std::memcpy(&written, data.constData() + 6, 8);
    EXPECT_EQ(written, 136463.56);
}

TEST(ExportWriters, HtmlEscapesTextsAndDeclaresGbk)
{
    auto ds = fixture({{QStringLiteral("<钢>"), 7, 1.5}});
    const QByteArray html = writeHtmlTable(ds.get(), kColumns, QStringLiteral("货品"));
    EXPECT_TRUE(html.contains("charset=gbk"));
    EXPECT_TRUE(html.contains(toGbk(QStringLiteral("<title>货品</title>"))));
    EXPECT_TRUE(html.contains(toGbk(QStringLiteral("<tr><th>编码</th><th>QTY</th><th>W</th></tr>"))));
    EXPECT_TRUE(html.contains(toGbk(QStringLiteral(
        "<tr><td>&lt;钢&gt;</td><td align=\"right\">7</td><td align=\"right\">1.5</td></tr>"))));
}

TEST(ExportWriters, FixedTextPadsColumnsAndLeavesOutHiddenOnes)
{
    auto ds = fixture({{QStringLiteral("钢"), 7, 1.5}, {QStringLiteral("ABCDEFGHIJKL"), 12345, 2.0}});
    QList<ExportColumn> columns = kColumns;
    columns[2].visible = false;
    const QByteArray text = writeFixedText(ds.get(), columns);
    EXPECT_EQ(fromGbk(text), QStringLiteral("编码         QTY\r\n"
                                            "钢                7\r\n"
                                            "ABCDEFGHIJKL  12345\r\n"));
}

TEST(ExportWriters, BiffStreamMatchesFixture)
{
    auto ds = fixture({{QStringLiteral("A1"), 7, 1.5}, {QStringLiteral("B2"), 600000000, -2.0}});
    QList<ExportColumn> columns = kColumns;
    columns[2].visible = false;     // hidden columns are written too
    const QByteArray expected = hex("0908 0800 0000 1000 00000000"
                                    "0402 0c00 0000 0000 0000 0400 b1e0c2eb"
                                    "0402 0b00 0000 0100 0000 0300 515459"
                                    "0402 0900 0000 0200 0000 0100 57"
                                    "0402 0a00 0100 0000 0000 0200 4131"
                                    "7e02 0a00 0100 0100 0000 1e000000"
                                    "0302 0e00 0100 0200 0000 000000000000f83f"
                                    "0402 0a00 0200 0000 0000 0200 4232"
                                    "0302 0e00 0200 0100 0000 00000000a3e1c141"
                                    "0302 0e00 0200 0200 0000 00000000000000c0"
                                    "0a00 0000");
    EXPECT_EQ(writeBiff(ds.get(), columns).toHex(' '), expected.toHex(' '));
}

TEST(ExportWriters, BiffIntegersOutsideTheRkRangeBecomeNumbers)
{
    const struct { qint64 value; int id; QByteArray payload; } cases[] = {
        {-3, 0x027E, hex("f6ffffff")},
        {536870911, 0x027E, hex("feffff7f")},
        {-536870912, 0x027E, hex("02000080")},
        {536870912, 0x0203, hex("000000000000c041")},
        {-536870913, 0x0203, hex("000080000000c0c1")},
        {5000000000, 0x0203, hex("000000205fa0f241")},
    };
    for (const auto &c : cases) {
        auto ds = fixture({{QStringLiteral("x"), c.value, 0.0}});
        const auto recs = records(writeBiff(ds.get(), {kColumns[1]}));
        ASSERT_EQ(recs.size(), 4) << c.value;
        EXPECT_EQ(recs[2].first, c.id) << c.value;
        EXPECT_EQ(recs[2].second.mid(6).toHex(), c.payload.toHex()) << c.value;
    }
}

TEST(ExportWriters, ColumnsDefaultToTheVisibleFields)
{
    auto ds = fixture({});
    ds->fieldByName(QStringLiteral("QTY"))->setVisible(false);
    ds->fieldByName(QStringLiteral("CODE"))->setDisplayLabel(QStringLiteral("编码"));
    const QList<ExportColumn> columns = exportColumns(ds.get());
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns[0].caption, QStringLiteral("编码"));
    EXPECT_EQ(columns[1].field, QStringLiteral("W"));
    EXPECT_THROW(exportColumns(ds.get(), {{QStringLiteral("NOPE"), {}, 0}}), DatabaseError);
}

// A long sheet as every row's cells spell it, written a block at a time:
// texts and whole numbers that repeat row after row, a number unique in
// every row, nulls between them; the progress told as it goes and a false
// from it stopping the writing.
TEST(ExportWriters, ALongSheetIsWrittenCellForCellAsItGoes)
{
    constexpr int kRows = 20000;
    QList<QVariantList> rows;
    QByteArray expected = "ID;PNORVIK\r\nF;W1 1 10\r\nF;W2 2 6\r\nF;W3 3 8\r\n"
                          "C;Y1;X1;K\"" + hex("b1e0c2eb") + "\"\r\nC;Y1;X2;K\"QTY\"\r\nC;Y1;X3;K\"W\"\r\n";
    const QByteArray steel = hex("b8d6");   // 钢 in GBK
    for (int i = 0; i < kRows; ++i) {
        const bool even = i % 2 == 0;
        rows.append({even ? QStringLiteral("钢") : QStringLiteral("B;1"), i % 7 == 0 ? QVariant() : QVariant(qlonglong(i % 5)),
                     i + 0.25});
        const QByteArray y = "C;Y" + QByteArray::number(i + 2);
        expected += y + ";X1;K\"" + (even ? steel : QByteArray("B;;1")) + "\"\r\n";
        if (i % 7 != 0)
            expected += y + ";X2;K" + QByteArray::number(i % 5) + "\r\n";
        expected += y + ";X3;K" + QByteArray::number(i) + ".25\r\n";
    }
    expected += "E\r\n";
    auto ds = fixture(rows);

    QByteArray sheet;
    QBuffer out(&sheet);
    out.open(QIODevice::WriteOnly);
    QList<int> told;
    EXPECT_TRUE(writeSylk(out, ds.get(), kColumns, [&](int done, int total) {
        told << done << total;
        return true;
    }, kRows));
    EXPECT_EQ(sheet.size(), expected.size());
    EXPECT_TRUE(sheet == expected);
    EXPECT_EQ(told, (QList<int>{4096, kRows, 8192, kRows, 12288, kRows, 16384, kRows, kRows, kRows}));
    EXPECT_TRUE(writeSylk(ds.get(), kColumns) == expected);

    // Stopped after the second report: no end mark, no row past it.
    QByteArray stopped;
    QBuffer part(&stopped);
    part.open(QIODevice::WriteOnly);
    int calls = 0;
    EXPECT_FALSE(writeSylk(part, ds.get(), kColumns, [&](int, int) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(stopped.endsWith("E\r\n"));
    EXPECT_FALSE(stopped.contains("C;Y8194;"));
}

// A value seen before is written as it was: cells alike in their bits but
// of other kinds (the whole number 1 000 000 and the exact 1, held as a
// million units; the whole 0 and the column's first text) are not taken
// for each other, and the row being edited goes out as edited while the
// rows holding its stored values keep them.
TEST(ExportWriters, ARepeatedCellIsKnownByItsKindAndTheEditedRowByItsEdits)
{
    const QVariant one = QVariant::fromValue(Decimal(1));
    auto ds = fixture({{QVariant(qlonglong(0)), QVariant(qlonglong(1000000)), 1.5},
                       {QStringLiteral("A"), one, 1.5},
                       {QStringLiteral("A"), one, 1.5},
                       {QStringLiteral("A"), one, 1.5}});
    // Only edited, never written back.
    ds->setUpdateTable(QStringLiteral("S"), {QStringLiteral("CODE")});
    ds->first();
    ds->next();
    ds->next();
    ds->edit();
    ds->fieldByName(QStringLiteral("CODE"))->setValue(QStringLiteral("B"));
    ds->fieldByName(QStringLiteral("QTY"))->setValue(2);
    const QByteArray sheet = writeSylk(ds.get(), kColumns);
    for (const char *row : {"C;Y2;X2;K1000000\r\nC;Y2;X3;K1.5\r\n",
                            "C;Y3;X1;K\"A\"\r\nC;Y3;X2;K1\r\nC;Y3;X3;K1.5\r\n",
                            "C;Y4;X1;K\"B\"\r\nC;Y4;X2;K2\r\nC;Y4;X3;K1.5\r\n",
                            "C;Y5;X1;K\"A\"\r\nC;Y5;X2;K1\r\nC;Y5;X3;K1.5\r\n"})
        EXPECT_TRUE(sheet.contains(row)) << row << "\n" << sheet.constData();
    EXPECT_FALSE(sheet.contains("C;Y2;X1;K\"A\"")) << sheet.constData();
}

// The bytes of a small sheet and page worked out by hand from the formats:
// Chinese text in GBK, a text longer than the writers' block, quotes,
// separators and line breaks in text, negative and six-place decimals, a
// double written as the decimal it stands for and one that stands for
// none, nulls and dates. Each writer must give these bytes, streamed or
// whole.
TEST(ExportWriters, ASmallSheetIsWrittenByteForByte)
{
    RowSet set;
    set.columns = {QStringLiteral("NAME"), QStringLiteral("QTY"), QStringLiteral("PRICE"), QStringLiteral("AMOUNT"),
                   QStringLiteral("DAY")};
    set.types = {QMetaType::QString, QMetaType::LongLong, QMetaType::Double, QMetaType::Double, QMetaType::QDate};
    const auto exact = [](const char16_t *text) { return QVariant::fromValue(Decimal::parse(text).value()); };
    const QString longText = QString(40000, QChar(u'钢'));      // 80 000 bytes in GBK
    set.rows = {
        {QStringLiteral("螺纹钢"), 7, 3.14159265358979, exact(u"-1234.5"), QDate(2026, 3, 5)},
        {QStringLiteral("say \"hi\"; a,b\r\nnext"), -3, 0.1 + 0.2, exact(u"0.000001"), QVariant()},
        {QVariant(), QVariant(), -0.000001, QVariant(), QDate(2026, 12, 31)},
        {longText, 0, exact(u"-12345.678901"), exact(u"1000000"), QDate(2026, 1, 1)},
    };
    RowsDataSet ds(set);
    ds.open();
    ds.fieldByName(QStringLiteral("AMOUNT"))->setDisplayFormat(QStringLiteral("#,##0.00"));
    const QList<ExportColumn> columns{{QStringLiteral("NAME"), QStringLiteral("品名"), 20},
                                      {QStringLiteral("QTY"), QStringLiteral("数量"), 6},
                                      {QStringLiteral("PRICE"), QStringLiteral("单价"), 10},
                                      {QStringLiteral("AMOUNT"), QStringLiteral("金额"), 12},
                                      {QStringLiteral("DAY"), QStringLiteral("日期"), 0}};
    const QByteArray steel40000 = hex("b8d6").repeated(40000);

    const QByteArray sylk = "ID;PNORVIK\r\n"
                            "F;W1 1 20\r\nF;W2 2 6\r\nF;W3 3 10\r\nF;W4 4 12\r\n"
                            "C;Y1;X1;K\"" + hex("c6b7c3fb") + "\"\r\n"
                            "C;Y1;X2;K\"" + hex("cafdc1bf") + "\"\r\n"
                            "C;Y1;X3;K\"" + hex("b5a5bcdb") + "\"\r\n"
                            "C;Y1;X4;K\"" + hex("bdf0b6ee") + "\"\r\n"
                            "C;Y1;X5;K\"" + hex("c8d5c6da") + "\"\r\n"
                            "C;Y2;X1;K\"" + hex("c2ddcec6b8d6") + "\"\r\n"
                            "C;Y2;X2;K7\r\n"
                            "C;Y2;X3;K3.14159265358979\r\n"
                            "C;Y2;X4;K-1234.50\r\n"
                            "C;Y2;X5;K\"2026-03-05\"\r\n"
                            "C;Y3;X1;K\"say \"hi\";; a,b  next\"\r\n"
                            "C;Y3;X2;K-3\r\n"
                            "C;Y3;X3;K0.3\r\n"
                            "C;Y3;X4;K0.00\r\n"
                            "C;Y4;X3;K-0.000001\r\n"
                            "C;Y4;X5;K\"2026-12-31\"\r\n"
                            "C;Y5;X1;K\"" + steel40000 + "\"\r\n"
                            "C;Y5;X2;K0\r\n"
                            "C;Y5;X3;K-12345.678901\r\n"
                            "C;Y5;X4;K1000000.00\r\n"
                            "C;Y5;X5;K\"2026-01-01\"\r\n"
                            "E\r\n";
    const QByteArray right = "<td align=\"right\">";
    const QByteArray html = "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">\r\n"
                            "<title>" + hex("d4c2b1a8") + " &lt;1&gt;</title>\r\n</head>\r\n<body>\r\n"
                            "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n"
                            "<tr><th>" + hex("c6b7c3fb") + "</th><th>" + hex("cafdc1bf") + "</th><th>" + hex("b5a5bcdb")
                            + "</th><th>" + hex("bdf0b6ee") + "</th><th>" + hex("c8d5c6da") + "</th></tr>\r\n"
                            "<tr><td>" + hex("c2ddcec6b8d6") + "</td>" + right + "7</td>" + right + "3.14159265358979</td>"
                            + right + "-1,234.50</td><td>2026-03-05</td></tr>\r\n"
                            "<tr><td>say &quot;hi&quot;; a,b\r\nnext</td>" + right + "-3</td>" + right + "0.3</td>"
                            + right + "0.00</td><td>&nbsp;</td></tr>\r\n"
                            "<tr><td>&nbsp;</td>" + right + "&nbsp;</td>" + right + "-0.000001</td>" + right
                            + "&nbsp;</td><td>2026-12-31</td></tr>\r\n"
                            "<tr><td>" + steel40000 + "</td>" + right + "0</td>" + right + "-12345.678901</td>" + right
                            + "1,000,000.00</td><td>2026-01-01</td></tr>\r\n"
                            "</table>\r\n</body>\r\n</html>\r\n";

    const QString title = QStringLiteral("月报 <1>");
    const struct
    {
        const char *name;
        QByteArray expected;
        std::function<bool(QIODevice &)> write;
        std::function<QByteArray()> whole;
    } cases[] = {
        {"sylk", sylk, [&](QIODevice &out) { return writeSylk(out, &ds, columns); },
         [&] { return writeSylk(&ds, columns); }},
        {"html", html, [&](QIODevice &out) { return writeHtmlTable(out, &ds, columns, title); },
         [&] { return writeHtmlTable(&ds, columns, title); }},
    };
    for (const auto &c : cases) {
        QByteArray streamed;
        QBuffer out(&streamed);
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(c.write(out)) << c.name;
        EXPECT_EQ(streamed.size(), c.expected.size()) << c.name;
        EXPECT_TRUE(streamed == c.expected) << c.name << "\n" << streamed.left(2000).constData();
        EXPECT_TRUE(c.whole() == c.expected) << c.name;
    }
}

// Many values of a column kept and looked up again far apart, and a column
// whose values stop repeating halfway: each cell is still its own value.
TEST(ExportWriters, KeptCellsStayTheirOwnAsTheColumnGrows)
{
    constexpr int kTexts = 3000, kPasses = 4;
    QList<QVariantList> rows;
    QByteArray expected = "ID;PNORVIK\r\nF;W1 1 10\r\nF;W2 2 6\r\nF;W3 3 8\r\n"
                          "C;Y1;X1;K\"" + hex("b1e0c2eb") + "\"\r\nC;Y1;X2;K\"QTY\"\r\nC;Y1;X3;K\"W\"\r\n";
    for (int pass = 0; pass < kPasses; ++pass)
        for (int t = 0; t < kTexts; ++t) {
            const int i = pass * kTexts + t;
            // Texts 0..2999 over and over; whole numbers repeated in the
            // first half, each its own in the second.
            const qlonglong qty = i < kTexts * kPasses / 2 ? t % 700 : i;
            rows.append({QStringLiteral("G%1").arg(t), qty, QVariant()});
            const QByteArray y = "C;Y" + QByteArray::number(i + 2);
            expected += y + ";X1;K\"G" + QByteArray::number(t) + "\"\r\n" + y + ";X2;K" + QByteArray::number(qty) + "\r\n";
        }
    expected += "E\r\n";
    auto ds = fixture(rows);
    const QByteArray sheet = writeSylk(ds.get(), kColumns);
    EXPECT_EQ(sheet.size(), expected.size());
    EXPECT_TRUE(sheet == expected);
}

// Texts longer than the room left in the block the writer gathers, and one
// longer than the whole block, after most of a megabyte of short rows: the
// sheet reads on unbroken.
TEST(ExportWriters, TextsLongerThanTheBlockAreWrittenWhole)
{
    QList<QVariantList> rows;
    QByteArray expected = "ID;PNORVIK\r\nF;W1 1 10\r\nF;W2 2 6\r\nF;W3 3 8\r\n"
                          "C;Y1;X1;K\"" + hex("b1e0c2eb") + "\"\r\nC;Y1;X2;K\"QTY\"\r\nC;Y1;X3;K\"W\"\r\n";
    const auto add = [&](const QString &text, const QByteArray &bytes) {
        const int i = int(rows.size());
        rows.append({text, i, QVariant()});
        const QByteArray y = "C;Y" + QByteArray::number(i + 2);
        expected += y + ";X1;K\"" + bytes + "\"\r\n" + y + ";X2;K" + QByteArray::number(i) + "\r\n";
    };
    // Some 850 kB: the next rows no longer fit in a block of a megabyte.
    for (int i = 0; i < 18000; ++i)
        add(QStringLiteral("ABCDEFGHIJ"), "ABCDEFGHIJ");
    add(QString(40000, QChar(u'钢')), hex("b8d6").repeated(40000));
    add(QString(300000, QLatin1Char('x')), QByteArray(300000, 'x'));
    add(QString(700000, QChar(u'钢')), hex("b8d6").repeated(700000));
    for (int i = 0; i < 10; ++i)
        add(QStringLiteral("K"), "K");
    expected += "E\r\n";
    auto ds = fixture(rows);
    QByteArray sheet;
    QBuffer out(&sheet);
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(writeSylk(out, ds.get(), kColumns));
    EXPECT_EQ(sheet.size(), expected.size());
    EXPECT_TRUE(sheet == expected);
}

// A name made afresh in every row (a calculated field's text) is a cell of
// its own in each: the column's cells are then known by their characters,
// and a column whose texts are each their own (bill numbers) by none. Each
// cell is still its row's text, in both formats.
TEST(ExportWriters, TextsMadeAfreshInEveryRowAreWrittenAsTheyRead)
{
    constexpr int kRows = 12000;
    const QString names[] = {QStringLiteral("钢板"), QStringLiteral("螺纹钢;"), QStringLiteral("钢板\n")};
    const QByteArray sylkNames[] = {hex("b8d6b0e5"), hex("c2ddcec6b8d6") + ";;", hex("b8d6b0e5") + " "};
    const QByteArray htmlNames[] = {hex("b8d6b0e5"), hex("c2ddcec6b8d6") + ";", hex("b8d6b0e5") + "\n"};
    QList<QVariantList> rows;
    QByteArray sylk = "ID;PNORVIK\r\nF;W1 1 10\r\nF;W2 2 6\r\nF;W3 3 8\r\n"
                      "C;Y1;X1;K\"" + hex("b1e0c2eb") + "\"\r\nC;Y1;X2;K\"QTY\"\r\nC;Y1;X3;K\"W\"\r\n";
    QByteArray html;
    for (int i = 0; i < kRows; ++i) {
        const int n = (i * 7 + i / 5) % 3;
        // A copy of its own, as a field set row by row holds it.
        QString name = names[n];
        name.detach();
        rows.append({name, QVariant(), QVariant()});
        sylk += "C;Y" + QByteArray::number(i + 2) + ";X1;K\"" + sylkNames[n] + "\"\r\n";
        html += "<tr><td>" + htmlNames[n] + "</td><td align=\"right\">&nbsp;</td><td align=\"right\">&nbsp;</td></tr>\r\n";
    }
    sylk += "E\r\n";
    auto ds = fixture(rows);
    const QByteArray sheet = writeSylk(ds.get(), kColumns);
    EXPECT_EQ(sheet.size(), sylk.size());
    EXPECT_TRUE(sheet == sylk);
    const QByteArray page = writeHtmlTable(ds.get(), kColumns, QStringLiteral("t"));
    const qsizetype from = page.indexOf("</tr>\r\n") + 7;
    EXPECT_TRUE(page.mid(from, html.size()) == html);
    EXPECT_TRUE(page.mid(from + html.size()) == "</table>\r\n</body>\r\n</html>\r\n");

    // Bill numbers, each its own: the look by characters gives up and
    // every one is still written.
    QList<QVariantList> bills;
    QByteArray billSheet;
    for (int i = 0; i < kRows; ++i) {
        bills.append({QStringLiteral("XK%1").arg(i, 6, 10, QLatin1Char('0')), QVariant(), QVariant()});
        billSheet += "C;Y" + QByteArray::number(i + 2) + ";X1;K\"XK" + QByteArray::number(i).rightJustified(6, '0') + "\"\r\n";
    }
    auto billSet = fixture(bills);
    const QByteArray written = writeSylk(billSet.get(), kColumns);
    EXPECT_TRUE(written.contains(billSheet));
    EXPECT_TRUE(written.endsWith("\"\r\nE\r\n"));
}
