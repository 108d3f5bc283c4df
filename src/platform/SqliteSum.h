#pragma once

struct sqlite3;

// SQLite keeps NUMERIC as REAL and its own SUM adds doubles one after the
// other, so a sum of amounts drifts where PostgreSQL's is exact. This puts
// in place of SUM (as an aggregate and over windows) one that adds every
// value that is a decimal of up to six places exactly, in millionths, and
// hands over the double nearest to that exact sum: what the program reads
// back as the exact decimal while it has at most 15 significant digits.
// Whole numbers still sum to a whole number (overflow is an error, as
// before); other values (a product's double) are added as doubles beside.
void installExactSum(sqlite3 *db);

// CENTS_OF_PRODUCT(a, b): a times b rounded to cents by the amounts' rule
// (Money::roundCents), each value taken as the program reads it (a REAL as
// the decimal it stands for, to six places); null when either is null. So
// an aggregate sums per-row amounts exactly as the rows work them out; the
// PostgreSQL books define the same function in NUMERIC.
void installCentsOfProduct(sqlite3 *db);

// ROUND_CENTS_OF(a, b, c): ROUND(a + b * c, 2) worked out in exact
// decimals, each value taken as the program reads it: half away from zero,
// SQL's rule. SQLite's own works the doubles, so an amount less a cost that
// ends in half a cent (2982.45 - 1 * 2840.425) lost the cent. Null when any
// is null; the PostgreSQL books define the same function in NUMERIC.
void installRoundCentsOf(sqlite3 *db);
