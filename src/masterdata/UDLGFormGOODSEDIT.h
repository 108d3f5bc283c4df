#pragma once

#include <QDialog>
#include <QVariant>

class DataSet;
class DataSource;
class QCheckBox;
class QTabWidget;
class QToolButton;

// The modal dialog in which a steel item is added (mode 1) or changed
// (mode 2), working on the data module's goods query.
class TDLGFormGOODSEDIT : public QDialog
{
    Q_OBJECT
public:
    explicit TDLGFormGOODSEDIT(int mode, QWidget *parent = nullptr);

    DataSource *dsGoods;
    QToolButton *ToolButtonDataTo;  // 前一记录
    QToolButton *ToolButtonNEW;     // 后一记录
    QToolButton *ToolButtonPOST;    // 保存
    QToolButton *ToolButtonCANCEL;  // 取消
    QToolButton *ToolButtonEDIT;    // 保存并新增
    QCheckBox *CheckBox1;           // 复制到下一货品
    QTabWidget *PageControl1;

    // Starts the edit or the insert.
    void FormShow();
    void ToolButtonDataToClick();
    void ToolButtonNEWClick();
    void ToolButtonPOSTClick();
    void ToolButtonCANCELClick();
    void ToolButtonEDITClick();

    DataSet *goods() const;

private:
    // The checks on the row being edited; false after a warning.
    bool checkRow();
    // Posts and sends every change; false when the database refused.
    bool save();
    void move(bool forward);

    int m_mode;
    QList<QVariant> m_copied;
};
