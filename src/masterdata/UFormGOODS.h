#pragma once

#include "UFormClientGongGoods.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Modal dialogs of the goods list are shown through here; tests replace it.
using MasterDialogPresenter = std::function<int(QDialog &)>;
void SetMasterDialogPresenter(MasterDialogPresenter presenter);
int PresentMasterDialog(QDialog &dialog);

// The steel items under the dotted-code category tree, edited in the goods
// edit dialog; the list is the data module's cached goods query.
class TFormGOODS : public TFormClientGongGoods
{
    Q_OBJECT
public:
    explicit TFormGOODS(QWidget *parent = nullptr);

    QLabel *DBImage1;
    QPushButton *Button1;   // 导入
    QPushButton *Button2;   // 删除
    QPushButton *Button3;   // 导出

    void ActionNewExecute() override;
    void ActionEditExecute() override;
    void ActionDeleteExecute() override;
    void ActionRefreshExecute() override;
    void cxDBTreeListDblClick() override;
    void ToolButton2Click();
    void ToolButton3Click();
    void ToolButton4Click();
    void ToolButton6Click();
    // Writes a picture (empty: none) into the current item and sends it.
    void storePicture(const QByteArray &bytes);
    void Button1Click();
    void Button2Click();
    void Button3Click();

    // Unsent goods edits are sent before the look-ups are re-read.
    bool canCloseWithoutLoss() override;

protected:
    void FormShow() override;
    void dsSingleStateChange() override;

private:
    bool sendPending();
    void editCategory(int mode);
    void showPicture();
};

// The category dialog: edits the current row of the category look-up.
class TDLGFormGOODSTYPEEDIT : public QDialog
{
    Q_OBJECT
public:
    TDLGFormGOODSTYPEEDIT(int mode, QWidget *parent = nullptr);

    QLineEdit *codeEdit;
    QLineEdit *nameEdit;
    QPushButton *Button3;
    QPushButton *Button4;

    void Button3Click();
    void Button4Click();

private:
    bool codeChangeAllowed(const QString &oldCode);
    int m_mode;
    QString m_oldCode;
};

// ShowGoodsEdit and ShowGoodsTypeEdit.
void registerGoodsCommands();
