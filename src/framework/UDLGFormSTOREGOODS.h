#pragma once

#include "core/PublicPickers.h"

#include <QDialog>
#include <QString>
#include <QVariantMap>

#include <functional>

class DataGrid;
class DataSet;
class DataSource;
class QCheckBox;
class DecimalEdit;
class QLineEdit;
class QPushButton;
class SqlConnection;

// The goods filters of the picker, in the order they narrow the list.
struct GoodsFilters
{
    enum Filter { Category, Code, Name, Material, Spec, Origin, Count };
    bool ticked[Count] = {};
    QString text[Count];            // the category's code for Category
    bool stockOnly = false;
};

// The WHERE text of the goods list with its bound values: typed texts
// match literally and untrimmed; a ticked filter of blanks is ignored.
QString GoodsFilterWhere(const GoodsFilters &filters, QVariantMap *params);

// "选择钢材": the steel items that match the filters, the stock of the
// current item per warehouse, and the piece quantity and weight for the
// bill line. "添加到单据" writes the current choice as a line and stays open.
class TDLGFormSTOREGOODS : public QDialog, public GoodsStockPick
{
    Q_OBJECT
public:
    explicit TDLGFormSTOREGOODS(SqlConnection *connection = nullptr, QWidget *parent = nullptr);

    DataSet *list() override { return ADOQueryGOODSM; }
    DataSet *stores() override { return ADOQuerySTORED; }
    Decimal pieceQty() const override;
    Decimal weight() const override;
    void setTarget(DataSet *lines) override { m_target = lines; }
    void hideAddButton() override;
    void setCaption(const QString &caption) override { setWindowTitle(caption); }
    bool execPick() override;

    GoodsFilters &filters() { return m_filters; }
    void setAmounts(const Decimal &pieces, const Decimal &weight);
    // 过滤: runs the filters (also on show and when the stock-only box changes).
    void filter();
    // ":::": picks the category through the category picker; a cancelled
    // pick clears the category.
    void chooseCategory();
    QString categoryName() const;
    // 添加到单据.
    void addToBill();

    static std::function<int(TDLGFormSTOREGOODS &)> execHook;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void readFilterBoxes();

    DataSet *ADOQueryGOODSM;
    DataSet *ADOQuerySTORED;
    DataSource *m_goodsSource;
    DataSet *m_target = nullptr;
    GoodsFilters m_filters;
    QCheckBox *m_checks[GoodsFilters::Count];
    QLineEdit *m_texts[GoodsFilters::Count];
    QCheckBox *m_stockOnly;
    DecimalEdit *m_pieces;
    DecimalEdit *m_weight;
    QPushButton *m_add;
};
