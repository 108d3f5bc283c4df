#pragma once

#include "platform/Exceptions.h"
#include "platform/SqlConnection.h"

#include <QString>

#include <optional>

// The connection settings of ini/System.ini, section [Net], as plain text.
// SqlServerName, SqlUserID and SqlMiMa are stored enciphered, CompanyCode
// as it is.
struct ServerSettings
{
    // Empty, or a folder: the embedded SQLite data folder (empty means the
    // folder "data" beside the program; a relative folder is taken from the
    // program's folder). Anything else: a PostgreSQL host, with ":port".
    QString serverName;
    QString sqlUserId;          // PostgreSQL role; empty: libpq's default
    QString sqlPassword;
    QString companyCode;        // selects this company's account sets

    bool usesDataFolder() const;
    // Where the account sets live: for SQLite a file in the data folder,
    // for PostgreSQL the server's maintenance database.
    ConnectionParams serverParams() const;
};

// The settings file is there but of no use; the message names the file
// and what to do.
class SettingsFileError : public Exception
{
public:
    SettingsFileError(const QString &file, const QString &reason);
};

namespace SystemIni {

// The fixed text the DES key is generated from.
QString keyText();

// ini/System.ini beside the program, unless overridden.
QString path();
// Another file for the whole process (tests, --ini); empty restores the default.
void setPath(const QString &file);

// The folder "data" beside the program.
QString defaultDataFolder();

// A missing file reads as empty settings (the embedded data folder). A file
// that exists but cannot be read, is not an INI text, lacks a key of [Net]
// or holds a value that cannot be deciphered raises SettingsFileError: the
// program must not quietly work on another database then.
ServerSettings read(const QString &file = path());
// Writes the four keys, creating the folder; the file is readable by its
// owner only. Raises Exception when it cannot be written.
void write(const ServerSettings &settings, const QString &file = path());

} // namespace SystemIni

// Before the login: the server that start-up works with, the command line's
// or the settings file's. On embedded databases the catalogue and the demo
// company are made when missing. A damaged settings or catalogue file is
// shown in an error box naming it and ends the start (empty result) before
// anything is created; a damaged demo file is shown and the other account
// sets stay usable. `created` gets a line for a newly made demo company.
std::optional<ConnectionParams> PrepareServer(const std::optional<ConnectionParams> &override, QString *created = nullptr);
