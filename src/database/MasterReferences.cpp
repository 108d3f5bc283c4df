/*
 * Decides whether a master-data row may be deleted by searching the other tables of the database
 * for its key or name. A fixed list says, per master table, which column is referred to and under
 * which column names other tables hold it. Every query goes through that list, so a table absent
 * from it is no master and its rows count as not in use. The search reads the live schema and
 * stops at the first hit.
 */
#include "MasterReferences.h"

#include "platform/SqlConnection.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>

namespace MasterReferences {

namespace {

struct Master
{
    const char *table;
    const char *referred;           // the column other tables hold
    QStringList referring;          // column names that hold it elsewhere
    QStringList unrelated;          // tables whose column of that name means something else
};

const QList<Master> &masters()
{
    // Built once and kept for the life of the program, so the pointers that find() hands out stay
    // valid. The referred column and the names holding it can differ: an AREA row is known by
    // LCODE but held as AREAID.
    static const QList<Master> list{
        {"GOODS", "GOODSID", {"GOODSID"}, {}},
        {"STORE", "STOREID", {"STOREID"}, {}},
        {"CLIENT", "CLIENTID", {"CLIENTID"}, {}},
        {"VENDOR", "VENDORID", {"VENDORID"}, {}},
        {"EMPLOY", "EMPID", {"EMPID"}, {}},
        {"EMPTYPE", "EMPTYPEID", {"EMPTYPEID"}, {}},
        {"BUMEN", "BUMENID", {"BUMENID"}, {}},
        {"YunShuDW", "YunShuDWID", {"YunShuDWID"}, {}},
        {"RUKUTYPE", "RUKUTYPEID", {"RUKUTYPEID"}, {}},
        {"chUKUTYPE", "CHUKUTYPEID", {"CHUKUTYPEID"}, {}},
        {"PAYTYPE", "PAYTYPEID", {"PAYTYPEID"}, {}},
        // A partner's BANKID is the number of its own bank account.
        {"BANK", "BANKID", {"BANKID"}, {"CLIENT", "VENDOR"}},
        {"AREA", "LCODE", {"AREAID"}, {}},
        {"UNIT", "UNITNAME", {"UNIT", "Unit1", "Unit2"}, {}},
        {"ChanDi", "ChanDiNAME", {"MAKEAREA", "ChanDi"}, {}},
        {"CaiZhi", "CaiZhiNAME", {"modelNAME", "CaiZhi"}, {}},
    };
    return list;
}

const Master *find(const QString &table)
{
    for (const Master &m : masters())
        if (table.compare(QLatin1String(m.table), Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

bool named(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

QString inUseMessage()
{
    return QStringLiteral("该记录已被其它资料或单据使用，不能删除！");
}

bool isMaster(const QString &table)
{
    return find(table) != nullptr;
}

QString referredColumn(const QString &table)
{
    const Master *m = find(table);
    return m ? QString::fromLatin1(m->referred) : QString();
}

bool inUse(SqlConnection &c, const QString &table, const QVariant &value)
{
    const Master *m = find(table);
    // A blank value counts as unused; otherwise it would match rows that simply left the column
    // empty.
    if (!m || value.isNull() || value.toString().trimmed().isEmpty())
        return false;
    const QString text = value.toString().trimmed();
    // The pickers' scratch rows hold keys for a moment only.
    static const QStringList scratch{QStringLiteral("SYSTEM")};
    const QSqlDatabase db = c.database();
    for (const QString &other : db.tables(QSql::Tables)) {
        // The master's own table is skipped because the row to be deleted holds the value itself
        // and would count as its own user.
        if (other.compare(QLatin1String(m->table), Qt::CaseInsensitive) == 0 || named(m->unrelated, other)
            || named(scratch, other))
            continue;
        const QSqlRecord columns = db.record(other);
        for (int i = 0; i < columns.count(); ++i) {
            const QString column = columns.fieldName(i);
            if (!named(m->referring, column))
                continue;
            // Table and column names come from the schema and cannot be bound, so they are put
            // into the text; the value is bound, trimmed.
            if (c.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(other, column), {text}).isValid())
                return true;
        }
    }
    return false;
}

} // namespace MasterReferences
