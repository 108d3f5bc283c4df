#pragma once

#include "core/UFormRootP.h"
#include "platform/Decimal.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class DataGrid;
class DataSet;
class DataSource;
class DBEdit;
class Field;
class QAction;
class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QToolBar;
class Report;
class TDBOperation;

// What the two price windows share: the toolbar, the condition panel, the
// record panel over the current row, the batch adjustment box and the
// price grid over a cached dataset that only 保存 and 批量设置 write.
class TFormGoodsPriceBase : public TFormRoot
{
    Q_OBJECT
public:
    enum Mode { Raise = 1, Lower = 2, Set = 3 };

    // --- components ---
    QToolBar *ToolBar1 = nullptr;
    DataSet *qryPrice = nullptr;
    DataSource *DetailDataSource = nullptr;
    DataGrid *DetailGrid = nullptr;
    TDBOperation *DBOperation1 = nullptr;
    Report *report = nullptr;
    QCheckBox *cbCategory = nullptr;        // 钢材类别
    QPushButton *Button2 = nullptr;         // ":::"
    QLineEdit *edCategoryCode = nullptr;    // hidden
    QLineEdit *edCategoryName = nullptr;
    QCheckBox *cbCode = nullptr;            // 钢材编码
    QLineEdit *edCode = nullptr;
    QCheckBox *cbName = nullptr;            // 钢材名称
    QLineEdit *edName = nullptr;
    QCheckBox *cbSpec = nullptr;            // 钢材规格
    QLineEdit *edSpec = nullptr;
    QList<DBEdit *> priceEdits;             // the record panel's price edits
    QPushButton *ButtonEdit = nullptr;      // 修改
    QPushButton *ButtonSave = nullptr;      // 保存
    QButtonGroup *rgMode = nullptr;         // ids are the Mode values
    QButtonGroup *rgField = nullptr;        // ids index batchFields()
    QLineEdit *edAmount = nullptr;          // 价格(吨)
    QPushButton *Button1 = nullptr;         // 批量设置

    QAction *action(const QString &caption) const;

    // 查询.
    virtual void ToolButton5Click() = 0;
    // ":::": the category pick; an empty pick clears the code and the name.
    void Button2Click();
    void ButtonEditClick();
    void ButtonSaveClick();
    // 批量设置 with the chosen mode, field and amount.
    void Button1Click();
    void TiaoJia(Mode mode, const QString &fieldName);
    void ToolButton8Click();    // 打印
    void ToolButton2Click();    // 打印格式
    bool ToolButton3Click();    // 导出数据

    // The WHERE text of the panel's conditions, after `head`.
    QString conditionWhere(const QString &head) const;

protected:
    struct Declaration
    {
        QString caption;
        QString table;                      // written by 保存
        QString keyField;
        QList<QPair<QString, QString>> recordFields;    // code, name, size: field and label
        QList<QPair<QString, QString>> priceFields;     // the price edits: field and label
        QList<QPair<QString, QString>> batchFields;     // the target choice: field and label
        QStringList columns;                // the grid's column list
        QString reportDataName;             // the report's name for the grid's rows; empty: none
        QString goodsName, goodsSpec, goodsCode;    // the rows' goods fields, for the goods order
    };
    TFormGoodsPriceBase(const Declaration &declaration, QWidget *parent);

    // Opens the grid's dataset on the statement.
    void openList(const QString &sql);
    // The list is there when the window opens, as after 查询.
    void FormShow() override;
    // Runs after a field of the current row changed, while in edit or insert.
    virtual void fieldChanged(Field &field);
    // Runs on each row of a batch adjustment after its target changed.
    virtual void adjustRow(DataSet &row);

    const Declaration &declaration() const { return m_decl; }

    // Display formats of fields, applied whenever the list opens.
    QHash<QString, QString> displayFormats;
    // The toolbar's row below: a descendant puts its tree in front.
    QHBoxLayout *bodyLayout = nullptr;

private:
    void stateChanged();
    void setEditing(bool editing);
    // Writes every cached change in one transaction.
    void applyChanges();

    Declaration m_decl;
    QGridLayout *m_record = nullptr;
};

// price × factor × 10^shift, exact, rounded by the rounding rule to the 4
// decimals prices are kept with. The factor is a rate (tonnes or kilograms
// a unit).
Decimal PriceTimes(const Decimal &price, const WideDecimal &factor, int shift = 0);
