#pragma once

#include "platform/SqlConnection.h"

#include <QList>
#include <QString>

#include <optional>

// One account set as the catalogue lists it.
struct AccountSetEntry
{
    QString dbname;
    QString fullname;
    QString softFlag;
    QString companyCode;
};

// The master catalogue `zivadevav`: the list of the company's account sets.
// On SQLite it is the file zivadevav.db in the data folder, beside one file
// per account set; on PostgreSQL a database of its own on the same server.
class Catalogue
{
public:
    static QString databaseName() { return QStringLiteral("zivadevav"); }
    // The catalogue's place, given the place of any database of the server
    // (on SQLite: of any file in the data folder).
    static ConnectionParams params(const ConnectionParams &server);

    // The catalogue at the given place (usually params(server)).
    explicit Catalogue(const ConnectionParams &where);

    // Opens the catalogue, creating it first when it is missing, and brings
    // its schema up to date. Returns true when it was created now.
    bool open();
    SqlConnection &connection() { return m_connection; }

    // Rows of the given edition flag (all when empty), by dbname.
    QList<AccountSetEntry> accountSets(const QString &softFlag = {});
    std::optional<AccountSetEntry> find(const QString &dbname);
    void add(const AccountSetEntry &entry);

private:
    SqlConnection m_connection;
};
