/*
 * Builds single-row INSERT statements for the master tables and runs each one as soon as its
 * method is called. The methods for each kind only pair column names with values and pass them to
 * one shared routine, which assembles the SQL and executes it on the caller's connection. Each
 * call returns the same object, so rows can be chained, and a row that others refer to can be put
 * in first. No transaction is opened here; a caller who needs several rows to stand or fall
 * together must hold one around the chain.
 */
#pragma once

#include "platform/SqlConnection.h"

#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <utility>

// The master data a test's account set holds, a row a call:
//   BookRows(*conn).goods("G1", "A01", "螺纹钢").store("S1", "01", "一号库");
// Each kind takes its key, code and name; `more` adds columns of the row
// (SPECNAME, RATE, HeSuanFlag …) with their values bound as given.
class BookRows
{
public:
    using Columns = std::initializer_list<std::pair<const char *, QVariant>>;

    // Only a reference is kept, so the connection must outlive this object.
    explicit BookRows(SqlConnection &connection) : m_conn(connection) {}

    BookRows &row(const char *table, Columns columns, Columns more = {})
    {
        QStringList names, marks;
        QVariantList values;
        // Names, marks and values grow in step, so the nth mark binds the nth value. A column
        // repeated in `more` is listed twice; it does not replace the first.
        for (const Columns &list : {columns, more})
            for (const auto &[name, value] : list) {
                names << QLatin1String(name);
                marks << QStringLiteral("?");
                values << value;
            }
        // Identifiers cannot be bound, so table and column names go into the text: store("S1",
        // "01", "一号库") gives INSERT INTO STORE (STOREID, CODE, STORENAME) VALUES (?, ?, ?).
        m_conn.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(QLatin1String(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                    values);
        return *this;
    }

    BookRows &goods(const char *id, const char *code, const char *name, Columns more = {})
    {
        return row("GOODS", {{"GOODSID", text(id)}, {"CODE", text(code)}, {"NAME", text(name)}}, more);
    }
    BookRows &store(const char *id, const char *code, const char *name, Columns more = {})
    {
        return row("STORE", {{"STOREID", text(id)}, {"CODE", text(code)}, {"STORENAME", text(name)}}, more);
    }
    BookRows &client(const char *id, const char *code, const char *name, Columns more = {})
    {
        return row("CLIENT", {{"CLIENTID", text(id)}, {"CODE", text(code)}, {"NAME", text(name)}}, more);
    }
    BookRows &vendor(const char *id, const char *code, const char *name, Columns more = {})
    {
        return row("VENDOR", {{"VENDORID", text(id)}, {"CODE", text(code)}, {"NAME", text(name)}}, more);
    }
    // A cash or bank account.
    BookRows &bank(const char *id, const char *code, const char *name)
    {
        return row("BANK", {{"BANKID", text(id)}, {"CODE", text(code)}, {"BANKNAME", text(name)}});
    }
    BookRows &payType(const char *id, const char *code, const char *name)
    {
        return row("PAYTYPE", {{"PAYTYPEID", text(id)}, {"CODE", text(code)}, {"PAYTYPENAME", text(name)}});
    }
    BookRows &carrier(const char *id, const char *code, const char *name, Columns more = {})
    {
        return row("YunShuDW", {{"YunShuDWID", text(id)}, {"CODE", text(code)}, {"YunShuDWNAME", text(name)}}, more);
    }
    // A leaf of the income (INTYPE) or expense (OUTTYPE) type tree under `parent`.
    BookRows &incomeType(const char *code, const char *name, const char *parent) { return type("INTYPE", code, name, parent); }
    BookRows &expenseType(const char *code, const char *name, const char *parent)
    {
        return type("OUTTYPE", code, name, parent);
    }

private:
    // Decodes as UTF-8 because names may be Chinese; the Latin-1 conversion used for column names
    // would garble them.
    static QVariant text(const char *utf8) { return QString::fromUtf8(utf8); }

    // These rows are keyed by LCODE, with no separate id; `parent` goes into Prevno without a
    // check that such a row exists.
    BookRows &type(const char *table, const char *code, const char *name, const char *parent)
    {
        return row(table, {{"LCODE", text(code)}, {"NAME", text(name)}, {"Prevno", text(parent)}});
    }

    SqlConnection &m_conn;
};
