#pragma once

#include "FreightPanel.h"

#include "database/stock/OrderPosting.h"
#include "framework/UFormDoubleTable2011.h"

#include <QObject>

#include <functional>
#include <utility>

class ComboDialogDelegate;
class DBCheckBox;
class DBLookupCombo;
class QBoxLayout;
class QHBoxLayout;
class QLineEdit;
class QLabel;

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
    QWidget *date(QHBoxLayout *row, const QString &caption, const char *name, const QString &field);
    // A read-only name edit with a "..." action that runs pick.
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
    // The lines changed while the bill is edited.
    void linesChanged();
    // 按重量分摊运费.
    void allocate();
    // The save check of the shares.
    void checkShares();

private:
    void update();
    void run(const std::function<void()> &job);

    TFormDoubleTableROOT *m_form;
    Freight::Side m_side;
    FreightPanel *m_panel;
    bool m_busy = false;
};

} // namespace TradeBill

// What sets one trade bill apart: its bill declaration (the kind, list
// columns and whatever it calculates on its own), the side it trades on and
// whether it is an order.
struct TradeBillDeclaration
{
    enum class Role { Bill, Order };

    BillDeclaration bill;
    Freight::Side side = Freight::Side::Sales;
    Role role = Role::Bill;
};

// The trade bills: a partner header with the invoice fields, cash
// settlement (bills) or termination (orders), the freight panel, the
// trade-line arithmetic, the sales price checks and the order pick.
class TradeBillForm : public TFormDoubleTable2011
{
    Q_OBJECT
public:
    explicit TradeBillForm(const TradeBillDeclaration &trade, QWidget *parent = nullptr);

    void BeforeSaveBill() override;

    void ButtonFenTanClick() { freight->allocate(); }
    void ButtonSELECTClick();           // order pick (bills)
    void ButtonzhongzClick();           // 终止执行 (orders)
    void wwDBComboDlg1CustomDlg();      // partner picker

    ComboDialogDelegate *wwDBComboDlg4 = nullptr;

    DBLookupCombo *wwDBLookupPartner = nullptr;
    DBCheckBox *wwCheckBoxSFLAG = nullptr;
    TradeBill::FreightTotals *freight = nullptr;

protected:
    void newBill(DataSet &master) override;
    void newLine(DataSet &lines) override;
    void goodsChanged() override;
    void linePosted() override;
    void beforePosting() override;
    void editingChanged(bool editing) override;
    // How the sales questions name a line.
    virtual QString questionItem() const;

    bool sales() const { return m_trade.side == Freight::Side::Sales; }
    // The batch cell is usable on lines costed by specific identification.

private:
    void buildHeader();
    void showCashFields();

    TradeBillDeclaration m_trade;
    QList<QWidget *> m_masterControls;
    QList<QWidget *> m_cashFields;
    QList<QWidget *> m_editButtons;
    QWidget *m_terminate = nullptr;
};
