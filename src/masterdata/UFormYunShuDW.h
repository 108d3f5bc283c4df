#pragma once

#include "UFormDictionary.h"

// Carriers, each with a default car number that the carrier picker copies
// into a document.
class TFormYunShuDW : public TFormDictionary
{
    Q_OBJECT
public:
    explicit TFormYunShuDW(QWidget *parent = nullptr);

    DBEdit *wwDBEditCarNO;

protected:
    void dsSingleStateChange() override;
};
