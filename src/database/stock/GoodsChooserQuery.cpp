// GETGOODSSQL: the steel items the goods-and-store chooser previews.
#include "StockCalls.h"
#include "StockProcedures.h"

#include "database/ProcedureRegistry.h"

namespace {

const QString NotSet = QStringLiteral("GGGG");

// Typed text matched literally inside a LIKE pattern (with ESCAPE '!').
QString literal(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('!'), QStringLiteral("!!"));
    s.replace(QLatin1Char('%'), QStringLiteral("!%"));
    s.replace(QLatin1Char('_'), QStringLiteral("!_"));
    return s;
}

// Each condition is "GGGG" when not set; the typed ones reach the query
// only as bound values. The store does not narrow the list: the opener
// takes every item that meets the conditions into the chosen store.
void chooserGoods(ProcedureContext &c)
{
    QString sql = QStringLiteral("SELECT NAME, CODE, GOODSID AS GoodsID, LCODE, UNIT, TOPQTY, DOWNQTY AS DOWNQty, "
                                 "INF_COSTINGTYPEID, SPECNAME AS SPECname, MEMO, modelNAME AS MODELNAME, MAKEAREA "
                                 "FROM GOODS WHERE 1 = 1");
    QVariantList values;
    const QString category = c.text(QStringLiteral("@LCODE")).trimmed();
    if (!category.isEmpty() && category != NotSet && category != QLatin1String("00")) {
        sql += QStringLiteral(" AND (LCODE = ? OR LCODE LIKE ? ESCAPE '!')");
        values << category << literal(category) + QStringLiteral(".%");
    }
    for (const auto &[param, column] : {std::pair{"@GOODSCODE", "CODE"}, std::pair{"@GOODSNAME", "NAME"}}) {
        const QString typed = c.text(QLatin1String(param)).trimmed();
        if (typed.isEmpty() || typed == NotSet)
            continue;
        sql += QStringLiteral(" AND %1 LIKE ? ESCAPE '!'").arg(QLatin1String(column));
        values << QLatin1Char('%') + literal(typed) + QLatin1Char('%');
    }
    if (const int costing = c.integer(QStringLiteral("@INF_COSTINGTYPEID")); costing != 0) {
        sql += QStringLiteral(" AND INF_COSTINGTYPEID = ?");
        values << costing;
    }
    c.setResult(c.query(sql + QStringLiteral(" ORDER BY CODE"), values));
}

} // namespace

void registerGoodsChooserQuery(ProcedureRegistry &registry)
{
    registry.add(StockCall::GoodsChooser.procedure(chooserGoods));
}
