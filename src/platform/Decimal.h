#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <compare>
#include <optional>
#include <type_traits>

class WideDecimal;

// An exact decimal for amounts, prices, tax rates, quantities and weights:
// a 64-bit integer counting millionths. Six decimals hold every column
// (amounts 2 or 4, weights, quantities and prices 6) and ±9.2e12 covers
// any amount of the books. Sums and differences are exact; a product or a
// quotient is a WideDecimal, exact (or carried to 18 decimals), which the
// caller rounds once with the rule it needs (see Money.h).
//
// Arithmetic that leaves the range throws Exception; nothing wraps.
class Decimal
{
public:
    static constexpr int Scale = 6;
    static constexpr qint64 One = 1000000;

    constexpr Decimal() = default;
    constexpr Decimal(int whole) : m_units(qint64(whole) * One) {}
    // Only an int converts silently: a double would lose its fraction and a
    // wider integer its high digits. Say which: fromDouble(), fromWhole().
    template <typename T>
        requires std::is_arithmetic_v<T> && (!std::is_same_v<T, int>)
    Decimal(T) = delete;
    static Decimal fromWhole(qint64 whole);
    static constexpr Decimal fromUnits(qint64 units) { Decimal d; d.m_units = units; return d; }
    // The decimal the double stands for: its shortest round-trip text
    // (0.1 + 0.2 gives 0.3 only if that text is 0.3), rounded to six
    // decimals by the rounding rule. NaN and infinities throw.
    static Decimal fromDouble(double value);
    // "-1234.5", "+0.005", "1e3", " 12 "; more than six decimals are
    // rounded by the rounding rule. Nothing when the text is no number.
    static std::optional<Decimal> parse(QStringView text);
    // Null or invalid: 0. Texts are parsed, numbers converted; a text that
    // is no number throws Exception.
    static Decimal fromVariant(const QVariant &value);

    constexpr qint64 units() const { return m_units; }
    // The double nearest to the value: what fromDouble() reads back as it.
    double toDouble() const
    {
        // Both exact below 2^53, and the division rounds once.
        if (m_units > -(qint64(1) << 53) && m_units < (qint64(1) << 53))
            return double(m_units) / double(One);
        return largeToDouble();
    }
    // Shortest exact text: "136463.555", "-0.01", "100".
    QString toString() const;
    // Exactly `decimals` decimals (0..6); extra digits are rounded by the
    // rounding rule, so this is the display text of a column.
    QString toString(int decimals) const;
    // The value itself in a QVariant: it reads as a number (toDouble(),
    // toString()) and binds exactly on either engine.
    QVariant toVariant() const;

    constexpr bool isZero() const { return m_units == 0; }
    constexpr bool isNegative() const { return m_units < 0; }
    constexpr int sign() const { return m_units > 0 ? 1 : (m_units < 0 ? -1 : 0); }
    Decimal abs() const;

    Decimal operator-() const;
    Decimal &operator+=(const Decimal &other);
    Decimal &operator-=(const Decimal &other);
    friend Decimal operator+(Decimal a, const Decimal &b) { return a += b; }
    friend Decimal operator-(Decimal a, const Decimal &b) { return a -= b; }
    friend WideDecimal operator*(const Decimal &a, const Decimal &b);

    friend constexpr bool operator==(const Decimal &, const Decimal &) = default;
    friend constexpr auto operator<=>(const Decimal &, const Decimal &) = default;

private:
    double largeToDouble() const;
    qint64 m_units = 0;
};

// An exact intermediate: a 128-bit integer with its own number of decimals
// (0 to 36). Products keep every digit; quotients are cut toward zero at 18
// decimals, deeper than any rounding asks for, so rounding them afterwards
// gives what rounding the true quotient gives. Overflow throws Exception.
class WideDecimal
{
public:
    WideDecimal() = default;
    WideDecimal(const Decimal &d);      // NOLINT: every Decimal is one
    WideDecimal(int whole);             // NOLINT
    template <typename T>
        requires std::is_arithmetic_v<T> && (!std::is_same_v<T, int>)
    WideDecimal(T) = delete;
    // The shortest round-trip text of the double, every digit kept.
    static WideDecimal fromDouble(double value);
    // value × 10^-decimals
    static WideDecimal fromScaled(__int128 value, int decimals);

    const __int128 &scaled() const { return m_value; }
    int decimals() const { return m_decimals; }
    bool isNegative() const { return m_value < 0; }
    bool isZero() const { return m_value == 0; }
    double toDouble() const;
    QString toString() const;

    // × 10^power, exact (power may be negative: × 0.01 is power -2).
    WideDecimal shifted(int power) const;
    // Quotient cut toward zero at 18 decimals; a zero divisor throws.
    static WideDecimal divide(const WideDecimal &dividend, const WideDecimal &divisor);

    WideDecimal operator-() const;
    friend WideDecimal operator*(const WideDecimal &a, const WideDecimal &b);
    friend WideDecimal operator/(const WideDecimal &a, const WideDecimal &b) { return divide(a, b); }
    friend WideDecimal operator+(const WideDecimal &a, const WideDecimal &b);
    friend WideDecimal operator-(const WideDecimal &a, const WideDecimal &b) { return a + -b; }
    friend bool operator==(const WideDecimal &a, const WideDecimal &b);
    friend std::strong_ordering operator<=>(const WideDecimal &a, const WideDecimal &b);

private:
    WideDecimal normalized() const;     // trailing zeros dropped

    __int128 m_value = 0;
    int m_decimals = 0;
};

Q_DECLARE_METATYPE(Decimal)

inline QVariant Decimal::toVariant() const
{
    return QVariant::fromValue(*this);
}
