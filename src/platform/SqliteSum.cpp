#include "SqliteSum.h"

#include "Decimal.h"
#include "Money.h"

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace {

using i128 = __int128;

struct Sum
{
    i128 units;             // millionths of every value taken exactly
    i128 whole;             // the whole numbers alone, while all are
    double rest;            // values that are no decimal of six places
    sqlite3_int64 values;   // not null
    sqlite3_int64 reals;    // not whole numbers
    sqlite3_int64 rests;    // of them in `rest`
};

// Adds (sign 1) or takes away (-1) one value.
void take(Sum &s, sqlite3_value *value, int sign)
{
    const int type = sqlite3_value_numeric_type(value);
    if (type == SQLITE_NULL)
        return;
    s.values += sign;
    if (type == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_value_int64(value);
        s.whole += sign * i128(v);
        s.units += sign * i128(v) * Decimal::One;
        return;
    }
    s.reals += sign;
    const double d = sqlite3_value_double(value);
    // A column value sits next to a whole number of millionths (within what
    // the double can tell), as Decimal::fromDouble reads it.
    if (std::fabs(d) < 4294967296.0) {
        const long double units = static_cast<long double>(d) * Decimal::One;
        const long double nearest = std::nearbyint(units);
        if (std::fabs(units - nearest) <= std::max(1e-6L, std::fabs(units) * 4e-16L)) {
            s.units += sign * i128(nearest);
            return;
        }
    } else if (std::fabs(d) < 9e12) {
        // Where doubles no longer tell millionths apart: the decimal its
        // shortest text writes.
        s.units += sign * i128(Decimal::fromDouble(d).units());
        return;
    }
    s.rest += sign * d;
    s.rests += sign;
}

// The double nearest to units millionths.
double nearestDouble(i128 units)
{
    if (units > -(i128(1) << 53) && units < (i128(1) << 53))
        return double(units) / double(Decimal::One);
    const bool negative = units < 0;
    std::string digits;
    for (i128 m = negative ? -units : units; m > 0; m /= 10)
        digits.insert(digits.begin(), char('0' + int(m % 10)));
    digits.insert(digits.size() - 6, 1, '.');
    if (negative)
        digits.insert(digits.begin(), '-');
    return std::strtod(digits.c_str(), nullptr);
}

void result(sqlite3_context *context, const Sum *s)
{
    if (!s || s->values == 0) {
        sqlite3_result_null(context);
        return;
    }
    if (s->reals == 0) {
        if (s->whole > std::numeric_limits<sqlite3_int64>::max() || s->whole < std::numeric_limits<sqlite3_int64>::min())
            sqlite3_result_error(context, "integer overflow", -1);
        else
            sqlite3_result_int64(context, sqlite3_int64(s->whole));
        return;
    }
    const double exact = nearestDouble(s->units);
    sqlite3_result_double(context, s->rests == 0 ? exact : exact + s->rest);
}

// SQLite's memory for the state is aligned to 8 bytes, an __int128 wants
// 16: the state is copied in and out.
void *stateMemory(sqlite3_context *context, bool make)
{
    return sqlite3_aggregate_context(context, make ? int(sizeof(Sum)) : 0);
}

template <typename Change>
void update(sqlite3_context *context, const Change &change)
{
    void *memory = stateMemory(context, true);
    if (!memory) {
        sqlite3_result_error_nomem(context);
        return;
    }
    Sum s;
    std::memcpy(&s, memory, sizeof s);
    change(s);
    std::memcpy(memory, &s, sizeof s);
}

void step(sqlite3_context *context, int, sqlite3_value **argv)
{
    update(context, [argv](Sum &s) { take(s, argv[0], 1); });
}

void inverse(sqlite3_context *context, int, sqlite3_value **argv)
{
    update(context, [argv](Sum &s) {
        take(s, argv[0], -1);
        if (s.rests == 0)
            s.rest = 0;
    });
}

void value(sqlite3_context *context)
{
    const void *memory = stateMemory(context, false);
    if (!memory) {
        result(context, nullptr);
        return;
    }
    Sum s;
    std::memcpy(&s, memory, sizeof s);
    result(context, &s);
}

// A value as the program reads the cell: nothing for null or no number.
std::optional<Decimal> decimalOf(sqlite3_value *value)
{
    switch (sqlite3_value_numeric_type(value)) {
    case SQLITE_INTEGER:
        return Decimal::fromWhole(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return Decimal::fromDouble(sqlite3_value_double(value));
    default:
        return std::nullopt;
    }
}

// A function of N decimals worked out to cents: null where any value is
// null or no number, otherwise the double nearest to the cents (the exact
// SUM takes it back as that decimal); an error out of range.
template <std::size_t N, typename Work>
void centsOf(sqlite3_context *context, sqlite3_value **argv, const char *outOfRange, Work work)
{
    try {
        std::array<Decimal, N> values;
        for (std::size_t i = 0; i < N; ++i) {
            const std::optional<Decimal> value = decimalOf(argv[i]);
            if (!value) {
                sqlite3_result_null(context);
                return;
            }
            values[i] = *value;
        }
        sqlite3_result_double(context, work(values).toDouble());
    } catch (const std::exception &e) {
        sqlite3_result_error(context, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(context, outOfRange, -1);
    }
}

void centsOfProduct(sqlite3_context *context, int, sqlite3_value **argv)
{
    centsOf<2>(context, argv, "CENTS_OF_PRODUCT out of range",
               [](const std::array<Decimal, 2> &v) { return Money::roundProductCents(v[0], v[1]); });
}

// a + b × c in 10^-12 (each factor counts millionths), to cents half away
// from zero: what ROUND(a + b * c, 2) gives in exact decimals.
void roundCentsOf(sqlite3_context *context, int, sqlite3_value **argv)
{
    centsOf<3>(context, argv, "ROUND_CENTS_OF out of range", [](const std::array<Decimal, 3> &v) {
        const i128 value = i128(v[0].units()) * Decimal::One + i128(v[1].units()) * v[2].units();
        return Money::roundCentsAwayFromZero(value, 2 * Decimal::Scale);
    });
}

} // namespace

void installRoundCentsOf(sqlite3 *db)
{
    sqlite3_create_function(db, "ROUND_CENTS_OF", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                            roundCentsOf, nullptr, nullptr);
}

void installCentsOfProduct(sqlite3 *db)
{
    sqlite3_create_function(db, "CENTS_OF_PRODUCT", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                            centsOfProduct, nullptr, nullptr);
}

void installExactSum(sqlite3 *db)
{
    sqlite3_create_window_function(db, "sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   step, value, value, inverse, nullptr);
}
