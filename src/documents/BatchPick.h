#pragma once

#include <QDialog>
#include <QVariant>

#include <functional>

class ComboDialogDelegate;
class DataSet;
class DataGrid;
class TFormDoubleTableROOT;
struct BillDeclaration;

// The batches an issue of an item costed by specific identification may
// name: the receipt rows of the item in the line's store still holding
// stock, oldest first.
class BatchPickDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BatchPickDialog(QWidget *parent = nullptr);

    DataSet *list() const { return m_list; }
    // Fills the list for the item and store.
    void load(const QString &goodsId, const QString &storeId);
    // Modal: Picked with OK on a row, Cleared by 不指定批次, else None.
    enum Answer { None, Picked, Cleared };
    Answer execPick();
    // The result the 不指定批次 button ends the dialog with.
    static constexpr int ClearResult = 2;

    // Tests answer the dialog here instead of showing it.
    static std::function<int(BatchPickDialog &)> execHook;

private:
    DataSet *m_list;
    DataGrid *m_grid;
};

namespace TradeBill {
// Lets the user name the batch of the current line (`REDETAILBILLFLOWID`),
// or name none again; true when the line changed.
bool pickBatch(DataSet *lines);
// The batch a line names, as the batch cell shows it: the receipt's number.
QString batchCode(const QVariant &ledgerRow);
} // namespace TradeBill

// The batch cell (批次号) of the bills that take stock out: which receipt an
// item costed by specific identification is taken from.
namespace BatchCell {
// Adds the column after the theoretical weight and its shown text.
void declare(BillDeclaration &bill);
// The cell's "..." picker on the form's line grid (`wwDBComboDlg4`): usable
// while the bill is edited and only on lines of such items.
ComboDialogDelegate *install(TFormDoubleTableROOT *form);
// A batch belongs to the item it was picked for.
void forget(DataSet *lines);
} // namespace BatchCell
