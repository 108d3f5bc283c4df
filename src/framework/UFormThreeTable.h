#pragma once

#include "BillFrame.h"

#include "platform/DataGrid.h"
#include "platform/DataGridEditors.h"
#include "platform/DataSet.h"

#include <QStringList>

#include <functional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// What makes one three-level bill: a master, its lines and a second set of
// lines of the same bill.
struct ThreeLevelDeclaration
{
    int billType = 0;               // the kind: form name, title, tables, prefix and direction come from its row
    QString listTitle;              // the list page's title
    QString detailPage = QStringLiteral("子件表");
    QString subDetailPage = QStringLiteral("工序表");
    // Default queries; empty: every bill by CODE, the lines of the current
    // bill by ITEMNO.
    QString masterSql;
    QString detailSql;
    QString subDetailSql;
    QStringList lineColumns;
    QStringList subLineColumns;
    QStringList listColumns;
    QList<CalculatedField> masterCalcFields;
    QList<CalculatedField> lineCalcFields;
    QList<CalculatedField> subLineCalcFields;
    std::function<void(DataSet &)> masterCalc;
    std::function<void(DataSet &)> lineCalc;
    std::function<void(DataSet &)> subLineCalc;
    // The header's fields in one row under the title.
    QList<HeaderField> header;
    // Values a new line starts with.
    QList<std::pair<QString, QVariant>> lineDefaults;
    // Both levels are lines of goods: the item's data, its store's name and
    // the theoretical weight (LLZhongLiang) come with the item; a sub-line
    // without an item is dropped on save.
    bool goodsLines = false;
    // The lines are priced (计价类别 toggled by its cell's button): AMT is
    // R2(weight × price) for price type 1, R2(quantity × price) for 0 or none.
    bool pricedLines = false;
    // A line's 重量(吨) follows its item and quantity; the user may type another.
    bool weightFromItem = false;
};

// The root of the three-level bills on the bill frame: entry page with the
// header, the two line pages and the footer; list page; the engine's
// three-level commands, posting and search over all three levels. 导入明细
// does nothing here.
class TFormThreeTableROOT : public BillFrame
{
    Q_OBJECT
public:
    explicit TFormThreeTableROOT(const ThreeLevelDeclaration &bill, QWidget *parent = nullptr);
    ~TFormThreeTableROOT() override;

    const ThreeLevelDeclaration &declaration() const { return m_bill; }

    // --- commands ---
    void ActionNewExecute() override;
    void ActionEditExecute() override;
    void ActionDeleteExecute() override;
    void ActionCancelExecute() override;
    void ActionPostExecute() override;
    void ActionAccountExecute() override;           // 记账: the sub-lines are read again too
    void ToolButton2Click() override;               // 取消记账
    void ConfirmTallyBill() override;
    virtual void ToolButton10Click();               // 刷新
    virtual void ToolButtonSearchClick();
    virtual void ToolButtonTxtInToBillClick() {}
    virtual void ToolButtonDataToClick() {}
    virtual void Button4Click();                    // 增加明细 of the sub-lines
    virtual void Button5Click();                    // 删除明细 of the sub-lines
    virtual void Button6Click();                    // 货品查找 of the sub-lines
    virtual void ButtonFINDClick();
    void DetailGridDblClick();
    // 计价类别 of the current line between weight (1) and quantity (0).
    void TogglePriceType();
    // AMT and PRICETYPENAME of a priced line; types other than 0 and 1 leave both.
    static void lineAmount(DataSet &line);
    // 重量(吨): the item's kilograms a piece times the quantity.
    static void fillWeight(DataSet &line);

    void UpdateFooters() override;
    void SetPrintVariables(Report &report, bool preview);

    // --- components ---
    DataSet *qrySDetail;
    DataSource *dsSDetail;
    DataSet *LookGoodsADQry;
    QTabWidget *PageControl1 = nullptr;             // 填制单据 / 单据列表
    QTabWidget *PageControl2 = nullptr;             // the two line pages
    QLabel *Label1 = nullptr;
    QDateEdit *wwDBDateTimePicker1 = nullptr;
    QLineEdit *wwDBEdit1 = nullptr;
    QLabel *fcLabel4 = nullptr;
    QWidget *Panel7 = nullptr;
    QWidget *DetailButtons = nullptr;
    QWidget *SubDetailButtons = nullptr;
    DataGrid *wwDBGrid1 = nullptr;
    DataGrid *wwDBGrid2 = nullptr;
    DataGrid *DetailGrid = nullptr;
    QWidget *PanelBILLM = nullptr;
    QWidget *FooterPanel = nullptr;
    LookupComboDelegate *wwDBLookupCombo1 = nullptr;        // goods of the lines
    LookupComboDelegate *wwDBLookupComboGoodsID = nullptr;  // goods of the sub-lines
    LookupComboDelegate *wwDBLookupComboStoreID = nullptr;  // store of the sub-lines

protected:
    // Builds the window and opens the queries; the template calls it.
    void FormCreate();

    void newBill(DataSet &master) override;
    void newLine(DataSet &lines) override;
    virtual void newSubLine(DataSet &subLines);
    void editingChanged(bool editing) override;
    void goodsChanged() override;
    QStringList watchedLineFields() const override;
    void lineFieldChanged(Field &) override { goodsChanged(); }
    void commitTyping() override;
    void saveBill() override;
    void printVariables(Report &report, bool preview) override { SetPrintVariables(report, preview); }
    void addPostingTools() override;
    void addBrowseTools() override;

    QPushButton *addButton(QWidget *row, const char *name, const QString &caption, std::function<void()> command);

private:
    void buildDataSets();
    void buildWindow();
    void openQueries();

    ThreeLevelDeclaration m_bill;
};

// The template: the engine's form and user, no column layout.
class TFormThreeTableMB : public TFormThreeTableROOT
{
    Q_OBJECT
public:
    explicit TFormThreeTableMB(const ThreeLevelDeclaration &bill, QWidget *parent = nullptr);
};
