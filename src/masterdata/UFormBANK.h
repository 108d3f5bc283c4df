#pragma once

#include "UFormDictionary.h"

// Cash and bank accounts. The remark holds the bank account number; the
// opening balance can be typed only until the stock books are started.
class TFormBANK : public TFormDictionary
{
    Q_OBJECT
public:
    explicit TFormBANK(QWidget *parent = nullptr);

    DBEdit *wwDBEditBEGINAMOUNT;

protected:
    void dsSingleStateChange() override;
};
