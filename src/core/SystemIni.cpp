#include "SystemIni.h"

#include "database/Catalogue.h"
#include "platform/Cipher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

QString g_path;

const QString Section = QStringLiteral("Net/");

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
        const QString folder = name.isEmpty() ? SystemIni::defaultDataFolder()
                                              : QDir(programFolder()).absoluteFilePath(name);
        return ConnectionParams::sqlite(QDir(folder).filePath(Catalogue::databaseName() + QStringLiteral(".db")));
    }
    // host[:port]; a bare IPv6 address has more than one colon and no port.
    QString host = name;
    QString port;
    if (name.count(QLatin1Char(':')) == 1) {
        const int colon = name.indexOf(QLatin1Char(':'));
        host = name.left(colon);
        port = name.mid(colon + 1);
    }
    QStringList options{quotedOption(QStringLiteral("host"), host)};
    if (!port.isEmpty())
        options << quotedOption(QStringLiteral("port"), port);
    if (!sqlUserId.trimmed().isEmpty()) {
        options << quotedOption(QStringLiteral("user"), sqlUserId.trimmed());
        options << quotedOption(QStringLiteral("password"), sqlPassword);
    }
    return ConnectionParams::postgres(options.join(QLatin1Char(' ')), QStringLiteral("postgres"));
}

namespace SystemIni {

QString keyText()
{
    return QStringLiteral("Qtlvmx483920175640318");
}

QString path()
{
    return g_path.isEmpty() ? QDir(programFolder()).filePath(QStringLiteral("ini/System.ini")) : g_path;
}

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
    QSettings ini(file, QSettings::IniFormat);
    const QByteArray key = Cipher::keyFromText(keyText());
    const auto deciphered = [&](const char *name) {
        return Cipher::decryptString(ini.value(Section + QLatin1String(name)).toString(), key);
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
    const auto enciphered = [&](const QString &value) {
        return value.isEmpty() ? QString() : Cipher::encryptString(value, key);
    };
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The file holds the database password: create it private before
    // anything is written into it.
    {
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
        ini.sync();
        if (ini.status() != QSettings::NoError)
            throw Exception(QStringLiteral("Cannot write %1.").arg(file));
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace SystemIni
