#pragma once

#include "WarehouseBillForm.h"

// A型切割单: one material, named on the header with its issuing store, cut
// into the pieces of the lines, each into its finished-goods store.
class TFormQGADBILL : public WarehouseBillForm
{
    Q_OBJECT
public:
    explicit TFormQGADBILL(QWidget *parent = nullptr);

    static BillDeclaration declaration();

    void wwDBComboDlg1CustomDlg();      // the material, by the goods-and-stock picker
    void wwDBComboDlg2CustomDlg();      // the material's price type

protected:
    void newLine(DataSet &lines) override;
};
