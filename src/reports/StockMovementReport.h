#pragma once

#include "UFormReportBase.h"

#include "database/StockMovementProcedures.h"

class ChoiceFilter;
class RadioFilter;
class DateRangeFilter;
class OptionFilter;
class PickedFilter;
class StoreListFilter;
class TextFilter;

// What the stock movement detail and summary share: the dates, the store
// list, the costing-method list and the item filters; the procedure call
// with "GGGG" for conditions not set.
class TFormStockMovementBase : public TFormReportBase
{
    Q_OBJECT
public:
    DateRangeFilter *dates() const { return m_dates; }
    StoreListFilter *storeList() const { return m_store; }
    ChoiceFilter *costingList() const { return m_costing; }
    PickedFilter *categoryFilter() const { return m_category; }
    TextFilter *codeFilter() const { return m_code; }
    TextFilter *nameFilter() const { return m_name; }
    TextFilter *modelFilter() const { return m_model; }

    // The store list as the costing setting asks for it.
    virtual void fillStoreList() = 0;

protected:
    explicit TFormStockMovementBase(QWidget *parent);

    void FormShow() override;
    // The costing list's number: the first character of its item.
    int costingMethod() const;
    // The conditions both forms show, made once, in their order.
    QList<ReportFilter *> commonFilters();
    // The inputs those conditions give.
    StockMovementCall::MovementIn commonInputs() const;

private:
    DateRangeFilter *m_dates;
    StoreListFilter *m_store;
    ChoiceFilter *m_costing;
    PickedFilter *m_category;
    TextFilter *m_code;
    TextFilter *m_name;
    TextFilter *m_model;
};

// "库存明细表": each ledger row of the range with the running balance.
class TFormSTOREMXB : public TFormStockMovementBase
{
    Q_OBJECT
public:
    explicit TFormSTOREMXB(QWidget *parent = nullptr);
    void fillStoreList() override;

protected:
    void calcFields(DataSet &row) override;
    void calcColumns(DataSet &rows) override;
};

// "库存汇总表": per item the opening, receipts, issues and closing.
class TFormSTOREHZB : public TFormStockMovementBase
{
    Q_OBJECT
public:
    explicit TFormSTOREHZB(QWidget *parent = nullptr);
    void fillStoreList() override;
    OptionFilter *sameCostTransfers() const { return m_transfers; }

protected:
    void calcColumns(DataSet &rows) override;
    void addQueryVariables(QVariantMap &variables) const override;

private:
    OptionFilter *m_transfers;
};

// "钢材货位报表": each item's stock side by side per store, the columns
// being whatever the procedure returns.
class TFormGOODS_STOREMXB : public TFormReportBase
{
    Q_OBJECT
public:
    explicit TFormGOODS_STOREMXB(QWidget *parent = nullptr);
    RadioFilter *showChoice() const { return m_show; }
    OptionFilter *reservedOption() const { return m_reserved; }

private:
    RadioFilter *m_show;
    OptionFilter *m_reserved;
};
