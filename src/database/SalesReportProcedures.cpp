#include "ReportProcedures.h"

#include "ProcedureRegistry.h"
#include "WhereReport.h"
#include "platform/Decimal.h"
#include "platform/Money.h"
#include "platform/SqlConnection.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

#include <memory>
#include <optional>

namespace {

const char *const PriceTypeName = "CASE VIEWXSCK.PRICETYPE WHEN 1 THEN '重量' WHEN 0 THEN '数量' ELSE '' END";
const char *const GoodsCode = "VIEWXSCK.GOODSCODE";
const char *const GoodsUnit = "VIEWXSCK.UNIT";

// The sales lines with their goods' code and unit, under the name the
// forms' WHERE texts use. SQLite merges the view's two halves in the order
// asked when nothing is joined to them and the order is read: each half
// walks its heads' index, so the first lines of a month come before the
// rest is read. PostgreSQL reads a list in parts from a view of its own
// that merges the heads of both kinds in their order.
QString lines(const ProcedureContext &c)
{
    return c.connection().isPostgres() && c.firstRows() > 0 ? QStringLiteral("VIEWXSCKINORDER VIEWXSCK")
                                                            : QStringLiteral("VIEWXSCKGOODSCODE VIEWXSCK");
}

// The lines a reader that takes every one left reads on PostgreSQL: the
// view planned for all its rows, whose rows are the in-order view's and
// come in the same order (each line last by its number).
const QString WholeLines = QStringLiteral("VIEWXSCKGOODSCODE VIEWXSCK");

// The lines in client order: SQLite walks the heads' index by client,
// date and bill, which its view names; PostgreSQL's in-order view takes
// that index by itself.
QString linesByClient(const ProcedureContext &c)
{
    return c.connection().isPostgres() ? lines(c) : QStringLiteral("VIEWXSCKBYCLIENT VIEWXSCK");
}

// The client's name (a vendor acting as client by its flag).
WhereReport::PartnerName clientName(const ProcedureContext &c)
{
    return {c, QStringLiteral("VIEWXSCK"), QStringLiteral("ClientFlag"), QStringLiteral("CLIENTID"), QStringLiteral("VENDOR"),
            QStringLiteral("CLIENT")};
}

// GOODSXSCKMXB: the lines with the client's name, the quantity and the
// weight apart, and the figures of the bill.
void goodsSalesLines(ProcedureContext &c)
{
    const WhereReport::PartnerName partner = clientName(c);
    WhereReport::run(c, lines(c),
                {{"ID", QMetaType::QString, "VIEWXSCK.ITEMNO"},
                 {"BILLID", QMetaType::QString, "VIEWXSCK.BILLID"},
                 {"BILLTYPE", QMetaType::Int, "VIEWXSCK.BILLTYPE"},
                 {"BILLCODE", QMetaType::QString, "VIEWXSCK.CODE"},
                 {"CLIENTNAME", QMetaType::QString, partner.expression.constData()},
                 {"BILLDATE", QMetaType::QDate, "VIEWXSCK.BILLDATE"},
                 {"GOODSCODE", QMetaType::QString, GoodsCode},
                 {"UNIT", QMetaType::QString, GoodsUnit},
                 {"QUANTITY", QMetaType::Double, "VIEWXSCK.UNITQTY"},
                 {"FuZhuQTY", QMetaType::QString, "VIEWXSCK.FuZhuQTY"},
                 {"DunQTY", QMetaType::Double, "VIEWXSCK.QUANTITY"},
                 {"PRICETYPENAME", QMetaType::QString, PriceTypeName},
                 {"PRICE", QMetaType::Double, "VIEWXSCK.UNITPRICE"},
                 {"TAXRATE", QMetaType::Double, "VIEWXSCK.TAXRATE"},
                 {"AMT", QMetaType::Double, "VIEWXSCK.AMT"},
                 {"TAXAMT", QMetaType::Double, "VIEWXSCK.TAXAMT"}},
                QStringLiteral("ORDER BY VIEWXSCK.BILLDATE, VIEWXSCK.CODE, VIEWXSCK.ITEMNO"), partner, WholeLines,
                WhereReport::Rest::InParts);
}

// CLIENTXSCKMXB: the lines with the goods code and the quantity the line
// is priced by (weight or pieces).
void clientSalesLines(ProcedureContext &c)
{
    const WhereReport::PartnerName partner = clientName(c);
    WhereReport::run(c, linesByClient(c),
                {{"ID", QMetaType::QString, "VIEWXSCK.ITEMNO"},
                 {"BILLID", QMetaType::QString, "VIEWXSCK.BILLID"},
                 {"BILLTYPE", QMetaType::Int, "VIEWXSCK.BILLTYPE"},
                 {"BILLCODE", QMetaType::QString, "VIEWXSCK.CODE"},
                 {"BILLDATE", QMetaType::QDate, "VIEWXSCK.BILLDATE"},
                 {"CLIENTNAME", QMetaType::QString, partner.expression.constData()},
                 {"GOODSCODE", QMetaType::QString, GoodsCode},
                 {"ChanDi", QMetaType::QString, "VIEWXSCK.ChanDi"},
                 {"CaiZhi", QMetaType::QString, "VIEWXSCK.CaiZhi"},
                 {"QUANTITY", QMetaType::Double,
                  "CASE WHEN VIEWXSCK.PRICETYPE = 0 THEN VIEWXSCK.UNITQTY ELSE VIEWXSCK.QUANTITY END"},
                 {"PRICETYPENAME", QMetaType::QString, PriceTypeName},
                 {"PRICE", QMetaType::Double, "VIEWXSCK.UNITPRICE"},
                 {"TAXRATE", QMetaType::Double, "VIEWXSCK.TAXRATE"},
                 {"AMT", QMetaType::Double, "VIEWXSCK.AMT"},
                 {"TAXAMT", QMetaType::Double, "VIEWXSCK.TAXAMT"},
                 {"FuZhuQTY", QMetaType::QString, "VIEWXSCK.FuZhuQTY"},
                 {"SpecNameD", QMetaType::QString, "VIEWXSCK.SpecNameD"},
                 {"SORTCLIENTID", QMetaType::QString, "VIEWXSCK.CLIENTID", true}},
                QStringLiteral("ORDER BY VIEWXSCK.CLIENTID, VIEWXSCK.BILLDATE, VIEWXSCK.CODE, VIEWXSCK.ITEMNO"), partner,
                WholeLines, WhereReport::Rest::InParts);
}

// A cell's exact value, none for a null: a stored number comes exact, a
// computed one (PostgreSQL's COALESCE) as the double of its exact digits.
std::optional<Decimal> exactCell(const DataSetCells &cells, int row, int column)
{
    qint64 units;
    if (cells.number(row, column, &units))
        return Decimal::fromUnits(units);
    double real;
    if (cells.real(row, column, &real))
        return Decimal::fromDouble(real);
    if (cells.whole(row, column, &units))
        return Decimal::fromWhole(units);
    const QVariant value = cells.value(row, column);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return Decimal::fromVariant(value);
}

// profit × 100 / amount, the double nearest the exact ratio: counted in
// the largest step both are whole in (a cent, as a rule), both are exact
// doubles and the division rounds once.
double marginOf(const Decimal &profit, const Decimal &amount)
{
    constexpr __int128 Exact = __int128(1) << 53;
    for (const qint64 step : {Decimal::One / 100, Decimal::One / 10000, qint64(1)}) {
        if (amount.units() % step != 0 || profit.units() % step != 0)
            continue;
        const __int128 p = __int128(profit.units() / step) * 100;
        const qint64 a = amount.units() / step;
        if (p > -Exact && p < Exact && a > -Exact && a < Exact)
            return double(p) / double(a);
        break;
    }
    return double(static_cast<long double>(profit.units()) * 100 / static_cast<long double>(amount.units()));
}

// The cost, profit and margin of the gross-profit lines, worked out here
// in exact integers rather than by the database: SQLite works them in
// binary doubles, so an amount less a cost that ends in half a cent
// (2982.45 − 2840.425) came out a cent low, where PostgreSQL's NUMERIC is
// exact; and the expressions cost SQLite half a second of a month. The
// figures are the database's ROUND: cost the weight times the cost price,
// a line without a weight (pieces alone) the cost its ledger row carries;
// profit the amount less the unrounded cost; each to cents half away from
// zero; the margin profit × 100 / amount, none without an amount. The
// cells keep the doubles the readers gave before.
class LineProfits
{
public:
    explicit LineProfits(const RowSet &rows)
        : m_weight(column(rows, "QUANTITY")), m_costPrice(column(rows, "APRICE")), m_amount(column(rows, "AMT")),
          m_cost(column(rows, "XSCBAMT")), m_profit(column(rows, "MLRAMT")), m_margin(column(rows, "MLV"))
    {
    }

    // The rows from `from` on, whose XSCBAMT holds the ledger's cost.
    void fill(DataSetCells &cells, int from) const
    {
        const QVariant none(QMetaType::fromType<double>());
        const auto put = [&](int row, int column, const std::optional<Decimal> &value) {
            cells.setValue(row, column, value ? QVariant(value->toDouble()) : none);
        };
        constexpr __int128 Million = Decimal::One;
        for (int r = from; r < cells.rowCount(); ++r) {
            const std::optional<Decimal> weight = exactCell(cells, r, m_weight);
            const std::optional<Decimal> amount = exactCell(cells, r, m_amount);
            std::optional<Decimal> cost, profit;
            if (weight && weight->isZero()) {
                cost = exactCell(cells, r, m_cost);
                if (cost && amount)
                    profit = Money::roundCentsAwayFromZero(__int128(amount->units()) - cost->units(), Decimal::Scale);
            } else if (weight) {
                const Decimal price = exactCell(cells, r, m_costPrice).value_or(Decimal());
                const __int128 product = __int128(weight->units()) * price.units();
                cost = Money::roundCentsAwayFromZero(product, 2 * Decimal::Scale);
                if (amount)
                    profit = Money::roundCentsAwayFromZero(__int128(amount->units()) * Million - product,
                                                             2 * Decimal::Scale);
            }
            put(r, m_cost, cost);
            put(r, m_profit, profit);
            cells.setValue(r, m_margin, profit && !amount->isZero() ? QVariant(marginOf(*profit, *amount)) : none);
        }
    }

private:
    static int column(const RowSet &rows, const char *name)
    {
        return int(rows.columns.indexOf(QLatin1String(name), Qt::CaseInsensitive));
    }

    int m_weight, m_costPrice, m_amount, m_cost, m_profit, m_margin;
};

// The rest of the lines read on, each part's figures worked out as it comes.
class ProfitRows : public RowStream
{
public:
    ProfitRows(std::shared_ptr<RowStream> rows, LineProfits profits) : m_rows(std::move(rows)), m_profits(profits) {}
    bool more(DataSetCells &cells, int most) override
    {
        const int from = cells.rowCount();
        const bool left = m_rows->more(cells, most);
        m_profits.fill(cells, from);
        return left;
    }
    QList<QMetaType::Type> shownTypes() const override { return m_rows->shownTypes(); }
    SqlConnection *connection() const override { return m_rows->connection(); }

private:
    std::shared_ptr<RowStream> m_rows;
    LineProfits m_profits;
};

// GOODSXSCKMLRMXB: the lines with their cost at the line's cost price per
// tonne, the gross profit (each rounded to cents) and the margin.
void grossProfitLines(ProcedureContext &c)
{
    const WhereReport::PartnerName partner = clientName(c);
    WhereReport::run(c, lines(c),
                {{"ID", QMetaType::QString, "VIEWXSCK.ITEMNO"},
                 {"BILLID", QMetaType::QString, "VIEWXSCK.BILLID"},
                 {"BILLTYPE", QMetaType::Int, "VIEWXSCK.BILLTYPE"},
                 {"BILLCODE", QMetaType::QString, "VIEWXSCK.CODE"},
                 {"BILLDATE", QMetaType::QDate, "VIEWXSCK.BILLDATE"},
                 {"CLIENTNAME", QMetaType::QString, partner.expression.constData()},
                 {"GOODSCODE", QMetaType::QString, GoodsCode},
                 {"UNIT", QMetaType::QString, GoodsUnit},
                 {"QUANTITY", QMetaType::Double, "VIEWXSCK.QUANTITY"},
                 {"PRICE", QMetaType::Double, "VIEWXSCK.UNITPRICE"},
                 {"APRICE", QMetaType::Double, "COALESCE(VIEWXSCK.APRICE, 0)"},
                 {"AMT", QMetaType::Double, "VIEWXSCK.AMT"},
                 // The ledger's cost, and room for the profit and margin,
                 // worked out below.
                 {"XSCBAMT", QMetaType::Double, "VIEWXSCK.COSTAMT"},
                 {"MLRAMT", QMetaType::Double, "CAST(NULL AS NUMERIC)"},
                 {"MLV", QMetaType::Double, "CAST(NULL AS NUMERIC)"},
                 {"TAXRATE", QMetaType::Double, "VIEWXSCK.TAXRATE"}},
                QStringLiteral("ORDER BY VIEWXSCK.BILLDATE, VIEWXSCK.CODE, VIEWXSCK.ITEMNO"), partner, WholeLines,
                WhereReport::Rest::InParts);
    RowSet *rows = c.result();
    if (!rows || !rows->cells)
        return;
    const LineProfits profits(*rows);
    profits.fill(*rows->cells, 0);
    if (rows->rest)
        rows->rest = std::make_shared<ProfitRows>(std::move(rows->rest), profits);
}

} // namespace

void registerSalesReportProcedures(ProcedureRegistry &registry)
{
    registry.add(SalesReportCall::GoodsLines.report(goodsSalesLines));
    registry.add(SalesReportCall::ClientLines.report(clientSalesLines));
    registry.add(SalesReportCall::GrossProfitLines.report(grossProfitLines));
}
