#pragma once

#include "framework/BillFrame.h"
#include "database/StatementProcedures.h"

#include <QString>
#include <QStringList>

class DataGrid;
class QLineEdit;

// One statement or statement-template form: its tables, its caption and
// kind label, the kind of statement (1 profit, 2 balance sheet, 3 cash
// flow) and, for a statement, its recalculation procedure.
struct StatementDeclaration
{
    QString formName;           // "FormCW_LiRunBiaoMBBILL"
    QString caption;            // "利润表模板"
    QString masterTable;
    QString detailTable;
    int kind = 1;
    bool isTemplate = true;
    // Statements: the procedure that works one out again.
    const ProcedureContract<StatementCall::RecalculateIn, StatementCall::RecalculateOut> *recalculation = nullptr;
};

// The layout of the statement forms: toolbar, header panel, the cell grid
// and the master and cell queries.
class TFormBaoBiaoMBROOT : public BillFrame
{
    Q_OBJECT
public:
    explicit TFormBaoBiaoMBROOT(const StatementDeclaration &form, QWidget *parent = nullptr);

    const StatementDeclaration &declaration() const { return m_form; }

    // --- components ---
    DataGrid *wwDBGrid1 = nullptr;          // the cells
    QLineEdit *wwDBEditDanWei = nullptr;    // 单位名称
    QLineEdit *wwDBEditCell = nullptr;      // 单元格: (templates)
    QLineEdit *wwDBComboDlg3 = nullptr;     // 负责人

    // The field the cell editor writes (the grid's current column).
    const QString &cellEditorField() const { return m_cellField; }

protected:
    void FormCreate();
    void newBill(DataSet &master) override;
    void newLine(DataSet &lines) override;
    void editingChanged(bool editing) override;
    void commitTyping() override;
    void saveBill() override;
    void addPostingTools() override;
    void addBrowseTools() override;

    // The commands of the posting and browse places, by kind of form.
    virtual void ActionEnableExecute() = 0;      // 启用 / 报表重算, Ctrl+J
    virtual void ActionUnenableExecute() = 0;    // 取消启用, Ctrl+Q
    virtual void ToolButtonSearchClick() = 0;    // 生成报表 / 查找

    void openQueries();

private:
    void buildWindow();
    void bindCellEditor();
    void showCellEditor();
    void companyNameChanged();

    StatementDeclaration m_form;
    QString m_cellField;
    bool m_writingCell = false;
};

// The commands of the statement forms on the bill engine.
class TFormBaoBiaoMB : public TFormBaoBiaoMBROOT
{
    Q_OBJECT
public:
    explicit TFormBaoBiaoMB(const StatementDeclaration &form, QWidget *parent = nullptr);

    void ActionEnableExecute() override;
    void ActionUnenableExecute() override;
    void ToolButtonSearchClick() override;

    // A statement form shows the statement of the current accounting period,
    // made from the kind's enabled template when there is none yet; without
    // a template (or when it cannot be made) the latest statement.
    void showCurrentStatement();

protected:
    void FormShow() override;

private:
    bool m_currentShown = false;
    void enableTemplate(bool enable);
    void createStatement();
    void recalculate();
    void findStatements();
};

// The six forms of the accounting menu.
class TFormCW_LiRunBiaoMBBILL : public TFormBaoBiaoMB
{
    Q_OBJECT
public:
    explicit TFormCW_LiRunBiaoMBBILL(QWidget *parent = nullptr);
};

class TFormCW_LiRunBiaoBILL : public TFormBaoBiaoMB
{
    Q_OBJECT
public:
    explicit TFormCW_LiRunBiaoBILL(QWidget *parent = nullptr);
};

class TFormCW_ZiChanFZBMBBILL : public TFormBaoBiaoMB
{
    Q_OBJECT
public:
    explicit TFormCW_ZiChanFZBMBBILL(QWidget *parent = nullptr);
};

class TFormCW_ZiChanFZBBILL : public TFormBaoBiaoMB
{
    Q_OBJECT
public:
    explicit TFormCW_ZiChanFZBBILL(QWidget *parent = nullptr);
};

class TFormCW_XianJinLLBiaoMBBILL : public TFormBaoBiaoMB
{
    Q_OBJECT
public:
    explicit TFormCW_XianJinLLBiaoMBBILL(QWidget *parent = nullptr);
};

class TFormCW_XianJinLLBiaoBILL : public TFormBaoBiaoMB
{
    Q_OBJECT
public:
    explicit TFormCW_XianJinLLBiaoBILL(QWidget *parent = nullptr);
};

// Makes the six forms openable by name.
void registerStatementForms();
