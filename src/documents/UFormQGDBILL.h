#pragma once

#include "framework/UFormThreeTable.h"

class DBLookupCombo;
class QToolButton;

// 切割单: the finished pieces to cut (成品表) and the materials they are cut
// from (材料表), built by the database from the pieces and corrected by hand.
class TFormQGDBILL : public TFormThreeTableMB
{
    Q_OBJECT
public:
    explicit TFormQGDBILL(QWidget *parent = nullptr);

    static ThreeLevelDeclaration declaration();
    // 金额 and 计价类别 of a finished-goods line: by weight for price type 1,
    // by quantity for 0 or none; other types leave both as they are.
    static void lineAmount(DataSet &line);

    void ActionEditExecute() override;
    void ActionAccountExecute() override;           // 记账
    void ToolButton2Click() override;               // 取消记账
    void ToolButtonDataToClick() override;          // 生成材料表
    void ToolButtonSearchClick() override;
    void ButtonFINDClick() override;
    void Button6Click() override;
    void TreeMaintenanceClick();                    // 树型结构维护
    void TogglePriceType();
    // 重量(吨) of a finished line: the item's kilograms a piece times the quantity.
    static void fillWeight(DataSet &line);
    // The finished pieces the material list found no material for.
    QStringList piecesWithoutMaterial();

    DBLookupCombo *wwDBLookupClient = nullptr;
    DBLookupCombo *wwDBLookupStore = nullptr;
    QToolButton *ToolButtonBOMTREE = nullptr;

protected:
    void newLine(DataSet &lines) override;
    void saveBill() override;
    void editingChanged(bool editing) override;

private:
    QList<QWidget *> m_headerEditors;
};
