#include "database/DemoData.h"
#include "database/Procedures.h"
#include "platform/Exceptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace {

// The database the program works against: a data folder on SQLite, or a
// PostgreSQL server given by libpq options.
ConnectionParams serverParams(const QCommandLineParser &args)
{
    if (args.isSet(QStringLiteral("pg")))
        return ConnectionParams::postgres(args.value(QStringLiteral("pg")), QStringLiteral("postgres"));
    const QDir data(QDir::current().absoluteFilePath(args.value(QStringLiteral("data"))));
    QDir().mkpath(data.absolutePath());
    return ConnectionParams::sqlite(data.filePath(QStringLiteral("zivadevav.db")));
}

QString describe(const DemoData::Outcome &outcome, const AccountSetInfo &info)
{
    if (!outcome.demoGenerated)
        return QStringLiteral("Found account set %1 (%2).").arg(info.dbName, info.fullName);
    const DemoCounts &c = outcome.counts;
    return QStringLiteral("Created %1account set %2 (%3) with %4 goods, %5 categories, %6 stores, "
                          "%7 clients, %8 vendors and %9 employees.")
        .arg(outcome.catalogueCreated ? QStringLiteral("the catalogue and the demo ") : QStringLiteral("the demo "),
             info.dbName, info.fullName)
        .arg(c.goods).arg(c.categories).arg(c.stores).arg(c.clients).arg(c.vendors).arg(c.employees);
}

} // namespace

int main(int argc, char **argv)
{
    // No window yet: the program sets up its data and reports. The login
    // window will need a QApplication here.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("norvik"));

    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("Trading, stock and accounting for steel companies"));
    args.addHelpOption();
    args.addOption({QStringLiteral("data"), QStringLiteral("Data folder of the SQLite databases."),
                    QStringLiteral("dir"), QStringLiteral("data")});
    args.addOption({QStringLiteral("pg"), QStringLiteral("Use PostgreSQL with these libpq options."),
                    QStringLiteral("options")});
    args.process(app);

    installProcedures();
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        const DemoData::Outcome outcome = DemoData::ensureDemo(serverParams(args));
        out << describe(outcome, DemoData::accountSetInfo()) << Qt::endl;
    } catch (const Exception &e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
