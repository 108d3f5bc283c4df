#include "StockMovementProcedures.h"

#include "BillKinds.h"
#include "ReportConditions.h"

#include "platform/SqlConnection.h"

#include <QDate>
#include <QHash>
#include <QSqlQuery>

#include <cmath>

namespace {

using namespace ReportConditions;
using Stock::Epsilon;
using Stock::number;
using Stock::text;

// Stock, weight and value held at a moment.
struct Figures
{
    double mqty = 0;
    double qty = 0;
    double amount = 0;

    void add(double m, double q, double a)
    {
        mqty = Stock::weightToScale(mqty + m);
        qty = Stock::weightToScale(qty + q);
        amount = Stock::amountToScale(amount + a);
    }
    bool isNil() const { return std::abs(mqty) < Epsilon && std::abs(qty) < Epsilon && std::abs(amount) < 0.00005; }
};

// One stock-ledger row of the range.
struct Movement
{
    QString billCode;
    QDate billDate;
    qint64 id = 0;
    QString billId;
    int billType = 0;
    int inOut = 0;
    double mqty = 0;
    double qty = 0;
    double amount = 0;
};

QDate dateOf(const QVariant &v)
{
    const QDate d = v.toDate();
    return d.isValid() ? d : QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QDate dateParam(const ProcedureContext &c, const char *name, const QDate &fallback)
{
    const QDate d = QDate::fromString(c.text(QString::fromLatin1(name)).trimmed().left(10), Qt::ISODate);
    return d.isValid() ? d : fallback;
}

// An item of the call, in code order, that passed the conditions.
struct Item
{
    QString id;
    QString spec;
    double salePriceTax = 0;
    double piecePrice = 0;
};

// The items of a call that match its conditions and costing method (0:
// all methods), in code order; `all` tells whether none was left out.
QList<Item> itemsOf(const ProcedureContext &c, const GoodsConditions &goods, bool &all)
{
    QStringList select{QStringLiteral("g.GOODSID"), QStringLiteral("g.INF_COSTINGTYPEID"), QStringLiteral("g.SPECNAME"),
                       QStringLiteral("g.DSPRICETax"), QStringLiteral("g.MQTYSPRICE")};
    select += goods.columns();
    QSqlQuery q = c.connection().exec(
        QStringLiteral("SELECT %1 FROM GOODS g ORDER BY g.CODE, g.GOODSID").arg(select.join(QStringLiteral(", "))));
    const int method = c.integer(QStringLiteral("@INF_COSTINGTYPEID"));
    QList<Item> items;
    all = true;
    while (q.next()) {
        if ((method != 0 && q.value(1).toInt() != method) || !goods.matches(q, 5)) {
            all = false;
            continue;
        }
        items.append({text(q.value(0)), text(q.value(2)), number(q.value(3)), number(q.value(4))});
    }
    return items;
}

// The ledger rows a call reads: from the carried balance's period up to the
// end of the range, of the store asked for and, when few items match, of
// those only. The opening is the carried balance of the last period that
// began before the range (the first period when the range starts earlier)
// plus the ledger rows of later periods dated before the range; rows of
// the opening-stock bill are part of that balance, never a movement.
// Transfers within the stores asked for leave the stock as it was; they
// are left out only over all stores, so that opening + in - out always
// gives the closing stock.
class Ledger
{
public:
    Ledger(const ProcedureContext &c, const QString &store, const QDate &begin, const QDate &end, bool withTransfers,
           const QList<Item> &items, bool allItems)
        : m_conn(c.connection()), m_begin(begin)
    {
        const QString month = begin.toString(QStringLiteral("yyyyMM"));
        m_base = m_conn.scalar(QStringLiteral("SELECT MAX(YYYYMM) FROM GOODSINIT WHERE YYYYMM <= ?"), {month}).toString();
        if (m_base.isEmpty())
            m_base = m_conn.scalar(QStringLiteral("SELECT MIN(YYYYMM) FROM GOODSINIT")).toString();
        if (!store.isEmpty()) {
            m_filter += QStringLiteral(" AND STOREID = ?");
            m_values << store;
        }
        // A long IN list costs more than it saves.
        if (!allItems && items.size() <= 500) {
            QStringList marks;
            for (const Item &item : items) {
                marks << QStringLiteral("?");
                m_values << item.id;
            }
            m_filter += QStringLiteral(" AND GOODSID IN (%1)").arg(marks.join(QLatin1Char(',')));
        } else {
            // When every row of the ledger is in range, reading the table
            // straight through beats any index.
            m_wholeTable = !m_conn.isPostgres()
                           && m_conn.scalar(QStringLiteral("SELECT MIN(YYYYMM) FROM DETAILBILLFLOW")).toString() >= m_base;
        }
        m_transfers = withTransfers || !store.isEmpty() ? QString() : QStringLiteral(" AND BILLTYPE <> 5");
        m_endBound = m_conn.toDb(end.addDays(1));
    }

    bool isEmpty() const { return m_base.isEmpty(); }

    // The carried balances of the base period by item.
    QHash<QString, Figures> carried() const
    {
        QHash<QString, Figures> opening;
        QSqlQuery b = m_conn.exec(QStringLiteral("SELECT GOODSID, SUM(BMQTY), SUM(BQTY), SUM(BAMOUNT) FROM GOODSINIT "
                                                 "WHERE YYYYMM = ?%1 GROUP BY GOODSID")
                                      .arg(m_filter),
                                  QVariantList{m_base} + m_values);
        while (b.next())
            opening[text(b.value(0))].add(number(b.value(1)), number(b.value(2)), number(b.value(3)));
        return opening;
    }

    // Per item, with `sums` after the key, of the rows up to the end of
    // the range: the sums are the database's, each rounded to its scale
    // (the rows hold values at that scale, so this is their exact total).
    QSqlQuery sums(const QString &sums, int beginMarks) const
    {
        QVariantList values;
        for (int i = 0; i < beginMarks; ++i)
            values << m_conn.toDb(m_begin);
        return m_conn.exec(QStringLiteral("SELECT GOODSID, %1 FROM DETAILBILLFLOW%2 %3 GROUP BY GOODSID")
                               .arg(sums, m_wholeTable ? QStringLiteral(" NOT INDEXED") : QString(), where()),
                           values + rangeValues());
    }

    // The rows of the range by item, each item's in posting order.
    QHash<QString, QList<Movement>> movements() const
    {
        QHash<QString, QList<Movement>> result;
        QSqlQuery q = m_conn.exec(QStringLiteral("SELECT GOODSID, BILLDATE, BILLCODE, BILLID, BILLTYPE, INOUTFLAG, MQTY, "
                                                 "QTY, AMOUNT, DETAILBILLFLOWID FROM DETAILBILLFLOW%1 %2 AND BILLDATE >= ?")
                                      .arg(m_wholeTable ? QStringLiteral(" NOT INDEXED") : QString(), where()),
                                  rangeValues() + QVariantList{m_conn.toDb(m_begin)});
        QString item;
        QList<Movement> *ofItem = nullptr;
        while (q.next()) {
            QString goods = text(q.value(0));
            if (!ofItem || goods != item) {
                ofItem = &result[goods];
                item = std::move(goods);
            }
            ofItem->append({text(q.value(2)), dateOf(q.value(1)), q.value(9).toLongLong(), text(q.value(3)),
                            q.value(4).toInt(), q.value(5).toInt() < 0 ? -1 : 1, number(q.value(6)), number(q.value(7)),
                            number(q.value(8))});
        }
        // Sorted here: the database would sort the whole range.
        for (QList<Movement> &moves : result)
            std::sort(moves.begin(), moves.end(), [](const Movement &a, const Movement &b) {
                return a.billDate != b.billDate ? a.billDate < b.billDate : a.id < b.id;
            });
        return result;
    }

private:
    QString where() const
    {
        return QStringLiteral("WHERE YYYYMM >= ? AND BILLTYPE <> -1 AND BILLDATE < ?") + m_filter + m_transfers;
    }
    QVariantList rangeValues() const { return QVariantList{m_base, m_endBound} + m_values; }

    SqlConnection &m_conn;
    QDate m_begin;
    QString m_base;
    QString m_filter;
    QVariantList m_values;
    QString m_transfers;
    QVariant m_endBound;
    bool m_wholeTable = false;
};

// The signed sum of a column over the rows before the range, then the sums
// of receipts and of issues in the range.
QString openingSum(const char *column)
{
    return QStringLiteral("SUM(CASE WHEN BILLDATE < ? THEN CASE WHEN INOUTFLAG < 0 THEN -%1 ELSE %1 END END)")
        .arg(QLatin1String(column));
}

QString rangeSum(const char *column, bool in)
{
    return QStringLiteral("SUM(CASE WHEN BILLDATE >= ? AND INOUTFLAG %1 0 THEN %2 END)")
        .arg(in ? QStringLiteral(">=") : QStringLiteral("<"), QLatin1String(column));
}

Figures scaled(const QSqlQuery &q, int first)
{
    Figures f;
    f.add(number(q.value(first)), number(q.value(first + 1)), number(q.value(first + 2)));
    return f;
}

// Cost per tonne, or per unit for goods kept by count.
double priceOf(double mqty, double qty, double amount)
{
    if (std::abs(qty) > Epsilon)
        return amount / qty;
    return std::abs(mqty) > Epsilon ? amount / mqty : 0.0;
}

QString typeName(int billType, int inOut)
{
    if (billType == 5)
        return inOut > 0 ? QStringLiteral("调拨入库") : QStringLiteral("调拨出库");
    const BillKind *kind = BillKinds::byCode(billType);
    if (!kind)
        return QString();
    return kind->listName.isEmpty() ? kind->name : kind->listName;
}

// STOREINOUTMXBREP: per item an opening row, then each ledger row of the
// range with the running balance after it.
void movementDetail(ProcedureContext &c)
{
    const QString store = storeCondition(c);
    const QDate begin = dateParam(c, "@Begin_Date", QDate(1900, 1, 1));
    const QDate end = dateParam(c, "@End_date", QDate(9999, 12, 31));
    const GoodsConditions goods(c, "@modelNAME", nullptr, nullptr);
    bool allItems = true;
    const QList<Item> items = itemsOf(c, goods, allItems);

    RowSet rows;
    rows.columns = QStringList{QStringLiteral("ID"),       QStringLiteral("GOODSID"),      QStringLiteral("BILLCODE"),
                               QStringLiteral("BILLDATE"), QStringLiteral("BILLTYPENAME"), QStringLiteral("BILLID"),
                               QStringLiteral("BILLTYPE"), QStringLiteral("SPECNAMED"),    QStringLiteral("MINQTY"),
                               QStringLiteral("INQTY"),    QStringLiteral("INPRICE"),      QStringLiteral("INAMOUNT"),
                               QStringLiteral("MOUTQTY"),  QStringLiteral("OUTQTY"),       QStringLiteral("OUTPRICE"),
                               QStringLiteral("OUTAMOUNT"), QStringLiteral("MEQTY"),       QStringLiteral("EQTY"),
                               QStringLiteral("EPRICE"),   QStringLiteral("EAMOUNT")};
    const auto s = QMetaType::QString;
    rows.types = {QMetaType::Int, s, s, QMetaType::QDate, s, s, QMetaType::Int, s};
    while (rows.types.size() < rows.columns.size())
        rows.types.append(QMetaType::Double);

    const Ledger ledger(c, store, begin, end, true, items, allItems);
    if (items.isEmpty() || ledger.isEmpty()) {
        c.setResult(rows);
        return;
    }
    QHash<QString, Figures> opening = ledger.carried();
    {
        QSqlQuery q = ledger.sums(openingSum("MQTY") + QStringLiteral(", ") + openingSum("QTY") + QStringLiteral(", ")
                                      + openingSum("AMOUNT"),
                                  3);
        while (q.next()) {
            const Figures before = scaled(q, 1);
            opening[text(q.value(0))].add(before.mqty, before.qty, before.amount);
        }
    }
    const QHash<QString, QList<Movement>> movements = ledger.movements();

    int id = 0;
    for (const Item &item : items) {
        const auto found = movements.constFind(item.id);
        const QList<Movement> moves = found == movements.constEnd() ? QList<Movement>() : *found;
        Figures balance = opening.value(item.id);
        if (moves.isEmpty() && balance.isNil())
            continue;
        const QString &goodsId = item.id;
        const QString &spec = item.spec;
        rows.rows.append({++id, goodsId, QString(), begin, QStringLiteral("期初结存"), QString(), 0, spec, 0.0, 0.0,
                          0.0, 0.0, 0.0, 0.0, 0.0, 0.0, balance.mqty, balance.qty,
                          priceOf(balance.mqty, balance.qty, balance.amount), balance.amount});
        for (const Movement &m : moves) {
            const double price = priceOf(m.mqty, m.qty, m.amount);
            const bool in = m.inOut > 0;
            balance.add(m.inOut * m.mqty, m.inOut * m.qty, m.inOut * m.amount);
            rows.rows.append({++id, goodsId, m.billCode, m.billDate, typeName(m.billType, m.inOut), m.billId, m.billType,
                              spec, in ? m.mqty : 0.0, in ? m.qty : 0.0, in ? price : 0.0, in ? m.amount : 0.0,
                              in ? 0.0 : m.mqty, in ? 0.0 : m.qty, in ? 0.0 : price, in ? 0.0 : m.amount, balance.mqty,
                              balance.qty, priceOf(balance.mqty, balance.qty, balance.amount), balance.amount});
        }
    }
    c.setResult(rows);
}

// STOREYYYYMMDD: per item the opening, receipts, issues and closing of
// the range, with its sales quotations.
void movementSummary(ProcedureContext &c)
{
    const QString store = storeCondition(c);
    const QDate begin = dateParam(c, "@Begin_Date", QDate(1900, 1, 1));
    const QDate end = dateParam(c, "@End_date", QDate(9999, 12, 31));
    const GoodsConditions goods(c, "@modelNAME", nullptr, nullptr);
    bool allItems = true;
    const QList<Item> items = itemsOf(c, goods, allItems);
    const Ledger ledger(c, store, begin, end, c.integer(QStringLiteral("@DBFLAG")) == 1, items, allItems);

    RowSet rows;
    rows.columns = QStringList{QStringLiteral("GOODSID"), QStringLiteral("MBQTY"),     QStringLiteral("BQTY"),
                               QStringLiteral("BAMOUNT"), QStringLiteral("MINQTY"),    QStringLiteral("INQTY"),
                               QStringLiteral("INAMOUNT"), QStringLiteral("MOUTQTY"),  QStringLiteral("OUTQTY"),
                               QStringLiteral("OUTAMOUNT"), QStringLiteral("MEQTY"),   QStringLiteral("EQTY"),
                               QStringLiteral("EAMOUNT"), QStringLiteral("DSPRICETax"), QStringLiteral("MQTYSPRICE")};
    rows.types = {QMetaType::QString};
    while (rows.types.size() < rows.columns.size())
        rows.types.append(QMetaType::Double);

    if (items.isEmpty() || ledger.isEmpty()) {
        c.setResult(rows);
        return;
    }
    // Per item: the opening, receipts and issues; the closing is their sum.
    struct Range
    {
        Figures opening, in, out;
        int moves = 0;
    };
    QHash<QString, Range> ranges;
    {
        const QHash<QString, Figures> carried = ledger.carried();
        for (auto it = carried.begin(); it != carried.end(); ++it)
            ranges[it.key()].opening = *it;
        QStringList sums;
        for (const char *column : {"MQTY", "QTY", "AMOUNT"})
            sums << openingSum(column);
        for (const bool in : {true, false})
            for (const char *column : {"MQTY", "QTY", "AMOUNT"})
                sums << rangeSum(column, in);
        sums << QStringLiteral("SUM(CASE WHEN BILLDATE >= ? THEN 1 ELSE 0 END)");
        QSqlQuery q = ledger.sums(sums.join(QStringLiteral(", ")), 10);
        while (q.next()) {
            Range &r = ranges[text(q.value(0))];
            const Figures before = scaled(q, 1);
            r.opening.add(before.mqty, before.qty, before.amount);
            r.in = scaled(q, 4);
            r.out = scaled(q, 7);
            r.moves = q.value(10).toInt();
        }
    }
    for (const Item &item : items) {
        const auto found = ranges.constFind(item.id);
        if (found == ranges.constEnd())
            continue;
        const Range &r = *found;
        if (r.opening.isNil() && r.in.isNil() && r.out.isNil() && r.moves == 0)
            continue;
        Figures closing = r.opening;
        closing.add(r.in.mqty - r.out.mqty, r.in.qty - r.out.qty, r.in.amount - r.out.amount);
        rows.rows.append({item.id, r.opening.mqty, r.opening.qty, r.opening.amount, r.in.mqty, r.in.qty, r.in.amount,
                          r.out.mqty, r.out.qty, r.out.amount, closing.mqty, closing.qty, closing.amount,
                          item.salePriceTax, item.piecePrice});
    }
    c.setResult(rows);
}

// GOODS_STOREMXB: the current stock of each item that the WHERE text
// keeps, one column per store in code order (quantity for @ShowFLAG 1,
// weight for 2), then the total; @LiuHuoShowFLAG 0 leaves the
// reserved-goods stores out. Items without stock in any column are left out.
void goodsByStore(ProcedureContext &c)
{
    SqlConnection &conn = c.connection();
    const bool byWeight = c.text(QStringLiteral("@ShowFLAG")).trimmed() == QLatin1String("2");
    const bool reserved = c.integer(QStringLiteral("@LiuHuoShowFLAG")) == 1;
    QStringList storeIds, storeNames;
    QSqlQuery s = conn.exec(QStringLiteral("SELECT STOREID, STORENAME, COALESCE(LIUHFlag, 0) FROM STORE ORDER BY CODE, STOREID"));
    while (s.next()) {
        if (!reserved && s.value(2).toInt() == 1)
            continue;
        storeIds << text(s.value(0));
        QString name = text(s.value(1));
        if (name.isEmpty() || storeNames.contains(name))
            name += QLatin1Char('(') + text(s.value(0)) + QLatin1Char(')');
        storeNames << name;
    }
    QHash<QString, QHash<QString, double>> stock;
    QSqlQuery b = conn.exec(QStringLiteral("SELECT GOODSID, STOREID, %1 FROM GOODSINIT WHERE YYYYMM = ?")
                                .arg(byWeight ? QStringLiteral("EQTY") : QStringLiteral("EMQTY")),
                            {Stock::currentPeriod(conn)});
    while (b.next())
        stock[text(b.value(0))][text(b.value(1))] += number(b.value(2));

    RowSet rows;
    rows.columns = QStringList{QStringLiteral("GOODSID"), QStringLiteral("钢材编号"), QStringLiteral("钢材名称"),
                               QStringLiteral("规格"), QStringLiteral("材质")}
                   + storeNames + QStringList{QStringLiteral("合计")};
    rows.types = {QMetaType::QString, QMetaType::QString, QMetaType::QString, QMetaType::QString, QMetaType::QString};
    while (rows.types.size() < rows.columns.size())
        rows.types.append(QMetaType::Double);
    QSqlQuery g = conn.exec(QStringLiteral("SELECT GOODSID, CODE, NAME, SPECNAME, modelNAME FROM GOODS WHERE 1 = 1 ")
                            + c.text(QStringLiteral("@WHERESTING")) + QStringLiteral(" ORDER BY CODE, GOODSID"));
    while (g.next()) {
        const QHash<QString, double> held = stock.value(text(g.value(0)));
        QVariantList row{text(g.value(0)), text(g.value(1)), text(g.value(2)), text(g.value(3)), text(g.value(4))};
        double total = 0;
        bool any = false;
        for (const QString &store : storeIds) {
            const double value = Stock::weightToScale(held.value(store));
            any = any || std::abs(value) > Epsilon;
            total += value;
            row << value;
        }
        if (!any)
            continue;
        row << Stock::weightToScale(total);
        rows.rows << row;
    }
    c.setResult(rows);
}

} // namespace

void registerStockMovementProcedures(ProcedureRegistry &registry)
{
    registry.add({QStringLiteral("STOREINOUTMXBREP"),
                  {textParam("@STOREID", 10), textParam("@Begin_Date", 12), textParam("@End_date", 12),
                   textParam("@LCODE", 10), textParam("@GOODSCODE", 20), textParam("@GOODSNAME", 20),
                   flagParam("@INF_COSTINGTYPEID"), textParam("@modelNAME", 20)},
                  false,
                  movementDetail});
    registry.add({QStringLiteral("STOREYYYYMMDD"),
                  {textParam("@STOREID", 20), textParam("@Begin_Date", 10), textParam("@End_date", 10),
                   textParam("@YYYYMM", 10), flagParam("@DBFLAG"), textParam("@LCODE", 10),
                   textParam("@GOODSCODE", 30), textParam("@GOODSNAME", 30), flagParam("@INF_COSTINGTYPEID"),
                   textParam("@modelNAME", 20)},
                  false,
                  movementSummary});
    registry.add({QStringLiteral("GOODS_STOREMXB"),
                  {textParam("@WHERESTING", 300), textParam("@ShowFLAG", 10), flagParam("@LiuHuoShowFLAG")},
                  false,
                  goodsByStore});
}
