#pragma once

#include <QString>

class SqlConnection;

// The code after the codes a table already has, in their own pattern: the
// letters before the number of the largest number kept, the number plus one
// in the same width ("C0012" -> "C0013"); a code not taken yet. `fallback`
// when no code ends in a number. On the data module's connection unless
// given one.
QString NextCodeInPattern(const QString &table, const QString &field, const QString &fallback,
                          SqlConnection *connection = nullptr);
