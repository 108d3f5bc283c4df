#pragma once

#include "platform/ChineseUi.h"

// Goods in the order a Chinese reader looks for them in every list: by name
// in pinyin order, then 规格 (size), cut length, cut width and code, the
// numbers inside each by value (Φ6 before Φ10). The fields by the names the
// rows carry them under.
inline DataSet::RowOrder GoodsOrder(const QString &name = QStringLiteral("NAME"),
                                    const QString &spec = QStringLiteral("SPECNAME"),
                                    const QString &code = QStringLiteral("CODE"))
{
    return ChineseUi::collatedOrder({name, spec, QStringLiteral("QieChangDu"), QStringLiteral("QieKuanDu"), code});
}
