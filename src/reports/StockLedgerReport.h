#pragma once

#include "StoreList.h"
#include "UFormReportBase.h"

#include "database/ReportProcedures.h"
#include "platform/Decimal.h"

#include <optional>
#include <utility>

class OptionFilter;
class PickedFilter;
class TextFilter;

// What the three current-stock reports share: the store list and the item
// filters, the procedure call with "GGGG" for conditions not set, the
// template "FormSTORELEDGER.apt", the export title and no drill-down.
class TFormStockLedgerBase : public TFormReportBase
{
    Q_OBJECT
public:
    enum class Kind { Valued, Quantities, Fifo };

    StoreListFilter *storeList() const { return m_store; }
    PickedFilter *categoryFilter() const { return m_category; }
    TextFilter *codeFilter() const { return m_code; }
    TextFilter *nameFilter() const { return m_name; }
    TextFilter *modelFilter() const { return m_model; }
    TextFilter *specFilter() const { return m_spec; }
    TextFilter *originFilter() const { return m_origin; }     // nullptr on the FIFO form
    OptionFilter *zeroOption() const { return m_zero; }       // nullptr on the FIFO form
    OptionFilter *reservedOption() const { return m_reserved; }

    // The store of the last 汇总: "0000" for all stores.
    const QString &queriedStore() const { return m_queriedStore; }
    // Fills the store list again: "0000  全部仓库" first, then each store.
    void fillStoreList();

protected:
    // Builds the form from what the form declares (its name, caption,
    // columns, calculated fields and totals) and what the three share.
    TFormStockLedgerBase(Kind kind, ReportDefinition d, QWidget *parent);

    void FormShow() override;
    void prepareQuery() override;

    // Item data by whole columns, then on each row the secondary
    // quantity, the figures every stock row shows and what `more` adds;
    // `lengthInMetres` picks the goods fill-in with metres and weight per
    // metre. For calcColumns: the rows' figures read the item data.
    void fillStockColumns(DataSet &rows, bool lengthInMetres, const DataSet::Event &more = {}) const;
    static QList<CalculatedField> itemFields(bool lengthInMetres);
    // The grid columns of the stock forms, with or without the costs (the
    // length then in the item's own text).
    static QStringList stockColumns(bool withCost);

private:
    StockReportCall::StockIn inputs() const;

    // The row's fields the stock figures read and write, found once per
    // field layout: they are asked for on every row.
    struct RowFields
    {
        quint64 layout = 0;
        Field *unitQty, *weight, *transitQty, *transitWeight, *rate, *theoretical, *freeWeight, *freeQty;
    };
    mutable RowFields m_fields;

    StoreListFilter *m_store;
    PickedFilter *m_category;
    TextFilter *m_code;
    TextFilter *m_name;
    TextFilter *m_model;
    TextFilter *m_spec;
    TextFilter *m_origin = nullptr;
    OptionFilter *m_zero = nullptr;
    OptionFilter *m_reserved = nullptr;
    QString m_queriedStore = QStringLiteral("0000");
};
