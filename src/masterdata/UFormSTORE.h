#pragma once

#include "UFormDictionary.h"

// Warehouses. A reserved-goods warehouse (留货) is left out of the
// documents' warehouse look-up.
class TFormSTORE : public TFormDictionary
{
    Q_OBJECT
public:
    explicit TFormSTORE(QWidget *parent = nullptr);

    DBCheckBox *CheckBoxLIUH;
    DBCheckBox *CheckBoxYuShou;

    void ActionPostExecute() override;

protected:
    void dsSingleStateChange() override;
};
