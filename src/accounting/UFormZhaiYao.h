#pragma once

#include "framework/UFormSingleTable.h"

#include <QDialog>

class DataGrid;
class DataSet;
class QLineEdit;

// 凭证摘要: the standard summary texts of voucher lines, on the dictionary
// template.
class TFormZhaiYao : public TFormSingleTable
{
    Q_OBJECT
public:
    explicit TFormZhaiYao(QWidget *parent = nullptr);

    DataSet *ADQryCW_ZhaiYao;

    // A spreadsheet of the summaries, proposed as "仓库资料" and the day.
    void ToolButtonDataToClick() override;
};

// 请选择摘要: picks a summary for a voucher line.
class TDlgFrmCW_ZhaiYao : public QDialog
{
    Q_OBJECT
public:
    explicit TDlgFrmCW_ZhaiYao(QWidget *parent = nullptr);

    DataSet *query() const { return m_query; }
    QLineEdit *codeFilter() const { return m_code; }
    QLineEdit *summaryFilter() const { return m_summary; }
    DataGrid *grid() const { return m_grid; }

    // The whole list again, in code order.
    void reopen();
    // 过滤: by the summary text when it is filled, otherwise by the code;
    // the typed text matches literally anywhere in the column.
    void ButtonFilterClick();
    // The current row's summary; empty on an empty list.
    QString currentSummary() const;

private:
    void openWith(const QString &column, const QString &typed);

    DataSet *m_query;
    QLineEdit *m_code;
    QLineEdit *m_summary;
    DataGrid *m_grid;
};
