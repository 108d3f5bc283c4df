#pragma once

#include "UFormDoublePing.h"

class QComboBox;

// 记 账 凭 证: vouchers are written, numbered, balanced, audited and
// un-audited here.
class TFormCWPingZBILL : public TFormDoublePing
{
    Q_OBJECT
public:
    explicit TFormCWPingZBILL(QWidget *parent = nullptr);

    static VoucherDeclaration declaration();

    QComboBox *wwDBLookupComboCredType;     // 凭证字

protected:
    void printVariables(Report &, bool) override {}
};
