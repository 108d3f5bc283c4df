/*
 * Closes the stock period unless unposted bills are listed for it. Each show of the window loads
 * that list again; run() refuses with a text built from it, or else runs the closing procedure
 * through the base window's execute(). The list is as old as the last show, so a bill posted while
 * the window stays open still blocks the close until the window is shown again.
 */
#include "UFrmYueJie.h"
#include "database/stock/StockCalls.h"

#include "core/SysParams.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "database/BillKinds.h"
#include "platform/DataGrid.h"
#include "platform/StoredProc.h"

#include <QLabel>
#include <QScopeGuard>
#include <QVBoxLayout>

TFrmYueJie::TFrmYueJie(QWidget *parent)
    : StockPeriodWindow(QStringLiteral("月 末 结 帐"),
                        {QStringLiteral("一、操作须知："), QStringLiteral("月末结帐是确认本会计期间内所数据准确无误、保证所"),
                         QStringLiteral("有单据都记帐。否则不能做月末结帐。")},
                        StockCall::ClosePeriod.name(), parent)
{

    GET_CURR_YYYYMM_FlagPost = new StoredProc(DmData->cntRemote, StockCall::UnpostedBills.name(), this);
    GET_CURR_YYYYMM_FlagPost->setFieldType(QStringLiteral("CODE"), FieldType::String, 20);
    GET_CURR_YYYYMM_FlagPost->setFieldType(QStringLiteral("BILLDATE"), FieldType::Date);
    // The procedure returns unposted bills, so STATE needs no test and is the same text in each
    // row.
    GET_CURR_YYYYMM_FlagPost->addCalculatedField(QStringLiteral("STATE"), FieldType::String, 10);
    GET_CURR_YYYYMM_FlagPost->onCalcFields = [](DataSet &ds) {
        ds.fieldByName(QStringLiteral("STATE"))->setValue(QStringLiteral("未记帐"));
    };
    dsUnposted = new DataSource(GET_CURR_YYYYMM_FlagPost, this);

    addLabel(QStringLiteral("三、当前会计期间未记帐单据如下："));
    grdUnposted = new DataGrid(this);
    grdUnposted->setObjectName(QStringLiteral("grdUnposted"));
    grdUnposted->setColumns({{QStringLiteral("CODE"), 20, QStringLiteral("单据号"), true, {}},
                             {QStringLiteral("BILLDATE"), 12, QStringLiteral("制单日期"), true, {}},
                             {QStringLiteral("STATE"), 10, QStringLiteral("单据状态"), true, {}}});
    grdUnposted->setDataSet(GET_CURR_YYYYMM_FlagPost);
    grdUnposted->setEditable(false);
    body->addWidget(grdUnposted);
    addButtons(QStringLiteral("本月结帐"));
}

QString TFrmYueJie::UnpostedBillsText(DataSet &bills)
{
    // Which bills, so that the user knows where to go: kind, number, date.
    constexpr int Shown = 8;
    QStringList lines;
    // The loop moves the current row of the data set that the grid also shows, so the place is
    // kept here and restored after the count.
    const DataSet::Bookmark where = bills.bookmark();
    for (bills.first(); !bills.eof() && lines.size() < Shown; bills.next()) {
        const Field *table = bills.findField(QStringLiteral("TABLENAME"));
        // A missing TABLENAME or an unknown table gives an empty kind, and the trimmed() at the
        // end removes the space that would then start the line.
        const BillKind *kind = table ? BillKinds::byMaster(table->asString().trimmed()) : nullptr;
        lines << QStringLiteral("%1 %2（%3）")
                     .arg(kind ? kind->name : QString(), bills.fieldByName(QStringLiteral("CODE"))->asString().trimmed(),
                          bills.fieldByName(QStringLiteral("BILLDATE"))->asDate().toString(QStringLiteral("yyyy-MM-dd")))
                     .trimmed();
    }
    // With 11 bills the text has 8 lines and then ……共11张; with exactly 8 no total is added.
    if (bills.recordCount() > Shown)
        lines << QStringLiteral("……共%1张").arg(bills.recordCount());
    bills.gotoBookmark(where);
    return QStringLiteral("：\n") + lines.join(QLatin1Char('\n'))
           + QStringLiteral("\n请先将这些单据记帐（或删除），再做月末结帐。");
}

void TFrmYueJie::showEvent(QShowEvent *event)
{
    StockPeriodWindow::showEvent(event);
    // When loading fails the list may stay closed. An inactive list does not make run() refuse,
    // and the decision is then the server's.
    runGuarded([this] { loadUnposted(); });
}

void TFrmYueJie::loadUnposted()
{
    // Grid and data source are switched off so that they do not follow the rows while the list
    // reloads. The scope guard switches them on again even when open() throws.
    grdUnposted->setEnabled(false);
    dsUnposted->setEnabled(false);
    const auto enableAgain = qScopeGuard([this] {
        dsUnposted->setEnabled(true);
        grdUnposted->setEnabled(true);
    });
    // Closing first makes open() fetch the list again instead of keeping the rows of an earlier
    // show.
    GET_CURR_YYYYMM_FlagPost->close();
    GET_CURR_YYYYMM_FlagPost->open();
}

void TFrmYueJie::run()
{
    if (IsAccountStarted() == 0)
        AbortWithWarning(QStringLiteral("帐套未启用，不能做月结"));
    // The list of the show; the server checks the period again itself.
    if (GET_CURR_YYYYMM_FlagPost->isActive() && !GET_CURR_YYYYMM_FlagPost->isEmpty()) {
        Global->Dialog.ShowInformation(QStringLiteral("本会计期间还有未记帐的单据，现在不能结帐")
                                       + UnpostedBillsText(*GET_CURR_YYYYMM_FlagPost));
        return;
    }
    // success goes in as 0 and 1 alone is accepted afterwards, so a run that does not report
    // success is shown as a failure.
    execute([this](const QString &period) { StockCall::ClosePeriod.prepare(*proc, {.period = period, .success = 0}); },
            QStringLiteral("正在进行数据结转工作，请稍候......"),
            QStringLiteral("不可知原因导致结转失败，请查明后再来进行结转数据！"), [this] {
                if (StockCall::ClosePeriod.outputs(*proc).success != 1)
                    Global->Dialog.ShowWarning(QStringLiteral("不可知原因导致结转失败000，请查明后再来进行结转数据！"));
                else
                    finish(QStringLiteral("结转数据完毕，将退出！"));
            });
}
