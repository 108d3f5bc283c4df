#pragma once

#include "UFormDictionary.h"

// Payment methods, each with a default cash or bank account.
class TFormPAYTYPE : public TFormDictionary
{
    Q_OBJECT
public:
    explicit TFormPAYTYPE(QWidget *parent = nullptr);

    DataSet *ADOQueryBANK;          // read once, when the window is made
    DBLookupCombo *wwDBLookupComboBANK;

protected:
    void dsSingleStateChange() override;
};
