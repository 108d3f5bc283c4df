#pragma once

#include "core/UFormRootP.h"

#include <QVariantMap>

class DataGrid;
class DataSet;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QGridLayout;
class QLineEdit;
class QSpinBox;
class QToolBar;
class Report;

// The voucher lists: one row per voucher line over a period or a date
// range, with the conditions bound as values. The audit list and the query
// list add their own conditions and commands.
class TFormCWVoucherList : public TFormRoot
{
    Q_OBJECT
public:
    TFormCWVoucherList(const QString &formName, const QString &caption, QWidget *parent = nullptr);

    DataSet *AQrySum = nullptr;
    DataGrid *wwDBGrid1 = nullptr;
    Report *AcReport1 = nullptr;
    QToolBar *ToolBar1 = nullptr;

    QSpinBox *seYear = nullptr;             // 会计年度
    QSpinBox *seMonth = nullptr;            // 会计期间
    QCheckBox *cbDate = nullptr;            // 凭证日期
    QDateEdit *deFrom = nullptr;
    QDateEdit *deTo = nullptr;
    QCheckBox *cbSerial = nullptr;          // 凭证序号
    QSpinBox *seSerialFrom = nullptr;
    QSpinBox *seSerialTo = nullptr;

    QAction *action(const QString &caption) const;

    // 查找: the query with the panel's conditions.
    void query();
    // 显示凭证: the current row's voucher in the voucher form.
    void showVoucher();
    void print();
    void printFormat();
    bool exportData();

    // The condition and its values of the last query.
    const QString &lastCondition() const { return m_condition; }

protected:
    // Adds a toolbar command.
    QAction *addCommand(const QString &caption, const char *name, void (TFormCWVoucherList::*slot)());
    // Adds the list's own conditions to the text and the values.
    virtual void addConditions(QStringList &where, QVariantMap &values) const = 0;
    QGridLayout *panel() const { return m_panel; }
    // The key of the current row, empty on an empty or unqueried list.
    QString currentBillId() const;
    // Reads the list again, staying on the voucher it was on.
    void requery();
    // The list shows its first rows and reads the rest a part per turn of
    // the event loop, with a mark while it reads; print and export read
    // whatever is left first.
    void readAll();

private:
    QString m_formName;
    QString m_exportTitle;
    QGridLayout *m_panel;
    QString m_condition;
    QVariantMap m_variables;
    class ReadBehind *m_readBehind = nullptr;
};

// 凭证审核: vouchers to audit, one by one or all listed.
class TFormCW_PingZhengSH : public TFormCWVoucherList
{
    Q_OBJECT
public:
    explicit TFormCW_PingZhengSH(QWidget *parent = nullptr);

    QCheckBox *cbIncludeAudited = nullptr;  // 包含已审核凭证

    void auditOne();    // 单个审核, also the grid's double-click
    void auditAll();    // 成批审核

protected:
    void addConditions(QStringList &where, QVariantMap &values) const override;
};

// 凭证查找: vouchers by audit and posting state, account range and amounts.
class TFormCW_PingZhengCZ : public TFormCWVoucherList
{
    Q_OBJECT
public:
    explicit TFormCW_PingZhengCZ(QWidget *parent = nullptr);

    QComboBox *cbAudit = nullptr;           // 全部凭证, 已审核, 未审核
    QComboBox *cbPosted = nullptr;          // 全部凭证, 已登帐, 未登帐
    QCheckBox *cbAccount = nullptr;
    QLineEdit *edAccountFrom = nullptr;
    QLineEdit *edAccountTo = nullptr;
    QCheckBox *cbDebit = nullptr;
    QComboBox *cbDebitOp = nullptr;         // =, <, >
    QDoubleSpinBox *seDebit = nullptr;
    QCheckBox *cbCredit = nullptr;
    QComboBox *cbCreditOp = nullptr;
    QDoubleSpinBox *seCredit = nullptr;

    // A click on an account field: a detail account from the chart.
    void pickAccount(QLineEdit *field);

protected:
    void addConditions(QStringList &where, QVariantMap &values) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

void registerVoucherLists();
