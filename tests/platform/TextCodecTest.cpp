#include "platform/TextCodec.h"

#include <gtest/gtest.h>

namespace {

struct GbkCase
{
    const char *utf8;
    QByteArray gbk;
};

class TextCodecTest : public testing::TestWithParam<GbkCase>
{
};

TEST_P(TextCodecTest, EncodesToKnownBytesAndBack)
{
    const QString text = QString::fromUtf8(GetParam().utf8);
    EXPECT_EQ(toGbk(text).toHex(' '), GetParam().gbk.toHex(' '));
    EXPECT_EQ(fromGbk(GetParam().gbk), text);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextCodecTest, testing::Values(
    GbkCase{"", QByteArray()},
    GbkCase{"abc 123\r\n", QByteArray("abc 123\r\n")},
    GbkCase{"中", QByteArray::fromHex("d6d0")},
    GbkCase{"登录用户：", QByteArray::fromHex("b5c7 c2bc d3c3 bba7 a3ba")},
    GbkCase{"钢材Q235", QByteArray::fromHex("b8d6 b2c4 51 32 33 35")}));

TEST(TextCodec, LongTextRoundTrips)
{
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("系统异常记录 %1\r\n").arg(i);
    EXPECT_EQ(fromGbk(toGbk(text)), text);
}

TEST(TextCodec, UnmappableAndInvalidInputIsReplacedNotDropped)
{
    // An emoji has no GBK code; 0xFF never starts a character and a lead
    // byte at the very end has lost its second half.
    EXPECT_EQ(toGbk(QStringLiteral("a😀b")), QByteArray("a?b"));
    EXPECT_EQ(fromGbk(QByteArray("a\xFF" "b")), QStringLiteral("a\uFFFDb"));
    EXPECT_EQ(fromGbk(QByteArray("a\xD6", 2)), QStringLiteral("a\uFFFD"));
}

} // namespace
