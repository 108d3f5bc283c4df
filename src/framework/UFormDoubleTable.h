#pragma once

#include "BillFrame.h"
#include "DBOperation.h"

#include "platform/DataGrid.h"
#include "platform/DataGridEditors.h"

#include <QStringList>

#include <functional>
#include <memory>

class QAction;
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
    // The catalogue's kind (billTypeOf<TFormQTRKBILL>()): the form name,
    // title, tables, prefix and stock direction left empty below come from
    // its row.
    int billType = 0;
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
    bool everyPeriod = false;       // the list holds every bill, not only the current period's
    QStringList lineColumns;        // grid column list (GridColumn entries)
    QStringList listColumns;        // columns of the bill list
    int printFormats = 1;           // templates MASTER01, MASTER02... when more than one
    // The bill's own calculated fields and their calculation, run after
    // the base's (amounts, partner names...).
    QList<CalculatedField> masterCalcFields;
    QList<CalculatedField> lineCalcFields;
    std::function<void(DataSet &)> masterCalc;
    std::function<void(DataSet &)> lineCalc;
    // The header's fields where the family lays them out (Panel7).
    QList<HeaderField> header;
    // Values a new line starts with.
    QList<std::pair<QString, QVariant>> lineDefaults;
};

// The declaration with what it leaves open taken from its kind's row.
BillDeclaration completedFromKind(BillDeclaration b);

// The visual root of the master/detail bills: header, line grid, footer
// and bill list over the bill frame, the title's state colour and the
// goods-line helpers. The templates differ in a few steps (virtual below).
class TFormDoubleTableROOT : public BillFrame
{
    Q_OBJECT
public:
    explicit TFormDoubleTableROOT(const BillDeclaration &bill, QWidget *parent = nullptr);
    ~TFormDoubleTableROOT() override;

    const BillDeclaration &declaration() const { return m_bill; }

    // --- commands ---
    void ToolButton10Click();           // 刷新
    void ToolButtonSearchClick();
    virtual void ButtonFINDClick();
    void warnStoreWithoutStock();
    void ButtonPRICEClick();
    void ButtonLLJZClick();             // pieces -> weight
    void ButtonLLJLClick();             // weight -> pieces
    void ButtonXianClick();
    void wwDBComboDlg3CustomDlg();      // 经手人
    void wwDBComboDlgGOODSUNITCustomDlg();

    // The grid footers from the current lines.
    void UpdateFooters() override;
    // The print variables as the print commands set them.
    void SetPrintVariables(Report &report, bool preview);

    // --- components (names are the engine's contract) ---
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

protected:
    // Builds the window and opens the bill's queries; the templates call it
    // at the end of their constructors.
    void FormCreate();
    void FormShow() override;

    // --- frame steps ---
    void newBill(DataSet &master) override;
    void newLine(DataSet &lines) override;
    QStringList watchedLineFields() const override;
    void lineFieldChanged(Field &field) override;
    void linesOpened() override;
    void linePosted() override;
    void editingChanged(bool editing) override;
    void checkPosting() override;
    void commitTyping() override;
    void printVariables(Report &report, bool preview) override { SetPrintVariables(report, preview); }
    void addBrowseTools() override;

    // --- where the templates differ ---
    virtual void fillGoodsFields(DataSet &lines);
    virtual QString shortStockName(DataSet &lines);
    virtual void addPrintVariables(Report &report, bool preview);
    virtual QList<CalculatedField> templateLineFields() const;
    virtual void addLineButtons() {}

    // Puts the current line into edit for a conversion (while the bill is
    // edited); refuses with the warning when the factor is 0.
    bool prepareConversion(const QString &factorField, const QString &warning);
    QPushButton *addLineButton(const char *name, const QString &caption, std::function<void()> command);
    // A line button by its name: a bill hides or retitles one of its family's.
    QPushButton *lineButton(const char *name) const { return m_lineButtons.value(QByteArray(name)); }
    // A picker button of a master field: usable only while the bill is edited.
    void addMasterPicker(QAction *pick);
    QWidget *footerPanel() const { return m_footerPanel; }

private:
    void buildWindow();
    void buildDataSets();
    void openQueries();
    void masterCalcFields(DataSet &master);
    void detailCalcFields(DataSet &lines);
    void checkStock();
    // The line grid's footer as printed; "" when the column is hidden.
    QString footerText(const char *field) const;

    BillDeclaration m_bill;
    QWidget *m_footerPanel = nullptr;
    QList<QAction *> m_masterPickers;
    QHash<QByteArray, QPushButton *> m_lineButtons;
    bool m_fillingPieces = false;
};

// The template of most stock bills.
class TFormDoubleTable : public TFormDoubleTableROOT
{
    Q_OBJECT
public:
    explicit TFormDoubleTable(const BillDeclaration &bill, QWidget *parent = nullptr);
};
