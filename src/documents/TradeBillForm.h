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

// The header fields the trade bills and returns share.
HeaderField plainLookup(QString caption, const char *name, const QString &field, std::function<DataSet *()> list,
                        QString display);
// Invoice number and date (bills), type and the wants-invoice box.
QList<HeaderField> invoiceFields(bool withNumberAndDate, const HeaderField &wantsInvoice);
// The pay method and account of a cash bill, and their captions and
// controls once laid out.
QList<HeaderField> cashFields(QString payCaption, QString bankCaption);
QList<QWidget *> cashWidgets(const BillFrame &form);
HeaderField oldBillCodeField();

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
    QList<QWidget *> m_cashFields;
    QList<QWidget *> m_editButtons;
    QWidget *m_terminate = nullptr;
};
