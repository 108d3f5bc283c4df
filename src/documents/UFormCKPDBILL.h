#pragma once

#include "WarehouseBillForm.h"

// 仓库盘点单: the counted stock beside the book stock, per store and item.
class TFormCKPDBILL : public WarehouseBillForm
{
    Q_OBJECT
public:
    explicit TFormCKPDBILL(QWidget *parent = nullptr);

    static BillDeclaration declaration();

protected:
    QStringList watchedLineFields() const override;
    void lineFieldChanged(Field &field) override;
    void goodsChanged() override;

private:
    void fetchBookStock();
    // Whether another line of the bill counts the same item in the same store.
    bool countedOnAnotherLine() const;
};
