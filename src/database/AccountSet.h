#pragma once

#include "platform/SqlConnection.h"

#include <QDate>
#include <QString>

// What a new account set starts with.
struct AccountSetInfo
{
    QString dbName;                     // database (file) name, up to 20 characters
    QString fullName;                   // shown in the login list
    QString companyName;                // ACCINFO.DANWEINAME
    QString addressPhone;               // ACCINFO.ADDRESSPHONE
    QString bank;                       // ACCINFO.BANK
    QDate startDate;                    // first stock and accounting period; today when null
    QString softFlag = QStringLiteral("NORVIKXP");
    QString companyCode;
};

namespace AccountSet {

// The schema component of account-set databases.
inline QString component() { return QStringLiteral("accountset"); }

// Where the account set `dbName` lives beside the given database of the server.
ConnectionParams params(const ConnectionParams &server, const QString &dbName);

// Creates the account set's database at `where` when missing and brings its schema up
// to date; a database that had no schema yet gets its seed rows and the
// settings of info. Returns true when the account set was set up now; a
// second run changes nothing and returns false.
bool create(const ConnectionParams &where, const AccountSetInfo &info);

// Brings an open account set's schema up to date; returns the files run.
int upgrade(SqlConnection &connection);

// YYYYMM of a date, as the period options store it.
QString period(const QDate &date);

} // namespace AccountSet
