/*
 * Loads and saves the server settings, turns them into connection parameters and prepares the
 * server before login. SystemIni::read() checks and deciphers the file,
 * ServerSettings::serverParams() decides between an SQLite file and a PostgreSQL server, and
 * PrepareServer() uses the result to open the catalogue and make the demo company where that is
 * allowed. read() and write() must agree on the key text, the section and the key names. setPath()
 * has to come before the first read that should use the other file.
 */
#include "SystemIni.h"

#include "b_Global.h"
#include "database/Catalogue.h"
#include "database/DemoData.h"
#include "platform/Cipher.h"
#include "platform/DialogService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// Empty stands for the default file beside the program; path() makes that choice at each call.
QString g_path;

// QSettings takes the part before the slash as the section, so "Net/SqlUserID" is the key
// SqlUserID in [Net].
const QString Section = QStringLiteral("Net/");

// Builds one key='value' pair of a libpq connection string. Backslashes are doubled before
// apostrophes are escaped; the other way round, the backslash added for an apostrophe would be
// doubled too. The value a'b\c becomes 'a\'b\\c'.
QString quotedOption(const QString &key, const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return key + QStringLiteral("='") + escaped + QLatin1Char('\'');
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace

// A name with a slash, a backslash or a leading dot is a folder by its form. A plain name such as
// "books" is one only while a directory of that name exists beside the program; otherwise it is
// taken as a host.
bool ServerSettings::usesDataFolder() const
{
    const QString name = serverName.trimmed();
    return name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.startsWith(QLatin1Char('.')) || QFileInfo(QDir(programFolder()), name).isDir();
}

ConnectionParams ServerSettings::serverParams() const
{
    const QString name = serverName.trimmed();
    if (usesDataFolder()) {
        // absoluteFilePath() leaves an absolute folder as it is and puts a relative one under the
        // program's folder.
        const QString folder = name.isEmpty() ? SystemIni::defaultDataFolder()
                                              : QDir(programFolder()).absoluteFilePath(name);
        return ConnectionParams::sqlite(QDir(folder).filePath(Catalogue::databaseName() + QStringLiteral(".db")));
    }
    // host[:port]; a bare IPv6 address has more than one colon and no port.
    QString host = name;
    QString port;
    // "db1:5433" is split into host "db1" and port "5433", while "::1" has two colons and stays
    // whole as the host.
    if (name.count(QLatin1Char(':')) == 1) {
        const int colon = name.indexOf(QLatin1Char(':'));
        host = name.left(colon);
        port = name.mid(colon + 1);
    }
    QStringList options{quotedOption(QStringLiteral("host"), host)};
    if (!port.isEmpty())
        options << quotedOption(QStringLiteral("port"), port);
    // Without a user name the password is left out as well. The user name is trimmed, but the
    // password goes in as stored, because blanks may belong to it.
    if (!sqlUserId.trimmed().isEmpty()) {
        options << quotedOption(QStringLiteral("user"), sqlUserId.trimmed());
        options << quotedOption(QStringLiteral("password"), sqlPassword);
    }
    return ConnectionParams::postgres(options.join(QLatin1Char(' ')), QStringLiteral("postgres"));
}

SettingsFileError::SettingsFileError(const QString &file, const QString &reason)
    : Exception(QStringLiteral("连接设置文件“%1”已损坏或无法读取（%2）。\n请在登录窗口点“设置”重新保存服务器设置，"
                               "或从备份恢复该文件；在此之前系统不连接任何数据库。")
                    .arg(QDir::toNativeSeparators(file), reason),
                QStringLiteral("ESettingsFile"))
{
}

namespace SystemIni {

// read() and write() both make their key from this text. After a change to it, values enciphered
// with the former text can no longer be read back properly.
QString keyText()
{
    return QStringLiteral("Qtlvmx483920175640318");
}

QString path()
{
    return g_path.isEmpty() ? QDir(programFolder()).filePath(QStringLiteral("ini/System.ini")) : g_path;
}

// The default arguments of read() and write() call path() each time, so a new file counts from the
// next call on.
void setPath(const QString &file)
{
    g_path = file;
}

QString defaultDataFolder()
{
    return QDir(programFolder()).filePath(QStringLiteral("data"));
}

ServerSettings read(const QString &file)
{
    if (!QFileInfo::exists(file))
        return {};
    {
        // QSettings accepts an empty file as valid settings without keys, so the raw bytes are
        // checked first. The block closes the file again before QSettings opens it.
        QFile raw(file);
        if (!raw.open(QIODevice::ReadOnly))
            throw SettingsFileError(file, QStringLiteral("无法读取：") + raw.errorString());
        const QByteArray bytes = raw.readAll();
        if (bytes.trimmed().isEmpty())
            throw SettingsFileError(file, QStringLiteral("文件是空的"));
        if (bytes.contains('\0'))
            throw SettingsFileError(file, QStringLiteral("不是文本文件"));
    }
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw SettingsFileError(file, QStringLiteral("格式错误"));
    // Each key must be present but may be empty: write() stores an empty value for a setting that
    // is not filled in.
    for (const char *name : {"SqlServerName", "SqlUserID", "SqlMiMa", "CompanyCode"})
        if (!ini.contains(Section + QLatin1String(name)))
            throw SettingsFileError(file, QStringLiteral("[Net]节中缺少%1").arg(QLatin1String(name)));
    const QByteArray key = Cipher::keyFromText(keyText());
    // Turns a cipher error into a SettingsFileError naming the key concerned, so that callers meet
    // one kind of error for a damaged file.
    const auto deciphered = [&](const char *name) {
        try {
            return Cipher::decryptString(ini.value(Section + QLatin1String(name)).toString(), key);
        } catch (const CipherError &) {
            throw SettingsFileError(file, QStringLiteral("%1无法解密").arg(QLatin1String(name)));
        }
    };
    ServerSettings s;
    s.serverName = deciphered("SqlServerName");
    s.sqlUserId = deciphered("SqlUserID");
    s.sqlPassword = deciphered("SqlMiMa");
    s.companyCode = ini.value(Section + QStringLiteral("CompanyCode")).toString();
    return s;
}

void write(const ServerSettings &settings, const QString &file)
{
    const QByteArray key = Cipher::keyFromText(keyText());
    // An empty setting is stored as empty text and not enciphered.
    const auto enciphered = [&](const QString &value) {
        return value.isEmpty() ? QString() : Cipher::encryptString(value, key);
    };
    // The result is not looked at here; a folder that could not be made shows up as the failed
    // open below.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The file holds the database password: create it private before
    // anything is written into it.
    {
        // ReadWrite creates a missing file and keeps the content of one that is already there.
        QFile f(file);
        if (!f.open(QIODevice::ReadWrite))
            throw Exception(QStringLiteral("Cannot write %1: %2").arg(file, f.errorString()));
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue(Section + QStringLiteral("SqlServerName"), enciphered(settings.serverName));
        ini.setValue(Section + QStringLiteral("SqlUserID"), enciphered(settings.sqlUserId));
        ini.setValue(Section + QStringLiteral("SqlMiMa"), enciphered(settings.sqlPassword));
        ini.setValue(Section + QStringLiteral("CompanyCode"), settings.companyCode);
        // Forces the save now, so that status() can report a failure. Left to the destructor, a
        // failed save would go unnoticed.
        ini.sync();
        if (ini.status() != QSettings::NoError)
            throw Exception(QStringLiteral("Cannot write %1.").arg(file));
    }
    // QSettings may save by putting a new file in place of the old one, so the permissions are set
    // once more.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace SystemIni

std::optional<ConnectionParams> PrepareServer(const std::optional<ConnectionParams> &override, QString *created)
{
    DialogRequest box;
    box.icon = DialogIcon::Error;
    box.caption = ApplicationTitle();
    ConnectionParams server;
    try {
        // With a server from the command line the settings file is not read at all, so a damaged
        // one cannot stop the start then.
        server = override ? *override : SystemIni::read().serverParams();
    } catch (const Exception &e) {
        box.text = e.message();
        DialogService::instance().show(box);
        return std::nullopt;
    }
    // The demo company is made on the embedded databases and on a server
    // named on the command line, never on the configured server.
    if (!override && server.engine != SqlEngine::SQLite)
        return server;
    const ConnectionParams catalogue = Catalogue::params(server);
    try {
        // SQLite creates a missing database file but not the folders above it.
        if (server.engine == SqlEngine::SQLite)
            QDir().mkpath(QFileInfo(server.database).absolutePath());
        // The catalogue alone first: without it no account set can be chosen.
        Catalogue(catalogue).open();
    } catch (const Exception &e) {
        box.text = e.message() + QStringLiteral("\n（帐套目录）");
        DialogService::instance().show(box);
        return std::nullopt;
    }
    try {
        const auto outcome = DemoData::ensureDemo(server);
        // The caller may pass no `created`; the text is written only when a demo company was made
        // in this call.
        if (outcome.demoGenerated && created)
            *created = QStringLiteral("Created the demo account set ") + DemoData::accountSetInfo().fullName;
    } catch (const Exception &e) {
        // Unlike the failures above, this one does not end the start: the box becomes a warning
        // and the server is still returned.
        box.icon = DialogIcon::Warning;
        box.text = e.message() + QStringLiteral("\n演示帐套暂不能使用，其他帐套不受影响。");
        DialogService::instance().show(box);
    }
    return server;
}
