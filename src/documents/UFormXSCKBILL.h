#pragma once

#include "framework/UFormDoubleTable2011.h"

class DBCheckBox;
class DBLookupCombo;
class FreightPanel;
class QLabel;

// 销售出库: goods leaving the warehouse for a client, with the client and
// invoice fields, the freight panel, the order pick, its own save and post
// checks and two print formats.
class TFormXSCKBILL : public TFormDoubleTable2011
{
    Q_OBJECT
public:
    explicit TFormXSCKBILL(QWidget *parent = nullptr);

    static BillDeclaration bill();

    void BeforeSaveBill() override;

    // Weight and price questions, then the base posting.
    void ActionAccountExecute();
    void ButtonFenTanClick();           // freight by weight
    void ButtonSELECTClick();           // order pick
    void wwDBComboDlg1CustomDlg();      // client picker
    void MenuItem1Click() { printFormat(1, true); }
    void MenuItem2Click() { printFormat(2, true); }
    void N1Click() { printFormat(1, false); }
    void N3Click() { printFormat(2, false); }

    // Loads print format 1 or 2 with its variables.
    Report &preparePrint(int format, bool preview = true);

    FreightPanel *freightPanel = nullptr;
    DBLookupCombo *wwDBLookupClient = nullptr;

private:
    void buildHeader();
    void bindMenus();
    void chainEvents();
    void masterStateChanged();
    void showCashFields();
    void goodsChanged();
    void printFormat(int format, bool preview);
    void askLineQuestions();

    QList<QWidget *> m_masterControls;
    QList<QWidget *> m_cashFields;
    QList<QWidget *> m_editButtons;
    bool m_updatingTotals = false;
};
