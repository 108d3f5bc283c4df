#include "platform/Decimal.h"
#include "platform/PgText.h"

#include <gtest/gtest.h>

#include <limits>

// The one text form both libpq paths send. The kept statements leave what
// comes back Other to the driver; the bulk rows write it as its text and a
// non-null value that comes back Null as an empty text (SqlBulkTest).
TEST(PgText, ValuesAndTheirTextForm)
{
    using Form = PgText::Form;
    struct Case
    {
        const char *what;
        QVariant value;
        Form form;
        const char *text;
    };
    const Case cases[] = {
        {"null value", QVariant(), Form::Null, ""},
        {"typed null", QVariant(QMetaType(QMetaType::QString)), Form::Null, ""},
        {"null text", QVariant(QString()), Form::Null, ""},
        {"empty text", QVariant(QStringLiteral("")), Form::Text, ""},
        {"text", QVariant(QStringLiteral("螺纹钢 'a'")), Form::Text, "螺纹钢 'a'"},
        {"decimal", QVariant::fromValue(*Decimal::parse(u"-1234.000105")), Form::Text, "-1234.000105"},
        {"int", QVariant(-7), Form::Text, "-7"},
        {"long long", QVariant(qlonglong(1) << 40), Form::Text, "1099511627776"},
        {"unsigned", QVariant(quint64(18446744073709551615ULL)), Form::Text, "18446744073709551615"},
        {"bool", QVariant(true), Form::Text, "1"},
        {"double", QVariant(0.1), Form::Text, "0.1"},
        {"not a number", QVariant(std::numeric_limits<double>::quiet_NaN()), Form::Other, ""},
        {"infinity", QVariant(std::numeric_limits<double>::infinity()), Form::Other, ""},
        {"date", QVariant(QDate(2026, 3, 9)), Form::Text, "2026-03-09"},
        {"invalid date", QVariant(QDate()), Form::Null, ""},
        {"date-time", QVariant(QDateTime(QDate(2026, 3, 9), QTime(8, 5, 7))), Form::Text, "2026-03-09 08:05:07"},
        {"invalid date-time", QVariant(QDateTime()), Form::Null, ""},
        {"bytes", QVariant(QByteArray("ab")), Form::Other, ""},
    };
    for (const Case &c : cases) {
        QByteArray text;
        EXPECT_EQ(PgText::text(c.value, text), c.form) << c.what;
        EXPECT_EQ(QString::fromUtf8(text), QString::fromUtf8(c.text)) << c.what;
    }
}

// Rows as COPY writes them: each expected field worked out by hand from
// the form's rules (\N alone a null, a backslash before what the form
// escapes, octal and hex bytes, any other character after a backslash as
// itself).
TEST(PgText, CopyRowsSplitAndUnescapeExactly)
{
    struct Case
    {
        const char *what;
        QByteArray line;
        QList<std::optional<QByteArray>> fields;    // nullopt: a null
    };
    const std::nullopt_t null = std::nullopt;
    const Case cases[] = {
        {"plain fields", "a\tbc\t12.50\n", {"a", "bc", "12.50"}},
        {"nulls and empty texts", "\\N\t\t\\N\t\n", {null, "", null, ""}},
        {"one empty field", "\n", {""}},
        {"a null alone, no newline", "\\N", {null}},
        {"an escaped backslash before N is text", "\\\\N\tx\\N\n", {"\\N", "xN"}},
        {"tab, newline, backslash inside a text", "tab\\there\\\\back\\nline\tz\n", {"tab\there\\back\nline", "z"}},
        {"Chinese with escapes", "螺纹钢\t中\\t文\\r\\n\n", {"螺纹钢", "中\t文\r\n"}},
        {"control characters", "\\b\\f\\v|\n", {"\b\f\v|"}},
        {"octal and hex bytes", "\\101\\7\\0601\\x41\\x4a\\x4A0\n", {"A\a01AJJ0"}},
        {"UTF-8 bytes by octal", "\\350\\236\\272\n", {"螺"}},
        {"other characters as themselves", "\\q\\xz\\.\n", {"qxz."}},
        {"a backslash last stays", "ab\\\n", {"ab\\"}},
        {"numbers and dates as sent", "-1234.5600\t0.000001\t2026-03-09\t2026-03-09 08:05:07\n",
         {"-1234.5600", "0.000001", "2026-03-09", "2026-03-09 08:05:07"}},
    };
    for (const Case &c : cases) {
        QByteArray line = c.line;
        PgText::CopyRow row;
        row.read(line.data(), line.size());
        ASSERT_EQ(row.size(), c.fields.size()) << c.what;
        for (int i = 0; i < row.size(); ++i) {
            const std::optional<QByteArray> &want = c.fields[i];
            EXPECT_EQ(row.isNull(i), !want) << c.what << " field " << i;
            if (want) {
                EXPECT_EQ(row.field(i).toByteArray(), *want) << c.what << " field " << i;
                EXPECT_EQ(row.field(i).data()[want->size()], '\0') << c.what << " field " << i;
            }
        }
    }
}

// A COPY's query carries its values as literals: each in the quotes and
// escapes that read back the same text, nulls as NULL, question marks in
// quotes left alone.
TEST(PgText, PlaceholdersBecomeLiterals)
{
    const auto text = [](const char *sql, const QList<std::optional<QByteArray>> &values) {
        return PgText::withLiterals(QString::fromUtf8(sql), values);
    };
    EXPECT_EQ(text("SELECT A, '?', \"?\" FROM T WHERE B = ? AND C = ? AND D = ?", {"it's", std::nullopt, "a\\b"}),
              QByteArray("SELECT A, '?', \"?\" FROM T WHERE B = E'it''s' AND C = NULL AND D = E'a\\\\b'"));
    EXPECT_EQ(text("SELECT 1 WHERE N = ?", {"螺纹钢"}), QByteArray("SELECT 1 WHERE N = E'螺纹钢'"));
    EXPECT_EQ(text("SELECT 1", {}), QByteArray("SELECT 1"));
    EXPECT_FALSE(text("SELECT ?, ?", {"1"}));
    EXPECT_FALSE(text("SELECT ?", {"1", "2"}));
}
