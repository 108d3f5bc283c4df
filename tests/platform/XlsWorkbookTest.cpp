#include "../framework/XlsTestWriter.h"

#include "platform/Exceptions.h"
#include "platform/XlsWorkbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class XlsWorkbookTest : public testing::Test
{
protected:
    QString save(const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("book%1.xls").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The Chinese message the reader refuses a file with ("" when it reads).
    QString refusal(const QString &path)
    {
        try {
            ReadXlsSheet(path, QStringLiteral("Sheet1"));
        } catch (const Exception &e) {
            return e.message();
        }
        return {};
    }

    QTemporaryDir dir;
    int files = 0;
};

// Every cell as the user typed it: a text of ten thousand Chinese
// characters (its shared string spread over three records), formulas by
// their last result, numbers without needless digits, empty rows left out
// with the numbers of the others kept.
TEST_F(XlsWorkbookTest, ReadsLongTextsFormulasAndNumbersByTheirSheetRows)
{
    const QString longText = QString(10000, QChar(0x94A2));
    const QString latin = QString(20000, QLatin1Char('x'));
    const QString path = save(XlsTestWriter::workbook(
        QStringLiteral("Sheet1"),
        {{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("系数")},
         {QStringLiteral("A"), longText, 2.47},
         {},
         {QStringLiteral("B"), XlsTestWriter::formula(QStringLiteral("工字钢")), XlsTestWriter::formula(3.0)},
         {QVariant(), QVariant(), QVariant()},
         {QStringLiteral("C"), latin, 1e308},
         {QStringLiteral("D"), QStringLiteral("短"), -0.125}}));
    const XlsSheet sheet = ReadXlsSheet(path, QStringLiteral("sheet1"));
    EXPECT_EQ(sheet.columnNames, (QStringList{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("系数")}));
    ASSERT_EQ(sheet.rows.size(), 4);
    EXPECT_EQ(sheet.rowNumbers, (QList<int>{2, 4, 6, 7}));
    EXPECT_EQ(sheet.rows[0], (QStringList{QStringLiteral("A"), longText, QStringLiteral("2.47")}));
    EXPECT_EQ(sheet.rows[1], (QStringList{QStringLiteral("B"), QStringLiteral("工字钢"), QStringLiteral("3")}));
    EXPECT_EQ(sheet.rows[2], (QStringList{QStringLiteral("C"), latin, QStringLiteral("1e+308")}));
    EXPECT_EQ(sheet.rows[3], (QStringList{QStringLiteral("D"), QStringLiteral("短"), QStringLiteral("-0.125")}));
}

// A damaged or foreign file is refused with a Chinese message that says so,
// never read half or taken for a workbook without the sheet.
TEST_F(XlsWorkbookTest, DamagedAndForeignFilesAreRefusedInWords)
{
    const QByteArray good = XlsTestWriter::workbook(
        QStringLiteral("Sheet1"), {{QStringLiteral("编号")}, {QString(9000, QChar(0x94A2))}, {QStringLiteral("B")}});
    ASSERT_TRUE(refusal(save(good)).isEmpty());

    QByteArray cutShort = good.left(good.size() / 2);
    QByteArray noSignature = good;
    noSignature[0] = 'X';
    QByteArray brokenChain = good;
    // The first FAT entry of the stream points past the file.
    qToLittleEndian<quint32>(0x00FFFFF0, brokenChain.data() + 512 + 4 * 3);
    const QList<QByteArray> bad{cutShort, noSignature, brokenChain, QByteArray("not a workbook at all"), QByteArray()};
    for (const QByteArray &bytes : bad) {
        const QString message = refusal(save(bytes));
        EXPECT_TRUE(message.contains(QStringLiteral("已损坏或不是Excel 97-2003格式"))) << message.toStdString();
    }

    EXPECT_EQ(refusal(save(XlsTestWriter::workbook(QStringLiteral("其他表"), {{QStringLiteral("编号")}}))),
              QStringLiteral("Excel表中没有工作表Sheet1"));
    EXPECT_TRUE(refusal(dir.filePath(QStringLiteral("missing.xls"))).startsWith(QStringLiteral("无法读取Excel表")));
}

} // namespace
