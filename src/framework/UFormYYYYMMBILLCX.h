#pragma once

#include "core/UFormRootP.h"

class DataGrid;
class DataSet;
class QComboBox;
class QLabel;
class ReadBehind;
class StoredProc;

// "单据记帐顺序表": the bills of a stock period in the order they were
// posted; any row opens its bill.
class TFormYYYYMMBILLCX : public TFormRoot
{
    Q_OBJECT
public:
    explicit TFormYYYYMMBILLCX(QWidget *parent = nullptr);

    QComboBox *periods() const { return m_periods; }
    DataSet *result() const;
    // 查询: the chosen period's bills (its first six characters, trimmed).
    void query();
    // 单据 / double-click: the current row's bill through the dispatcher.
    void openCurrentBill();
    // 导出数据.
    void exportData();
    // Whether every bill of the last query has been read (the first come at
    // once, the rest behind them).
    bool allRead() const;

protected:
    void FormShow() override;

private:
    DataSet *m_periodList;
    StoredProc *m_proc;
    DataGrid *m_grid;
    QComboBox *m_periods;
    QLabel *m_progress;
    ReadBehind *m_readBehind;
};
