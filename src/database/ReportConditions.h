#pragma once

// The conditions the stock report procedures share: text conditions as the
// forms pass them ("GGGG" when not set), the store, the period and the
// item filters matched in memory.
#include "GoodsTypeProcedures.h"
#include "ProcedureRegistry.h"
#include "platform/SqlBulk.h"
#include "stock/StockCommon.h"

#include <QSqlQuery>

#include <optional>

namespace ReportConditions {

inline ProcedureParam textParam(const char *name, int size)
{
    return {QString::fromLatin1(name), ParamDirection::Input, QMetaType::QString, size};
}

inline ProcedureParam flagParam(const char *name)
{
    return {QString::fromLatin1(name), ParamDirection::Input, QMetaType::Short, 0};
}

// A text condition as the report forms pass it: "GGGG" (or nothing) when
// it is not set, else the text as the user typed it. The whole value is
// used, whatever size the parameter was declared with.
inline std::optional<QString> condition(const ProcedureContext &c, const char *name)
{
    const QString value = c.text(QString::fromLatin1(name));
    if (value.trimmed().isEmpty() || value == QLatin1String("GGGG"))
        return std::nullopt;
    return value;
}

// The store of a report call: empty for all stores ("0000"; also the
// all-stores item's own text "全部仓库", or the "全部" an older client cut
// from it).
inline QString storeCondition(const ProcedureContext &c)
{
    const std::optional<QString> store = condition(c, "@STOREID");
    if (!store)
        return QString();
    const QString key = store->trimmed();
    return key == QLatin1String("0000") || key == QStringLiteral("全部") || key == QStringLiteral("全部仓库") ? QString()
                                                                                                           : key;
}

inline QString period(const ProcedureContext &c)
{
    const QString asked = c.text(QStringLiteral("@YYYYMM")).trimmed();
    return Stock::isPeriod(asked) ? asked : Stock::currentPeriod(c.connection());
}

// The item conditions of the stock reports, matched in memory so that the
// typed text is compared literally (no wildcard, no quoting). Only the
// columns of the conditions set are read.
class GoodsConditions
{
public:
    GoodsConditions(const ProcedureContext &c, const char *model, const char *spec, const char *origin)
    {
        if (std::optional<QString> category = condition(c, "@LCODE")) {
            m_category = std::move(category);
            m_columns << QStringLiteral("g.LCODE");
        }
        add(c, "@GOODSCODE", "CODE");
        add(c, "@GOODSNAME", "NAME");
        add(c, model, "modelNAME");
        add(c, spec, "SPECNAME");
        add(c, origin, "MAKEAREA");
    }

    // The columns matches() reads, for the end of the select list.
    const QStringList &columns() const { return m_columns; }

    bool matches(const QSqlQuery &q, int first) const
    {
        if (m_category && !InGoodsCategory(Stock::text(q.value(first++)), *m_category))
            return false;
        for (const QString &wanted : m_contains)
            if (!q.value(first++).toString().contains(wanted, Qt::CaseInsensitive))
                return false;
        return true;
    }
    bool matches(const SqlBulk::RowStream &q, int first) const
    {
        if (m_category && !InGoodsCategory(q.text(first++), *m_category))
            return false;
        for (const QString &wanted : m_contains)
            if (!QString::fromUtf8(q.bytes(first++)).contains(wanted, Qt::CaseInsensitive))
                return false;
        return true;
    }

private:
    // A form without the condition passes no parameter name.
    void add(const ProcedureContext &c, const char *param, const char *column)
    {
        if (!param)
            return;
        if (std::optional<QString> value = condition(c, param)) {
            m_columns << QStringLiteral("g.") + QLatin1String(column);
            m_contains << *value;
        }
    }

    std::optional<QString> m_category;
    QStringList m_contains;
    QStringList m_columns;
};

} // namespace ReportConditions
