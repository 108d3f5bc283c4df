#pragma once

// Books of the size a busy steel trader reaches: many items, partners and
// ledger rows, generated inside the database so that a million rows take
// seconds. Shared by the report and start-up benchmarks.
#include "database/AccountSet.h"
#include "database/ItemBalances.h"
#include "platform/SqlConnection.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace ScaleBooks {

inline int envCount(const char *name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

inline ConnectionParams paramsFor(SqlEngine engine, const QString &folder, const QString &name)
{
    return engine == SqlEngine::SQLite ? ConnectionParams::sqlite(folder + QLatin1Char('/') + name + QStringLiteral(".db"))
                                       : ConnectionParams::postgres(qEnvironmentVariable("NORVIK_PG"), name);
}

// 1..n as rows of one column I, on both engines.
inline QString numbers(int n)
{
    return QStringLiteral("(WITH RECURSIVE n(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM n WHERE I < %1) SELECT I FROM n)")
        .arg(n);
}

// A fixed-width key from a number expression: 'G' || 1000042 for 42.
inline QString code(const char *prefix, const QString &expr, int width)
{
    QString offset = QStringLiteral("1");
    offset += QString(width, QLatin1Char('0'));
    return QStringLiteral("'%1' || CAST(%2 + %3 AS VARCHAR(20))").arg(QLatin1String(prefix), offset, expr);
}

// The books' two shapes. The stress books keep every row in March 2026, on
// the 10th to the 28th; NORVIK_BENCH_YEAR spreads the rows over the year up
// to March 2026 (2025-04-01 to 2026-03-31), as books entered day by day for
// a year are, so a month holds a twelfth of them. Kept books keep the shape
// they were made in: keep each shape in a folder of its own.
inline bool yearShape()
{
    return qEnvironmentVariableIsSet("NORVIK_BENCH_YEAR");
}

// The date the row numbered by the SQL expression `row` falls on, as a
// date of the engine.
inline QString dateOf(bool postgres, const QString &row)
{
    if (!yearShape()) {
        const QString day = QStringLiteral("'2026-03-' || CAST(10 + (%1) % 19 AS VARCHAR(2))").arg(row);
        return postgres ? QStringLiteral("CAST(%1 AS DATE)").arg(day) : day;
    }
    return postgres ? QStringLiteral("(CAST('2025-04-01' AS DATE) + CAST((%1) % 365 AS INTEGER))").arg(row)
                    : QStringLiteral("date('2025-04-01', '+' || ((%1) % 365) || ' days')").arg(row);
}

// The period (YYYYMM) of that date.
inline QString periodOf(bool postgres, const QString &row)
{
    if (!yearShape())
        return QStringLiteral("'202603'");
    return postgres ? QStringLiteral("to_char(%1, 'YYYYMM')").arg(dateOf(true, row))
                    : QStringLiteral("strftime('%Y%m', %1)").arg(dateOf(false, row));
}

// The order of the rows' days: rows numbered by it lie in date order.
inline QString dayOrder(const QString &row)
{
    return QStringLiteral("(%1) % %2").arg(row).arg(yearShape() ? 365 : 19);
}

// Items with ledger rows in March 2026 in either shape at the default
// scale: item g takes the rows numbered g - 1 + 50 000 k, on day g - 1 - 5 k
// of the year (50 000 = 136 years of 365 days and 360), twenty of them
// (seven in March from the last day back when g - 1 = 364 + 365 m); even
// rows are receipts, odd ones issues.
inline const QString ReceivedItem = QStringLiteral("G1000365");
inline const QString IssuedItem = QStringLiteral("G1000730");

// The current period is 2026-03; every item has a balance in both stores,
// partners are split between clients and vendors; `ledgerRows` alternate
// receipts and issues over the items.
inline void create(const ConnectionParams &params, int goods, int partners, int ledgerRows)
{
    SqlConnection::dropDatabase(params);
    AccountSetInfo info;
    info.dbName = params.engine == SqlEngine::SQLite ? QStringLiteral("scale") : params.database;
    info.startDate = QDate(2026, 3, 1);
    AccountSet::create(params, info);
    SqlConnection conn(params);
    conn.open();
    conn.beginTransaction();
    conn.exec(QStringLiteral("UPDATE ACCINFO SET STATUS = 1"));
    conn.exec(QStringLiteral("INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('S1', 'S1', '一号库')"));
    conn.exec(QStringLiteral("INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('S2', 'S2', '二号库')"));
    conn.exec(QStringLiteral(
                  "INSERT INTO GOODS (GOODSID, CODE, NAME, SPECNAME, modelNAME, MAKEAREA, UNIT, UNIT1, Rate1, RATE, "
                  "INF_COSTINGTYPEID, DSPRICE, DSPRICETax, MQTYSPRICE, ChangDu, USERNAME1, MEMO) "
                  "SELECT %1, %1, '螺纹钢' || CAST(I % 97 AS VARCHAR(4)), 'Φ' || CAST(I % 40 AS VARCHAR(4)) || '*12', "
                  "'HRB400', '沙钢', '支', '捆', 7, 2.47, 1 + 2 * (I % 2), 4100 + I % 300, 4633 + I % 300, 120, '12', "
                  "'备注一', '库存商品' FROM %2 AS n")
                  .arg(code("G", QStringLiteral("I"), 6), numbers(goods)));
    const int clients = partners / 2;
    conn.exec(QStringLiteral("INSERT INTO CLIENT (CLIENTID, CODE, NAME, CONTATOR, PHONE, ADDRESS) "
                             "SELECT %1, %1, '客户有限公司' || CAST(I AS VARCHAR(8)), '张三', '0512-5555', "
                             "'江苏省张家港市' FROM %2 AS n")
                  .arg(code("C", QStringLiteral("I"), 6), numbers(clients)));
    conn.exec(QStringLiteral("INSERT INTO VENDOR (VENDORID, CODE, NAME, CONTATOR, PHONE, ADDRESS) "
                             "SELECT %1, %1, '钢厂有限公司' || CAST(I AS VARCHAR(8)), '李四', '0512-6666', "
                             "'江苏省张家港市' FROM %2 AS n")
                  .arg(code("V", QStringLiteral("I"), 6), numbers(partners - clients)));
    for (const char *store : {"S1", "S2"})
        conn.exec(QStringLiteral("INSERT INTO GOODSINIT (YYYYMM, GOODSID, STOREID, BMQTY, BQTY, BAMOUNT, EMQTY, EQTY, EAMOUNT) "
                                 "SELECT '202603', GOODSID, '%1', 40, 100, 400000, 40, 100, 400000 FROM GOODS")
                      .arg(QLatin1String(store)));
    if (ledgerRows > 0) {
        // Real books are entered day by day: their ledger rows lie in date
        // order and are numbered so. NORVIK_BENCH_AS_FILLED keeps the earlier
        // layout, the days scattered over the rows' numbers.
        const bool asFilled = qEnvironmentVariableIsSet("NORVIK_BENCH_AS_FILLED");
        const QString rows = asFilled ? QStringLiteral("(SELECT I, I AS R FROM %1 AS m)").arg(numbers(ledgerRows))
                                      : QStringLiteral("(SELECT I, ROW_NUMBER() OVER (ORDER BY %2, I) AS R FROM %1 AS m)")
                                            .arg(numbers(ledgerRows), dayOrder(QStringLiteral("I")));
        const QString id = QStringLiteral("n.I");
        const QString day = dateOf(conn.isPostgres(), QStringLiteral("I"));
        conn.exec(QStringLiteral(
                      "INSERT INTO DETAILBILLFLOW (DETAILBILLFLOWID, YYYYMM, BILLDATE, BILLID, BILLCODE, BILLTYPE, ITEMNO, "
                      "GOODSID, STOREID, INOUTFLAG, MQTY, QTY, AMOUNT, APRICE, COSTFIXED) "
                      "SELECT R, %6, %5, %1, %1, "
                      "1 + I % 2, %1, %2, CASE WHEN (I / %3) % 2 = 0 THEN 'S1' ELSE 'S2' END, 1 - 2 * (I % 2), 1, "
                      "0.5 + (I % 7) * 0.25, CASE WHEN I % 2 = 0 THEN (0.5 + (I % 7) * 0.25) * (3800 + I % 400) "
                      "ELSE 0 END, CASE WHEN I % 2 = 0 THEN 3800 + I % 400 ELSE 0 END, 1 - I % 2 FROM %4 AS n ORDER BY R")
                      .arg(code("P", id, 8), code("G", QStringLiteral("1 + I % %1").arg(goods), 6))
                      .arg(goods)
                      .arg(rows)
                      .arg(day, periodOf(conn.isPostgres(), QStringLiteral("I"))));
        // The rows were written past posting.
        ItemBalances::rebuildReceipts(conn);
    }
    conn.commit();
    if (conn.isPostgres())
        conn.exec(QStringLiteral("ANALYZE"));
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace ScaleBooks
