#pragma once

#include "platform/SqlConnection.h"

#include <QString>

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

namespace SystemIni {

// The fixed text the DES key is generated from.
QString keyText();

// ini/System.ini beside the program, unless overridden.
QString path();
// Another file for the whole process (tests, --ini); empty restores the default.
void setPath(const QString &file);

// The folder "data" beside the program.
QString defaultDataFolder();

// A missing file or key reads as empty text. A value that cannot be
// deciphered raises CipherError.
ServerSettings read(const QString &file = path());
// Writes the four keys, creating the folder; the file is readable by its
// owner only. Raises Exception when it cannot be written.
void write(const ServerSettings &settings, const QString &file = path());

} // namespace SystemIni
