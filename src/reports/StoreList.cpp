/*
 * Lists the stores for the stock reports and turns the chosen item back into a store key. fill()
 * makes the items and the code-to-id table together; value() takes the code from the item's text
 * and looks it up there, so the two have to stay in step.
 */
#include "StoreList.h"

#include "core/UDmData.h"
#include "platform/DataSet.h"

#include <QComboBox>

StoreListFilter::StoreListFilter(QObject *parent)
    : ChoiceFilter(QStringLiteral("选择仓库"), QStringLiteral("仓库"), parent)
{
}

QString StoreListFilter::codeOfItem(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    // "01    Main" splits at the four blanks into "01". "0000  全部仓库" has two blanks, so the text
    // before the first blank, "0000", is taken.
    const int gap = trimmed.indexOf(QStringLiteral("    "));
    QString code = gap >= 0 ? trimmed.left(gap) : trimmed.section(QLatin1Char(' '), 0, 0);
    code = code.trimmed();
    if (code == AllStoresName || (gap < 0 && trimmed.endsWith(AllStoresName)))
        return AllStores;
    return code;
}

void StoreListFilter::fill(AllItem all)
{
    clearItems();
    m_idOfCode.clear();
    if (all == AllItem::WithCode)
        addItem(AllStores + QStringLiteral("  ") + AllStoresName, AllStores);
    else if (all == AllItem::NameOnly)
        addItem(AllStoresName, AllStores);
    if (all != AllItem::NameOnly && DmData) {
        DataSet stores(DmData->cntRemote, QStringLiteral("select * from STORE   order by CODE"));
        stores.open();
        for (stores.first(); !stores.eof(); stores.next()) {
            const QString code = stores.fieldByName(QStringLiteral("CODE"))->asString().trimmed();
            const QString id = stores.fieldByName(QStringLiteral("STOREID"))->asString().trimmed();
            // Should two stores share a code, the later id replaces the earlier one.
            m_idOfCode.insert(code, id);
            addItem(code + QStringLiteral("    ") + stores.fieldByName(QStringLiteral("STORENAME"))->asString(), id);
        }
    }
    combo()->setCurrentIndex(combo()->count() > 0 ? 0 : -1);
}

QString StoreListFilter::value() const
{
    const QString code = codeOfItem(text());
    if (code.isEmpty() || code == AllStores)
        return code;
    // A code missing from the table is returned as it is.
    return m_idOfCode.value(code, code);
}
