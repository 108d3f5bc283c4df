#pragma once

#include "BillFrame.h"
#include "UFormDoubleTable.h"

#include <QList>
#include <QString>

class DBLookupCombo;
class LookupComboDelegate;
class QLineEdit;
class QDateEdit;

// A bill of money lines: the kind, the line type tree, the captions the
// header shows and the bill list's columns.
struct MoneyLinesDeclaration
{
    BillDeclaration bill;           // formName, billType, listColumns
    // Empty: as the kind's cash direction says (paid out: OUTTYPE, 费用类别,
    // 付款方式：, 付款来源：; received: INTYPE, 收入类别, 收款方式：, 收款去向：).
    QString typeTable;              // the line types' tree
    QString typeCaption;
    QString methodCaption;
    QString accountCaption;
};

// The older master/detail bill: a header naming the payment method, the
// cash or bank account (VENDORID) and optionally a client, and lines of a
// type leaf (STOREID), a text and an amount (QUANTITY). No steel, no stock
// question, no column layout; the concrete bill gives the print template.
class TFormDoubleROOT : public BillFrame
{
    Q_OBJECT
public:
    explicit TFormDoubleROOT(const MoneyLinesDeclaration &bill, QWidget *parent = nullptr);
    ~TFormDoubleROOT() override;

    const MoneyLinesDeclaration &declaration() const { return m_bill; }

    // --- commands (new, edit, save, posting: the frame's) ---
    void ToolButton5Click();            // 刷新
    void ToolButton32Click();           // 查找
    void ButtonXianClick();
    void wwDBComboDlg3CustomDlg();      // 经手人
    void ClientCustomDlg();             // 客户 :::

    // The footer: the sum of the line amounts.
    void UpdateFooters() override;

    // --- components ---
    DataSet *LookGoodsADQry;            // payment methods
    DataSet *LookStoreADQry;            // cash and bank accounts
    DataSet *LookLEIBIEADQry;           // the leaves of the line types' tree
    QDateEdit *wwDBDateTimePicker1;
    QLineEdit *wwDBEdit1;
    DBLookupCombo *wwDBLookupCombo4;    // payment method
    DBLookupCombo *wwDBLookupCombo5;    // account
    DBLookupCombo *wwDBLookupComboClient;
    QLineEdit *wwDBEditTicket;
    QLineEdit *wwDBComboDlg3;           // 经手人
    DataGrid *wwDBGrid1;
    DataGrid *DetailGrid;
    QWidget *Panel3;                    // the bill list
    LookupComboDelegate *wwDBLookupComboType;

protected:
    void FormCreate();
    void newBill(DataSet &master) override;
    void newLine(DataSet &lines) override;
    void linesOpened() override;
    // The total follows each amount as it is typed, before the bill is saved.
    QStringList watchedLineFields() const override;
    void lineFieldChanged(Field &field) override;
    void linePosted() override;
    void editingChanged(bool editing) override;
    void saveBill() override;
    void commitTyping() override;
    void printVariables(Report &report, bool preview) override;
    void addBrowseTools() override;

private:
    void buildDataSets();
    void buildWindow();
    void openQueries();
    void masterCalcFields(DataSet &master);
    void lineCalcFields(DataSet &lines);

    MoneyLinesDeclaration m_bill;
};

class TFormDouble : public TFormDoubleROOT
{
    Q_OBJECT
public:
    explicit TFormDouble(const MoneyLinesDeclaration &bill, QWidget *parent = nullptr);
};
