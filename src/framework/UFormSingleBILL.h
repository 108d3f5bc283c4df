#pragma once

#include "BillFrame.h"
#include "UFormDoubleTable.h"

#include <QList>
#include <QString>

#include <functional>

class DBLookupCombo;
class QDateEdit;
class QGridLayout;
class QLineEdit;

// One header field of a single-table bill.
struct SingleBillField
{
    enum Kind {
        Edit,           // typed into the field
        Account,        // a cash or bank account (BANK)
        PayType,        // a payment method (PAYTYPE)
        Carrier,        // a carrier through its picker; the car number goes to `carField`
        Employ,         // the handler through its picker (EMPID, shown by EMPNAME)
        Shown,          // read-only
    };
    SingleBillField(QString caption, const char *name, QString field, Kind kind = Edit, QString keyField = {},
                    QString carField = {})
        : caption(std::move(caption)), name(name), field(std::move(field)), kind(kind), keyField(std::move(keyField)),
          carField(std::move(carField))
    {
    }
    QString caption;
    const char *name = "";      // the control's object name
    QString field;              // the field bound (for pickers: the name shown)
    Kind kind = Edit;
    QString keyField;           // pickers: the key written
    QString carField;
};

// What makes one single-table bill: the kind, its header fields (in rows
// of three) and the bill list.
struct SingleBillDeclaration
{
    BillDeclaration bill;       // formName, billType, listColumns, masterCalc
    QList<SingleBillField> fields;
    // The second data set the report declares (empty); none when false.
    bool reportLines = false;
};

// Bills that are one master row and no lines: the header edits the row,
// the bill list lies below it, the engine's single-table commands run.
class TFormSingleBILLROOT : public BillFrame
{
    Q_OBJECT
public:
    explicit TFormSingleBILLROOT(const SingleBillDeclaration &bill, QWidget *parent = nullptr);
    ~TFormSingleBILLROOT() override;

    const SingleBillDeclaration &declaration() const { return m_bill; }

    // --- commands ---
    void ActionFirstExecute() override;
    void ActionPriorExecute() override;
    void ActionNextExecute() override;
    void ActionLastExecute() override;
    void ActionNewExecute() override;
    void ActionEditExecute() override;
    void ActionDeleteExecute() override;
    void ActionCancelExecute() override;
    void ActionPostExecute() override;
    void ActionAccountExecute() override;
    void ToolButton2Click() override;
    void ToolButton32Click();       // 查找
    void ToolButtonSXClick();       // 刷新

    // The header control of a field's object name.
    QWidget *headerControl(const char *name) const;

    // --- components ---
    DataSet *LookGoodsADQry;        // payment methods
    DataSet *LookStoreADQry;        // cash and bank accounts
    QDateEdit *wwDBDateTimePicker1;
    QLineEdit *wwDBEdit1;
    DataGrid *DetailGrid;

protected:
    void FormCreate();
    void newBill(DataSet &master) override;
    void printVariables(Report &report, bool preview) override;
    void addBrowseTools() override;

private:
    void buildWindow();
    void openQueries();
    void masterCalcFields(DataSet &master);
    void pick(const SingleBillField &field);

    SingleBillDeclaration m_bill;
};

class TFormSingleBILL : public TFormSingleBILLROOT
{
    Q_OBJECT
public:
    explicit TFormSingleBILL(const SingleBillDeclaration &bill, QWidget *parent = nullptr);
};
