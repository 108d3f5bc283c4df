#pragma once

#include "platform/Decimal.h"
#include "platform/Exceptions.h"

#include <ostream>

// 100.01_d: the decimal the literal's own digits write, with no double
// between, for comparing figures exactly.
inline Decimal operator""_d(const char *digits)
{
    const auto value = Decimal::parse(QString::fromLatin1(digits));
    if (!value)
        throw Exception(QStringLiteral("not a decimal: %1").arg(QLatin1String(digits)));
    return *value;
}

// How a failed comparison prints one: its exact text.
inline void PrintTo(const Decimal &value, std::ostream *os)
{
    *os << value.toString().toStdString();
}
