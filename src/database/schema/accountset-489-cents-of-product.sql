-- A report's footer sums each row's amount of a product (weight times a
-- price per tonne), each to the cent by the amounts' rule, in one
-- aggregate over its rows instead of reading every row: the integer part
-- of the cents, plus one when the fraction is at least one half (so a
-- negative amount is cut toward zero). SQLite gets the same function from
-- the program's connection.
/* PostgreSQL */ CREATE FUNCTION CENTS_OF_PRODUCT(a NUMERIC, b NUMERIC) RETURNS NUMERIC LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT (TRUNC(a * b * 100) + CASE WHEN a * b * 100 - TRUNC(a * b * 100) >= 0.5 THEN 1 ELSE 0 END) * 0.01 $$;
