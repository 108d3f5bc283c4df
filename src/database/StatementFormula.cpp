/*
 * Parses and evaluates the formulas in a statement's cells, such as =SUM(C1:C5)-D2. Parser turns
 * the text into a tree of Node objects, and value() walks that tree, fetching cells and coded
 * figures through the two callbacks in Sources. Sheet applies this to a grid of cell texts:
 * parse() has to come first, then calls() tells which coded figures are needed and evaluate()
 * computes each formula cell. Cells are computed on demand through cellValue(), which keeps
 * finished values and detects circular references. Errors are thrown as Error, and Sheet puts the
 * cell's name in front.
 */
#include "StatementFormula.h"

#include "platform/Money.h"
#include "platform/MoneyText.h"

#include <QLocale>
#include <QSet>

#include <variant>

namespace StatementFormula {

// The kind decides which of the other fields mean anything. A node as created is the number zero,
// so number() sets no kind.
struct Node
{
    enum class Kind { Number, Cell, Range, Call, Negate, Add, Subtract, Multiply, Divide };
    Kind kind = Kind::Number;
    WideDecimal number;
    CellRef cell, cellTo;                   // Cell; Range from cell to cellTo
    QString name;                           // Call: function, upper case
    QString code;                           // Call of a code function
    QList<std::shared_ptr<const Node>> args;    // Call of SUM; operands
};

namespace {

using NodePtr = std::shared_ptr<const Node>;

const QString Sum = QStringLiteral("SUM");

// Every listed function other than SUM takes one quoted code instead of expressions.
bool isCodeFunction(const QString &name)
{
    return name != Sum && functionNames().contains(name);
}

// Recursive descent, with one method per level of precedence: expression() for + and -, term() for
// * and /, unary() for signs, primary() for the rest. m_pos is the next character to read and only
// moves forward, so one object serves one parse.
class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    NodePtr parse()
    {
        NodePtr n = expression();
        skipBlanks();
        // Text left over after a complete expression is an error: "1 2" stops at the "2".
        if (m_pos < m_text.size())
            fail(QStringLiteral("多余的“%1”").arg(m_text.mid(m_pos, 1)));
        return n;
    }

private:
    // Does not return, which is why callers can go on without a branch for the failed case. The
    // message quotes the formula without its "=", which Formula::parse() took off, and so puts it
    // back.
    [[noreturn]] void fail(const QString &why) const
    {
        throw Error(QStringLiteral("公式“=%1”有错误：%2").arg(m_text, why));
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    // Skips blanks even when the character does not match, so afterwards m_pos stands on the next
    // non-blank character or at the end.
    bool take(QChar ch)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == ch) {
            ++m_pos;
            return true;
        }
        return false;
    }

    void expect(QChar ch)
    {
        if (!take(ch))
            fail(QStringLiteral("缺少“%1”").arg(ch));
    }

    static NodePtr binary(Node::Kind kind, NodePtr a, NodePtr b)
    {
        auto n = std::make_shared<Node>();
        n->kind = kind;
        n->args = {std::move(a), std::move(b)};
        return n;
    }

    // Extends the tree to the left, so equal operators group from the left: 10-4-3 becomes
    // (10-4)-3, which is 3, not 10-(4-3), which is 9.
    NodePtr expression()
    {
        NodePtr n = term();
        for (;;) {
            if (take(QLatin1Char('+')))
                n = binary(Node::Kind::Add, n, term());
            else if (take(QLatin1Char('-')))
                n = binary(Node::Kind::Subtract, n, term());
            else
                return n;
        }
    }

    // Groups from the left as well: 12/2*3 is 18, not 2.
    NodePtr term()
    {
        NodePtr n = unary();
        for (;;) {
            if (take(QLatin1Char('*')))
                n = binary(Node::Kind::Multiply, n, unary());
            else if (take(QLatin1Char('/')))
                n = binary(Node::Kind::Divide, n, unary());
            else
                return n;
        }
    }

    // Binds tighter than * and /, so a sign may follow an operator, as in 2*-3. Calling itself
    // allows repeated signs: --5 is 5. A plus sign leaves no node.
    NodePtr unary()
    {
        if (take(QLatin1Char('-'))) {
            auto n = std::make_shared<Node>();
            n->kind = Node::Kind::Negate;
            n->args = {unary()};
            return n;
        }
        if (take(QLatin1Char('+')))
            return unary();
        return primary();
    }

    NodePtr primary()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            fail(QStringLiteral("公式不完整"));
        const QChar ch = m_text[m_pos];
        if (take(QLatin1Char('('))) {
            NodePtr n = expression();
            expect(QLatin1Char(')'));
            return n;
        }
        if (ch.isDigit() || ch == QLatin1Char('.'))
            return number();
        // Only ASCII letters can begin a cell or a function; other letters, Chinese ones included,
        // are reported as unknown below.
        if (ch.isLetter() && ch.unicode() < 128)
            return word();
        fail(QStringLiteral("不认识的“%1”").arg(ch));
    }

    NodePtr number()
    {
        const int begin = m_pos;
        // Takes every digit and point in a row, so a malformed number is judged, and quoted in the
        // message, as a whole.
        while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('.')))
            ++m_pos;
        const auto value = Decimal::parse(QStringView(m_text).mid(begin, m_pos - begin));
        if (!value)
            fail(QStringLiteral("数字“%1”无效").arg(m_text.mid(begin, m_pos - begin)));
        auto n = std::make_shared<Node>();
        n->number = *value;
        return n;
    }

    // A cell (C12), a range inside SUM (C1:C5) or a function call.
    NodePtr word()
    {
        const int begin = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos].unicode() < 128 && m_text[m_pos].isLetterOrNumber())
            ++m_pos;
        // Upper case makes c12 and C12 the same cell and sum the same function; the error below
        // quotes the text as typed.
        const QString w = m_text.mid(begin, m_pos - begin).toUpper();
        // A bracket decides between function and cell, so the test precedes the cell check. Blanks
        // before the bracket are allowed.
        if (take(QLatin1Char('(')))
            return call(w);
        const std::optional<CellRef> ref = cellOf(w);
        if (!ref)
            fail(QStringLiteral("不认识的“%1”").arg(m_text.mid(begin, m_pos - begin)));
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::Cell;
        n->cell = *ref;
        return n;
    }

    // Accepts a column from A to K and a row from 1: "C12" is column C, row 12, while "L3" and
    // "A0" are refused. Whether the sheet has that row is not checked here; Sheet::cellValue()
    // deals with rows beyond its end.
    static std::optional<CellRef> cellOf(const QString &w)
    {
        if (w.size() < 2 || w[0] < QLatin1Char('A') || w[0] > QLatin1Char('K'))
            return std::nullopt;
        bool ok = false;
        const int row = w.mid(1).toInt(&ok);
        // The digit test is there because toInt() alone would also accept a sign.
        if (!ok || row < 1 || !w[1].isDigit())
            return std::nullopt;
        return CellRef{w[0], row};
    }

    NodePtr call(const QString &name)
    {
        if (!functionNames().contains(name))
            fail(QStringLiteral("没有函数%1").arg(name));
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::Call;
        n->name = name;
        if (isCodeFunction(name)) {
            skipBlanks();
            if (!take(QLatin1Char('"')))
                fail(QStringLiteral("%1的编码要写在双引号里").arg(name));
            // The code runs to the next double quote, with no way to escape one inside it; blanks
            // around the code are trimmed.
            const int close = m_text.indexOf(QLatin1Char('"'), m_pos);
            if (close < 0)
                fail(QStringLiteral("缺少“\"”"));
            n->code = m_text.mid(m_pos, close - m_pos).trimmed();
            m_pos = close + 1;
            expect(QLatin1Char(')'));
            return n;
        }
        // SUM of cells, ranges and expressions.
        do
            n->args << sumArgument();
        while (take(QLatin1Char(',')));
        expect(QLatin1Char(')'));
        return n;
    }

    // Ranges are recognised here alone, so C1:C5 outside SUM fails at the ":". The left side is
    // read as a whole expression because the ":" shows only afterwards; the right side is a single
    // primary, so SUM(C1:C5+1) fails at the "+".
    NodePtr sumArgument()
    {
        const int begin = m_pos;
        NodePtr first = expression();
        if (!take(QLatin1Char(':')))
            return first;
        NodePtr last = primary();
        if (first->kind != Node::Kind::Cell || last->kind != Node::Kind::Cell)
            fail(QStringLiteral("“%1”不是单元格区域").arg(m_text.mid(begin, m_pos - begin).trimmed()));
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::Range;
        n->cell = first->cell;
        n->cellTo = last->cell;
        return n;
    }

    QString m_text;
    int m_pos = 0;
};

// Walks the whole tree, collecting each code once per function in the order they first appear.
void collect(const Node &n, QHash<QString, QStringList> &out)
{
    if (n.kind == Node::Kind::Call && isCodeFunction(n.name) && !out[n.name].contains(n.code))
        out[n.name] << n.code;
    for (const NodePtr &a : n.args)
        collect(*a, out);
}

WideDecimal value(const Node &n, const Sources &s);

// The corners may come in either order, so C5:C1 equals C1:C5. Two columns make a block: A1:B2
// adds A1, A2, B1 and B2. Each cell is asked for through the callback, so cells with formulas of
// their own are worked out on the way.
WideDecimal rangeSum(const Node &n, const Sources &s)
{
    WideDecimal total;
    const QChar c0 = std::min(n.cell.column, n.cellTo.column), c1 = std::max(n.cell.column, n.cellTo.column);
    const int r0 = std::min(n.cell.row, n.cellTo.row), r1 = std::max(n.cell.row, n.cellTo.row);
    for (ushort c = c0.unicode(); c <= c1.unicode(); ++c)
        for (int r = r0; r <= r1; ++r)
            total = total + WideDecimal(s.cell(CellRef{QChar(c), r}));
    return total;
}

// Calculates in WideDecimal throughout and does not round; evaluate() rounds the final result
// once.
WideDecimal value(const Node &n, const Sources &s)
{
    switch (n.kind) {
    case Node::Kind::Number: return n.number;
    case Node::Kind::Cell: return s.cell(n.cell);
    case Node::Kind::Range: return rangeSum(n, s);
    case Node::Kind::Negate: return -value(*n.args[0], s);
    case Node::Kind::Add: return value(*n.args[0], s) + value(*n.args[1], s);
    case Node::Kind::Subtract: return value(*n.args[0], s) - value(*n.args[1], s);
    case Node::Kind::Multiply: return value(*n.args[0], s) * value(*n.args[1], s);
    case Node::Kind::Divide: {
        // The divisor is worked out and tested first, so the division below is not reached with
        // zero.
        const WideDecimal divisor = value(*n.args[1], s);
        if (divisor.isZero())
            throw Error(QStringLiteral("公式中除数为零"));
        return value(*n.args[0], s) / divisor;
    }
    case Node::Kind::Call:
        if (n.name == Sum) {
            WideDecimal total;
            for (const NodePtr &a : n.args)
                total = total + value(*a, s);
            return total;
        }
        return s.function(n.name, n.code);
    }
    return {};
}

} // namespace

// The parser accepts these names and no others. A name added here counts as a code function at
// once, and its value is then asked of the callback in Sources.
const QStringList &functionNames()
{
    static const QStringList names{QStringLiteral("NC"),   QStringLiteral("QC"),   QStringLiteral("QM"),   QStringLiteral("JF"),
                                   QStringLiteral("DF"),   QStringLiteral("FS"),   QStringLiteral("LJ"),
                                   QStringLiteral("XJLR"), QStringLiteral("XJLC"), QStringLiteral("XJJE"),
                                   Sum};
    return names;
}

bool isFormula(const QString &cellText)
{
    return cellText.trimmed().startsWith(QLatin1Char('='));
}

// The leading "=" is optional. With nothing behind it the parser reports an incomplete formula.
Formula Formula::parse(const QString &text)
{
    QString body = text.trimmed();
    if (body.startsWith(QLatin1Char('=')))
        body.remove(0, 1);
    Formula f;
    f.root = Parser(body).parse();
    return f;
}

QHash<QString, QStringList> Formula::calls() const
{
    QHash<QString, QStringList> out;
    if (root)
        collect(*root, out);
    return out;
}

// Needs a formula that came from Formula::parse(), since the root is used without a test. Rounding
// to cents happens here: =1/3 gives 0.33.
Decimal evaluate(const Formula &formula, const Sources &sources)
{
    return Money::roundCents(value(*formula.root, sources));
}

QString cellName(const CellRef &ref)
{
    return ref.column + QString::number(ref.row);
}

QString amountText(const Decimal &value)
{
    return Money::text(value, QStringLiteral("#,##0.00;-#,##0.00;#"));
}

// Drops thousands separators, so "1,234.50" reads as 1234.50. Text that is no number, such as a
// caption, gives a default Decimal instead of an error, so formulas can refer to it.
Decimal cellNumber(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    return Decimal::parse(t).value_or(Decimal());
}

// --- a statement's cells ---

Sheet::Sheet(QList<QHash<QChar, QString>> rows) : m_rows(std::move(rows)) {}

// Formulas are keyed by row from 1, as they are written in cell names, while m_rows counts from 0.
// The first formula that does not parse ends the run with an Error naming its cell.
void Sheet::parse()
{
    m_formulas.clear();
    for (int r = 0; r < m_rows.size(); ++r)
        for (auto it = m_rows[r].cbegin(); it != m_rows[r].cend(); ++it) {
            if (!isFormula(*it))
                continue;
            try {
                m_formulas[r + 1].insert(it.key(), Formula::parse(*it));
            } catch (const Error &e) {
                throw Error(QStringLiteral("单元格%1：%2").arg(cellName({it.key(), r + 1}), e.message()));
            }
        }
}

// Merges the calls of all formulas, each code once per function: the pairs that evaluate() will
// ask its callback for. Empty until parse() has run.
QHash<QString, QStringList> Sheet::calls() const
{
    QHash<QString, QStringList> out;
    for (const auto &row : m_formulas)
        for (const Formula &f : row) {
            const auto c = f.calls();
            for (auto it = c.cbegin(); it != c.cend(); ++it)
                for (const QString &code : *it)
                    if (!out[it.key()].contains(code))
                        out[it.key()] << code;
        }
    return out;
}

// A cell without a formula gives the number in its text, and a cell outside the sheet a default
// Decimal. A formula cell is worked out at its first use and then kept, so cells can refer to each
// other in any order.
Decimal Sheet::cellValue(const CellRef &ref)
{
    const auto row = m_formulas.constFind(ref.row);
    if (row == m_formulas.cend() || !row->contains(ref.column)) {
        if (ref.row < 1 || ref.row > m_rows.size())
            return Decimal();
        return cellNumber(m_rows[ref.row - 1].value(ref.column));
    }
    if (m_values.value(ref.row).contains(ref.column))
        return m_values[ref.row][ref.column];
    // Still marked means this cell is being worked out further up the call chain. With A1 "=B1+1"
    // and B1 "=A1", A1 asks for B1, which asks for A1 again and stops here instead of recursing
    // without end.
    if (m_busy[ref.row].value(ref.column))
        throw Error(QStringLiteral("单元格%1的公式循环引用").arg(cellName(ref)));
    m_busy[ref.row][ref.column] = true;
    Decimal v;
    try {
        // The callback leads back into cellValue(), which resolves formulas that refer to other
        // formulas. Each cell is rounded before another uses it: with A1 "=1/3" and B1 "=A1*3", B1
        // is 0.99.
        v = StatementFormula::evaluate(row->value(ref.column),
                                       {m_function, [this](const CellRef &c) { return cellValue(c); }});
    } catch (const Error &e) {
        // The innermost cell names itself; outer cells pass it on.
        if (e.message().startsWith(QStringLiteral("单元格")))
            throw;
        throw Error(QStringLiteral("单元格%1：%2").arg(cellName(ref), e.message()));
    }
    // Not reached when an Error is thrown, so marks can stay behind; evaluate() clears them before
    // the next run.
    m_busy[ref.row][ref.column] = false;
    m_values[ref.row][ref.column] = v;
    return v;
}

// Starts afresh on each call, since kept values depend on the function passed in. The result holds
// formula cells only, by row from 1 and then column; an Error in any of them ends the run without
// a result.
QHash<int, QHash<QChar, Decimal>> Sheet::evaluate(
    const std::function<Decimal(const QString &, const QString &)> &function)
{
    m_function = function;
    m_values.clear();
    m_busy.clear();
    // The visiting order does not matter: a cell already worked out for another one returns its
    // kept value.
    for (auto r = m_formulas.cbegin(); r != m_formulas.cend(); ++r)
        for (auto c = r->cbegin(); c != r->cend(); ++c)
            cellValue({c.key(), r.key()});
    return m_values;
}

} // namespace StatementFormula
