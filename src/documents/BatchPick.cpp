/*
 * Lets a stock-out line name the receipt row it is taken from and shows that choice in the line
 * grid. declare() adds the calculated BATCHCODE column, and install() gives its cell a button that
 * leads through pickBatch() to the dialog. The only thing stored is the receipt's ledger id in
 * REDETAILBILLFLOWID; batchCode() turns that id into the bill number each time the line is
 * calculated. forget() empties the id again.
 */
#include "BatchPick.h"

#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "framework/UFormDoubleTable.h"
#include "platform/DataGridEditors.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/SqlConnection.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Returns what exec() would: QDialog::Accepted, ClearResult, or another value for no answer.
std::function<int(BatchPickDialog &)> BatchPickDialog::execHook;

namespace {

// What is left of each receipt row: its stock less the issues naming it
// (cost adjustment rows, COSTFIXED 2, move no stock and name no batch).
const char *const BatchSql =
    "SELECT r.DETAILBILLFLOWID, r.BILLCODE, r.BILLDATE, r.STOREID, r.APRICE, "
    "r.MQTY - COALESCE(o.MQTY, 0) AS MEQTY, r.QTY - COALESCE(o.QTY, 0) AS EQTY "
    "FROM DETAILBILLFLOW r LEFT JOIN (SELECT REDETAILBILLFLOWID, SUM(MQTY) AS MQTY, SUM(QTY) AS QTY "
    "FROM DETAILBILLFLOW WHERE INOUTFLAG = -1 AND COALESCE(COSTFIXED, 0) <> 2 AND REDETAILBILLFLOWID IS NOT NULL "
    "GROUP BY REDETAILBILLFLOWID) o ON o.REDETAILBILLFLOWID = r.DETAILBILLFLOWID "
    "WHERE r.GOODSID = :GOODSID AND r.STOREID = :STOREID AND r.INOUTFLAG = 1 AND COALESCE(r.COSTFIXED, 0) <> 2 "
    "AND (r.QTY - COALESCE(o.QTY, 0) > 0 OR r.QTY = 0 AND r.MQTY - COALESCE(o.MQTY, 0) > 0) "
    "ORDER BY r.BILLDATE, r.DETAILBILLFLOWID";

} // namespace

// Leaves the list closed; load() has to run before execPick(), or OK counts as no answer. Without
// a parent the dialog attaches to the active window, which is how pickBatch() opens it.
BatchPickDialog::BatchPickDialog(QWidget *parent)
    : QDialog(parent ? parent : QApplication::activeWindow(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_list(new DataSet(DmData ? DmData->cntRemote : nullptr, QString::fromLatin1(BatchSql), this))
    , m_grid(new DataGrid(this))
{
    setObjectName(QStringLiteral("BatchPickDialog"));
    setWindowTitle(QStringLiteral("选择批次"));
    m_grid->setColumnList({QStringLiteral("BILLCODE\t14\t入库单号"), QStringLiteral("BILLDATE\t10\t入库日期"),
                           QStringLiteral("MEQTY\t9\t剩余数量"), QStringLiteral("EQTY\t10\t剩余重量(吨)"),
                           QStringLiteral("APRICE\t10\t成本价")});
    m_grid->setEditable(false);
    m_grid->setDataSet(m_list);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    auto *none = new QPushButton(QStringLiteral("不指定批次"), this);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    // A third result beside Rejected (0) and Accepted (1), so that clearing the batch is not
    // mistaken for cancelling.
    connect(none, &QPushButton::clicked, this, [this] { done(ClearResult); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(none);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *root = new QVBoxLayout(this);
    root->addWidget(m_grid, 1);
    root->addLayout(buttons);
    resize(560, 320);
}

// Both names must match the placeholders in BatchSql. Weight decides what is listed: a receipt of
// 20 pieces and 10 t with 4 t issued against it shows 6 t left, and once all 10 t are issued it
// drops out even if pieces remain. Pieces decide only for receipts booked with zero weight.
void BatchPickDialog::load(const QString &goodsId, const QString &storeId)
{
    m_list->close();
    m_list->setParam(QStringLiteral("GOODSID"), goodsId);
    m_list->setParam(QStringLiteral("STOREID"), storeId);
    m_list->open();
}

BatchPickDialog::Answer BatchPickDialog::execPick()
{
    const int result = execHook ? execHook(*this) : exec();
    // Tested before the list is looked at, so a batch can be cleared even when no receipt has
    // stock left.
    if (result == ClearResult)
        return Cleared;
    // OK on an empty list counts as None, so Picked guarantees pickBatch() a current row to read
    // the id from.
    return result == QDialog::Accepted && m_list->isActive() && !m_list->isEmpty() ? Picked : None;
}

namespace TradeBill {

// Works on the current line, whose item and store choose the receipts offered. The line is left in
// edit state, not posted, so the caller's normal save or cancel still applies.
bool pickBatch(DataSet *lines)
{
    BatchPickDialog dialog;
    dialog.load(lines->fieldByName(QStringLiteral("GOODSID"))->asString().trimmed(),
                lines->fieldByName(QStringLiteral("STOREID"))->asString().trimmed());
    const BatchPickDialog::Answer answer = dialog.execPick();
    if (answer == BatchPickDialog::None)
        return false;
    // Comes after the None check, so cancelling the dialog does not put the line into edit.
    if (!lines->isEditing())
        lines->edit();
    // The dialog is a local object that is only hidden by now, so its list is still open on the
    // chosen row. Clearing writes null.
    lines->setFieldValue(QStringLiteral("REDETAILBILLFLOWID"),
                         answer == BatchPickDialog::Picked ? dialog.list()->fieldValue(QStringLiteral("DETAILBILLFLOWID"))
                                                           : QVariant());
    return true;
}

// Gives an empty text for a null or zero id and when there is no connection. Otherwise every call
// is one query, and through the line calculation that means one for each calculated line that
// names a batch.
QString batchCode(const QVariant &ledgerRow)
{
    if (ledgerRow.isNull() || ledgerRow.toLongLong() == 0 || !DmData || !DmData->cntRemote)
        return {};
    return DmData->cntRemote
        ->scalar(QStringLiteral("SELECT BILLCODE FROM DETAILBILLFLOW WHERE DETAILBILLFLOWID = ?"), {ledgerRow})
        .toString()
        .trimmed();
}

} // namespace TradeBill

namespace {

// A cell with a "..." button, usable only when the form says so; the
// button's dialog writes the line, typing does not.
class BatchCellDelegate : public ComboDialogDelegate
{
public:
    BatchCellDelegate(std::function<bool()> usable, QObject *parent)
        : ComboDialogDelegate(parent), m_usable(std::move(usable))
    {
    }

    // The condition is asked each time an editor is about to open, not once at installation. A
    // null editor makes the view leave the cell closed.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!m_usable())
            return nullptr;
        QWidget *editor = ComboDialogDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setReadOnly(true);
        return editor;
    }
    // Deliberately empty: the cell shows calculated text, and the id behind it is written by
    // pickBatch(), so closing the editor must not write anything back.
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}

private:
    std::function<bool()> m_usable;
};

} // namespace

namespace BatchCell {

void declare(BillDeclaration &b)
{
    b.lineCalcFields.append({QStringLiteral("BATCHCODE"), FieldType::String});
    // Finds the theoretical weight column; the tab in the prefix keeps longer field names from
    // matching. Found at index 5, the new column goes in at 6; if it is absent, the column goes
    // last.
    qsizetype at = -1;
    for (qsizetype i = 0; i < b.lineColumns.size(); ++i)
        if (b.lineColumns[i].startsWith(QLatin1String("LLZhongLiang\t")))
            at = i;
    b.lineColumns.insert(at < 0 ? b.lineColumns.size() : at + 1, QStringLiteral("BATCHCODE\t10\t批次号\tF"));
    // The bill's earlier calculation is captured before it is replaced and runs first; without
    // this it would be lost.
    b.lineCalc = [calc = b.lineCalc](DataSet &lines) {
        if (calc)
            calc(lines);
        lines.setFieldValue(QStringLiteral("BATCHCODE"),
                            TradeBill::batchCode(lines.fieldValue(QStringLiteral("REDETAILBILLFLOWID"))));
    };
}

ComboDialogDelegate *install(TFormDoubleTableROOT *form)
{
    // Needs the master in edit, a current line and costing type 2 on that line. The same test
    // guards both the opening of the cell and the button.
    const auto usable = [form] {
        DataSet *lines = form->qryDetail;
        return form->qryMaster->isEditing() && lines->recNo() >= 0
               && lines->fieldByName(QStringLiteral("INF_COSTINGTYPEID"))->asInteger() == 2;
    };
    auto *cell = new BatchCellDelegate(usable, form);
    cell->setObjectName(QStringLiteral("wwDBComboDlg4"));
    form->wwDBGrid1->setFieldDelegate(QStringLiteral("BATCHCODE"), cell);
    // The condition is tested again at the click, since the bill or the current line may have
    // changed after the editor opened.
    QObject::connect(cell, &ComboDialogDelegate::customDialog, form, [form, usable] {
        runGuarded([&] {
            if (usable())
                TradeBill::pickBatch(form->qryDetail);
        });
    });
    return cell;
}

// Does nothing when the lines have no such field or are not being edited; it never starts an edit
// itself.
void forget(DataSet *lines)
{
    if (lines->findField(QStringLiteral("REDETAILBILLFLOWID")) && lines->isEditing())
        lines->setFieldValue(QStringLiteral("REDETAILBILLFLOWID"), QVariant());
}

} // namespace BatchCell
