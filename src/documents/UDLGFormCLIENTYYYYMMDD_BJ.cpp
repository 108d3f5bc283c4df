/*
 * Shows the rows of one stored procedure in a grid and prints them through a report template. The
 * constructor sets field types, grid columns and the report's source once; each showing then
 * prepares the procedure again with the day's parameters and loads it. Grid and report share
 * ADOStoredProc1, so the print draws on the same rows as the screen.
 */
#include "UDLGFormCLIENTYYYYMMDD_BJ.h"
#include "database/stock/StockCalls.h"

#include "core/SystemInfo.h"
#include "platform/DataGrid.h"
#include "platform/Report.h"
#include "platform/StoredProc.h"

#include <QDate>
#include <QFileInfo>

TDLGFormCLIENTYYYYMMDD_BJ::TDLGFormCLIENTYYYYMMDD_BJ(QWidget *parent)
    : AlarmWindow(QStringLiteral("应收账款报警"), StockCall::ReceivablesAlarm.name(), parent)
{
    StoredProc *p = ADOStoredProc1;
    // Prepared without arguments, only so that the fields can be typed before the first load;
    // loadOnShow prepares it again with values.
    StockCall::ReceivablesAlarm.prepare(*p);
    p->setFieldType(QStringLiteral("CLIENTID"), FieldType::String, 20);
    p->setFieldType(QStringLiteral("CODE"), FieldType::String, 15);
    p->setFieldType(QStringLiteral("NAME"), FieldType::String, 30);
    p->setFieldType(QStringLiteral("EAMOUNT"), FieldType::Float);
    p->setFieldType(QStringLiteral("CREDIT"), FieldType::Float);
    p->setFieldScale(QStringLiteral("EAMOUNT"), 4);
    p->setFieldScale(QStringLiteral("CREDIT"), 4);
    p->setFieldType(QStringLiteral("LastSKDate"), FieldType::Date);
    p->setFieldType(QStringLiteral("QiXianDays"), FieldType::Integer);
    DetailGrid->setColumns({{QStringLiteral("CODE"), 12, QStringLiteral("客户编码"), true, {}},
                            {QStringLiteral("NAME"), 24, QStringLiteral("客户名称"), true, {}},
                            {QStringLiteral("EAMOUNT"), 14, QStringLiteral("应收账款"), true, {}},
                            {QStringLiteral("CREDIT"), 12, QStringLiteral("信誉额度"), true, {}},
                            {QStringLiteral("LastSKDate"), 16, QStringLiteral("最后一次收款日期"), true, {}},
                            {QStringLiteral("QiXianDays"), 12, QStringLiteral("欠款提醒天数"), true, {}}});
    DetailGrid->setDataSet(p);
    report = new Report(this);
    report->setDataSet(QStringLiteral("应收账款报警"), p);
    addButton("Button1", QStringLiteral("打印"), [this] { print(); });
    addButton("Button4", QStringLiteral("关闭"), [this] { close(); });
}

void TDLGFormCLIENTYYYYMMDD_BJ::loadOnShow()
{
    // The computer's date, whatever business date was chosen at login.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    load([&] {
        // The call takes two dates, and both are the same day, followed by the session's
        // CurYYYYMM.
        StockCall::ReceivablesAlarm.prepare(*ADOStoredProc1, {today, today, SystemInfo.CurYYYYMM});
    });
}

void TDLGFormCLIENTYYYYMMDD_BJ::print()
{
    const QString path = Report::templatePath(QStringLiteral("FormCLIENTYYYYMMDD_BJ"));
    // The existence test comes first, so a missing path is never handed to loadFromFile; a
    // template that fails to load also ends the print without a preview.
    if (!QFileInfo::exists(path) || !report->loadFromFile(path))
        return;
    report->preview(this);
}
