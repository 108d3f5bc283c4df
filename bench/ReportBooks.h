#pragma once

// What the report benchmarks share: scale books of one engine, filled with
// the program's own bills and logged into once, the form's query timed up
// to the filled grid with its footers, and the program's main.
#include "ScaleBooks.h"

#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "database/Catalogue.h"
#include "database/Procedures.h"
#include "database/DayTotals.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/DataSetCells.h"
#include "platform/ExportWriters.h"
#include "platform/HugePages.h"
#include "platform/ProcedureHost.h"
#include "platform/StoredProc.h"
#include "reports/UFormReportBase.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <functional>
#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace ReportBench {

struct Books;
// Adds the program's bills to the scale books, inside one transaction.
using Fill = std::function<void(SqlConnection &, const Books &)>;

struct Books
{
    QTemporaryDir dir;
    ConnectionParams params;
    std::unique_ptr<TDMSystem> system;
    std::unique_ptr<TDmData> data;
    int goods = ScaleBooks::envCount("NORVIK_SCALE_GOODS", 50000);
    int partners = ScaleBooks::envCount("NORVIK_SCALE_PARTNERS", 10000);
    int rows = ScaleBooks::envCount("NORVIK_SCALE_ROWS", 1000000);

    // `tag` names the database (with the process id, so that programs run
    // side by side do not meet). NORVIK_BENCH_KEEP, a folder, keeps the
    // books under the tag and the folder's name (SQLite's file in that
    // folder) and uses them again on the next run, for profiling and a look
    // at the queries' plans.
    Books(SqlEngine engine, const char *tag, const Fill &fill = {}, int goodsMade = -1, int partnersMade = -1,
          int ledgerRowsMade = -1)
    {
        const bool keeping = !keep().isEmpty();
        const QString name = keeping ? keptName(engine, tag)
                                     : QStringLiteral("norvik_bench_%1_%2")
                                           .arg(QLatin1String(tag))
                                           .arg(QCoreApplication::applicationPid());
        params = ScaleBooks::paramsFor(engine, keeping ? keep() : dir.path(), name);
        if (!keeping || !exists())
            make(fill, goodsMade, partnersMade, ledgerRowsMade);
        else
            upgradeKept();
        if (keeping)
            listInCatalogue(tag);
        system = std::make_unique<TDMSystem>();
        data = std::make_unique<TDmData>();
        data->ZembricADOSecurity1.LinkStr = params.toLinkString();
        data->ConnectDatabase();
        SystemInfo.CurYYYYMM = QStringLiteral("202603");
    }
    ~Books()
    {
        data.reset();
        system.reset();
        if (keep().isEmpty())
            SqlConnection::dropDatabase(params);
    }

private:
    // Books a kept run left.
    bool exists() const
    {
        if (params.engine == SqlEngine::SQLite && !QFile::exists(params.database))
            return false;
        try {
            SqlConnection conn(params);
            conn.open();
            return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM ACCINFO WHERE STATUS = 1")).toInt() > 0;
        } catch (...) {
            return false;
        }
    }

    // Kept books get the schema scripts added since they were made.
    void upgradeKept() const
    {
        SqlConnection conn(params);
        conn.open();
        conn.beginTransaction();
        AccountSet::upgrade(conn);
        conn.commit();
    }

    void make(const Fill &fill, int goodsMade, int partnersMade, int ledgerRowsMade)
    {
        ScaleBooks::create(params, goodsMade < 0 ? goods : goodsMade, partnersMade < 0 ? partners : partnersMade,
                           ledgerRowsMade < 0 ? rows : ledgerRowsMade);
        if (!fill)
            return;
        SqlConnection conn(params);
        conn.open();
        conn.beginTransaction();
        // The totals' triggers stay off while the bills are written: the
        // totals are worked out anew below. On PostgreSQL they ran a line at
        // a time on plans made for empty tables, and the freight books'
        // 500 000 receipt lines took hours.
        if (conn.isPostgres())
            conn.exec(QStringLiteral("SET LOCAL session_replication_role = replica"));
        fill(conn, *this);
        if (!qEnvironmentVariableIsSet("NORVIK_BENCH_AS_FILLED"))
            storeInDateOrder(conn);
        if (conn.isPostgres())
            conn.exec(QStringLiteral("SET LOCAL session_replication_role = DEFAULT"));
        // The bills were written past posting.
        DayTotals::rebuild(conn);
        ItemBalances::rebuildReceipts(conn);
        conn.commit();
        if (conn.isPostgres())
            conn.exec(QStringLiteral("ANALYZE"));
    }

    static QString keep() { return qEnvironmentVariable("NORVIK_BENCH_KEEP"); }

    // Kept books are named as the catalogue takes an account set's name (20
    // characters at most): nb_ and the tag; on PostgreSQL with two digits
    // of the keeping folder besides, so that two people keeping books on one
    // server neither share nor drop each other's (SQLite's file lies in the
    // folder anyway). NORVIK_BENCH_AS_FILLED's books end in f.
    static QString keptName(SqlEngine engine, const char *tag)
    {
        QString name = QStringLiteral("nb_") + QLatin1String(tag);
        if (engine == SqlEngine::PostgreSQL)
            name += QString::fromLatin1(
                QCryptographicHash::hash(keptSuffix().toUtf8(), QCryptographicHash::Md5).toHex().left(2));
        if (qEnvironmentVariableIsSet("NORVIK_BENCH_AS_FILLED"))
            name += QLatin1Char('f');
        return name;
    }

    // Kept books are listed in the catalogue of their server (SQLite: the
    // keeping folder's), so that the program logs in to them: `norvik
    // --data FOLDER` or `--pg OPTIONS`, user 系统管理员 without password.
    void listInCatalogue(const char *tag) const
    {
        const QString dbName = params.engine == SqlEngine::SQLite ? QFileInfo(params.database).completeBaseName()
                                                                  : params.database;
        Catalogue catalogue(Catalogue::params(params));
        catalogue.open();
        if (!catalogue.find(dbName))
            catalogue.add({dbName, QStringLiteral("规模测试帐套 %1").arg(QLatin1String(tag)), QStringLiteral("NORVIKXP"),
                           QString()});
    }

    // The keeping folder's name as a database name takes it.
    static QString keptSuffix()
    {
        QString folder = QDir(keep()).dirName().toLower();
        for (QChar &c : folder)
            if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
                c = QLatin1Char('_');
        return folder.left(30);
    }

    // Real books are entered day by day, so their bills lie in the tables
    // in date order; the fills above make them from the ledger's rows, which
    // are not. Every bill head (a table ...M with BILLID and BILLDATE) is
    // written again in date order and its lines (...D) in their heads'
    // order, the rows themselves unchanged. NORVIK_BENCH_AS_FILLED leaves
    // them as filled, to compare the two layouts.
    static void storeInDateOrder(SqlConnection &conn)
    {
        const QSqlDatabase db = conn.database();
        const QStringList tables = db.tables();
        auto has = [&](const QString &table, const char *column) {
            return db.record(table).indexOf(QLatin1String(column)) >= 0;
        };
        auto rewrite = [&](const QString &table, const QString &ordered) {
            conn.exec(QStringLiteral("CREATE TEMPORARY TABLE bench_copy AS SELECT * FROM %1").arg(table));
            conn.exec((conn.isPostgres() ? QStringLiteral("TRUNCATE %1") : QStringLiteral("DELETE FROM %1")).arg(table));
            conn.exec(ordered.arg(table));
            conn.exec(QStringLiteral("DROP TABLE bench_copy"));
        };
        for (const QString &head : tables) {
            if (!head.endsWith(QLatin1Char('M'), Qt::CaseInsensitive) || !has(head, "BILLID") || !has(head, "BILLDATE"))
                continue;
            if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(head)).toLongLong() < 2)
                continue;
            rewrite(head, QStringLiteral("INSERT INTO %1 SELECT * FROM bench_copy ORDER BY BILLDATE, BILLID"));
            QString lines = head;
            lines.chop(1);
            lines += head.endsWith(QLatin1Char('M')) ? QLatin1Char('D') : QLatin1Char('d');
            if (!tables.contains(lines) || !has(lines, "BILLID"))
                continue;
            rewrite(lines, QStringLiteral("INSERT INTO %1 SELECT c.* FROM bench_copy c LEFT JOIN %2 m ON m.BILLID = c.BILLID "
                                          "ORDER BY m.BILLDATE, c.BILLID%3")
                               .arg(QStringLiteral("%1"), head,
                                    has(lines, "ITEMNO") ? QStringLiteral(", c.ITEMNO") : QString()));
        }
    }
};

// One set of books per engine, made on first use; dropped by run() while
// the application object still stands.
inline std::map<SqlEngine, std::unique_ptr<Books>> &cache()
{
    static std::map<SqlEngine, std::unique_ptr<Books>> books;
    return books;
}

template <typename... Args>
Books &books(SqlEngine engine, Args &&...args)
{
    auto &b = cache()[engine];
    if (!b)
        b = std::make_unique<Books>(engine, std::forward<Args>(args)...);
    return *b;
}

// The process's peak resident memory so far (Linux), 0 where not known:
// after a report is filled and exported, what that report took at most.
inline double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// The process's resident memory of one kind now (Linux, "RssAnon" or
// "RssFile"), 0 where not known: the peak above counts the database file's
// pages SQLite reads through its mapping besides the program's own memory.
inline double residentMiB(const char *kind)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(kind) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// Shows the form, then times its query on `page` up to the filled grid and
// its footers: "first ms" up to the first screen painted with its footers
// (a list read in parts goes on reading behind it), the whole time up to
// every row read, "export ms" the export of every row (as a sheet, into a
// file) and "peak MiB" the process's peak memory up to then ("fill peak
// MiB" up to the end of the fill). Returns the
// rows shown; none is an error.
inline int timeQuery(benchmark::State &state, TFormReportBase &form, int page = 0)
{
    form.resize(1200, 700);
    form.show();
    QApplication::processEvents();
    int shown = 0;
    double first = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        form.query(page);
        form.grid(page)->view()->viewport()->repaint();
        first = double(timer.nsecsElapsed()) / 1e6;
        QApplication::processEvents();
        shown = form.dataSet(page)->recordCount();
    }
    if (shown == 0)
        state.SkipWithError("the report showed no row");
    state.counters["rows"] = shown;
    state.counters["first ms"] = first;
    // The peak before the export: whether the fill or the export makes it.
    state.counters["fill peak MiB"] = peakMiB();
    QElapsedTimer timer;
    timer.start();
    const DataSet *ds = form.dataSet(page);
    QList<ExportColumn> columns;
    for (const GridColumn &c : form.grid(page)->columns())
        if (ds->findField(c.field))
            columns.append({c.field, c.caption.isEmpty() ? c.field : c.caption});
    // Into a file as the form's export writes it, a block at a time.
    QTemporaryFile sheet;
    if (!sheet.open() || !writeSylk(sheet, ds, exportColumns(ds, columns)))
        state.SkipWithError("the export was not written");
    state.counters["export ms"] = double(timer.nsecsElapsed()) / 1e6;
    state.counters["peak MiB"] = peakMiB();
    state.counters["anon MiB"] = residentMiB("RssAnon");
    state.counters["file MiB"] = residentMiB("RssFile");
    return shown;
}

// The query the form ran on `page` last, alone: a bare dataset of the same
// text or procedure call opened without grid, calculated fields or
// footers, the median of three in the counter "sql ms". What is left of
// the form's time is the fill.
inline void timeSqlAlone(benchmark::State &state, TFormReportBase &form, int page = 0)
{
    // NORVIK_BENCH_FORM_ONLY leaves the form's fill alone in a profile.
    if (qEnvironmentVariableIsSet("NORVIK_BENCH_FORM_ONLY"))
        return;
    const DataSet *shown = form.dataSet(page);
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<DataSet> bare;
        if (const auto *proc = qobject_cast<const StoredProc *>(shown)) {
            auto call = std::make_unique<StoredProc>(shown->connection(), proc->procedureName());
            call->params() = proc->params();
            bare = std::move(call);
        } else {
            bare = std::make_unique<DataSet>(shown->connection(), shown->sql());
        }
        QElapsedTimer timer;
        timer.start();
        bare->open();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    state.counters["sql ms"] = times[1];
    // NORVIK_BENCH_SQL prints what ran, for a look at its plan.
    if (qEnvironmentVariableIsSet("NORVIK_BENCH_SQL")) {
        QString text = shown->sql();
        if (const auto *proc = qobject_cast<const StoredProc *>(shown)) {
            text = proc->procedureName();
            for (const ProcParam &p : proc->params())
                text += QStringLiteral(" %1=%2").arg(p.name, p.value.toString());
        }
        // and a digest of what it gave, to see a change leaves it alone
        QCryptographicHash digest(QCryptographicHash::Md5);
        const DataSet &rows = *shown;
        for (int r = 0; r < rows.recordCount(); ++r)
            for (int c = 0; c < rows.fieldCount(); ++c)
                if (!rows.field(c)->isCalculated())
                    digest.addData(rows.rowValue(r, c).toString().toUtf8() + '\t');
        // and one over every cell the form shows or works out, with its type
        QCryptographicHash cells(QCryptographicHash::Md5);
        for (int r = 0; r < rows.recordCount(); ++r)
            for (int c = 0; c < rows.fieldCount(); ++c) {
                const QVariant v = rows.rowValue(r, c);
                cells.addData(QByteArray(v.typeName()) + ' ' + v.toString().toUtf8() + '\t');
            }
        fprintf(stderr, "%s\n  %d rows, digest %s, every cell %s\n", qPrintable(text), rows.recordCount(),
                digest.result().toHex().constData(), cells.result().toHex().constData());
    }
}

// The form's procedure alone, straight into its rows: no data set, grid,
// calculated fields or footers (the valued current stock's cost-price list
// with it, which its fill reads). Returns the rows of the last call.
inline int callProcedure(benchmark::State &state, TDmData &data, const ReportDefinition &d)
{
    SqlConnection &conn = *data.cntRemote;
    const bool valued = d.formName == QLatin1String("FormSTORELEDGER");
    int shown = 0;
    for (auto _ : state) {
        // The form's typed call, its inputs as the panel stands.
        StoredProc call(&conn, QString());
        d.call.prepare(call);
        QList<ProcParam> params = call.params();
        RowSet rows;
        conn.procedureHost()->call(conn, d.call.procedure, params, &rows);
        shown = rows.cells && rows.rows.isEmpty() ? rows.cells->rowCount() : int(rows.rows.size());
        if (valued)
            benchmark::DoNotOptimize(data.GetCostPrices(QStringLiteral("0000")));
    }
    state.counters["rows"] = shown;
    return shown;
}

// NORVIK_BENCH_SHOTS, a folder, gets a picture of the form as it stands,
// named `name`, for a look at what the figures of large books do to it.
inline void shoot(TFormReportBase &form, const QString &name)
{
    const QString folder = qEnvironmentVariable("NORVIK_BENCH_SHOTS");
    if (folder.isEmpty())
        return;
    form.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// In milliseconds of wall time, NORVIK_BENCH_ITERATIONS times (default 3).
template <typename Fn, typename... Args>
void add(const std::string &name, Fn &&fn, Args &&...args)
{
    benchmark::RegisterBenchmark(name.c_str(), std::forward<Fn>(fn), std::forward<Args>(args)...)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(ScaleBooks::envCount("NORVIK_BENCH_ITERATIONS", 3));
}

// The program's main: registers the benchmarks of SQLite and, when
// NORVIK_PG is set, of PostgreSQL (the suffix ends their names).
inline int run(int argc, char **argv, const std::function<void(SqlEngine, const std::string &suffix)> &registerFor)
{
    // Measured on the memory the program runs on (see main()).
    HugePages::restartIfWanted(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installProcedures();
    registerFor(SqlEngine::SQLite, "SQLite");
    if (!qEnvironmentVariable("NORVIK_PG").trimmed().isEmpty())
        registerFor(SqlEngine::PostgreSQL, "PostgreSQL");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cache().clear();
    return 0;
}

} // namespace ReportBench
