#include "accounting/AccountingForms.h"
#include "accounting/FinanceServices.h"
#include "core/AccountSetMaintenance.h"
#include "core/StockBooksWindows.h"
#include "core/SystemIni.h"
#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/UFormSplash.h"
#include "core/UFrmMain.h"
#include "core/Udlgbox.h"
#include "core/b_Global.h"
#include "database/AccountSet.h"
#include "database/Catalogue.h"
#include "database/DatabaseBackup.h"
#include "database/DemoData.h"
#include "database/Procedures.h"
#include "documents/DocumentForms.h"
#include "documents/MonthEndWindows.h"
#include "framework/FrameworkForms.h"
#include "masterdata/MasterDataForms.h"
#include "platform/ChineseUi.h"
#include "platform/Exceptions.h"
#include "platform/HugePages.h"
#include "platform/ProgramIcon.h"
#include "reports/LedgerReports.h"
#include "reports/ReportForms.h"
#include "platform/SqlConnection.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <memory>
#include <optional>

namespace {

// The catalogue's server given on the command line (--pg, --data), if any.
std::optional<ConnectionParams> serverOverride(const QCommandLineParser &args)
{
    if (args.isSet(QStringLiteral("pg")))
        return ConnectionParams::postgres(args.value(QStringLiteral("pg")), QStringLiteral("postgres"));
    if (!args.isSet(QStringLiteral("data")))
        return std::nullopt;
    const QDir data(QDir::current().absoluteFilePath(args.value(QStringLiteral("data"))));
    return ConnectionParams::sqlite(data.filePath(Catalogue::databaseName() + QStringLiteral(".db")));
}

// The command line of the program and of its administrator mode.
void addOptions(QCommandLineParser &args)
{
    args.setApplicationDescription(QStringLiteral("Trading, stock and accounting for steel companies"));
    args.addHelpOption();
    args.addVersionOption();
    args.addOption({QStringLiteral("data"),
                    QStringLiteral("Data folder of the SQLite databases, instead of the server settings."),
                    QStringLiteral("dir")});
    args.addOption({QStringLiteral("pg"),
                    QStringLiteral("Use PostgreSQL with these libpq options, instead of the server settings "
                                   "(no password here: libpq takes it from PGPASSWORD or ~/.pgpass)."),
                    QStringLiteral("options")});
    args.addOption({QStringLiteral("ini"), QStringLiteral("The server settings file (default: ini/System.ini "
                                                          "beside the program)."),
                    QStringLiteral("file")});
    args.addOption({QStringLiteral("configure-server"),
                    QStringLiteral("Write the server settings and exit: a data folder, or a PostgreSQL host[:port]."),
                    QStringLiteral("server")});
    args.addOption({QStringLiteral("sql-user"),
                    QStringLiteral("With --configure-server: the PostgreSQL role; its password is taken from the "
                                   "environment variable NORVIK_SQL_PASSWORD."),
                    QStringLiteral("user")});
    args.addOption({QStringLiteral("company-code"),
                    QStringLiteral("With --configure-server: the company's code in the catalogue."),
                    QStringLiteral("code")});
}

// --ini: another settings file.
void useSettingsFile(const QCommandLineParser &args)
{
    if (args.isSet(QStringLiteral("ini")))
        SystemIni::setPath(QDir::current().absoluteFilePath(args.value(QStringLiteral("ini"))));
}

// The administrator mode needs no display: it is told apart before the
// application object is made.
bool wantsConfigure(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--configure-server" || arg.startsWith("--configure-server="))
            return true;
    }
    return false;
}

// --configure-server: writes ini/System.ini without a window.
int configureServer(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("norvik"));
    QCommandLineParser args;
    addOptions(args);
    args.process(app);
    useSettingsFile(args);
    ServerSettings settings;
    settings.serverName = args.value(QStringLiteral("configure-server"));
    settings.sqlUserId = args.value(QStringLiteral("sql-user"));
    // A password on the command line is visible to every local user.
    settings.sqlPassword = qEnvironmentVariable("NORVIK_SQL_PASSWORD");
    settings.companyCode = args.value(QStringLiteral("company-code"));
    try {
        SystemIni::write(settings);
    } catch (const Exception &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "Wrote the server settings to " << SystemIni::path() << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (wantsConfigure(argc, argv))
        return configureServer(argc, argv);
    // A month's report on huge pages where the kernel gives them: may
    // start the program again, so before anything else is made.
    HugePages::restartIfWanted(argv);

    // 1. The application object and its title.
    ChineseUi::prepareEnvironment();
    NorvikApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("norvik"));
    // The last login user is kept under this organisation's settings.
    QCoreApplication::setOrganizationName(QStringLiteral("Zembric"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NORVIK_VERSION));
    // Not the display name: the window manager would add it to every
    // caption, a box's "提示" as well as the title itself.
    DialogService::setDefaultCaption(ApplicationTitle());
    QApplication::setWindowIcon(programIcon());

    QCommandLineParser args;
    addOptions(args);
    args.process(app);
    installProcedures();
    // Each subsystem registers the forms the menu opens by name.
    registerFrameworkForms();
    registerMasterDataForms();
    registerDocumentForms();
    registerMonthEndWindows();
    registerStockBooksWindows();
    registerAccountSetMaintenance();
    registerReportForms();
    registerAccountingForms();
    // The ledger reports pick accounts through the accounting chart.
    LedgerReports::setAccountPicker([] {
        ShowChartOfAccounts(3);
        return PickedAccountCode;
    });
    useSettingsFile(args);

    const std::optional<ConnectionParams> override = serverOverride(args);
    if (override && override->engine == SqlEngine::PostgreSQL
        && override->pgOptions.contains(QRegularExpression(QStringLiteral("(^|\\s)password\\s*="),
                                                           QRegularExpression::CaseInsensitiveOption))) {
        QTextStream(stderr) << QStringLiteral("命令行上不能给出数据库密码（其他用户能看到）；请用环境变量 PGPASSWORD "
                                              "或 ~/.pgpass，或在服务器设置中保存。")
                            << Qt::endl;
        return 1;
    }
    // A damaged settings or catalogue file has been shown; nothing was
    // opened or created.
    QString created;
    if (!PrepareServer(override, &created))
        return 1;
    if (!created.isEmpty())
        QTextStream(stdout) << created << Qt::endl;

    // 2. The splash, painted before the slow steps.
    auto splash = std::make_unique<TFormSplash>();
    ShowAndPaint(splash.get());
    // 3. The global module with Global and the exception handler; 4. the data module.
    auto dmSystem = std::make_unique<TDMSystem>();
    auto dmData = std::make_unique<TDmData>();
    // 5.
    splash.reset();

    int result = 0;
    std::unique_ptr<TFrmMain> mainWindow;
    // 重新登录 ends a session and starts the next one at the login.
    for (bool again = true; again;) {
        again = false;
        try {
            // 6, 7. No login: the program ends without a connection.
            dmData->ZembricADOSecurity1.ServerOverride = override;
            if (!dmData->ZembricADOSecurity1.Login()) {
                dmData.reset();
                dmSystem.reset();
                return 0;
            }
            // 8a, 8b. The look-ups of large books and the first look over an
            // SQLite file take a second: the wait window stands meanwhile,
            // where nothing would be painted once the login closed.
            RunWithWaitBox(QStringLiteral("正在准备数据......"), [&] {
                dmData->ConnectDatabase();
                // What a killed backup or restore left behind goes now; the
                // start does not depend on it.
                try {
                    DatabaseBackup::cleanLeftovers(dmData->cntRemote->params());
                } catch (const std::exception &) {
                }
                dmData->SetLoginGlobals();
            });
            // 8c. The main window, then the two alarm windows. The window is
            // painted before the alarms read the books: mapped and not
            // painted, it would stand black meanwhile.
            mainWindow = std::make_unique<TFrmMain>();
            mainWindow->showMaximized();
            ShowAndPaint(mainWindow.get());
            ShowStartupAlarms();
        } catch (const std::exception &e) {
            // A failed start-up ends the program after showing why.
            dmSystem->ApplicationEvents1Exception(e);
            result = 1;
        }
        // 8e.
        if (mainWindow)
            result = app.exec();
        again = mainWindow && mainWindow->reloginWanted();
        mainWindow.reset();
        if (again) {
            // The alarm windows and whatever else the session left open go with it.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            dmData.reset();
            SystemInfo.clear();
            dmData = std::make_unique<TDmData>();
        }
    }

    // Reverse order of creation; Global outlives every window and module.
    mainWindow.reset();
    dmData.reset();
    dmSystem.reset();
    SystemInfo.clear();
    return result;
}
