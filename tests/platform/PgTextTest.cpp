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
