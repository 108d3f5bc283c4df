#pragma once

#include "FreightPanel.h"

#include "database/stock/OrderPosting.h"
#include "framework/UFormDoubleTable2011.h"

#include <QObject>

#include <utility>

class DBCheckBox;
class DBLookupCombo;
class QBoxLayout;
class QHBoxLayout;
class QLineEdit;
class QLabel;

// Pieces the trade bills with a partner header and freight share.
namespace TradeBill {

// Rows of header controls over the master; `editable` collects the ones
// enabled only while the bill is edited.
class HeaderRows
{
public:
    HeaderRows(QWidget *panel, DataSource *master);
    QHBoxLayout *row();
    std::pair<QLabel *, DBLookupCombo *> lookup(QHBoxLayout *row, const QString &caption, const char *name,
                                                DataSet *list, const QString &field, const QString &key,
                                                const QString &display);
    DBCheckBox *check(QHBoxLayout *row, const QString &caption, const char *name, const QString &field);
    QLineEdit *edit(QHBoxLayout *row, const QString &caption, const char *name, const QString &field);
    // A read-only name edit with a ":::" action that runs pick.
    QLineEdit *pickEdit(QHBoxLayout *row, const QString &caption, const char *name, const QString &field,
                        std::function<void()> pick);

    QList<QWidget *> editable;

private:
    QWidget *m_panel;
    DataSource *m_master;
    QBoxLayout *m_rows;
};

// The freight panel under the header, kept in step with the bill: the
// totals follow the prices, fees and lines while the bill is edited.
class FreightTotals : public QObject
{
public:
    FreightTotals(TFormDoubleTableROOT *form, Freight::Side side);
    FreightPanel *panel() const { return m_panel; }
    // 按重量分摊运费.
    void allocate();
    // The save check of the shares.
    void checkShares();

private:
    void update();

    TFormDoubleTableROOT *m_form;
    Freight::Side m_side;
    FreightPanel *m_panel;
    bool m_busy = false;
};

// 终止执行 of the current order, asked first; the order and its lines are
// written together.
void terminateOrder(TFormDoubleTableROOT &form, Orders::Side side);

} // namespace TradeBill

// 采购入库: steel received from a vendor, with the vendor and invoice
// fields, cash purchase, the freight panel and the purchase-order pick.
class TFormStoreDouble : public TFormDoubleTable2011
{
    Q_OBJECT
public:
    explicit TFormStoreDouble(QWidget *parent = nullptr);

    static BillDeclaration bill();

    void BeforeSaveBill() override;

    void ButtonFenTanClick() { freight->allocate(); }
    void ButtonSELECTClick();           // order pick
    void wwDBComboDlg1CustomDlg();      // vendor picker

    DBLookupCombo *wwDBLookupVendor = nullptr;
    DBCheckBox *wwCheckBoxSFLAG = nullptr;
    TradeBill::FreightTotals *freight = nullptr;

protected:
    enum class Kind { Receipt, Order };
    TFormStoreDouble(Kind kind, const BillDeclaration &bill, QWidget *parent);

    // Buttons enabled only while the bill is edited.
    QList<QWidget *> m_editButtons;

private:
    void buildHeader(Kind kind);
    void masterStateChanged();
    void showCashFields();

    QList<QWidget *> m_masterControls;
    QList<QWidget *> m_cashFields;
};
