#pragma once

#include "WarehouseBillForm.h"

class ComboDialogDelegate;

// 出库单: goods issued outside sales, for a stock-out type.
class TFormQTCKBILL : public WarehouseBillForm
{
    Q_OBJECT
public:
    explicit TFormQTCKBILL(QWidget *parent = nullptr);

    static BillDeclaration declaration();

protected:
    void newBill(DataSet &master) override;
    void newLine(DataSet &lines) override;
    void beforePosting() override;
    void goodsChanged() override;

public:
    ComboDialogDelegate *wwDBComboDlg4 = nullptr;   // batch of a line costed by specific identification
};
