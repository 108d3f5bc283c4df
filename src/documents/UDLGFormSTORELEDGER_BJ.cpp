/*
 * Lists stock alarms by kind and has the database draft purchase orders. The three list buttons
 * and the first showing all go through loadAlarm, which prepares the one procedure behind the grid
 * with another flag. Goods names, units and prices are calculated fields, filled row by row
 * through DmData. Drafting orders runs a second procedure, CreatCGDD, which is given no rows from
 * the screen, so the list on display does not limit it.
 */
#include "UDLGFormSTORELEDGER_BJ.h"
#include "database/stock/StockCalls.h"

#include "core/SystemInfo.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "platform/DataGrid.h"
#include "platform/ExportFile.h"
#include "platform/StoredProc.h"

TDLGFormSTORELEDGER_BJ::TDLGFormSTORELEDGER_BJ(QWidget *parent)
    : AlarmWindow(QStringLiteral("库存报警"), StockCall::StockAlarm.name(), parent)
{
    StoredProc *p = ADOStoredProc1;
    StockCall::StockAlarm.prepare(*p);
    p->setFieldType(QStringLiteral("GOODSID"), FieldType::String, 25);
    // Six decimals for stock and limits alike, so that both sides of a comparison show at the same
    // precision.
    for (const char *name : {"MEQTY", "EQTY", "DOWNQTY", "TOPQTY"}) {
        p->setFieldType(QLatin1String(name), FieldType::Float);
        p->setFieldScale(QLatin1String(name), 6);
    }
    // What the goods fill-in copies.
    for (const char *name : {"goodsCODE", "UNIT", "SPECNAME", "USERNAME1", "USERNAME2", "MODELNAME", "MAKEAREA",
                             "UNIT1", "ChangDu"})
        p->addCalculatedField(QLatin1String(name), FieldType::String, 50);
    p->addCalculatedField(QStringLiteral("GOODSNAME"), FieldType::String, 30);
    p->addCalculatedField(QStringLiteral("INF_COSTINGTYPEID"), FieldType::Integer);
    // The goods' prices at four decimals, their rates (LSRATE is the
    // goods' RATE, kilograms a unit) at six.
    for (const char *name : {"Dmaxpprice", "DMINSprice", "MQTYmaxpprice", "MQTYMINSprice"})
        p->addCalculatedDecimal(QLatin1String(name), 4);
    for (const char *name : {"LSRATE", "MaxRate", "MinRate", "Rate1"})
        p->addCalculatedDecimal(QLatin1String(name), 6);
    // The lookup goes by the row's goods id. Without DmData the calculated fields are left
    // unfilled and only the procedure's own fields have values.
    p->onCalcFields = [](DataSet &row) {
        if (DmData)
            DmData->FillGoodsFieldsById(&row);
    };
    DetailGrid->setColumns({{QStringLiteral("GoodsCode"), 14, QStringLiteral("钢材编号"), true, {}},
                            {QStringLiteral("GOODSNAME"), 16, QStringLiteral("钢材名称"), true, {}},
                            {QStringLiteral("SPECNAME"), 12, QStringLiteral("规格"), true, {}},
                            {QStringLiteral("UNIT"), 6, QStringLiteral("单位"), true, {}},
                            {QStringLiteral("MEQTY"), 12, QStringLiteral("当前库存数量"), true, {}},
                            {QStringLiteral("EQTY"), 14, QStringLiteral("当前库存重量(吨)"), true, {}},
                            {QStringLiteral("DOWNQTY"), 10, QStringLiteral("最低库存"), true, {}},
                            {QStringLiteral("TOPQTY"), 10, QStringLiteral("最高库存"), true, {}}});
    DetailGrid->setDataSet(p);

    // Without DmData the procedure gets a null connection, but the window can still be built.
    CreatCGDD = new StoredProc(DmData ? DmData->cntRemote : nullptr, StockCall::DraftPurchaseOrders.name(), this);
    StockCall::DraftPurchaseOrders.prepare(*CreatCGDD);

    addButton("Button3", QStringLiteral("导出数据"), [this] { exportData(); });
    addButton("Button1", QStringLiteral("库存低报警"), [this] { loadAlarm(Low); });
    addButton("Button2", QStringLiteral("库存高报警"), [this] { loadAlarm(High); });
    addButton("Button5", QStringLiteral("全部报警"), [this] { loadAlarm(All); });
    addButton("Button6", QStringLiteral("生成采购订单"), [this] { createPurchaseOrders(); });
    addButton("Button4", QStringLiteral("关闭"), [this] { close(); });
}

void TDLGFormSTORELEDGER_BJ::loadAlarm(Flag flag)
{
    load([&] {
        // The flag travels as its number: Low sends 1, High 2 and All 3. CurYYYYMM is read at each
        // call, so a change of period takes effect on the next button press.
        StockCall::StockAlarm.prepare(*ADOStoredProc1, {SystemInfo.CurYYYYMM, int(flag)});
    });
}

void TDLGFormSTORELEDGER_BJ::createPurchaseOrders()
{
    withGridDisabled([this] {
        // The orders take the date chosen at login, not the computer's date as the receivables
        // alarm does.
        StockCall::DraftPurchaseOrders.prepare(
            *CreatCGDD, {SystemInfo.CurYYYYMM, SystemInfo.LoginDate.date().toString(QStringLiteral("yyyy-MM-dd")),
                         SystemInfo.LoginUserName});
        CreatCGDD->execProc();
    });
    // The output can be read only after execProc. The text is shown whatever it says, since it is
    // the user's only answer from the run.
    Global->Dialog.ShowInformation(StockCall::DraftPurchaseOrders.outputs(*CreatCGDD).reason);
}

bool TDLGFormSTORELEDGER_BJ::exportData()
{
    GridExport request;
    request.dataSet = ADOStoredProc1;
    request.target.title = QStringLiteral("库存报警");
    request.target.filter = gridExportFilter();
    // Fields and captions come from the grid itself, so a column changed there changes in the
    // export too; EQTY, for one, goes out as 当前库存重量(吨).
    for (const GridColumn &c : DetailGrid->columns())
        request.columns.append({c.field, c.caption});
    return exportGrid(request);
}

void ShowStockAlarmDialog()
{
    auto *window = new TDLGFormSTORELEDGER_BJ;
    window->execModal();
}
