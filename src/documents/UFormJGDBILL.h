#pragma once

#include "WarehouseBillForm.h"

// 加工单: processing done for a client, the processed goods coming into the
// stores of the lines; the fee is the client's.
class TFormJGDBILL : public WarehouseBillForm
{
    Q_OBJECT
public:
    explicit TFormJGDBILL(QWidget *parent = nullptr);

    static BillDeclaration declaration();

    void wwDBComboDlg2CustomDlg();      // the client picker

protected:
    void newLine(DataSet &lines) override;
};
