#pragma once

#include "platform/ColumnRules.h"
#include "platform/XlsWorkbook.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QStringList>

class QListWidget;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QTableWidget;

// The import wizard of steel items, vendors and clients from the worksheet
// Sheet1 of an Excel workbook whose first row holds the column names.
// Page 1 chooses the file and the table, page 2 pairs the workbook's columns
// with the importable fields of the field dictionary Sys_DictTable, page 3
// shows the rows that can be added and the rejects; 完成 adds the rows in
// one transaction, all or none. Every cell is held to what its column takes
// (ColumnRules.h) and the keys it names must exist: a refused row goes to
// the reject list with its row in the sheet, the column and the reason.
// Large sheets are checked and added under a progress window with 取消.
class TformDatainto : public QDialog
{
    Q_OBJECT
public:
    explicit TformDatainto(QWidget *parent = nullptr);
    ~TformDatainto() override;

    struct DictField
    {
        QString fieldName;
        QString chineseName;
        bool must = false;
    };
    struct Pair
    {
        int s = 0;              // the field's kept position in 数据库字段
        int e = 0;              // the column's kept position in EXCEL表字段
        QString data;           // the field's caption
        QString excel;          // the workbook column's name
    };

    // 0 goods, 1 vendors, 2 clients.
    QString targetTable() const;
    int page() const;

    // The buttons' actions.
    void next();
    void prior();
    void pairSelected();            // 匹配
    void pairByName();              // 默认匹配
    void deletePair();              // 删除 of the pair grid
    void exportRejects();           // 导出不能填加的记录

    const QList<Pair> &pairs() const { return m_pairs; }
    const QStringList &rejects() const { return m_rejects; }
    // The rows that 完成 will add.
    int stagedRows() const;

    // Sheets of more rows than this are checked and added under a progress window.
    static constexpr int ProgressFrom = 1000;

    QLineEdit *edFile = nullptr;
    QPushButton *btnBrowse = nullptr;
    QRadioButton *rbGoods = nullptr, *rbVendor = nullptr, *rbClient = nullptr;
    QListWidget *lstExcel = nullptr, *lstDb = nullptr;
    QTableWidget *gridPairs = nullptr;
    QTableView *gridRows = nullptr;
    QListWidget *lstRejects = nullptr;
    QPushButton *btnPrior = nullptr, *btnNext = nullptr, *btnCancel = nullptr;
    QPushButton *btnPair = nullptr, *btnDefault = nullptr, *btnExportRejects = nullptr;

private:
    void browse();
    void showPage2();
    void buildRows();
    void finish();
    void addRows();
    // Why the cell `text` of column `column` (in pair order) cannot be
    // added, or empty; `row` is the staged row it is in (-1: not staged).
    QString cellRefusal(int row, int column, const QString &text) const;
    QString rowText(const QStringList &values) const;
    class StagedRows;
    friend class StagedRows;
    QString fieldOf(const QString &caption) const;
    const DictField *dictField(const QString &caption) const;
    static void putBack(QListWidget *list, const QString &text, int position);

    QStackedWidget *m_pages = nullptr;
    QString m_table;
    XlsSheet m_sheet;
    QList<DictField> m_dict;
    QList<Pair> m_pairs;
    QStringList m_fields;           // the staging columns after the key, in pair order
    QStringList m_rejects;
    TableColumns m_columns;
    QList<const ColumnRule *> m_rules;  // per staging column, nullptr when the table has none
    QList<bool> m_required;         // per staging column: the dictionary requires a value
    int m_code = -1;                // the staging column of the code
    int m_parent = -1;              // of the category (goods) or the area (partners)
    QSet<QString> m_storedCodes;
    QSet<QString> m_parents;
    StagedRows *m_staged = nullptr;
};

// Opens the wizard modally (the menu's 基础资料导入).
void ShowDataImport();
