#pragma once

#include "UFormStoreDouble.h"

// 销售订单: what a client ordered, with the client and invoice fields, the
// freight panel, the order's store and the termination of its execution.
class TFormXSDDBILL : public TFormDoubleTable2011
{
    Q_OBJECT
public:
    explicit TFormXSDDBILL(QWidget *parent = nullptr);

    static BillDeclaration bill();

    void BeforeSaveBill() override;

    // Weight and price questions, then the base posting.
    void ActionAccountExecute();
    void ButtonFenTanClick() { freight->allocate(); }
    void ButtonzhongzClick() { TradeBill::terminateOrder(*this, Orders::Side::Sales); }
    void wwDBComboDlg1CustomDlg();      // client picker

    DBLookupCombo *wwDBLookupClient = nullptr;
    TradeBill::FreightTotals *freight = nullptr;
    DataSet *qryStore = nullptr;        // the stores flagged for orders

private:
    void buildHeader();
    void masterStateChanged();
    void goodsChanged();
    void askLineQuestions();

    QList<QWidget *> m_masterControls;
    QList<QWidget *> m_editButtons;
    QWidget *m_terminate = nullptr;
};
