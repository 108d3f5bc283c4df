#pragma once

#include "platform/XlsWorkbook.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QListWidget;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

// The import wizard of steel items, vendors and clients from the worksheet
// Sheet1 of an Excel workbook whose first row holds the column names.
// Page 1 chooses the file and the table, page 2 pairs the workbook's columns
// with the importable fields of the field dictionary Sys_DictTable, page 3
// shows the rows that can be added and the rejects; 完成 adds the rows in
// one transaction, all or none.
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

    QLineEdit *edFile = nullptr;
    QPushButton *btnBrowse = nullptr;
    QRadioButton *rbGoods = nullptr, *rbVendor = nullptr, *rbClient = nullptr;
    QListWidget *lstExcel = nullptr, *lstDb = nullptr;
    QTableWidget *gridPairs = nullptr;
    QTableWidget *gridRows = nullptr;
    QListWidget *lstRejects = nullptr;
    QPushButton *btnPrior = nullptr, *btnNext = nullptr, *btnCancel = nullptr;
    QPushButton *btnPair = nullptr, *btnDefault = nullptr, *btnExportRejects = nullptr;

private:
    void browse();
    void showPage2();
    void buildRows();
    void finish();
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
};

// Opens the wizard modally (the menu's 基础资料导入).
void ShowDataImport();
