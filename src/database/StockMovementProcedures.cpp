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
    QString billId;
    int billType = 0;
    int inOut = 0;
    double mqty = 0;
    double qty = 0;
    double amount = 0;
};

// What the two reports read from the books for one call: the balance every
// item opened the range with and its ledger rows in the range, in posting
// order. The opening is the carried balance of the last period that began
// before the range (the first period when the range starts earlier) plus
// the ledger rows of later periods dated before the range; rows of the
// opening-stock bill are part of that balance, never a movement.
struct Books
{
    QHash<QString, Figures> opening;
    QHash<QString, QList<Movement>> movements;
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

Books readBooks(const ProcedureContext &c, const QString &store, const QDate &begin, const QDate &end,
                bool withTransfers)
{
    SqlConnection &conn = c.connection();
    Books books;
    const QString month = begin.toString(QStringLiteral("yyyyMM"));
    QString base = conn.scalar(QStringLiteral("SELECT MAX(YYYYMM) FROM GOODSINIT WHERE YYYYMM <= ?"), {month}).toString();
    if (base.isEmpty())
        base = conn.scalar(QStringLiteral("SELECT MIN(YYYYMM) FROM GOODSINIT")).toString();
    if (base.isEmpty())
        return books;

    QString storeClause;
    QVariantList storeValue;
    if (!store.isEmpty()) {
        storeClause = QStringLiteral(" AND STOREID = ?");
        storeValue << store;
    }
    QSqlQuery b = conn.exec(QStringLiteral("SELECT GOODSID, SUM(BMQTY), SUM(BQTY), SUM(BAMOUNT) FROM GOODSINIT "
                                           "WHERE YYYYMM = ?%1 GROUP BY GOODSID")
                                .arg(storeClause),
                            QVariantList{base} + storeValue);
    while (b.next())
        books.opening[text(b.value(0))].add(number(b.value(1)), number(b.value(2)), number(b.value(3)));

    // Transfers within the stores asked for leave the stock as it was; they
    // are left out only over all stores, so that opening + in - out always
    // gives the closing stock.
    const QString transfers = withTransfers || !store.isEmpty() ? QString() : QStringLiteral(" AND BILLTYPE <> 5");
    QSqlQuery q = conn.exec(QStringLiteral("SELECT GOODSID, BILLDATE, BILLCODE, BILLID, BILLTYPE, INOUTFLAG, MQTY, QTY, "
                                           "AMOUNT FROM DETAILBILLFLOW WHERE YYYYMM >= ? AND BILLTYPE <> -1 "
                                           "AND BILLDATE < ?%1%2 ORDER BY BILLDATE, DETAILBILLFLOWID")
                                .arg(storeClause, transfers),
                            QVariantList{base, conn.toDb(end.addDays(1))} + storeValue);
    while (q.next()) {
        const QString goods = text(q.value(0));
        const QDate date = dateOf(q.value(1));
        const int sign = q.value(5).toInt() < 0 ? -1 : 1;
        const double mqty = number(q.value(6)), qty = number(q.value(7)), amount = number(q.value(8));
        if (date < begin) {
            books.opening[goods].add(sign * mqty, sign * qty, sign * amount);
            continue;
        }
        books.movements[goods].append(
            {text(q.value(2)), date, text(q.value(3)), q.value(4).toInt(), sign, mqty, qty, amount});
    }
    return books;
}

// The goods of a call in code order, with their costing method for the
// costing-method condition (0: all methods).
QSqlQuery goodsOf(const ProcedureContext &c, const GoodsConditions &goods)
{
    QStringList select{QStringLiteral("g.GOODSID"), QStringLiteral("g.INF_COSTINGTYPEID"), QStringLiteral("g.SPECNAME")};
    select += goods.columns();
    return c.connection().exec(
        QStringLiteral("SELECT %1 FROM GOODS g ORDER BY g.CODE, g.GOODSID").arg(select.join(QStringLiteral(", "))));
}

bool methodMatches(const ProcedureContext &c, const QSqlQuery &q)
{
    const int method = c.integer(QStringLiteral("@INF_COSTINGTYPEID"));
    return method == 0 || q.value(1).toInt() == method;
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
    const Books books = readBooks(c, store, begin, end, true);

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

    int id = 0;
    QSqlQuery q = goodsOf(c, goods);
    while (q.next()) {
        const QString goodsId = text(q.value(0));
        const QList<Movement> moves = books.movements.value(goodsId);
        Figures balance = books.opening.value(goodsId);
        if ((moves.isEmpty() && balance.isNil()) || !methodMatches(c, q) || !goods.matches(q, 3))
            continue;
        const QString spec = text(q.value(2));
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
    const Books books = readBooks(c, store, begin, end, c.integer(QStringLiteral("@DBFLAG")) == 1);

    RowSet rows;
    rows.columns = QStringList{QStringLiteral("GOODSID"), QStringLiteral("MBQTY"),     QStringLiteral("BQTY"),
                               QStringLiteral("BAMOUNT"), QStringLiteral("MINQTY"),    QStringLiteral("INQTY"),
                               QStringLiteral("INAMOUNT"), QStringLiteral("MOUTQTY"),  QStringLiteral("OUTQTY"),
                               QStringLiteral("OUTAMOUNT"), QStringLiteral("MEQTY"),   QStringLiteral("EQTY"),
                               QStringLiteral("EAMOUNT"), QStringLiteral("DSPRICETax"), QStringLiteral("MQTYSPRICE")};
    rows.types = {QMetaType::QString};
    while (rows.types.size() < rows.columns.size())
        rows.types.append(QMetaType::Double);

    QStringList select{QStringLiteral("g.GOODSID"), QStringLiteral("g.INF_COSTINGTYPEID"), QStringLiteral("g.DSPRICETax"),
                       QStringLiteral("g.MQTYSPRICE")};
    select += goods.columns();
    QSqlQuery q = c.connection().exec(
        QStringLiteral("SELECT %1 FROM GOODS g ORDER BY g.CODE, g.GOODSID").arg(select.join(QStringLiteral(", "))));
    while (q.next()) {
        const QString goodsId = text(q.value(0));
        const QList<Movement> moves = books.movements.value(goodsId);
        const Figures opening = books.opening.value(goodsId);
        if ((moves.isEmpty() && opening.isNil()) || !methodMatches(c, q) || !goods.matches(q, 4))
            continue;
        Figures in, out, closing = opening;
        for (const Movement &m : moves) {
            (m.inOut > 0 ? in : out).add(m.mqty, m.qty, m.amount);
            closing.add(m.inOut * m.mqty, m.inOut * m.qty, m.inOut * m.amount);
        }
        rows.rows.append({goodsId, opening.mqty, opening.qty, opening.amount, in.mqty, in.qty, in.amount, out.mqty,
                          out.qty, out.amount, closing.mqty, closing.qty, closing.amount, number(q.value(2)),
                          number(q.value(3))});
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
