#pragma once

#include "DBOperation.h"

#include "core/UFormRootP.h"
#include "platform/DataGrid.h"
#include "platform/DataGridEditors.h"

#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QDateEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class Report;

// What makes one master/detail bill: a short declaration the base forms
// build the whole window from.
struct BillDeclaration
{
    QString formName;               // "FormQTRKBILL": the object name
    QString title;                  // the bill's title (Label3) and caption
    QString masterTable;
    QString detailTable;
    QString prefix;                 // two-letter bill-number prefix
    int inOutFlag = 0;              // stock direction: 1 in, -1 out, 0 neither
    // Default queries; empty: the bills of the current stock period and
    // later ordered by CODE, and the lines of the current bill by ITEMNO.
    QString masterSql;
    QString detailSql;
    QStringList lineColumns;        // grid column list (GridColumn entries)
    QStringList listColumns;        // columns of the bill list
    // The bill's own calculated fields and their calculation, run after
    // the base's (amounts, partner names...).
    QList<QPair<QString, FieldType>> masterCalcFields;
    QList<QPair<QString, FieldType>> lineCalcFields;
    std::function<void(DataSet &)> masterCalc;
    std::function<void(DataSet &)> lineCalc;
};

// The visual root of the master/detail bills: toolbar, header, line grid,
// footer and bill list, the two datasets, the title's state colour and the
// eight hooks the commands call. The commands both templates share live
// here too; the templates differ in a few steps (virtual below).
class TFormDoubleTableROOT : public TFormRoot
{
    Q_OBJECT
public:
    explicit TFormDoubleTableROOT(const BillDeclaration &bill, QWidget *parent = nullptr);
    ~TFormDoubleTableROOT() override;

    const BillDeclaration &declaration() const { return m_bill; }

    // --- hooks, in their slot order ---
    virtual void BeforeSaveBill() {}
    virtual void SpareHookA() {}
    virtual void SpareHookB() {}
    virtual void ConfirmTallyBill();
    virtual void BeforeDeleteBill() {}
    virtual void BeforeDeleteLine() {}
    virtual void BeforeEditBill() {}
    virtual void SpareHookC() {}

    // --- commands ---
    void ActionFirstExecute();
    void ActionPriorExecute();
    void ActionNextExecute();
    void ActionLastExecute();
    void ActionNewExecute();
    void ActionEditExecute();
    void ActionDeleteExecute();
    void ActionCancelExecute();
    void ActionPostExecute();
    void ActionAccountExecute();
    void ToolButton2Click();            // 取消记帐
    void ToolButton10Click();           // 刷新
    void ToolButtonSearchClick();
    void ToolButtonSETCOLClick();
    void ToolButtonPRINTClick();
    void ToolButtonPrintStyleClick();
    void ButtonADDClick();
    void ButtonDELClick();
    void ButtonFINDClick();
    void ButtonPRICEClick();
    void ButtonLLJZClick();             // pieces -> weight
    void ButtonLLJLClick();             // weight -> pieces
    void ButtonXianClick();
    void wwDBComboDlg3CustomDlg();      // 经手人
    void wwDBComboDlgGOODSUNITCustomDlg();

    // The grid footers from the current lines.
    void UpdateFooters();
    // The print variables as the print commands set them.
    void SetPrintVariables(Report &report, bool preview);

    // A form with unsaved changes asks whether to keep them.
    bool canCloseWithoutLoss() override;

    // --- components (names are the engine's contract) ---
    DataSet *qryMaster;
    DataSet *qryDetail;
    DataSource *dsMaster;
    DataSource *dsDetail;
    TDBOperation *DBOperation1;
    Report *AcReport_BILL_DOUBLE;
    QToolBar *ToolBar1;
    QLabel *Label3;
    QDateEdit *wwDBDateTimePicker1;
    QLineEdit *wwDBEdit1;
    QLabel *fcLabel4;
    QWidget *Panel4;
    QWidget *Panel7;
    QWidget *LineButtons;
    DataGrid *wwDBGrid1;
    DataGrid *DetailGrid;
    QWidget *PanelBILLM;
    QLineEdit *wwDBComboDlg3;
    LookupComboDelegate *wwDBLookupCombo1;     // goods
    LookupComboDelegate *wwDBLookupCombo2;     // store
    ComboDialogDelegate *wwDBComboDlgGOODSUNIT;
    int EditFlag = 0;

protected:
    // Builds the window and opens the bill's queries; the templates call it
    // at the end of their constructors.
    void FormCreate();
    void FormShow() override;

    // --- where the templates differ ---
    virtual void fillGoodsFields(DataSet &lines);
    virtual QString shortStockName(DataSet &lines);
    virtual void addPrintVariables(Report &report, bool preview);
    virtual QList<QPair<QString, FieldType>> templateLineFields() const;
    virtual void addLineButtons() {}

    // Puts the current line into edit for a conversion (while the bill is
    // edited); refuses with the warning when the factor is 0.
    bool prepareConversion(const QString &factorField, const QString &warning);
    QPushButton *addLineButton(const char *name, const QString &caption, std::function<void()> command);
    QWidget *footerPanel() const { return m_footerPanel; }

private:
    void buildWindow();
    void buildDataSets();
    void openQueries();
    void masterCalcFields(DataSet &master);
    void detailCalcFields(DataSet &lines);
    void stateChanged();
    void lineFieldChanged(Field &field);
    void checkStock();
    // The line grid's footer as printed; "" when the column is hidden.
    QString footerText(const char *field) const;
    void loadTemplate(Report &report);

    BillDeclaration m_bill;
    QWidget *m_footerPanel = nullptr;
    bool m_fillingPieces = false;
};

// The template of most stock bills.
class TFormDoubleTable : public TFormDoubleTableROOT
{
    Q_OBJECT
public:
    explicit TFormDoubleTable(const BillDeclaration &bill, QWidget *parent = nullptr);
};
