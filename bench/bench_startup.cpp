// Start-up to the main window on large books (NORVIK_SCALE_GOODS items,
// default 50000, and NORVIK_SCALE_PARTNERS partners, default 10000), with
// the peak memory of the process. Each start runs in a fresh process of
// this program, offscreen, on SQLite and, when NORVIK_PG holds libpq
// options, on PostgreSQL; the figures are the median of
// NORVIK_BENCH_ITERATIONS starts (default 5).
#include "ScaleBooks.h"

#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/UFrmMain.h"
#include "database/Procedures.h"
#include "documents/DocumentForms.h"
#include "framework/FrameworkForms.h"
#include "masterdata/MasterDataForms.h"
#include "platform/HugePages.h"
#include "reports/ReportForms.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <memory>

namespace {

// The child: the start-up sequence after the login dialog, timed from the
// application object to the main window painted.
int startOnce(int argc, char **argv, const QString &link)
{
    QElapsedTimer timer;
    timer.start();
    QApplication app(argc, argv);
    installProcedures();
    registerFrameworkForms();
    registerMasterDataForms();
    registerDocumentForms();
    registerReportForms();
    auto system = std::make_unique<TDMSystem>();
    auto data = std::make_unique<TDmData>();
    data->ZembricADOSecurity1.LinkStr = link;
    data->ConnectDatabase();
    data->SetLoginGlobals();
    auto main = std::make_unique<TFrmMain>();
    main->showMaximized();
    QApplication::processEvents();
    const qint64 ms = timer.elapsed();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    QTextStream(stdout) << ms << ' ' << usage.ru_maxrss / 1024 << Qt::endl;
    main.reset();
    data.reset();
    system.reset();
    return 0;
}

void measure(SqlEngine engine, const QString &program)
{
    const int goods = ScaleBooks::envCount("NORVIK_SCALE_GOODS", 50000);
    const int partners = ScaleBooks::envCount("NORVIK_SCALE_PARTNERS", 10000);
    const int starts = ScaleBooks::envCount("NORVIK_BENCH_ITERATIONS", 5);
    QTemporaryDir dir;
    const ConnectionParams params = ScaleBooks::paramsFor(
        engine, dir.path(), QStringLiteral("norvik_bench_startup_%1").arg(QCoreApplication::applicationPid()));
    ScaleBooks::create(params, goods, partners, 0);
    std::vector<double> times;
    std::vector<double> memory;
    QTextStream out(stdout);
    for (int i = 0; i < starts; ++i) {
        QProcess child;
        child.start(program, {QStringLiteral("--start"), params.toLinkString()});
        child.waitForFinished(-1);
        const QStringList figures = QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' '));
        if (child.exitCode() != 0 || figures.size() != 2) {
            out << "start-up failed: " << child.readAllStandardError() << Qt::endl;
            break;
        }
        times.push_back(figures[0].toDouble());
        memory.push_back(figures[1].toDouble());
    }
    out << (engine == SqlEngine::SQLite ? "SQLite" : "PostgreSQL") << ": " << goods << " items, " << partners
        << " partners: start-up " << ScaleBooks::median(times) << " ms, peak " << ScaleBooks::median(memory)
        << " MiB (median of " << times.size() << ")" << Qt::endl;
    SqlConnection::dropDatabase(params);
}

} // namespace

int main(int argc, char **argv)
{
    HugePages::restartIfWanted(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && QByteArray(argv[1]) == "--start")
        return startOnce(argc, argv, QString::fromLocal8Bit(argv[2]));
    // --make FILE (or "postgres:<options> dbname=<name>"): only the books, for
    // timing starts by hand with --start.
    if (argc == 3 && QByteArray(argv[1]) == "--make") {
        QCoreApplication app(argc, argv);
        const QString target = QString::fromLocal8Bit(argv[2]);
        ScaleBooks::create(target.startsWith(QLatin1String("postgres:")) ? ConnectionParams::fromLinkString(target)
                                                                         : ConnectionParams::sqlite(target),
                           ScaleBooks::envCount("NORVIK_SCALE_GOODS", 50000),
                           ScaleBooks::envCount("NORVIK_SCALE_PARTNERS", 10000), 0);
        return 0;
    }
    QCoreApplication app(argc, argv);
    measure(SqlEngine::SQLite, QCoreApplication::applicationFilePath());
    if (!qEnvironmentVariable("NORVIK_PG").trimmed().isEmpty())
        measure(SqlEngine::PostgreSQL, QCoreApplication::applicationFilePath());
    return 0;
}
