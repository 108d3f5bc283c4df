// Posting ten-line bills (deliveries and other stock-outs) and cancelling
// them against writing the same ledger rows raw, and the costing run over a
// generated period, on SQLite and, when NORVIK_PG holds libpq options, on
// PostgreSQL. NORVIK_STOCK_ROWS
// sets the size of the generated period (default 200000 ledger rows),
// NORVIK_BENCH_ITERATIONS how often the run repeats on it.
#include "BenchAccountSet.h"

#include "database/TallyProcedures.h"
#include "database/stock/StockCalls.h"
#include "platform/HugePages.h"
#include "platform/SqlBulk.h"
#include "platform/StoredProc.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int LinesPerBill = 10;
constexpr int GoodsCount = 200;
constexpr int BillsPerBatch = 50;

int periodRows()
{
    const int rows = qEnvironmentVariableIntValue("NORVIK_STOCK_ROWS");
    return rows > 0 ? rows : 200000;
}

// An account set with started books, GoodsCount items in two stores.
struct Fixture : BenchAccountSet
{
    int bills = 0;

    explicit Fixture(SqlEngine engine)
        : BenchAccountSet(engine, "stock")
    {
        conn->beginTransaction();
        QSqlQuery goods = conn->prepare(QStringLiteral("INSERT INTO GOODS (GOODSID, CODE, NAME, INF_COSTINGTYPEID) VALUES (?, ?, ?, ?)"));
        for (int g = 0; g < GoodsCount; ++g) {
            const int methods[] = {1, 3, 6};
            goods.bindValue(0, goodsId(g));
            goods.bindValue(1, goodsId(g));
            goods.bindValue(2, goodsId(g));
            goods.bindValue(3, methods[g % 3]);
            conn->execPrepared(goods);
        }
        conn->exec(QStringLiteral("INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('S1', 'S1', 'S1')"));
        conn->exec(QStringLiteral("INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES ('S2', 'S2', 'S2')"));
        conn->exec(QStringLiteral("INSERT INTO CLIENT (CLIENTID, CODE, NAME) VALUES ('C1', 'C1', 'C1')"));
        conn->exec(QStringLiteral("UPDATE ACCINFO SET STATUS = 1"));
        // Posting draws on stock: every item opens with plenty in both stores.
        QSqlQuery stock = conn->prepare(QStringLiteral(
            "INSERT INTO GOODSINIT (YYYYMM, GOODSID, STOREID, BMQTY, BQTY, BAMOUNT, EMQTY, EQTY, EAMOUNT) "
            "VALUES ('202603', ?, ?, 100000, 100000, 400000000, 100000, 100000, 400000000)"));
        for (int g = 0; g < GoodsCount; ++g)
            for (const char *store : {"S1", "S2"}) {
                stock.bindValue(0, goodsId(g));
                stock.bindValue(1, QString::fromLatin1(store));
                conn->execPrepared(stock);
            }
        conn->commit();
    }

    static QString goodsId(int g) { return QStringLiteral("G%1").arg(g, 5, 10, QLatin1Char('0')); }

    // A saved sales delivery of ten lines.
    QString delivery()
    {
        const QString id = QStringLiteral("D%1").arg(++bills, 8, 10, QLatin1Char('0'));
        conn->exec(QStringLiteral("INSERT INTO STOREXSCKM (BILLID, CODE, BILLDATE, YYYYMM, CLIENTID) VALUES (?, ?, ?, '202603', 'C1')"),
                   {id, id, QStringLiteral("2026-03-10")});
        for (int l = 0; l < LinesPerBill; ++l)
            conn->exec(QStringLiteral("INSERT INTO STOREXSCKD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, "
                                      "UNITPRICE, TAXRATE) VALUES (?, ?, ?, ?, 2, 1.5, 4200, 13)"),
                       {id + QStringLiteral("-%1").arg(l), id, goodsId((bills * 7 + l) % GoodsCount),
                        l % 2 ? QStringLiteral("S2") : QStringLiteral("S1")});
        return id;
    }

    // A saved other stock-out of ten lines, issued at the cost on hand.
    QString stockOut()
    {
        const QString id = QStringLiteral("W%1").arg(++bills, 8, 10, QLatin1Char('0'));
        conn->exec(QStringLiteral("INSERT INTO STOREQTCKM (BILLID, CODE, BILLDATE, YYYYMM) VALUES (?, ?, ?, '202603')"),
                   {id, id, QStringLiteral("2026-03-10")});
        for (int l = 0; l < LinesPerBill; ++l)
            conn->exec(QStringLiteral("INSERT INTO STOREQTCKD (ITEMNO, BILLID, GOODSID, STOREID, UNITQTY, QUANTITY, "
                                      "UNITPRICE) VALUES (?, ?, ?, ?, 2, 1.5, 4000)"),
                       {id + QStringLiteral("-%1").arg(l), id, goodsId((bills * 7 + l) % GoodsCount),
                        l % 2 ? QStringLiteral("S2") : QStringLiteral("S1")});
        return id;
    }
};

// Calls STORE_Tally (post) or STORE_Tally_DEL (cancel) for one bill; false
// when it is refused.
bool tally(SqlConnection &conn, const char *procedure, const QString &billId,
           const QString &table = QStringLiteral("STOREXSCKM"))
{
    const bool post = qstrcmp(procedure, "STORE_Tally") == 0;
    return (post ? TallyCall::Post : TallyCall::Cancel).call(conn, {billId, table}).flag == TallyDone;
}

// Posts ten-line bills that `make` writes `BillsPerBatch` at a time, outside
// the timing, into `table`.
void postEach(benchmark::State &state, SqlEngine engine, QString (Fixture::*make)(), const QString &table)
{
    Fixture f(engine);
    QStringList ready;
    for (auto _ : state) {
        if (ready.isEmpty()) {
            state.PauseTiming();
            f.conn->beginTransaction();
            for (int i = 0; i < BillsPerBatch; ++i)
                ready << (f.*make)();
            f.conn->commit();
            state.ResumeTiming();
        }
        if (!tally(*f.conn, "STORE_Tally", ready.takeFirst(), table))
            state.SkipWithError("posting refused");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["lines/s"] = benchmark::Counter(double(state.iterations() * LinesPerBill), benchmark::Counter::kIsRate);
}

void postBills(benchmark::State &state, SqlEngine engine)
{
    postEach(state, engine, &Fixture::delivery, QStringLiteral("STOREXSCKM"));
}

// Posting ten-line other stock-outs: the warehouse bills' way through the
// same ledger.
void postStockOuts(benchmark::State &state, SqlEngine engine)
{
    postEach(state, engine, &Fixture::stockOut, QStringLiteral("STOREQTCKM"));
}

// Cancelling the posting of ten-line deliveries: the rows come out of the
// ledger and the balances again.
void cancelBills(benchmark::State &state, SqlEngine engine)
{
    Fixture f(engine);
    QStringList posted;
    for (auto _ : state) {
        if (posted.isEmpty()) {
            state.PauseTiming();
            f.conn->beginTransaction();
            QStringList ready;
            for (int i = 0; i < BillsPerBatch; ++i)
                ready << f.delivery();
            f.conn->commit();
            for (const QString &id : std::as_const(ready))
                if (!tally(*f.conn, "STORE_Tally", id))
                    state.SkipWithError("posting refused");
            posted = ready;
            state.ResumeTiming();
        }
        if (!tally(*f.conn, "STORE_Tally_DEL", posted.takeFirst()))
            state.SkipWithError("cancel refused");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["lines/s"] = benchmark::Counter(double(state.iterations() * LinesPerBill), benchmark::Counter::kIsRate);
}

// The same ten ledger rows a posting writes, inserted one by one in a
// transaction of their own: the floor posting is measured against.
void rawInserts(benchmark::State &state, SqlEngine engine)
{
    Fixture f(engine);
    QSqlQuery insert = f.conn->prepare(QStringLiteral(
        "INSERT INTO DETAILBILLFLOW (DETAILBILLFLOWID, YYYYMM, BILLDATE, BILLID, BILLCODE, BILLTYPE, ITEMNO, GOODSID, "
        "STOREID, PARTNERID, INOUTFLAG, MQTY, QTY, PRICETYPE, PRICE, SALEAMT, TAXAMT, AMOUNT, APRICE, COSTFIXED) "
        "VALUES (?, '202603', '2026-03-10', ?, ?, 2, ?, ?, ?, 'C1', -1, 2, 1.5, 1, 4200, 6300, 7119, 6000, 4000, 0)"));
    qint64 id = 0;
    for (auto _ : state) {
        f.conn->beginTransaction();
        const QString bill = QStringLiteral("R%1").arg(id);
        for (int l = 0; l < LinesPerBill; ++l) {
            insert.bindValue(0, ++id);
            insert.bindValue(1, bill);
            insert.bindValue(2, bill);
            insert.bindValue(3, bill + QStringLiteral("-%1").arg(l));
            insert.bindValue(4, Fixture::goodsId(int(id % GoodsCount)));
            insert.bindValue(5, l % 2 ? QStringLiteral("S2") : QStringLiteral("S1"));
            f.conn->execPrepared(insert);
        }
        f.conn->commit();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["lines/s"] = benchmark::Counter(double(state.iterations() * LinesPerBill), benchmark::Counter::kIsRate);
}

// Ledger rows `first` to `first + rows - 1` of a month: receipts and issues
// alternate over its days; with `lines`, each issue has its delivery line.
void generateLedger(Fixture &f, qint64 first, int rows, const QString &period, bool lines)
{
    const auto column = [](const char *name, const char *type) {
        return SqlBulk::Column{QString::fromLatin1(name), QString::fromLatin1(type)};
    };
    const QList<SqlBulk::Column> columns{
        column("DETAILBILLFLOWID", "INTEGER"), column("YYYYMM", "VARCHAR(6)"), column("BILLDATE", "DATE"),
        column("BILLID", "VARCHAR(20)"), column("BILLCODE", "VARCHAR(30)"), column("BILLTYPE", "INTEGER"),
        column("ITEMNO", "VARCHAR(20)"), column("GOODSID", "VARCHAR(25)"), column("STOREID", "VARCHAR(10)"),
        column("INOUTFLAG", "INTEGER"), column("MQTY", "NUMERIC(18,6)"), column("QTY", "NUMERIC(18,6)"),
        column("AMOUNT", "NUMERIC(18,4)"), column("APRICE", "NUMERIC(18,6)"), column("COSTFIXED", "INTEGER")};
    const QList<SqlBulk::Column> lineColumns{column("ITEMNO", "VARCHAR(20)"), column("BILLID", "VARCHAR(20)"),
                                             column("GOODSID", "VARCHAR(25)"), column("STOREID", "VARCHAR(10)"),
                                             column("APRICE", "NUMERIC(18,6)"), column("DETAILBILLFLOWID", "INTEGER")};
    const QString month = period.left(4) + QLatin1Char('-') + period.mid(4, 2) + QLatin1Char('-');
    // Written in slices: a million rows of values at once would dwarf the run.
    constexpr int Slice = 50000;
    QList<QVariantList> slice;
    QList<QVariantList> lineSlice;
    for (int n = 1; n <= rows; ++n) {
        const qint64 i = first + n - 1;
        const bool in = i % 2 == 0;
        // One piece of 0.5 to 2 t in quarters; receipts at 3 800 to 4 199 a tonne.
        const Decimal qty = Decimal::fromUnits(Decimal::One / 2 + (i % 7) * (Decimal::One / 4));
        const Decimal price = in ? Decimal::fromWhole(3800 + i % 400) : Decimal();
        const Decimal amount = Decimal::fromUnits(qty.units() * (3800 + i % 400) * (in ? 1 : 0));
        const QString bill = QStringLiteral("P%1").arg(i);
        const QString goods = Fixture::goodsId(int(i % GoodsCount));
        const QString store = (i / GoodsCount) % 2 ? QStringLiteral("S2") : QStringLiteral("S1");
        slice.append({i, period, month + QStringLiteral("%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')), bill, bill,
                      in ? 1 : 2, bill, goods, store, in ? 1 : -1, 1, QVariant::fromValue(qty),
                      QVariant::fromValue(amount), QVariant::fromValue(price), in ? 1 : 0});
        if (lines && !in)
            lineSlice.append({bill, bill, goods, store, 0, i});
        if (slice.size() == Slice || n == rows) {
            SqlBulk::insertRows(*f.conn, QStringLiteral("DETAILBILLFLOW"), columns, slice);
            SqlBulk::insertRows(*f.conn, QStringLiteral("STOREXSCKD"), lineColumns, lineSlice);
            slice.clear();
            lineSlice.clear();
        }
    }
}

// A period of generated ledger rows: every item opens with 100 t in both
// stores, then receipts and issues alternate over the month.
void generatePeriod(Fixture &f, int rows)
{
    f.conn->beginTransaction();
    f.conn->exec(QStringLiteral("UPDATE GOODSINIT SET BMQTY = 100, BQTY = 100, BAMOUNT = 400000, EMQTY = 100, EQTY = 100, "
                                "EAMOUNT = 400000"));
    generateLedger(f, 1, rows, QStringLiteral("202603"), false);
    f.conn->commit();
}

// The costing run of the period 202603, once.
void runCosting(benchmark::State &state, Fixture &f)
{
    if (StockCall::CostingRun.call(*f.conn, {QStringLiteral("202603")}).flag != 2)
        state.SkipWithError("costing refused");
}

void costingRun(benchmark::State &state, SqlEngine engine)
{
    Fixture f(engine);
    const int rows = periodRows();
    generatePeriod(f, rows);
    bool fresh = true;
    for (auto _ : state) {
        if (!fresh) {
            // The issues as generated: every one is re-valued again.
            state.PauseTiming();
            f.conn->exec(QStringLiteral("UPDATE DETAILBILLFLOW SET AMOUNT = 0, APRICE = 0 WHERE INOUTFLAG = -1"));
            state.ResumeTiming();
        }
        fresh = false;
        runCosting(state, f);
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["ledger rows"] = rows;
}

// Books with `months` earlier months of as many rows as the period, each
// issue with its delivery line, and the period after them with its lines:
// the run reads and writes the period, so its time should not grow with
// the months before it.
void costingRunAfterHistory(benchmark::State &state, SqlEngine engine)
{
    Fixture f(engine);
    const int rows = periodRows();
    const int months = int(state.range(0));
    f.conn->beginTransaction();
    f.conn->exec(QStringLiteral("UPDATE GOODSINIT SET BMQTY = 100, BQTY = 100, BAMOUNT = 400000, EMQTY = 100, EQTY = 100, "
                                "EAMOUNT = 400000"));
    for (int m = 0; m < months; ++m)
        generateLedger(f, qint64(m) * rows + 1, rows, QDate(2026, 3, 1).addMonths(m - months).toString(u"yyyyMM"), true);
    generateLedger(f, qint64(months) * rows + 1, rows, QStringLiteral("202603"), true);
    f.conn->commit();
    if (engine == SqlEngine::PostgreSQL)
        f.conn->exec(QStringLiteral("ANALYZE"));
    for (auto _ : state) {
        runCosting(state, f);
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["ledger rows"] = rows;
    state.counters["earlier rows"] = double(rows) * months;
}

void registerFor(SqlEngine engine, const QString &suffix)
{
    const std::string s = suffix.toStdString();
    benchmark::RegisterBenchmark(("Stock/post10LineBill/" + s).c_str(), postBills, engine)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("Stock/postStockOut10Lines/" + s).c_str(), postStockOuts, engine)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("Stock/cancel10LineBill/" + s).c_str(), cancelBills, engine)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("Stock/raw10LedgerRows/" + s).c_str(), rawInserts, engine)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // Runs over a fresh period: every issue is re-valued. The first run
    // meets pages as generated; NORVIK_BENCH_ITERATIONS repeats it (default 1).
    const int runs = qEnvironmentVariableIntValue("NORVIK_BENCH_ITERATIONS");
    benchmark::RegisterBenchmark(("Stock/costingRun/" + s).c_str(), costingRun, engine)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(runs > 0 ? runs : 1);
    benchmark::RegisterBenchmark(("Stock/costingRunAfterHistory/" + s).c_str(), costingRunAfterHistory, engine)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->ArgName("months")
        ->Arg(0)
        ->Arg(4);
}

} // namespace

int main(int argc, char **argv)
{
    HugePages::restartIfWanted(argv);
    QCoreApplication app(argc, argv);
    registerFor(SqlEngine::SQLite, QStringLiteral("SQLite"));
    if (!qEnvironmentVariable("NORVIK_PG").trimmed().isEmpty())
        registerFor(SqlEngine::PostgreSQL, QStringLiteral("PostgreSQL"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
