#pragma once

#include "UFormClientGongGoods.h"

#include <QDate>

class QDateEdit;
class QLabel;
class QPushButton;

// The employees, who appear on bills and partners as salesmen: the edit
// pages on top, the list below, a photo per employee. Saves and deletes are
// written at once.
class TFormEMPLOY : public TFormClientGongGoods
{
    Q_OBJECT
public:
    explicit TFormEMPLOY(QWidget *parent = nullptr);

    DataSet *AQryEMPLOY;
    DataSet *ADQryEMPTYPE;
    DataSet *ADQSEX;
    DBLookupCombo *empTypeCombo;    // 员工类别
    DBLookupCombo *sexCombo;        // 性别
    QDateEdit *birthdayEdit;        // 出生日期
    QDateEdit *joinDateEdit;        // 入职日期
    QLabel *DBImage1;               // the photo
    QPushButton *Button1;           // 导入
    QPushButton *Button2;           // 删除
    QPushButton *Button3;           // 导出

    void ActionPostExecute() override;
    void ActionRefreshExecute() override;
    // The list into a SYLK file named after the title and the day.
    void ToolButtonDataToClick(const QDate &today = QDate::currentDate());
    void Button1Click();
    void Button2Click();
    void Button3Click();
    // Writes a photo (empty: none) into the current employee and saves it.
    void storePhoto(const QByteArray &bytes);

protected:
    void FormShow() override;
    void FormClose() override;
    void dsSingleStateChange() override;

private:
    void AfterInsert(DataSet &ds);
    void showPhoto();
    QByteArray photo() const;

    QList<QWidget *> m_editControls;    // enabled exactly in edit or insert
};
