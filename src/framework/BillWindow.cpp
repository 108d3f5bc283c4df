#include "BillWindow.h"

#include "platform/DataSet.h"

#include <QRegularExpression>

namespace {

// A bill without a number sorts as an empty one, first, on every engine;
// each bill head table has an index on this expression and the key.
const QString Number = QStringLiteral("COALESCE(CODE, '')");

} // namespace

QString BillWindow::listOf(const QString &sql)
{
    static const QRegularExpression byCode(QStringLiteral("\\s+ORDER\\s+BY\\s+CODE\\s*;?\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = byCode.match(sql);
    return m.hasMatch() ? sql.left(m.capturedStart()) : QString();
}

bool BillWindow::holds(const DataSet &master) const
{
    return !m_windowText.isEmpty() && master.sql() == m_windowText;
}

bool BillWindow::adopt(const DataSet &master)
{
    if (holds(master))
        return true;
    m_list = listOf(master.sql());
    m_listText = m_list.isEmpty() ? QString() : master.sql();
    m_windowText.clear();
    return !m_list.isEmpty();
}

QString BillWindow::text(const Aim &aim, int limit) const
{
    const bool backwards = aim.towards == End::First;
    // Read from the end aimed at: backwards from the last bill, or back
    // from the bill before the window.
    const bool descending = aim.beyond == backwards;
    QString where;
    if (aim.beyond)
        where = QStringLiteral(" WHERE %1 %3= :WINCODE AND (%1 %3 :WINCODE OR %2 %3 :WINKEY)")
                    .arg(Number, m_key, backwards ? QStringLiteral("<") : QStringLiteral(">"));
    const QString order = QStringLiteral(" ORDER BY %1, %2").arg(Number, m_key);
    const QString inner = QStringLiteral("SELECT * FROM (%1) nb_list").arg(m_list) + where
                          + (descending ? QStringLiteral(" ORDER BY %1 DESC, %2 DESC").arg(Number, m_key) : order)
                          + QStringLiteral(" LIMIT %1").arg(limit);
    return descending ? QStringLiteral("SELECT * FROM (%1) nb_window").arg(inner) + order : inner;
}

void BillWindow::bind(DataSet &rows, const Aim &aim) const
{
    if (!aim.beyond)
        return;
    rows.setParam(QStringLiteral("WINCODE"), aim.code);
    rows.setParam(QStringLiteral("WINKEY"), aim.key);
}

std::optional<BillWindow::Aim> BillWindow::beyond(const DataSet &master, End end)
{
    const Field *code = master.findField(QStringLiteral("CODE"));
    const Field *key = master.findField(m_key);
    const int row = end == End::First ? 0 : master.recordCount() - 1;
    if (!code || !key || row < 0)
        return std::nullopt;
    const QVariant number = master.rowValue(row, code->index());
    // An empty text, not a null one: a null would bind as NULL.
    Aim aim{end, true, QVariant(number.isNull() ? QStringLiteral("") : number.toString()),
            master.rowValue(row, key->index())};
    // One row tells whether the list goes on there.
    DataSet probe(master.connection(), text(aim, 1));
    for (const QString &name : master.paramNames())
        probe.setParam(name, master.param(name));
    bind(probe, aim);
    probe.open();
    if (probe.isEmpty()) {
        (end == End::First ? m_atFirst : m_atLast) = true;
        return std::nullopt;
    }
    return aim;
}

void BillWindow::aim(DataSet &master, const Aim &aim)
{
    m_aim = aim;
    m_windowText = text(aim, m_size);
    master.setSql(m_windowText);
    bind(master, aim);
}

void BillWindow::opened(const DataSet &master)
{
    const bool partial = master.recordCount() < m_size;
    // A window read from an end reaches it; one read beyond a bill leaves
    // that bill's side of the list out.
    const bool towardsFirst = m_aim.towards == End::First;
    (towardsFirst ? m_atFirst : m_atLast) = !m_aim.beyond || partial;
    if (m_aim.beyond)
        (towardsFirst ? m_atLast : m_atFirst) = false;
    else
        (towardsFirst ? m_atLast : m_atFirst) = partial;
}
