#pragma once

#include "ConditionPanel.h"

#include <QHash>

// The store list of the stock reports: items "code    name" (four blanks)
// and, where the form offers it, "0000  全部仓库" or "全部仓库" alone.
// The key is parsed from the chosen item's text, never cut to a byte
// count, and looked up among the stores listed.
class StoreListFilter : public ChoiceFilter
{
    Q_OBJECT
public:
    static inline const QString AllStores = QStringLiteral("0000");
    static inline const QString AllStoresName = QStringLiteral("全部仓库");

    enum class AllItem { None, WithCode, NameOnly };

    explicit StoreListFilter(QObject *parent = nullptr);

    // The list again from the stores in code order; the first item chosen.
    void fill(AllItem all);
    // The store key of the chosen item: its STOREID, "0000" for all
    // stores, empty when the list is empty.
    QString value() const override;

    // The code an item's text names: the text before its four blanks
    // (before the first blank for the all-stores item); "0000" for the
    // all-stores item in either form.
    static QString codeOfItem(const QString &text);

private:
    QHash<QString, QString> m_idOfCode;
};
