#include "ReportProcedures.h"

#include "ProcedureRegistry.h"
#include "TreeProcedures.h"
#include "platform/Decimal.h"
#include "platform/Money.h"
#include "platform/SqlConnection.h"

#include <QMap>
#include <QSqlQuery>

namespace {

// QTSRBILLTREE / FYKZBILLTREE: the amount of each category in the lines
// the condition text selects, and of every category above it, so that the
// tree shows each level's subtotal. A code the category table does not
// know keeps its own row only. The condition text is the forms' " AND ..."
// clauses, run as given.
void categoryTree(ProcedureContext &c, const char *view, const char *types)
{
    SqlConnection &conn = c.connection();
    const QString condition = c.text(QStringLiteral("@INSQLSTRING"));
    QSqlQuery q = conn.exec(QStringLiteral("SELECT STOREID, SUM(QUANTITY) FROM %1 WHERE 1 = 1 %2 GROUP BY STOREID")
                                .arg(QLatin1String(view), condition));
    QMap<QString, Decimal> sums;
    QList<QPair<QString, Decimal>> leaves;
    while (q.next()) {
        // The lines hold up to four decimals; a SQLite sum is read back to them.
        const Decimal amount = Money::roundLedger(Decimal::fromVariant(q.value(1)));
        leaves.append({q.value(0).toString().trimmed(), amount});
    }
    QHash<QString, QString> parentOf;
    QSqlQuery tree = conn.exec(QStringLiteral("SELECT LCODE, Prevno FROM %1").arg(QLatin1String(types)));
    while (tree.next())
        parentOf.insert(tree.value(0).toString().trimmed(), tree.value(1).toString().trimmed());
    for (const auto &[code, amount] : leaves) {
        sums[code] += amount;
        for (const QString &above : flatTreeAncestors(parentOf, code, false))
            sums[above] += amount;
    }
    RowSet rows;
    rows.columns = {QStringLiteral("LCODE"), QStringLiteral("QUANTITY")};
    rows.types = {QMetaType::QString, QMetaType::Double};
    rows.scales = {-1, 4};
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        rows.rows.append({it.key(), it.value().toVariant()});
    c.setResult(rows);
}

} // namespace

void registerCashReportProcedures(ProcedureRegistry &registry)
{
    registry.add(CashReportCall::IncomeTree.report([](ProcedureContext &c) { categoryTree(c, "VIEWQTSR", "INTYPE"); }));
    registry.add(CashReportCall::ExpenseTree.report([](ProcedureContext &c) { categoryTree(c, "VIEWFYKZ", "OUTTYPE"); }));
}
