#include "AccountSet.h"

#include "BillTables.h"
#include "BillView.h"
#include "Schema.h"

namespace {

void applySettings(SqlConnection &conn, const AccountSetInfo &info)
{
    const QDate start = info.startDate.isValid() ? info.startDate : QDate::currentDate();
    const QString period = AccountSet::period(start);
    conn.exec(QStringLiteral("UPDATE ACCINFO SET DANWEINAME = ?, ADDRESSPHONE = ?, BANK = ?, "
                             "STARTDATE = ?, CW_STARTDATE = ?, CW_STARTYYYYMM = ? WHERE GUID = '0001'"),
              {info.companyName, info.addressPhone, info.bank, start, start, period});
    const QString setOption = QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = ?");
    conn.exec(setOption, {period, QStringLiteral("YYYYMM")});
    conn.exec(setOption, {period, QStringLiteral("CW_YYYYMM")});
    conn.exec(QStringLiteral("UPDATE DanWei SET 单位名称 = ? WHERE 单位编码 = '0001'"), {info.companyName});
}

} // namespace

namespace AccountSet {

ConnectionParams params(const ConnectionParams &server, const QString &dbName)
{
    // PostgreSQL keeps unquoted database names in lower case.
    return server.withDatabase(server.engine == SqlEngine::PostgreSQL ? dbName.toLower() : dbName);
}

QString period(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMM"));
}

int upgrade(SqlConnection &connection)
{
    const int ran = Schema::upgrade(connection, component());
    const int made = BillTables::create(connection);
    // The bill list follows the catalogue and the tables now present.
    if (ran > 0 || made > 0)
        BillView::rebuild(connection);
    return ran;
}

bool create(const ConnectionParams &where, const AccountSetInfo &info)
{
    if (!SqlConnection::databaseExists(where))
        SqlConnection::createDatabase(where);
    SqlConnection conn(where);
    conn.open();
    // Schema, seed rows and settings together: a run that dies half-way
    // leaves an empty database that the next run sets up again.
    TransactionScope scope(conn);
    const bool fresh = Schema::version(conn, component()) == 0;
    upgrade(conn);
    if (fresh)
        applySettings(conn, info);
    scope.commit();
    return fresh;
}

} // namespace AccountSet
