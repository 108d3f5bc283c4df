#include "KeyProcedures.h"

#include "ProcedureRegistry.h"
#include "stock/StockCommon.h"
#include "platform/SqlConnection.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

// Row keys: an 8-digit zero-padded serial per table ("00000001"), in the
// 20 characters the callers read back.
constexpr int KeyDigits = 8;
// Dictionary keys: two or four digits, growing to at most ten characters.
// Codes of new steel items: the category code without its points and a
// 5-digit serial ("01.03" -> "010300001"), as the demo account set numbers them.
constexpr int GoodsCodeDigits = 5;
constexpr int GoodsCodeLength = 50;
// Bill numbers: prefix, period, 4-digit serial (see billNumber()).
constexpr int BillSerialDigits = 4;

const QString RootCategory = QStringLiteral("00");

QString text(const ProcedureContext &c, const char *param)
{
    return c.text(QString::fromLatin1(param));
}

// Table names arrive as parameters and end up in SQL text: only plain
// identifiers pass.
QString tableName(const ProcedureContext &c, const char *param)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString name = text(c, param).trimmed();
    if (!identifier.match(name).hasMatch())
        throw SqlError(QStringLiteral("Invalid table name '%1': only letters, digits and '_' are allowed.")
                           .arg(name));
    return name;
}

bool isStored(SqlConnection &conn, const QString &table, const QString &column, const QString &value)
{
    return conn.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, column), {value}).isValid();
}

bool allDigits(QStringView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar ch) {
        return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    });
}

// How the engine's catalogue spells a table created with an unquoted name.
QString catalogueName(SqlConnection &conn, const QString &table)
{
    return conn.isPostgres() ? table.toLower() : table;
}

// The column the keys of `table` go into: its primary key when that is one
// column, its ITEMNO when lines are keyed by bill and line. Empty when the
// table does not exist (the name then only names a counter) or is keyed
// otherwise.
QString keyColumn(SqlConnection &conn, const QString &table)
{
    const QSqlIndex primary = conn.database().primaryIndex(catalogueName(conn, table));
    if (primary.count() == 1)
        return primary.fieldName(0);
    for (int i = 0; i < primary.count(); ++i)
        if (primary.fieldName(i).compare(QLatin1String("ITEMNO"), Qt::CaseInsensitive) == 0)
            return primary.fieldName(i);
    return {};
}

// The table's CODE column as the engine spells it; empty when there is none.
QString codeColumn(SqlConnection &conn, const QString &table)
{
    const QSqlRecord record = conn.database().record(catalogueName(conn, table));
    const int at = record.indexOf(QStringLiteral("CODE"));
    return at < 0 ? QString() : record.fieldName(at);
}

// A run of values "<stem><serial>" kept in one column. The serial comes from
// a counter row (safe against concurrent callers) and is zero-padded to
// `width` digits; it grows past the width rather than repeat, up to
// `maxLength` characters in all. A value already stored in the column is
// skipped, so rows written by an import or by hand never collide with a
// drawn one.
struct SerialColumn
{
    QString counter;
    QString table;
    QString column;         // empty: no column to consult, the counter alone decides
    QString stem;
    int width = 0;
    int maxLength = 0;

    QString draw(const ProcedureContext &c) const
    {
        if (!column.isEmpty())
            startAfterStored(c.connection());
        for (;;) {
            const QString value = stem + QStringLiteral("%1").arg(c.nextCounter(counter), width, 10, QLatin1Char('0'));
            if (value.size() > maxLength)
                throw SqlError(QStringLiteral("No free value of at most %1 characters left for %2.")
                                   .arg(maxLength)
                                   .arg(counter));
            if (column.isEmpty() || !isStored(c.connection(), table, column, value))
                return value;
        }
    }

    // A counter used for the first time starts after the highest serial of
    // the same stem and width already stored, instead of stepping over the
    // stored values one call at a time.
    void startAfterStored(SqlConnection &conn) const
    {
        const QString counterTable = QString::fromLatin1(CounterTable);
        if (conn.scalar(QStringLiteral("SELECT CounterValue FROM %1 WHERE CounterName = ?").arg(counterTable), {counter})
                .isValid())
            return;
        QString sql = QStringLiteral("SELECT %1 FROM %2").arg(column, table);
        QVariantList values;
        if (!stem.isEmpty()) {
            sql += QStringLiteral(" WHERE SUBSTR(%1, 1, ?) = ?").arg(column);
            values << int(stem.size()) << stem;
        }
        qint64 highest = 0;
        QSqlQuery stored = conn.exec(sql, values);
        while (stored.next()) {
            const QString value = stored.value(0).toString();
            const QStringView serial = QStringView(value).mid(stem.size());
            if (value.startsWith(stem) && serial.size() == width && allDigits(serial))
                highest = std::max(highest, serial.toLongLong());
        }
        // A concurrent first user inserts the same start; the later insert does nothing.
        conn.exec(QStringLiteral("INSERT INTO %1 (CounterName, CounterValue) VALUES (?, ?) ON CONFLICT DO NOTHING")
                      .arg(counterTable),
                  {counter, highest});
    }
};

// Keys share one counter per table, named after the table in capitals.
QString drawKey(const ProcedureContext &c, const QString &table, int width, int maxLength)
{
    return SerialColumn{table.toUpper(), table, keyColumn(c.connection(), table), {}, width, maxLength}.draw(c);
}

// Codes count per table and stem: "GOODS.CODE:0103", "STOREXSCKM.CODE:XK201603".
SerialColumn codeSerial(const QString &table, const QString &column, const QString &stem, int width,
                        int maxLength)
{
    return {table.toUpper() + QStringLiteral(".CODE:") + stem, table, column, stem, width, maxLength};
}

QString requireCodeColumn(SqlConnection &conn, const QString &table)
{
    const QString column = codeColumn(conn, table);
    if (column.isEmpty())
        throw SqlError(QStringLiteral("Table %1 does not exist or has no CODE column.").arg(table));
    return column;
}

// --- the procedures ---

// GETKEYVALUE, GETKEYVALUE00 and GETKEYVALUE4 differ in their parameter
// sizes only; the key is zero-padded to `width` ("01", "0001") and grows
// past it ("100") up to the output's size, which the shortest key column of
// the tables drawing from it holds (warehouse and stock-type keys: 10).
Procedure keyProcedure(const ProcedureContract<KeyCall::Table, KeyCall::KeyOut> &contract, int width)
{
    const ProcedureParam output = contract.params().last();
    return contract.procedure(
        [=](ProcedureContext &c) {
            c.setOutput(output.name, drawKey(c, tableName(c, "@TABLENAME"), width, output.size));
        },
        true);
}

// The code and the key of a new steel item of a category; both empty when
// the category does not exist.
void newItemCodeAndKey(ProcedureContext &c)
{
    const QString table = tableName(c, "@TABLENAME");
    const QString category = text(c, "@Lcode");
    QString code;
    QString key;
    if (!category.isEmpty() && isStored(c.connection(), QStringLiteral("GoodsTypeNew"), QStringLiteral("LCODE"), category)) {
        const QString stem = QString(category).remove(QLatin1Char('.'));
        code = codeSerial(table, codeColumn(c.connection(), table), stem, GoodsCodeDigits, GoodsCodeLength).draw(c);
        key = drawKey(c, table, KeyDigits, KeyLength);
    }
    c.setOutput(QStringLiteral("@R_KEYCode"), code);
    c.setOutput(QStringLiteral("@R_KeyValue"), key);
}

QDate billDate(const QString &sysdate)
{
    const QString trimmed = sysdate.trimmed();
    const QDate date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (trimmed.size() != 10 || !date.isValid())
        throw SqlError(QStringLiteral("Invalid bill date '%1': expected YYYY-MM-DD.").arg(sysdate));
    return date;
}

bool numbersByMonth(SqlConnection &conn)
{
    return conn.scalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = ?"),
                       {QStringLiteral("BILLNOFLAG")})
               .toString()
               .trimmed()
           == QLatin1String("1");
}

// The next bill number of a table: prefix + YYYYMM + 4-digit serial when
// the account set numbers by month (option BILLNOFLAG "1": "XK2016030001"),
// otherwise prefix + YYYYMMDD + 4-digit serial ("XK201603050001"). Each
// table, prefix and period counts on its own; past 9999 the serial takes a
// fifth digit rather than repeat.
void billNumber(ProcedureContext &c)
{
    const QString table = tableName(c, "@Table");
    const QString column = requireCodeColumn(c.connection(), table);
    const QDate date = billDate(text(c, "@sysdate"));
    const QString period = date.toString(numbersByMonth(c.connection()) ? QStringLiteral("yyyyMM")
                                                                          : QStringLiteral("yyyyMMdd"));
    const QString stem = text(c, "@INOUTFlag").trimmed() + period;
    c.setOutput(QStringLiteral("@bill_no_selfd"),
                codeSerial(table, column, stem, BillSerialDigits, BillNoLength).draw(c));
}

void billNumberTaken(ProcedureContext &c)
{
    const QString table = tableName(c, "@Table");
    const QString column = requireCodeColumn(c.connection(), table);
    c.setOutput(QStringLiteral("@FlagCun"), isStored(c.connection(), table, column, text(c, "@BILLCODE")) ? 1 : 0);
}

// "01.03.02" -> "01.03", "01" -> the root "00". The root and malformed
// codes (an empty part) have no parent.
QString parentCategory(const QString &code)
{
    if (code == RootCategory)
        return {};
    const QStringList parts = code.split(QLatin1Char('.'));
    if (std::any_of(parts.begin(), parts.end(), [](const QString &p) { return p.isEmpty(); }))
        return {};
    return parts.size() == 1 ? RootCategory : parts.mid(0, parts.size() - 1).join(QLatin1Char('.'));
}

void categoryParent(ProcedureContext &c)
{
    const QString parent = parentCategory(text(c, "@Lcode"));
    const bool exists = !parent.isEmpty()
                        && isStored(c.connection(), QStringLiteral("GoodsTypeNew"), QStringLiteral("LCODE"), parent);
    c.setOutput(QStringLiteral("@PrevNO"), parent);
    c.setOutput(QStringLiteral("@ReturnFlag"), exists ? 1 : 0);
}

} // namespace

QStringList DrawKeys(SqlConnection &connection, const QString &table, int count)
{
    if (!connection.inTransaction())
        throw DatabaseError(QStringLiteral("Keys are drawn within a transaction"));
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(table).hasMatch())
        throw SqlError(QStringLiteral("Invalid table name '%1'").arg(table));
    const SerialColumn serial{table.toUpper(), table, keyColumn(connection, table), {}, KeyDigits, KeyLength};
    if (!serial.column.isEmpty())
        serial.startAfterStored(connection);
    else
        connection.exec(QStringLiteral("INSERT INTO %1 (CounterName, CounterValue) VALUES (?, 0) ON CONFLICT DO NOTHING")
                            .arg(QString::fromLatin1(CounterTable)),
                        {serial.counter});
    QStringList keys;
    keys.reserve(count);
    while (keys.size() < count) {
        const int want = count - int(keys.size());
        const qint64 first = Stock::reserveNumbers(connection, serial.counter, want);
        QStringList drawn;
        drawn.reserve(want);
        for (qint64 n = first; n < first + want; ++n) {
            drawn << QStringLiteral("%1").arg(n, KeyDigits, 10, QLatin1Char('0'));
            if (drawn.last().size() > KeyLength)
                throw SqlError(QStringLiteral("No free value of at most %1 characters left for %2.")
                                   .arg(KeyLength)
                                   .arg(serial.counter));
        }
        // Keys stored by hand or by an earlier import are passed over.
        QSet<QString> stored;
        if (!serial.column.isEmpty()) {
            QSqlQuery taken = connection.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %1 >= ? AND %1 <= ?")
                                                  .arg(serial.column, table),
                                              {drawn.first(), drawn.last()});
            while (taken.next())
                stored.insert(taken.value(0).toString());
        }
        for (const QString &key : std::as_const(drawn))
            if (!stored.contains(key))
                keys << key;
    }
    return keys;
}

void registerKeyProcedures(ProcedureRegistry &registry)
{
    registry.add(keyProcedure(KeyCall::RowKey, KeyDigits));
    registry.add(keyProcedure(KeyCall::DictionaryKey, 2));
    registry.add(keyProcedure(KeyCall::DictionaryKey4, 4));
    registry.add(KeyCall::ItemCodeAndKey.procedure(newItemCodeAndKey, true));
    registry.add(KeyCall::BillNumber.procedure(billNumber, true));
    registry.add(KeyCall::BillNumberTaken.procedure(billNumberTaken));
    registry.add(KeyCall::CategoryParent.procedure(categoryParent));
}
