#pragma once

#include "core/StockBooksWindows.h"
#include "core/UFormRootP.h"

class DataGrid;
class DataSet;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class StoredProc;

// 启用财务帐套: starts the finance books at a chosen period once the
// opening balances pass their trial check.
class TFORMCW_START : public BooksStartWindow
{
    Q_OBJECT
public:
    explicit TFORMCW_START(QWidget *parent = nullptr);
    ~TFORMCW_START() override;

    StoredProc *CW_Data_START = nullptr;

protected:
    void run() override;
};

// The outcome of the opening trial check, as the form shows it.
struct OpeningTrialResult
{
    bool passed = false;
    QString resultLine;         // "通过试算平衡！" / "试算平衡尚未通过！"
    QString message;            // the box's text with the six totals
};

// Runs GET_CW_initbala_PingHeng and words its result. Errors reach the caller.
OpeningTrialResult CheckOpeningBalances();

// 会计科目初始化: the opening balances per detail account, their trial
// check and the opening trial balance. Editable until the books start.
class TCW_FormCSH : public TFormRoot
{
    Q_OBJECT
public:
    explicit TCW_FormCSH(QWidget *parent = nullptr);
    ~TCW_FormCSH() override;

    DataSet *qryInitBala = nullptr;         // CW_initbala, written row by row
    StoredProc *qryTotal = nullptr;         // CW_UpdateCW_INITBALAtotal
    DataGrid *gridInitBala = nullptr;
    DataGrid *gridTotal = nullptr;
    QStackedWidget *pages = nullptr;
    QLabel *lblResult = nullptr;
    QCheckBox *cbFirstLevel = nullptr;

    void ButtonCheckClick();            // 试算平衡 (either page)
    void ButtonShowTotalClick();        // 查看试算平衡表
    void ButtonBackClick();             // 返回会计科目初始化
    void ExportClick();                 // 导出Excel
    void FirstLevelClick();             // 只显示第一级科目

    bool canCloseWithoutLoss() override;

protected:
    void FormShow() override;

private:
    void openBalances();
    void openTotal();
    void applyFirstLevel();
};

// Registers the forms and windows of the finance books.
void registerFinanceBooksForms();
