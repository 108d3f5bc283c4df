#pragma once

#include <QString>

// The tables of a kind of bill by its type code (BILLTYPE).
struct BillTables
{
    QString master;
    QString detail;         // empty for bills without lines
};

// Empty master for codes without a bill table of their own.
BillTables BillTablesOf(int billType);
