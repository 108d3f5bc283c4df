#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/UFormSplash.h"
#include "core/Udlgbox.h"
#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "database/Catalogue.h"
#include "database/DemoData.h"
#include "database/Procedures.h"
#include "platform/Exceptions.h"
#include "platform/SqlConnection.h"

#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

#include <memory>

namespace {

// Where the catalogue lives: a data folder on SQLite, or a PostgreSQL server.
ConnectionParams serverParams(const QCommandLineParser &args)
{
    if (args.isSet(QStringLiteral("pg")))
        return ConnectionParams::postgres(args.value(QStringLiteral("pg")), QStringLiteral("postgres"));
    const QDir data(QDir::current().absoluteFilePath(args.value(QStringLiteral("data"))));
    QDir().mkpath(data.absolutePath());
    return ConnectionParams::sqlite(data.filePath(QStringLiteral("zivadevav.db")));
}

// Until the login window exists: the administrator logs into the first
// account set of the catalogue on today's date.
bool StandInLogin(TZembricADOSecurity &security, const ConnectionParams &server)
{
    Catalogue catalogue(Catalogue::params(server));
    catalogue.open();
    const auto sets = catalogue.accountSets(security.ProgName);
    if (sets.isEmpty())
        return false;
    const ConnectionParams where = AccountSet::params(server, sets.first().dbname);
    SqlConnection account(where);
    account.open();
    security.DbName = sets.first().dbname;
    security.FullName = sets.first().fullname;
    security.LinkStr = where.toLinkString();
    security.UserID = QStringLiteral("0001");
    security.UserName = account.scalar(QStringLiteral("SELECT User_Name FROM Users WHERE UserID = ?"),
                                       {security.UserID}).toString();
    security.SYSDATE = QDateTime(QDate::currentDate(), QTime());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // 1. The application object and its title.
    NorvikApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("norvik"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NORVIK_VERSION));
    QGuiApplication::setApplicationDisplayName(ApplicationTitle());

    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("Trading, stock and accounting for steel companies"));
    args.addHelpOption();
    args.addVersionOption();
    args.addOption({QStringLiteral("data"), QStringLiteral("Data folder of the SQLite databases."),
                    QStringLiteral("dir"), QStringLiteral("data")});
    args.addOption({QStringLiteral("pg"), QStringLiteral("Use PostgreSQL with these libpq options."),
                    QStringLiteral("options")});
    args.process(app);
    installProcedures();

    QTextStream out(stdout);
    const ConnectionParams server = serverParams(args);
    try {
        const auto outcome = DemoData::ensureDemo(server);
        if (outcome.demoGenerated)
            out << "Created the demo account set " << DemoData::accountSetInfo().fullName << Qt::endl;
    } catch (const Exception &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return 1;
    }

    // 2. The splash, painted before the slow steps.
    auto splash = std::make_unique<TFormSplash>();
    ShowAndPaint(splash.get());
    // 3. The global module with Global and the exception handler; 4. the data module.
    auto dmSystem = std::make_unique<TDMSystem>();
    auto dmData = std::make_unique<TDmData>();
    // 5.
    splash.reset();

    int result = 0;
    try {
        // 6, 7. No login: the program ends without a connection.
        if (!StandInLogin(dmData->ZembricADOSecurity1, server)) {
            dmData.reset();
            dmSystem.reset();
            return 0;
        }
        // 8a, 8b.
        dmData->ConnectDatabase();
        dmData->SetLoginGlobals();
        out << "Logged in as " << SystemInfo.LoginUserName << " (" << SystemInfo.LoginUserID << ") to "
            << dmData->ZembricADOSecurity1.FullName << ", stock period " << SystemInfo.CurYYYYMM << Qt::endl;
        // The main window and the alarm windows are not built yet; the
        // message loop would have nothing to show.
    } catch (const std::exception &e) {
        // A failed start-up ends the program after showing why.
        dmSystem->ApplicationEvents1Exception(e);
        result = 1;
    }

    // Reverse order of creation; Global outlives every window and module.
    dmData.reset();
    dmSystem.reset();
    SystemInfo.clear();
    return result;
}
