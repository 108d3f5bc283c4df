#pragma once

#include "UFormReportBase.h"

#include "ConditionPanel.h"

#include "database/DayTotals.h"

class DateRangeFilter;
class PickedFilter;
class TextFilter;

// The stock-in or stock-out type of the other stock bills, chosen by name
// from a drop-down. A ticked box adds its clause with the name shown, even
// when none is chosen; it has no print variable.
class StockTypeFilter : public ReportFilter
{
    Q_OBJECT
public:
    // `table` and `keyColumn`: RUKUTYPE / rukutypeID or chukutype / chukutypeID.
    StockTypeFilter(const QString &caption, const QString &table, const QString &keyColumn, QObject *parent = nullptr);

    bool isTicked() const override;
    QString value() const override;
    QString clause() const override;
    QCheckBox *box() const { return m_box; }
    QComboBox *combo() const { return m_combo; }

    // The names again from a look-up list of the data module; none chosen.
    void fill(DataSet *types);

    void place(QGridLayout *grid, int row, int column) override;

private:
    QString m_table;
    QString m_keyColumn;
    QCheckBox *m_box;
    QComboBox *m_combo;
};

// The lines (明细表) and the per-item totals (汇总表) of the other stock-in
// and stock-out bills, the stock counts and the transfers, over the views
// of posted bills. One declaration per kind and shape; the forms differ in
// their filters, columns, names and footers only.
class TFormWarehouseReportBase : public TFormReportBase
{
    Q_OBJECT
public:
    enum class Kind { StockIn, StockOut, Count, Transfer };
    enum class Shape { Lines, Totals };

    Kind kind() const { return m_kind; }
    Shape shape() const { return m_shape; }
    DateRangeFilter *dates() const { return m_dates; }
    PickedFilter *store() const { return m_store; }             // not on transfers
    PickedFilter *fromStore() const { return m_from; }          // transfers only
    PickedFilter *toStore() const { return m_to; }              // transfers only
    PickedFilter *employee() const { return m_employee; }       // not on counts
    PickedFilter *department() const { return m_department; }   // other stock-in and stock-out
    PickedFilter *category() const { return m_category; }
    TextFilter *goodsCode() const { return m_code; }
    TextFilter *material() const { return m_material; }         // other stock-in and stock-out
    StockTypeFilter *stockType() const { return m_type; }      // other stock-in and stock-out

protected:
    TFormWarehouseReportBase(Kind kind, Shape shape, QWidget *parent);

    void prepareQuery() override;
    void calcFields(DataSet &row) override;
    void calcColumns(DataSet &rows) override;
    void addQueryVariables(QVariantMap &variables) const override;

private:
    // The kept totals of the stock-in or stock-out totals.
    DayTotals::Book book() const;
    enum class Filter { Dates, Store, From, To, Employee, Code, Department, Category, Material, Type };
    ReportFilter *newFilter(Filter filter);

    Kind m_kind;
    Shape m_shape;
    DateRangeFilter *m_dates = nullptr;
    PickedFilter *m_store = nullptr;
    PickedFilter *m_from = nullptr;
    PickedFilter *m_to = nullptr;
    PickedFilter *m_employee = nullptr;
    PickedFilter *m_department = nullptr;
    PickedFilter *m_category = nullptr;
    TextFilter *m_code = nullptr;
    TextFilter *m_material = nullptr;
    StockTypeFilter *m_type = nullptr;
};

// 入库单明细表
class TFormRKMXB : public TFormWarehouseReportBase
{
    Q_OBJECT
public:
    explicit TFormRKMXB(QWidget *parent = nullptr) : TFormWarehouseReportBase(Kind::StockIn, Shape::Lines, parent) {}
};

// 出库单明细表
class TFormCKMXB : public TFormWarehouseReportBase
{
    Q_OBJECT
public:
    explicit TFormCKMXB(QWidget *parent = nullptr) : TFormWarehouseReportBase(Kind::StockOut, Shape::Lines, parent) {}
};

// 盘点开单明细表
class TFormPDMXB : public TFormWarehouseReportBase
{
    Q_OBJECT
public:
    explicit TFormPDMXB(QWidget *parent = nullptr) : TFormWarehouseReportBase(Kind::Count, Shape::Lines, parent) {}
};

// 转仓明细表
class TFormDBMXB : public TFormWarehouseReportBase
{
    Q_OBJECT
public:
    explicit TFormDBMXB(QWidget *parent = nullptr) : TFormWarehouseReportBase(Kind::Transfer, Shape::Lines, parent) {}
};

// 入库单汇总表
class TFormRKHZTJB : public TFormWarehouseReportBase
{
    Q_OBJECT
public:
    explicit TFormRKHZTJB(QWidget *parent = nullptr) : TFormWarehouseReportBase(Kind::StockIn, Shape::Totals, parent) {}
};

// 出库单汇总表
class TFormCKHZTJB : public TFormWarehouseReportBase
{
    Q_OBJECT
public:
    explicit TFormCKHZTJB(QWidget *parent = nullptr) : TFormWarehouseReportBase(Kind::StockOut, Shape::Totals, parent) {}
};

// 盘点开单汇总表
class TFormPDHZTJB : public TFormWarehouseReportBase
{
    Q_OBJECT
public:
    explicit TFormPDHZTJB(QWidget *parent = nullptr) : TFormWarehouseReportBase(Kind::Count, Shape::Totals, parent) {}
};

// 转仓汇总表
class TFormDBHZTJB : public TFormWarehouseReportBase
{
    Q_OBJECT
public:
    explicit TFormDBHZTJB(QWidget *parent = nullptr) : TFormWarehouseReportBase(Kind::Transfer, Shape::Totals, parent) {}
};
