#pragma once

#include "UFormClient.h"

// The vendors, under the area tree.
class TFormVENDOR : public TFormPartner
{
    Q_OBJECT
public:
    explicit TFormVENDOR(QWidget *parent = nullptr);
    DataSet *AQryVENDOR() const { return AQryPartner; }
};
