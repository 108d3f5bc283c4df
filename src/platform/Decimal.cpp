#include "Decimal.h"

#include "Exceptions.h"
#include "Money.h"
#include "MoneyText.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

using i128 = __int128;

constexpr int MaxDecimals = 36;
constexpr int QuotientDecimals = 18;

const i128 *powersOfTen()
{
    static const auto table = [] {
        static i128 p[39];
        p[0] = 1;
        for (int i = 1; i < 39; ++i)
            p[i] = p[i - 1] * 10;
        return p;
    }();
    return table;
}

i128 pow10(int n) { return powersOfTen()[n]; }

[[noreturn]] void overflow()
{
    throw Exception(QStringLiteral("数值超出可处理的范围"));
}

i128 mul(i128 a, i128 b)
{
    i128 r;
    if (__builtin_mul_overflow(a, b, &r))
        overflow();
    return r;
}

i128 add(i128 a, i128 b)
{
    i128 r;
    if (__builtin_add_overflow(a, b, &r))
        overflow();
    return r;
}

i128 magnitude(i128 v) { return v < 0 ? -v : v; }

QString digitsOf(i128 v)
{
    if (v == 0)
        return QStringLiteral("0");
    QString s;
    for (i128 m = magnitude(v); m > 0; m /= 10)
        s.prepend(QChar(u'0' + int(m % 10)));
    return s;
}

// Sign, digits and the decimal point placed `decimals` from the right.
QString scaledText(i128 value, int decimals)
{
    QString digits = digitsOf(value);
    if (decimals > 0) {
        if (digits.size() <= decimals)
            digits.prepend(QString(decimals - digits.size() + 1, QLatin1Char('0')));
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    }
    if (value < 0)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

// Both to the larger number of decimals.
std::pair<i128, i128> aligned(const WideDecimal &a, const WideDecimal &b, int *decimals)
{
    *decimals = std::max(a.decimals(), b.decimals());
    return {mul(a.scaled(), pow10(*decimals - a.decimals())), mul(b.scaled(), pow10(*decimals - b.decimals()))};
}

std::optional<WideDecimal> parseWide(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    i128 value = 0;
    int digits = 0, significant = 0, decimals = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && !point) {
            point = true;
        } else if (c >= u'0' && c <= u'9') {
            if ((value != 0 || c != u'0') && ++significant > MaxDecimals)
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
            ++digits;
            if (point)
                ++decimals;
        } else {
            break;
        }
    }
    if (digits == 0)
        return std::nullopt;
    int exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        bool ok = false;
        exponent = text.mid(i + 1).toInt(&ok);
        if (!ok || exponent > MaxDecimals || exponent < -MaxDecimals)
            return std::nullopt;
        i = text.size();
    }
    if (i != text.size())
        return std::nullopt;
    int scale = decimals - exponent;
    if (scale < 0) {
        value = mul(value, pow10(-scale));
        scale = 0;
    }
    while (scale > MaxDecimals) {
        value /= 10;
        --scale;
    }
    return WideDecimal::fromScaled(negative ? -value : value, scale);
}

} // namespace

// --- Decimal ---

Decimal Decimal::fromWhole(qint64 whole)
{
    qint64 units;
    if (__builtin_mul_overflow(whole, One, &units))
        overflow();
    return fromUnits(units);
}

double Decimal::largeToDouble() const
{
    // Its text, read with one rounding.
    return toString().toDouble();
}

Decimal Decimal::fromDouble(double value)
{
    // Values read from a column sit next to a whole number of millionths;
    // only the others need their text. Past 2^32 neighbouring doubles lie
    // near a millionth apart, and the nearest millionth is no longer the
    // decimal the double was written from.
    if (std::fabs(value) < 4294967296.0) {
        const long double units = static_cast<long double>(value) * One;
        // The nearest whole number (a half is never near enough to one, so
        // how halves go does not matter), cheaper than nearbyint.
        const long double whole = static_cast<long double>(qint64(units < 0 ? units - 0.5L : units + 0.5L));
        if (std::fabs(units - whole) <= std::max(1e-6L, std::fabs(units) * 4e-16L))
            return fromUnits(qint64(whole));
    }
    // The nearest millionth on either side of zero: this is a stored value
    // read back, not an amount rounded by the rule, which cuts a negative
    // toward zero and would read -2879.1799999999985 as -2879.179999.
    const WideDecimal wide = WideDecimal::fromDouble(value);
    return wide < WideDecimal() ? -Money::round(-wide, Scale) : Money::round(wide, Scale);
}

std::optional<Decimal> Decimal::parse(QStringView text)
{
    const auto wide = parseWide(text);
    if (!wide)
        return std::nullopt;
    return Money::round(*wide, Scale);
}

Decimal Decimal::fromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
        return fromWhole(value.toLongLong());
    case QMetaType::Bool:
        return value.toBool() ? Decimal(1) : Decimal();
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>();
    const QString text = value.toString();
    if (text.trimmed().isEmpty())
        return {};
    const auto parsed = parse(text);
    if (!parsed)
        throw Exception(QStringLiteral("“%1”不是有效的数值").arg(text));
    return *parsed;
}

QString Decimal::toString() const
{
    QString s = scaledText(m_units, Scale);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

QString Decimal::toString(int decimals) const
{
    decimals = std::clamp(decimals, 0, Scale);
    const Decimal r = Money::round(*this, decimals);
    return scaledText(r.m_units / qint64(pow10(Scale - decimals)), decimals);
}

Decimal Decimal::abs() const
{
    return m_units < 0 ? -*this : *this;
}

Decimal Decimal::operator-() const
{
    if (m_units == std::numeric_limits<qint64>::min())
        overflow();
    return fromUnits(-m_units);
}

Decimal &Decimal::operator+=(const Decimal &other)
{
    if (__builtin_add_overflow(m_units, other.m_units, &m_units))
        overflow();
    return *this;
}

Decimal &Decimal::operator-=(const Decimal &other)
{
    if (__builtin_sub_overflow(m_units, other.m_units, &m_units))
        overflow();
    return *this;
}

WideDecimal operator*(const Decimal &a, const Decimal &b)
{
    return WideDecimal(a) * WideDecimal(b);
}

// --- WideDecimal ---

WideDecimal::WideDecimal(const Decimal &d) : m_value(d.units()), m_decimals(Decimal::Scale) {}

WideDecimal::WideDecimal(int whole) : m_value(whole), m_decimals(0) {}

WideDecimal WideDecimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        throw Exception(QStringLiteral("数值超出可处理的范围：%1").arg(value));
    const auto parsed = parseWide(QString::number(value, 'g', QLocale::FloatingPointShortest));
    if (!parsed)
        overflow();
    return *parsed;
}

// Declared with the number text (MoneyText.h); it reads as Decimal::parse.
std::optional<WideDecimal> Money::parse(QStringView text)
{
    return parseWide(text);
}

WideDecimal WideDecimal::fromScaled(__int128 value, int decimals)
{
    WideDecimal w;
    w.m_value = value;
    w.m_decimals = decimals;
    if (decimals < 0) {
        w.m_value = mul(value, pow10(-decimals));
        w.m_decimals = 0;
    }
    while (w.m_decimals > MaxDecimals) {
        w.m_value /= 10;
        --w.m_decimals;
    }
    return w;
}

double WideDecimal::toDouble() const
{
    return double(static_cast<long double>(m_value) / static_cast<long double>(pow10(m_decimals)));
}

QString WideDecimal::toString() const
{
    const WideDecimal n = normalized();
    return scaledText(n.m_value, n.m_decimals);
}

WideDecimal WideDecimal::normalized() const
{
    WideDecimal w = *this;
    // A quotient carries 18 decimals, mostly zeros: nine go at a time.
    constexpr i128 Nine = 1000000000;
    while (w.m_decimals >= 9 && w.m_value % Nine == 0) {
        w.m_value /= Nine;
        w.m_decimals -= 9;
    }
    // Most values fit 64 bits, where a digit drops without a 128-bit division.
    if (w.m_value >= std::numeric_limits<qint64>::min() && w.m_value <= std::numeric_limits<qint64>::max()) {
        qint64 v = qint64(w.m_value);
        while (w.m_decimals > 0 && v % 10 == 0) {
            v /= 10;
            --w.m_decimals;
        }
        w.m_value = v;
        return w;
    }
    while (w.m_decimals > 0 && w.m_value % 10 == 0) {
        w.m_value /= 10;
        --w.m_decimals;
    }
    return w;
}

WideDecimal WideDecimal::shifted(int power) const
{
    const WideDecimal n = normalized();
    return fromScaled(n.m_value, n.m_decimals - power);
}

WideDecimal WideDecimal::operator-() const
{
    return fromScaled(-m_value, m_decimals);
}

WideDecimal operator*(const WideDecimal &a, const WideDecimal &b)
{
    const WideDecimal x = a.normalized(), y = b.normalized();
    return WideDecimal::fromScaled(mul(x.m_value, y.m_value), x.m_decimals + y.m_decimals);
}

WideDecimal operator+(const WideDecimal &a, const WideDecimal &b)
{
    const WideDecimal x = a.normalized(), y = b.normalized();
    int decimals = 0;
    const auto [p, q] = aligned(x, y, &decimals);
    return WideDecimal::fromScaled(add(p, q), decimals);
}

WideDecimal WideDecimal::divide(const WideDecimal &dividend, const WideDecimal &divisor)
{
    const WideDecimal a = dividend.normalized(), b = divisor.normalized();
    if (b.m_value == 0)
        throw Exception(QStringLiteral("除数为零"));
    // a/b = (A/B) × 10^(db - da); the quotient is A × 10^k / B at
    // `decimals` decimals with k = decimals + db - da. Fewer decimals when
    // A × 10^k would not fit, but never below ten.
    for (int decimals = QuotientDecimals; decimals >= 10; --decimals) {
        const int k = decimals + b.m_decimals - a.m_decimals;
        i128 numerator = a.m_value, denominator = b.m_value;
        if (k >= 0) {
            if (__builtin_mul_overflow(numerator, pow10(k), &numerator))
                continue;
        } else {
            if (-k > 38 || __builtin_mul_overflow(denominator, pow10(-k), &denominator))
                return fromScaled(0, decimals);
        }
        return fromScaled(numerator / denominator, decimals);
    }
    overflow();
}

bool operator==(const WideDecimal &a, const WideDecimal &b)
{
    return (a <=> b) == std::strong_ordering::equal;
}

std::strong_ordering operator<=>(const WideDecimal &a, const WideDecimal &b)
{
    const WideDecimal x = a.normalized(), y = b.normalized();
    if ((x.m_value < 0) != (y.m_value < 0))
        return x.m_value < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    const int decimals = std::max(x.m_decimals, y.m_decimals);
    i128 p, q;
    if (__builtin_mul_overflow(x.m_value, pow10(decimals - x.m_decimals), &p)
        || __builtin_mul_overflow(y.m_value, pow10(decimals - y.m_decimals), &q)) {
        // Only a value of huge magnitude overflows; the one that did is larger.
        const bool xLarger = x.m_decimals < y.m_decimals;
        const bool less = x.m_value < 0 ? xLarger : !xLarger;
        return less ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return p <=> q;
}

namespace {

// A value into a Decimal as Decimal::fromVariant() reads it; a value it
// cannot read (no number, out of range) does not convert.
bool toDecimal(const QVariant &from, void *to)
{
    try {
        *static_cast<Decimal *>(to) = Decimal::fromVariant(from);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

template <typename From>
void registerInto()
{
    QMetaType::registerConverterFunction(
        [](const void *from, void *to) { return toDecimal(QVariant::fromValue(*static_cast<const From *>(from)), to); },
        QMetaType::fromType<From>(), QMetaType::fromType<Decimal>());
}

// A Decimal in a QVariant reads as a number everywhere a double did
// (toDouble(), toInt(), toString()), and numbers and texts convert into
// one, so procedure parameters declared Decimal take what callers give.
const int decimalTypeId = [] {
    QMetaType::registerConverter<Decimal, double>(&Decimal::toDouble);
    QMetaType::registerConverter<Decimal, QString>([](const Decimal &d) { return d.toString(); });
    QMetaType::registerConverter<Decimal, int>([](const Decimal &d) { return int(qRound64(d.toDouble())); });
    QMetaType::registerConverter<Decimal, qlonglong>([](const Decimal &d) { return qRound64(d.toDouble()); });
    QMetaType::registerConverter<Decimal, bool>([](const Decimal &d) { return !d.isZero(); });
    registerInto<double>();
    registerInto<float>();
    registerInto<int>();
    registerInto<qlonglong>();
    registerInto<QString>();
    return qMetaTypeId<Decimal>();
}();

} // namespace
