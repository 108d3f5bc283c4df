#pragma once

#include "BillFrame.h"
#include "UFormDoubleTable.h"

#include <QList>
#include <QString>

class QBoxLayout;
class QDateEdit;
class QLineEdit;
class QPushButton;

// The bill base of receipts, payments and invoice registrations: a sum of
// money (or an invoice) of one partner, whose lines are the partner's open
// bills with the part of the sum that goes to each. The base keeps the
// unallocated amount (WFPAMT), the type names, the footers, print and the
// find dialog of these bills; the concrete family builds the header and
// fills and allocates the lines.
class TFormDoubleTableSFKROOT : public BillFrame
{
    Q_OBJECT
public:
    explicit TFormDoubleTableSFKROOT(const BillDeclaration &bill, QWidget *parent = nullptr);
    ~TFormDoubleTableSFKROOT() override;

    const BillDeclaration &declaration() const { return m_bill; }

    // --- commands ---
    void ActionEditExecute() override;
    void ActionDeleteSubExecute();      // 删除明细
    void ToolButtonSearchClick();       // 查找
    void ButtonXianClick();
    void wwDBComboDlgYEWUYUANCustomDlg();

    // The AMT footer of the lines.
    void UpdateFooters() override;

    // WFPAMT := AMT (+ MianAMT when the bill has one) − Σ line AMT, while
    // the bill is edited.
    void RecomputeUnallocated();

    // --- components ---
    DataSet *LookGoodsADQry;
    DataSet *ADOCopyRight;              // the engine's scratch query
    QDateEdit *wwDBDateTimePicker1;
    QLineEdit *wwDBEdit1;
    QWidget *Panel7;                    // the family's header fields
    QPushButton *ButtonDEL;
    QPushButton *ButtonSelectMB;        // the family's automatic allocation
    DataGrid *wwDBGrid1;
    DataGrid *DetailGrid;
    QWidget *PanelBILLM;
    QLineEdit *wwDBComboDlgYEWUYUAN;

protected:
    void FormCreate();

    // --- frame steps ---
    void newBill(DataSet &master) override;
    void newLine(DataSet &lines) override;
    QStringList watchedLineFields() const override { return {QStringLiteral("AMT")}; }
    void lineFieldChanged(Field &field) override;
    void linesOpened() override;
    void editingChanged(bool editing) override;
    void commitTyping() override;
    void printVariables(Report &report, bool preview) override;
    void addBrowseTools() override;

    // --- what the family adds ---
    // The header fields, laid into Panel7's rows.
    virtual void buildHeader(QBoxLayout *) {}
    // The partner's name and the family's other calculated master fields.
    virtual void masterNames(DataSet &) {}
    virtual QList<CalculatedField> familyMasterFields() const { return {}; }
    // The automatic allocation's caption and command.
    virtual QString allocateCaption() const { return QStringLiteral("使用模板"); }
    virtual void allocate() { DBOperation1->AddDetailLine(); }
    // Editors enabled only while the bill is edited.

private:
    void buildWindow();
    void openQueries();
    void masterCalcFields(DataSet &master);
    void lineCalcFields(DataSet &lines);

    BillDeclaration m_bill;
};

// The template the four bills stand on. The concrete family runs
// FormCreate() at the end of its constructor, once its steps are in place.
class TFormDoubleTableSFK : public TFormDoubleTableSFKROOT
{
    Q_OBJECT
public:
    explicit TFormDoubleTableSFK(const BillDeclaration &bill, QWidget *parent = nullptr);
};
