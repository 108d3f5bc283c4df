#include "Costing.h"

#include "platform/Money.h"

#include <deque>

namespace Costing {

Method methodOf(int costingTypeId)
{
    switch (costingTypeId) {
    case SpecificIdentification:
    case MonthlyAverage:
    case FirstInFirstOut:
        return Method(costingTypeId);
    default:
        return MovingAverage;
    }
}

namespace {

// A cost per basis unit kept as the amount over the basis it comes from: a
// part of it is worked out product first (part × amount / basis), so it
// rounds as the exact figure does. The quotient cut at 18 decimals would
// make 1.5 × (0.01 / 3), exactly 0.005, a hair less and round it to 0.00.
struct UnitCost
{
    UnitCost() = default;
    UnitCost(const WideDecimal &price) : amount(price) {}       // NOLINT: a price as given
    WideDecimal value() const { return whole ? amount : amount / basis; }

    WideDecimal amount;
    WideDecimal basis;
    bool whole = true;                  // the amount is the price itself
};

UnitCost per(const Decimal &amount, const Decimal &basis)
{
    UnitCost c;
    c.amount = WideDecimal(amount);
    c.basis = WideDecimal(basis);
    c.whole = false;
    return c;
}

Decimal amountOf(const Decimal &basis, const UnitCost &price)
{
    const WideDecimal product = WideDecimal(basis) * price.amount;
    return Money::roundCents(price.whole ? product : product / price.basis);
}

// `value` × part / whole, to the millionth.
Decimal share(const Decimal &value, const Decimal &part, const Decimal &whole)
{
    return Money::round(WideDecimal(value) * WideDecimal(part) / WideDecimal(whole), Money::WeightDecimals);
}

// A price worked out only when it is read: most averages are replaced by
// the next movement before an issue asks for them.
class Price
{
public:
    Price &operator=(const UnitCost &value)
    {
        m_value = value;
        m_pending = false;
        return *this;
    }
    void set(const Decimal &amount, const Decimal &basis)
    {
        m_amount = amount;
        m_basis = basis;
        m_pending = true;
    }
    const UnitCost &get() const
    {
        if (m_pending) {
            m_value = per(m_amount, m_basis);
            m_pending = false;
        }
        return m_value;
    }

private:
    mutable UnitCost m_value;
    mutable bool m_pending = false;
    Decimal m_amount;
    Decimal m_basis;
};

const Decimal HalfCent = Decimal::fromUnits(Decimal::One / 200);

// Stock issued beyond what was on hand, waiting for the receipt that
// covers it. Issues of the period are re-valued at that receipt's cost;
// for a shortfall carried in from a closed period (row -1) the difference
// becomes the receipt's cost adjustment.
struct Shortfall
{
    qsizetype row = -1;
    Decimal basis;
    UnitCost price;                     // what the short stock was charged per unit
    Decimal charged;                    // what it was valued at, still to cover
};

struct Cover
{
    Decimal basis;                      // covered by the receipt
    Decimal value;                      // of the receipt's value, used to cover
    Decimal adjustment;                 // charged to issues and adjustments beyond their first value
};

class Valuation
{
public:
    Valuation(Method method, bool weightBasis, const Position &opening, const WideDecimal &lastPrice, QList<Movement> &rows)
        : m_method(method), m_weight(weightBasis), m_rows(rows)
    {
        m_pos.mqty = opening.mqty;
        m_pos.qty = opening.qty;
        m_pos.amount = opening.amount;
        const Decimal onHand = basis(opening.mqty, opening.qty);
        m_price = onHand > Decimal() ? per(opening.amount, onHand) : lastPrice;
        m_piecePrice = opening.mqty > Decimal() ? per(opening.amount, opening.mqty) : WideDecimal();
        if (method == FirstInFirstOut)
            openLayers(opening, onHand);
        else if (onHand < Decimal())
            m_short.push_back({-1, -onHand, per(opening.amount, onHand), -opening.amount});
    }

    Result run()
    {
        for (Movement &m : m_rows)
            if (m.in)
                m.adjustment = Decimal();
        if (m_method == MonthlyAverage)
            monthly();
        else
            for (qsizetype i = 0; i < m_rows.size(); ++i)
                if (m_rows[i].transfer >= 0)
                    move(i);
                else
                    m_rows[i].in ? receive(i) : issue(i);
        Result r;
        r.closing = m_pos;
        r.closing.layers = QList<Layer>(m_layers.begin(), m_layers.end());
        // Any receipt covers a shortfall before it makes a layer, so a
        // shortfall at the end is all there is.
        if (m_method == FirstInFirstOut && !m_short.empty())
            r.closing.layers = {{0, m_pos.mqty, m_pos.qty, m_pos.amount}};
        const Decimal onHand = basis(m_pos.mqty, m_pos.qty);
        r.price = onHand > Decimal() ? per(m_pos.amount, onHand).value() : m_price.get().value();
        return r;
    }

private:
    Decimal basis(const Decimal &mqty, const Decimal &qty) const { return m_weight ? qty : mqty; }
    Decimal basis(const Movement &m) const { return basis(m.mqty, m.qty); }
    // A row without weight of a key kept by weight goes by its pieces.
    bool byPieces(const Movement &m) const { return m_weight && m.qty.isZero() && !m.mqty.isZero(); }
    UnitCost piecePrice() const { return m_pos.mqty > Decimal() ? per(m_pos.amount, m_pos.mqty) : m_piecePrice.get(); }

    void add(const Decimal &mqty, const Decimal &qty, const Decimal &amount)
    {
        m_pos.mqty += mqty;
        m_pos.qty += qty;
        m_pos.amount += amount;
    }

    // The averages after a movement: an issue at another cost than the
    // average (a named batch, rounding) changes what the rest is worth.
    void reprice()
    {
        const Decimal onHand = basis(m_pos.mqty, m_pos.qty);
        if (onHand > Decimal())
            m_price.set(m_pos.amount, onHand);
        if (m_pos.mqty > Decimal())
            m_piecePrice.set(m_pos.amount, m_pos.mqty);
    }

    void openLayers(const Position &opening, const Decimal &onHand)
    {
        Decimal layered;
        Decimal layeredAmount;
        for (const Layer &l : opening.layers) {
            layered += basis(l.mqty, l.qty);
            layeredAmount += l.amount;
        }
        // Layers that do not add up to the opening balance (the books were
        // costed otherwise before) give way to one layer of the balance.
        const bool fits = layered == onHand && (layeredAmount - opening.amount).abs() < HalfCent;
        const QList<Layer> layers = fits ? opening.layers
                                         : QList<Layer>{{0, opening.mqty, opening.qty, opening.amount}};
        for (const Layer &l : layers) {
            const Decimal b = basis(l.mqty, l.qty);
            if (b < Decimal())
                m_short.push_back({-1, -b, per(l.amount, b), -l.amount});
            else if (b > Decimal() || l.amount.abs() >= HalfCent)
                m_layers.push_back(l);
        }
        if (!m_layers.empty() && basis(m_layers.front().mqty, m_layers.front().qty) > Decimal())
            m_price = per(m_layers.front().amount, basis(m_layers.front().mqty, m_layers.front().qty));
    }

    // A transfer inside the key: its issues (the lines of one bill, which
    // see what the lines before them took) are valued as issues; when its
    // receipts come in, the stock is again what it was before them.
    void move(qsizetype i)
    {
        Movement &m = m_rows[i];
        if (!m.in) {
            if (m_moving++ == 0)
                m_beforeMove = {m_pos, m_price, m_piecePrice, m_layers, m_short};
            issue(i);
            return;
        }
        m.amount = m_rows[m.transfer].amount;
        if (m_moving > 0 && --m_moving == 0) {
            m_pos = m_beforeMove.pos;
            m_price = m_beforeMove.price;
            m_piecePrice = m_beforeMove.piecePrice;
            m_layers = std::move(m_beforeMove.layers);
            m_short = std::move(m_beforeMove.shortfalls);
        }
    }

    // A receipt first covers what was issued beyond the stock.
    Cover cover(qsizetype receipt, const Decimal &incoming, const Decimal &value)
    {
        Cover c;
        const UnitCost unitCost = per(value, incoming);
        while (incoming > c.basis && !m_short.empty()) {
            Shortfall &s = m_short.front();
            const Decimal t = std::min(s.basis, incoming - c.basis);
            // Used up in parts, the parts add up to the receipt's value.
            const Decimal worth = incoming - c.basis == t ? value - c.value : amountOf(t, unitCost);
            // Covered in parts, the parts add up to what was charged.
            const Decimal charged = t == s.basis ? s.charged : amountOf(t, s.price);
            s.charged -= charged;
            const Decimal difference = worth - charged;
            if (s.row >= 0)
                m_rows[s.row].amount += difference;
            else
                m_rows[receipt].adjustment += difference;
            c.adjustment += difference;
            c.value += worth;
            c.basis += t;
            s.basis -= t;
            if (s.basis.isZero())
                m_short.pop_front();
        }
        return c;
    }

    void receive(qsizetype i)
    {
        Movement &m = m_rows[i];
        if (byPieces(m)) {
            if (!m.fixed)
                m.amount = amountOf(m.mqty, piecePrice());
            add(m.mqty, m.qty, m.amount);
            if (m_method == FirstInFirstOut)
                m_layers.push_back({m.id, m.mqty, m.qty, m.amount});
            else
                reprice();
            return;
        }
        const Decimal b = basis(m);
        if (!m.fixed)
            m.amount = amountOf(b, m_price.get());
        const Cover c = b > Decimal() ? cover(i, b, m.amount) : Cover{};
        add(m.mqty, m.qty, m.amount - c.adjustment);
        if (m_method == FirstInFirstOut) {
            // Issues take the oldest layer's cost; with no layer left the
            // latest receipt's cost is the one to go on with.
            if (m_layers.empty() && b > Decimal())
                m_price = per(m.amount, b);
            const Decimal left = b - c.basis;
            const Decimal value = m.amount - c.value;
            if (left > Decimal()) {
                Layer l{m.id, m.mqty, m.qty, value};
                if (left != b)
                    (m_weight ? l.mqty : l.qty) = share(m_weight ? m.mqty : m.qty, left, b);
                (m_weight ? l.qty : l.mqty) = left;
                m_layers.push_back(l);
            } else if (value.abs() >= HalfCent && m_short.empty()) {
                // Value without weight (a charge on its own) stays with the stock.
                if (m_layers.empty())
                    m_layers.push_back({m.id, {}, {}, value});
                else
                    m_layers.back().amount += value;
            }
            return;
        }
        const Decimal onHand = basis(m_pos.mqty, m_pos.qty);
        reprice();
        if (onHand <= Decimal() && b > Decimal())
            m_price = per(m.amount, b);
    }

    void issue(qsizetype i)
    {
        Movement &m = m_rows[i];
        if (m_method == FirstInFirstOut)
            issueLayers(m, i);
        else if (!m.fixed)
            m.amount = averageIssue(i);
        add(-m.mqty, -m.qty, -m.amount);
        if (m_method != FirstInFirstOut)
            reprice();
    }

    Decimal averageIssue(qsizetype i)
    {
        const Movement &m = m_rows[i];
        if (byPieces(m)) {
            if (m.mqty == m_pos.mqty && basis(m_pos.mqty, m_pos.qty) <= Decimal())
                return m_pos.amount;                        // the last pieces: nothing stays behind
            return amountOf(m.mqty, piecePrice());
        }
        const Decimal b = basis(m);
        const UnitCost price = m_method == SpecificIdentification && m.batchPrice ? UnitCost(*m.batchPrice) : m_price.get();
        const Decimal onHand = basis(m_pos.mqty, m_pos.qty);
        if (onHand > Decimal() && onHand == b)
            return m_pos.amount;                            // empties the stock: nothing stays behind
        if (b > onHand) {
            const Decimal beyond = b - std::max(onHand, Decimal());
            const Decimal charged = amountOf(beyond, price);
            m_short.push_back({i, beyond, price, charged});
            return (onHand > Decimal() ? m_pos.amount : Decimal()) + charged;
        }
        return amountOf(b, price);
    }

    void issueLayers(Movement &m, qsizetype i)
    {
        const bool pieces = byPieces(m);
        Decimal left = pieces ? m.mqty : basis(m);
        Decimal value;
        m.layer = 0;
        for (auto it = m_layers.begin(); left > Decimal() && it != m_layers.end();) {
            Layer &l = *it;
            const Decimal lb = pieces ? l.mqty : basis(l.mqty, l.qty);
            if (pieces && lb <= Decimal()) {
                ++it;                                       // bought by weight alone: no pieces to give
                continue;
            }
            if (m.layer == 0)
                m.layer = l.source;
            if (!pieces && lb > Decimal())
                m_price = per(l.amount, lb);
            if (left >= lb) {
                value += l.amount;
                left -= lb;
                it = m_layers.erase(it);
            } else {
                const Decimal part = amountOf(left, per(l.amount, lb));
                value += part;
                l.amount -= part;
                // The basis goes down exactly, the other measure in
                // proportion; pieces without weight leave the weight.
                const bool mqtyIsBasis = pieces || !m_weight;
                Decimal &exact = mqtyIsBasis ? l.mqty : l.qty;
                Decimal &other = mqtyIsBasis ? l.qty : l.mqty;
                if (!pieces)
                    other -= share(other, left, lb);
                exact -= left;
                left = Decimal();
            }
        }
        if (left > Decimal()) {
            if (pieces) {
                const Decimal part = amountOf(left, piecePrice());
                value += part;
                if (!m_layers.empty())
                    m_layers.front().amount -= part;
            } else {
                const Decimal charged = amountOf(left, m_price.get());
                m_short.push_back({i, left, m_price.get(), charged});
                value += charged;
            }
        }
        if (m.fixed && !m_layers.empty())
            m_layers.front().amount += value - m.amount;    // the fixed amount leaves; the rest stays in stock
        else
            m.amount = value;
    }

    // One price for the period: what the opening and the fixed receipts
    // bring, after the receipts have covered a shortfall carried in.
    void monthly()
    {
        Decimal basisIn;
        Decimal valueIn;
        Decimal piecesIn;
        const Decimal onHand = basis(m_pos.mqty, m_pos.qty);
        if (onHand > Decimal()) {
            basisIn = onHand;
            valueIn = m_pos.amount;
            piecesIn = m_pos.mqty;
        }
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            const Movement &m = m_rows[i];
            if (!m.in || !m.fixed || m.transfer >= 0)
                continue;
            if (byPieces(m)) {
                valueIn += m.amount;
                piecesIn += m.mqty;
                continue;
            }
            const Decimal b = basis(m);
            const Cover c = b > Decimal() ? cover(i, b, m.amount) : Cover{};
            basisIn += b - c.basis;
            valueIn += m.amount - c.value;
            piecesIn += c.basis == b ? Decimal() : m.mqty;
        }
        if (basisIn > Decimal())
            m_price = per(valueIn, basisIn);
        const UnitCost piece = piecesIn > Decimal() ? per(valueIn, piecesIn) : m_piecePrice.get();
        qsizetype lastIssue = -1;
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            Movement &m = m_rows[i];
            if (m.transfer >= 0) {
                // Goods moved inside the key at the period's price: the
                // stock neither gains nor loses.
                if (m.in)
                    m.amount = m_rows[m.transfer].amount;
                else if (!m.fixed)
                    m.amount = byPieces(m) ? amountOf(m.mqty, piece) : amountOf(basis(m), m_price.get());
                continue;
            }
            if (!m.fixed) {
                m.amount = byPieces(m) ? amountOf(m.mqty, piece) : amountOf(basis(m), m_price.get());
                if (!m.in)
                    lastIssue = i;
            }
            if (m.in)
                add(m.mqty, m.qty, m.amount - m.adjustment);
            else
                add(-m.mqty, -m.qty, -m.amount);
        }
        // Rounding leaves cents behind when the stock runs out; the last
        // issue takes them.
        if (lastIssue >= 0 && basis(m_pos.mqty, m_pos.qty).isZero()) {
            m_rows[lastIssue].amount += m_pos.amount;
            m_pos.amount = Decimal();
        }
    }

    Method m_method;
    bool m_weight;
    QList<Movement> &m_rows;
    Position m_pos;
    Price m_price;
    Price m_piecePrice;
    std::deque<Layer> m_layers;
    std::deque<Shortfall> m_short;
    // The stock before the issues of a transfer inside the key.
    struct Saved
    {
        Position pos;
        Price price;
        Price piecePrice;
        std::deque<Layer> layers;
        std::deque<Shortfall> shortfalls;
    };
    Saved m_beforeMove;
    int m_moving = 0;                   // issues of a transfer whose receipts are still to come
};

} // namespace

Result value(Method method, bool weightBasis, const Position &opening, const WideDecimal &lastPrice,
             QList<Movement> &movements)
{
    return Valuation(method, weightBasis, opening, lastPrice, movements).run();
}

} // namespace Costing
