/*
 * Rounds decimal amounts and writes them as masked, plain or Chinese capital text. roundScaled()
 * holds the common rule: a positive half goes up and a negative value is cut toward zero, so 2.5
 * gives 3 but -2.7 gives -2. roundCentsAwayFromZero() departs from it and treats both signs alike.
 * The rounding functions compute in 128-bit integers that count powers of ten, and check the
 * result against 64 bits before narrowing it, throwing when it does not fit. The text functions
 * round first and take the sign from the rounded count, so a value that rounds to zero shows no
 * minus.
 */
#include "Money.h"
#include "MoneyText.h"

#include "Exceptions.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace Money {

namespace {

// Exact up to n = 38, the largest power of ten a signed 128-bit integer holds; zero or less gives
// 1.
__int128 pow10(int n)
{
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Callers pass the value from before rounding, so the message shows the amount that did not fit.
[[noreturn]] void outOfRange(const WideDecimal &value)
{
    throw Exception(QStringLiteral("数值超出可处理的范围：%1").arg(value.toString()));
}

// The rule on value × 10^-decimals, as a 128-bit integer.
__int128 roundScaled(__int128 value, int decimals)
{
    if (decimals <= 0)
        return value;
    const __int128 unit = pow10(decimals);
    const __int128 whole = value / unit;           // toward zero
    const __int128 fraction = value % unit;        // sign of value
    // With unit 100, 250 leaves 2 and 50 and becomes 3. -250 leaves -2 and -50; a negative
    // fraction never reaches the unit, so it stays -2.
    return fraction * 2 >= unit ? whole + 1 : whole;
}

} // namespace

qint64 roundHalfUp(const WideDecimal &value)
{
    const __int128 r = roundScaled(value.scaled(), value.decimals());
    if (r > std::numeric_limits<qint64>::max() || r < std::numeric_limits<qint64>::min())
        outOfRange(value);
    return qint64(r);
}

Decimal round(const WideDecimal &value, int decimals)
{
    decimals = std::clamp(decimals, 0, Decimal::Scale);
    const WideDecimal shifted = value.shifted(decimals);
    // Rounds to whole steps of the wanted place, then scales back to millionths: 1.005 to 2
    // decimals is 100.5, then 101, then 1010000 units. The range check has to follow the scaling,
    // which can itself leave 64 bits.
    const __int128 units = roundScaled(shifted.scaled(), shifted.decimals()) * pow10(Decimal::Scale - decimals);
    if (units > std::numeric_limits<qint64>::max() || units < std::numeric_limits<qint64>::min())
        outOfRange(value);
    return Decimal::fromUnits(qint64(units));
}

Decimal roundProduct(const Decimal &a, const Decimal &b, int decimals)
{
    decimals = std::clamp(decimals, 0, Decimal::Scale);
    static constexpr qint64 Powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                        1000000000, 10000000000, 100000000000, 1000000000000};
    // Both factors count millionths, so the product counts 10^-12 and
    // fits 128 bits whatever the factors (|product| <= 2^126).
    const __int128 product = __int128(a.units()) * b.units();
    // Dividing by this leaves a count of the wanted decimals. For 2.345 × 1.1 to 2 decimals the
    // product is 2579500000000 and the unit 10^10, giving 257 and a rest above half, so 258, and
    // in the end 2.58.
    const qint64 unit = Powers[2 * Decimal::Scale - decimals];
    __int128 rounded;
    if (product >= std::numeric_limits<qint64>::min() && product <= std::numeric_limits<qint64>::max()) {
        // Nearly every line: a 64-bit division.
        const qint64 p = qint64(product);
        // The unit is at most 10^12, so doubling the fraction stays well inside 64 bits.
        const qint64 whole = p / unit, fraction = p % unit;
        rounded = fraction * 2 >= unit ? whole + 1 : whole;
    } else {
        rounded = roundScaled(product, 2 * Decimal::Scale - decimals);
    }
    const __int128 units = rounded * Powers[Decimal::Scale - decimals];
    if (units > std::numeric_limits<qint64>::max() || units < std::numeric_limits<qint64>::min())
        outOfRange(WideDecimal(a) * WideDecimal(b));
    return Decimal::fromUnits(qint64(units));
}

// Takes `value` × 10^-decimals and rounds its magnitude, putting the sign back last. With 3
// decimals, 1005 becomes (1005 + 5) / 10 = 101 cents, and -1005 becomes -101.
Decimal roundCentsAwayFromZero(__int128 value, int decimals)
{
    const __int128 perCent = pow10(std::clamp(decimals, Cents, 2 * Decimal::Scale) - Cents);
    const bool negative = value < 0;
    const __int128 cents = ((negative ? -value : value) + perCent / 2) / perCent;
    const __int128 units = cents * (Decimal::One / 100);
    // The units are still a magnitude here, so the upper bound alone is enough.
    if (units > std::numeric_limits<qint64>::max())
        outOfRange(WideDecimal::fromScaled(value, decimals));
    return Decimal::fromUnits(qint64(negative ? -units : units));
}

Decimal roundQuotient(const Decimal &a, const Decimal &b)
{
    // The extra factor makes the integer quotient count millionths: 2 / 3 is 2000000000000 /
    // 3000000 = 666666 with rest 2000000, and twice the rest exceeds the divisor, so it ends as
    // 0.666667.
    const __int128 numerator = __int128(a.units()) * Decimal::One;
    const __int128 denominator = b.units();
    __int128 units = numerator / denominator;      // toward zero
    const __int128 rest = numerator % denominator;
    // By the rule: a positive quotient goes up when what is left is at
    // least half; a negative one stays cut toward zero.
    if (rest != 0 && (numerator < 0) == (denominator < 0)) {
        // The rest carries the numerator's sign and the divisor may be negative too, so magnitudes
        // are compared.
        const __int128 twice = rest * 2;
        if ((twice < 0 ? -twice : twice) >= (denominator < 0 ? -denominator : denominator))
            ++units;
    }
    if (units > std::numeric_limits<qint64>::max() || units < std::numeric_limits<qint64>::min())
        return round(WideDecimal(a) / WideDecimal(b), Decimal::Scale);      // throws as it does
    return Decimal::fromUnits(qint64(units));
}

namespace {

// value rounded by the rule to `decimals` (0 to 18), as a count of 10^-decimals.
__int128 roundedUnits(const WideDecimal &value, int decimals)
{
    const WideDecimal shifted = value.shifted(decimals);
    return roundScaled(shifted.scaled(), shifted.decimals());
}

// Wants a value that is not negative, as the remainders of a negative one would fall below '0'.
// The loop runs once even for zero, which gives "0".
QString digitsOf(__int128 magnitude)
{
    QString out;
    do {
        out.prepend(QChar(u'0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    return out;
}

// |units| × 10^-decimals with exactly `decimals` decimals.
QString plainText(__int128 units, int decimals)
{
    QString text = digitsOf(units < 0 ? -units : units);
    if (decimals > 0) {
        // Pads until one digit stands before the point: 5 with 2 decimals becomes "005", then
        // "0.05".
        if (text.size() <= decimals)
            text.prepend(QString(decimals + 1 - text.size(), QLatin1Char('0')));
        text.insert(text.size() - decimals, QLatin1Char('.'));
    }
    return text;
}

// Expects text without a sign: "-123" would come out as "-,123". Going from the point leftwards
// keeps the positions still to be visited unmoved by the insertions.
void separateThousands(QString &text)
{
    qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = text.size();
    for (qsizetype at = point - 3; at > 0; at -= 3)
        text.insert(at, QLatin1Char(','));
}

bool isPlaceholder(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

// One part of a mask, split into literal text around the span from its first to its last
// placeholder. "¥#,##0.0#元" gives the prefix "¥", the suffix "元", 1 to 2 decimals and separators.
// A part without placeholders becomes all prefix.
struct Section
{
    QString prefix;
    QString suffix;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool separators = false;
    bool hasZeroDigit = false;

    explicit Section(const QString &section)
    {
        qsizetype start = 0;
        while (start < section.size() && !isPlaceholder(section[start]))
            ++start;
        qsizetype end = section.size();
        while (end > start && !isPlaceholder(section[end - 1]))
            --end;
        prefix = section.left(start);
        suffix = section.mid(end);
        const QString body = section.mid(start, end - start);
        const qsizetype dot = body.indexOf(QLatin1Char('.'));
        const QString decimals = dot < 0 ? QString() : body.mid(dot + 1);
        // Capped at 18, the most that roundedUnits() is meant to take.
        maxDecimals = std::min(int(decimals.size()), 18);
        minDecimals = std::min(int(decimals.count(QLatin1Char('0'))), maxDecimals);
        separators = body.contains(QLatin1Char(','));
        hasZeroDigit = body.contains(QLatin1Char('0'));
    }

    // The magnitude as this section writes it (no sign).
    QString magnitude(__int128 units) const
    {
        QString text = plainText(units, maxDecimals);
        if (maxDecimals > minDecimals) {
            qsizetype cut = text.size();
            const qsizetype point = text.indexOf(QLatin1Char('.'));
            // Drops trailing zeros down to the required decimals: with 1 to 2 decimals "12.50"
            // becomes "12.5", but "12.00" stops at "12.0". When none are required, the bare point
            // goes as well.
            while (cut > point + 1 + minDecimals && text[cut - 1] == QLatin1Char('0'))
                --cut;
            if (cut == point + 1)
                --cut;
            text.truncate(cut);
        }
        if (separators)
            separateThousands(text);
        return text;
    }
};

} // namespace

QString text(const WideDecimal &value, const QString &mask)
{
    const QStringList sections = mask.split(QLatin1Char(';'));
    const Section first(sections[0]);
    // The rounded count chooses the section, not the raw value: -0.004 at 2 decimals counts as
    // zero and takes the third section if there is one.
    const __int128 units = roundedUnits(value, first.maxDecimals);
    if (units == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
        const Section zero(sections[2]);
        return zero.prefix + (zero.hasZeroDigit ? zero.magnitude(0) : QString()) + zero.suffix;
    }
    if (units < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        const Section negative(sections[1]);
        // Rounded afresh from the value, because the negative section may have other decimals than
        // the first.
        return negative.prefix + negative.magnitude(roundedUnits(value, negative.maxDecimals)) + negative.suffix;
    }
    return first.prefix + (units < 0 ? QStringLiteral("-") : QString()) + first.magnitude(units) + first.suffix;
}

QString text(const WideDecimal &value, int decimals)
{
    decimals = std::clamp(decimals, 0, 18);
    const __int128 units = roundedUnits(value, decimals);
    QString out = plainText(units, decimals);
    separateThousands(out);
    return units < 0 ? QLatin1Char('-') + out : out;
}

// Keeps ten significant digits before formatting. 12345678901.5 has 11 whole digits, so it is
// rounded to tens and shown from 12345678900; 12345.678912 has 5 and keeps 5 decimals. Up to 4
// whole digits all six decimals fit, and the value stays as it is.
QString footerText(const Decimal &value, int decimals)
{
    constexpr int Significant = 10;
    const qint64 whole = value.abs().units() / Decimal::One;
    const int wholeDigits = whole == 0 ? 0 : int(QString::number(whole).size());
    Decimal shown = value;
    if (wholeDigits > Significant) {
        const int power = wholeDigits - Significant;
        shown = Decimal::fromWhole(roundHalfUp(WideDecimal(value).shifted(-power))) ;
        for (int i = 0; i < power; ++i)
            shown = Decimal::fromUnits(shown.units() * 10);
    } else if (wholeDigits > Significant - Decimal::Scale) {
        shown = round(value, Significant - wholeDigits);
    }
    return text(shown, decimals);
}

namespace {

// Place names from the lowest place (分) up: 19 places of fen.
const QString kUnits = QStringLiteral("分角圆拾佰仟万拾佰仟亿拾佰仟万拾佰仟万");
const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
// Reads kDigits, so it must stay declared after it: these constants are initialised in the order
// they are written.
const QChar kZero = kDigits.at(0);

// These names close a group and are written even when their own digit is zero, unlike 拾, 佰 and 仟.
bool isGroupUnit(QChar unit)
{
    return unit == QChar(u'圆') || unit == QChar(u'亿') || unit == QChar(u'万');
}

// Numeral + place name for every digit of the fen, then the zeros folded:
// a run of zeros leaves one 零, and a group's place name is never dropped.
QString spellFen(qint64 fen)
{
    // For 100500 fen the loop builds 壹仟零伍圆零: the two zeros after 仟 leave one 零, as do the two
    // after 圆. The ending below then turns 圆零 into 圆整.
    const QString digits = QString::number(fen);
    const int n = int(digits.size());
    QString r;
    for (int i = 0; i < n; ++i) {
        const QChar numeral = kDigits.at(digits.at(i).digitValue());
        const QChar unit = kUnits.at(n - 1 - i);
        if (numeral != kZero) {
            r += numeral;
            r += unit;
        } else if (i == 0) {
            continue;                   // only for zero fen
        } else if (isGroupUnit(unit)) {
            // A group's name takes the place of a pending 零, so 1000 yuan reads 壹仟圆 and not 壹仟零圆.
            if (r.endsWith(kZero))
                r.back() = unit;
            else
                r += unit;
        } else if (!r.endsWith(kZero)) {
            r += kZero;
        }
    }

    if (r.endsWith(QStringLiteral("圆零")))
        r.replace(r.size() - 2, 2, QStringLiteral("圆整"));
    else if (r.endsWith(QStringLiteral("角零")))
        r.replace(r.size() - 2, 2, QStringLiteral("角整"));
    else if (r.endsWith(kZero))
        r.back() = QChar(u'整');
    else if (r.isEmpty())
        r = QStringLiteral("零圆整");
    return r;
}

} // namespace

QString inCapitals(const WideDecimal &amount)
{
    // Rounded as a magnitude, because the common rule would cut a negative amount; -1.005 is thus
    // spelled with the same fen as 1.005.
    const WideDecimal magnitude = amount.isNegative() ? -amount : amount;
    const qint64 fen = roundHalfUp(magnitude.shifted(Cents));
    if (QString::number(fen).size() > kUnits.size())
        outOfRange(amount);
    QString text = spellFen(fen);
    if (amount.isNegative())
        text.prepend(QChar(u'负'));

    // A hundred-million group followed by an empty ten-thousand group.
    const int at = int(text.indexOf(QStringLiteral("亿万")));
    // 100000000 yuan first comes out as 壹亿万圆整, since spellFen() keeps each group's name; removing
    // the 万 leaves 壹亿圆整.
    if (at >= 0)
        text.remove(at + 1, 1);
    return text;
}

} // namespace Money
