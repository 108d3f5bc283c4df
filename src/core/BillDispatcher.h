#pragma once

#include <QString>

#include <optional>

class DataSet;

// What opening one bill by its type code takes: the form that edits that
// kind of bill and the two queries that select exactly that bill and its
// lines.
struct BillOpening
{
    QString formName;
    QString masterSql;
    QString detailSql;      // two blanks for bills without lines
};

// The opening of a bill of that type, or nothing for codes that are not
// opened (invoice registrations, purchase orders, statements, opening
// stock, the pseudo-codes of opening balances).
std::optional<BillOpening> BillOpeningFor(int billType, const QString &billId);

// Opens the bill behind a list row in its own form, replacing an open
// instance of that form. Codes that are not opened do nothing.
void OpenBillByType(int billType, const QString &billId);

// The name of a bill kind; empty for codes without one.
QString BillTypeName(int billType);

// Writes the bill-kind name of the current row's code into its name field;
// a code without a name leaves the field as it was.
void FillBillTypeName(DataSet *dataSet, const QString &codeField, const QString &nameField);
