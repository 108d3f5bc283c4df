#pragma once

#include "platform/Decimal.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The formulas of the statement cells (docs/statement-formulas.md): a cell
// whose text starts with '=' is worked out from account balances, cash-flow
// items and other cells of the same statement. Everything is exact; each
// cell's figure is rounded half up to cents.
namespace StatementFormula {

// A formula the parser refused or one that cannot be worked out; the text
// says which cell and why, in the words a user reads.
class Error
{
public:
    explicit Error(QString message) : m_message(std::move(message)) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

struct Node;

// A parsed formula (the text after '=').
class Formula
{
public:
    // Throws Error for a text that is not a formula of the language.
    static Formula parse(const QString &text);

    // The functions it calls with their code arguments, upper case
    // ("QM" -> {"1001", "1002"}), so the caller can read what it needs once.
    QHash<QString, QStringList> calls() const;

    std::shared_ptr<const Node> root;
};

// True for a cell text that holds a formula.
bool isFormula(const QString &cellText);

// Cell addresses: column letter A to K and row number from 1.
struct CellRef
{
    QChar column;
    int row = 0;
    bool operator==(const CellRef &) const = default;
};

// What a formula reads: a function of one code (QM("1001")), and the
// figure of another cell.
struct Sources
{
    std::function<Decimal(const QString &function, const QString &code)> function;
    std::function<Decimal(const CellRef &cell)> cell;
};

// The formula's value, rounded to cents.
Decimal evaluate(const Formula &formula, const Sources &sources);

// The functions the language knows, upper case.
const QStringList &functionNames();

// A statement's cells: texts by column and row; formulas are worked out in
// the order references need, a cycle or a bad formula is an Error naming
// the cell. Returns the figures of the formula cells.
class Sheet
{
public:
    // rows[r][column] is the text of cell (column, r + 1).
    explicit Sheet(QList<QHash<QChar, QString>> rows);

    // Parses every formula; throws Error naming the first bad cell.
    void parse();
    // Everything the formulas call, by function.
    QHash<QString, QStringList> calls() const;
    // Works out every formula cell.
    QHash<int, QHash<QChar, Decimal>> evaluate(
        const std::function<Decimal(const QString &function, const QString &code)> &function);

private:
    Decimal cellValue(const CellRef &ref);

    QList<QHash<QChar, QString>> m_rows;
    QHash<int, QHash<QChar, Formula>> m_formulas;
    QHash<int, QHash<QChar, Decimal>> m_values;
    QHash<int, QHash<QChar, bool>> m_busy;
    std::function<Decimal(const QString &, const QString &)> m_function;
};

// A cell's text for a figure: thousands separators and two decimals, a
// leading minus, blank for zero.
QString amountText(const Decimal &value);
// The figure a plain cell holds ("1,234.50", "-3", ""); 0 for anything else.
Decimal cellNumber(const QString &text);
// "C12".
QString cellName(const CellRef &ref);

} // namespace StatementFormula
