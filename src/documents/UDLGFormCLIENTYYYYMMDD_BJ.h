#pragma once

#include "AlarmWindow.h"

class Report;

// 应收账款报警: the clients whose receivables need attention today (over
// their credit limit, or unpaid longer than their reminder days).
class TDLGFormCLIENTYYYYMMDD_BJ : public AlarmWindow
{
    Q_OBJECT
public:
    explicit TDLGFormCLIENTYYYYMMDD_BJ(QWidget *parent = nullptr);

    Report *report = nullptr;

    // 打印: previews the list with the template FormCLIENTYYYYMMDD_BJ.apt;
    // nothing when the template is missing.
    void print();

protected:
    void loadOnShow() override;
};
