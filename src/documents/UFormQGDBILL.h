#pragma once

#include "framework/UFormThreeTable.h"

class QToolButton;

// 切割单: the finished pieces to cut (成品表) and the materials they are cut
// from (材料表), built by the database from the pieces and corrected by hand.
class TFormQGDBILL : public TFormThreeTableMB
{
    Q_OBJECT
public:
    explicit TFormQGDBILL(QWidget *parent = nullptr);

    static ThreeLevelDeclaration declaration();
    void ToolButtonDataToClick() override;          // 生成材料表
    void TreeMaintenanceClick();                    // 树型结构维护
    // The finished pieces the material list found no material for.
    QStringList piecesWithoutMaterial();

    QToolButton *ToolButtonBOMTREE = nullptr;
};
