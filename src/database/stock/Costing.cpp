#include "Costing.h"

#include "StockCommon.h"

#include <deque>

namespace Costing {

using Stock::Epsilon;
using Stock::roundCents;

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

double amountOf(long double basis, double price)
{
    return roundCents(basis * price);
}

// Stock issued beyond what was on hand, waiting for the receipt that
// covers it. Issues of the period are re-valued at that receipt's cost;
// a shortfall carried in from a closed period (row -1) is not.
struct Shortfall
{
    qsizetype row = -1;
    double basis = 0;
    double price = 0;
    double charged = 0;                 // what the short stock was valued at, still to cover
};

struct Cover
{
    double basis = 0;                   // covered by the receipt
    double value = 0;                   // what the covered stock is worth now
    double adjustment = 0;              // added to the issues
    double used = 0;                    // of the receipt's value
};

class Valuation
{
public:
    Valuation(Method method, bool weightBasis, const Position &opening, double lastPrice, QList<Movement> &rows)
        : m_method(method), m_weight(weightBasis), m_rows(rows)
    {
        m_pos.mqty = opening.mqty;
        m_pos.qty = opening.qty;
        m_pos.amount = opening.amount;
        const double onHand = basis(opening.mqty, opening.qty);
        m_price = onHand > Epsilon ? opening.amount / onHand : lastPrice;
        if (method == FirstInFirstOut)
            openLayers(opening, onHand);
        else if (onHand < -Epsilon)
            m_short.push_back({-1, -onHand, m_price, -opening.amount});
    }

    Result run()
    {
        if (m_method == MonthlyAverage)
            monthly();
        else
            for (qsizetype i = 0; i < m_rows.size(); ++i)
                m_rows[i].in ? receive(i) : issue(i);
        Result r;
        r.closing = m_pos;
        r.closing.layers = QList<Layer>(m_layers.begin(), m_layers.end());
        // Any receipt covers a shortfall before it makes a layer, so a
        // shortfall at the end is all there is.
        if (m_method == FirstInFirstOut && !m_short.empty())
            r.closing.layers = {{0, m_pos.mqty, m_pos.qty, m_pos.amount}};
        const double onHand = basis(m_pos.mqty, m_pos.qty);
        r.price = onHand > Epsilon ? m_pos.amount / onHand : m_price;
        return r;
    }

private:
    double basis(double mqty, double qty) const { return m_weight ? qty : mqty; }
    double basis(const Movement &m) const { return basis(m.mqty, m.qty); }

    void openLayers(const Position &opening, double onHand)
    {
        double layered = 0;
        double layeredAmount = 0;
        for (const Layer &l : opening.layers) {
            layered += basis(l.mqty, l.qty);
            layeredAmount += l.amount;
        }
        // Layers that do not add up to the opening balance (the books were
        // costed otherwise before) give way to one layer of the balance.
        const bool fits = std::abs(layered - onHand) <= Epsilon * 10 && std::abs(layeredAmount - opening.amount) < 0.005;
        const QList<Layer> layers = fits ? opening.layers
                                         : QList<Layer>{{0, opening.mqty, opening.qty, opening.amount}};
        for (const Layer &l : layers) {
            const double b = basis(l.mqty, l.qty);
            if (b < -Epsilon)
                m_short.push_back({-1, -b, l.amount / b, -l.amount});
            else if (b > Epsilon || std::abs(l.amount) >= 0.005)
                m_layers.push_back(l);
        }
        if (!m_layers.empty() && basis(m_layers.front().mqty, m_layers.front().qty) > Epsilon)
            m_price = m_layers.front().amount / basis(m_layers.front().mqty, m_layers.front().qty);
    }

    // A receipt first covers what was issued beyond the stock.
    Cover cover(double incoming, double value)
    {
        Cover c;
        const double unitCost = value / incoming;
        while (incoming - c.basis > Epsilon && !m_short.empty()) {
            Shortfall &s = m_short.front();
            const double t = std::min(s.basis, incoming - c.basis);
            // Used up in parts, the parts add up to the receipt's value.
            const double worth = incoming - c.basis - t <= Epsilon ? value - c.used : amountOf(t, unitCost);
            c.used += worth;
            // Covered in parts, the parts add up to what was charged.
            const double charged = t >= s.basis - Epsilon ? s.charged : amountOf(t, s.price);
            s.charged -= charged;
            if (s.row >= 0) {
                m_rows[s.row].amount += worth - charged;
                c.adjustment += worth - charged;
                c.value += worth;
            } else {
                c.value += charged;
            }
            c.basis += t;
            s.basis -= t;
            if (s.basis <= Epsilon)
                m_short.pop_front();
        }
        return c;
    }

    void receive(qsizetype i)
    {
        Movement &m = m_rows[i];
        const double b = basis(m);
        if (!m.fixed)
            m.amount = amountOf(b, m_price);
        const double unit = b > Epsilon ? m.amount / b : m_price;
        const Cover c = b > Epsilon ? cover(b, m.amount) : Cover{};
        m_pos.amount += m.amount - c.adjustment;
        m_pos.mqty += m.mqty;
        m_pos.qty += m.qty;
        if (m_method == FirstInFirstOut) {
            // Issues take the oldest layer's cost; with no layer left the
            // latest receipt's cost is the one to go on with.
            if (m_layers.empty() && b > Epsilon)
                m_price = unit;
            const double left = b - c.basis;
            const double value = m.amount - c.value;
            if (left > Epsilon) {
                const double share = b > Epsilon ? left / b : 1.0;
                m_layers.push_back({m.id, m.mqty * share, m.qty * share, value});
            } else if (std::abs(value) >= 0.005 && m_short.empty()) {
                // Value without weight (a charge on its own) stays with the stock.
                if (m_layers.empty())
                    m_layers.push_back({m.id, 0, 0, value});
                else
                    m_layers.back().amount += value;
            }
            return;
        }
        const double onHand = basis(m_pos.mqty, m_pos.qty);
        if (onHand > Epsilon)
            m_price = m_pos.amount / onHand;
        else if (b > Epsilon)
            m_price = unit;
    }

    void issue(qsizetype i)
    {
        Movement &m = m_rows[i];
        const double b = basis(m);
        if (m_method == FirstInFirstOut)
            issueLayers(m, i, b);
        else if (!m.fixed)
            m.amount = averageIssue(i, b);
        m_pos.amount -= m.amount;
        m_pos.mqty -= m.mqty;
        m_pos.qty -= m.qty;
    }

    double averageIssue(qsizetype i, double b)
    {
        const Movement &m = m_rows[i];
        const double price = m_method == SpecificIdentification && !std::isnan(m.batchPrice) ? m.batchPrice : m_price;
        const double onHand = basis(m_pos.mqty, m_pos.qty);
        if (onHand > Epsilon && std::abs(onHand - b) <= Epsilon)
            return m_pos.amount;                            // empties the stock: nothing stays behind
        if (b > onHand + Epsilon) {
            const double beyond = b - std::max(onHand, 0.0);
            m_short.push_back({i, beyond, price, amountOf(beyond, price)});
            return (onHand > Epsilon ? m_pos.amount : 0.0) + amountOf(beyond, price);
        }
        return amountOf(b, price);
    }

    void issueLayers(Movement &m, qsizetype i, double b)
    {
        double left = b;
        double value = 0;
        m.layer = 0;
        while (left > Epsilon && !m_layers.empty()) {
            Layer &l = m_layers.front();
            const double lb = basis(l.mqty, l.qty);
            if (m.layer == 0)
                m.layer = l.source;
            if (lb > Epsilon)
                m_price = l.amount / lb;
            if (left >= lb - Epsilon) {
                value += l.amount;
                left -= lb;
                m_layers.pop_front();
            } else {
                const double part = amountOf(left, l.amount / lb);
                value += part;
                l.amount -= part;
                const double share = (lb - left) / lb;
                l.mqty *= share;
                l.qty *= share;
                left = 0;
            }
        }
        if (left > Epsilon) {
            m_short.push_back({i, left, m_price, amountOf(left, m_price)});
            value += amountOf(left, m_price);
        }
        if (m.fixed && !m_layers.empty())
            m_layers.front().amount += value - m.amount;    // the fixed amount leaves; the rest stays in stock
        else
            m.amount = value;
    }

    // One price for the period: opening and fixed receipts together.
    void monthly()
    {
        long double basisIn = basis(m_pos.mqty, m_pos.qty);
        long double valueIn = m_pos.amount;
        for (const Movement &m : m_rows)
            if (m.in && m.fixed) {
                basisIn += basis(m);
                valueIn += m.amount;
            }
        if (basisIn > Epsilon)
            m_price = double(valueIn / basisIn);
        qsizetype lastIssue = -1;
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            Movement &m = m_rows[i];
            if (!m.fixed) {
                m.amount = amountOf(basis(m), m_price);
                if (!m.in)
                    lastIssue = i;
            }
            m_pos.amount += m.in ? m.amount : -m.amount;
            m_pos.mqty += m.in ? m.mqty : -m.mqty;
            m_pos.qty += m.in ? m.qty : -m.qty;
        }
        // Rounding leaves cents behind when the stock runs out; the last
        // issue takes them.
        if (lastIssue >= 0 && std::abs(basis(m_pos.mqty, m_pos.qty)) <= Epsilon) {
            m_rows[lastIssue].amount += m_pos.amount;
            m_pos.amount = 0;
        }
    }

    Method m_method;
    bool m_weight;
    QList<Movement> &m_rows;
    Position m_pos;
    double m_price = 0;
    std::deque<Layer> m_layers;
    std::deque<Shortfall> m_short;
};

} // namespace

Result value(Method method, bool weightBasis, const Position &opening, double lastPrice, QList<Movement> &movements)
{
    return Valuation(method, weightBasis, opening, lastPrice, movements).run();
}

} // namespace Costing
