/*
 * Lists voucher lines with search conditions, printing and export, and builds on that one list
 * that audits vouchers and one that searches by state, account and amount. A search gathers
 * condition texts and named values, lets the subclass add its own through addConditions, puts the
 * joined text into the shared SELECT and opens the dataset; the rows after the first ones are then
 * read behind. Showing a voucher and auditing a single one start from the BILLID of the current
 * row, and an audit ends by reading the list again. The base fills the left of the condition panel
 * and the subclasses place their fields around it.
 */
#include "VoucherLists.h"

#include "FinanceServices.h"
#include "VoucherAudit.h"
#include "core/BillDispatcher.h"
#include "core/FormRegistry.h"
#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "core/Udlgbox.h"
#include "framework/ReadBehind.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/DialogService.h"
#include "platform/ExportFile.h"
#include "platform/Money.h"
#include "platform/Report.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One row per voucher line; a line off the chart or a voucher without a
// word does not show (inner joins).
const QString SelectLines = QStringLiteral(
    "SELECT M.BILLID, M.CashFlag, M.FLAGCheck, M.BillCheck, M.FLAGPOST, M.CredNO, M.BILLDATE, "
    "s.itembm || '    ' || COALESCE(s.FullName, '') AS ItemName, "
    "T.NAME || CAST(M.CredCode AS VARCHAR(50)) AS NewCredCode, D.brief, D.debit, D.credit "
    "FROM CW_PingZhengM M JOIN CW_PingZhengD D ON M.BILLID = D.BILLID "
    "JOIN Iteminfo s ON D.ItemBM = s.itembm JOIN Credtype T ON M.CredTypeID = T.CredTypeID "
    "WHERE %1 ORDER BY M.CredNO, D.ITEMNO");

const QString AmountFormat = QStringLiteral("##,###.00;-##,###.00;#;#");

// A month of a busy books is tens of thousands of lines: the first rows
// show at once, the rest are read behind them a part per turn.
constexpr int FirstRows = 1000;
constexpr int RowsPerPart = 20000;

// Each entry starts with a dataset field, its width and its caption, separated by tabs.
// FlagCheckName and FlagPostName are calculated fields added in the constructor, and NewCredCode
// and ItemName are aliases in SelectLines, so renaming one means changing both places.
const QStringList Columns = {
    QStringLiteral("CredNO\t8\t凭证序号\tT"),        QStringLiteral("BILLDATE\t10\t凭证日期\tT"),
    QStringLiteral("NewCredCode\t8\t凭证字\tT"),     QStringLiteral("FlagCheckName\t6\t审核\tT"),
    QStringLiteral("FlagPostName\t6\t登帐\tT"),      QStringLiteral("ItemName\t30\t会计科目\tT"),
    QStringLiteral("brief\t30\t摘要\tT"),            QStringLiteral("debit\t14\t借方\tT"),
    QStringLiteral("credit\t14\t贷方\tT"),
};

QSpinBox *spin(QWidget *parent, int low, int high, int value)
{
    auto *s = new QSpinBox(parent);
    // The range has to come before the value: a new QSpinBox ends at 99 and would cut a year such
    // as 2024 down to that.
    s->setRange(low, high);
    s->setValue(value);
    return s;
}

QDateEdit *dateEdit(QWidget *parent)
{
    auto *d = new QDateEdit(QDate::currentDate(), parent);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

} // namespace

// --- TFormCWVoucherList -----------------------------------------------------

TFormCWVoucherList::TFormCWVoucherList(const QString &formName, const QString &caption, QWidget *parent)
    : TFormRoot(parent), m_formName(formName), m_exportTitle(caption)
{
    setObjectName(formName);
    SetFormCaption(this, caption);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *panelBox = new QWidget(this);
    m_panel = new QGridLayout(panelBox);
    wwDBGrid1 = new DataGrid(this);
    wwDBGrid1->setEditable(false);
    wwDBGrid1->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    AcReport1 = new Report(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(ToolBar1);
    layout->addWidget(panelBox);
    layout->addWidget(wwDBGrid1, 1);
    // Under the list, while the rest of it is read.
    auto *mark = new QLabel(this);
    mark->setObjectName(QStringLiteral("ReadProgress"));
    mark->hide();
    layout->addWidget(mark);

    // 会计年度 / 会计期间 from the current accounting period.
    const QString period = SystemInfo.CurCWYYYYMM;
    // The period is read by position: "202403" gives year 2024 and month 3. Text that is no number
    // becomes 0, which the ranges lift to 2000 and 1.
    seYear = spin(this, 2000, 3000, period.left(4).toInt());
    seMonth = spin(this, 1, 12, period.mid(4, 2).toInt());
    cbDate = new QCheckBox(QStringLiteral("凭证日期"), this);
    deFrom = dateEdit(this);
    deTo = dateEdit(this);
    cbSerial = new QCheckBox(QStringLiteral("凭证序号"), this);
    seSerialFrom = spin(this, 1, 30000, 1);
    seSerialTo = spin(this, 1, 999999, 9999);
    m_panel->addWidget(new QLabel(QStringLiteral("会计年度"), this), 0, 0);
    m_panel->addWidget(seYear, 0, 1);
    m_panel->addWidget(new QLabel(QStringLiteral("会计期间"), this), 0, 2);
    m_panel->addWidget(seMonth, 0, 3);
    m_panel->addWidget(cbDate, 1, 0);
    m_panel->addWidget(deFrom, 1, 1);
    m_panel->addWidget(new QLabel(QStringLiteral("至"), this), 1, 2);
    m_panel->addWidget(deTo, 1, 3);
    m_panel->addWidget(cbSerial, 2, 0);
    m_panel->addWidget(seSerialFrom, 2, 1);
    m_panel->addWidget(new QLabel(QStringLiteral("至"), this), 2, 2);
    m_panel->addWidget(seSerialTo, 2, 3);

    // Without a data module the dataset gets a null connection, so the form can still be
    // constructed.
    AQrySum = new DataSet(DmData ? DmData->cntRemote : nullptr, QString(), this);
    m_readBehind = new ReadBehind(mark, RowsPerPart, this);
    m_readBehind->watch(AQrySum);
    AQrySum->setObjectName(QStringLiteral("AQrySum"));
    AQrySum->addCalculatedField(QStringLiteral("FlagPostName"), FieldType::String, 10);
    AQrySum->addCalculatedField(QStringLiteral("FlagCheckName"), FieldType::String, 10);
    // Only the value 1 gives the word; any other value gives six blanks. The flags themselves come
    // from the SELECT, which therefore has to keep FLAGPOST and FLAGCheck even though the grid
    // shows neither.
    AQrySum->onCalcFields = [](DataSet &row) {
        const auto flag = [&row](const char *f) { return row.fieldByName(QLatin1String(f))->asInteger() == 1; };
        row.fieldByName(QStringLiteral("FlagPostName"))->setAsString(flag("FLAGPOST") ? QStringLiteral("已登帐") : QStringLiteral("      "));
        row.fieldByName(QStringLiteral("FlagCheckName"))->setAsString(flag("FLAGCheck") ? QStringLiteral("已审核") : QStringLiteral("      "));
    };
    AQrySum->afterOpen = [](DataSet &ds) {
        for (const char *f : {"debit", "credit"})
            ds.fieldByName(QLatin1String(f))->setDisplayFormat(AmountFormat);
    };
    // Both lists hand their rows to the report under this one name, whatever their own caption is.
    AcReport1->setDataSet(QStringLiteral("费用开支明细表"), AQrySum);
    wwDBGrid1->setColumnList(Columns);
    wwDBGrid1->setDataSet(AQrySum);

    // Added here so that the search stands first on the toolbar; the subclass constructors run
    // later and append their commands after it.
    addCommand(QStringLiteral("查找"), "ToolButtonFind", &TFormCWVoucherList::query);
}

// With a null slot the action is created but not connected. The subclasses use that for their own
// methods and for exportData, because the slot type takes only void methods of the base class, and
// they connect those actions themselves. A slot passed here runs inside runGuarded.
QAction *TFormCWVoucherList::addCommand(const QString &caption, const char *name, void (TFormCWVoucherList::*slot)())
{
    QAction *a = ToolBar1->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (slot)
        connect(a, &QAction::triggered, this, [this, slot] { runGuarded([this, slot] { (this->*slot)(); }); });
    return a;
}

// Compares the visible caption exactly and returns the first match, or null. The subclass
// constructors use the result without a null test, so the captions they look up must stay
// identical to the ones they passed to addCommand.
QAction *TFormCWVoucherList::action(const QString &caption) const
{
    for (QAction *a : ToolBar1->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

void TFormCWVoucherList::query()
{
    QStringList where;
    QVariantMap values;
    const QString period = VoucherAudit::periodText(seYear->value(), seMonth->value());
    // The report variables are rebuilt from scratch at each search, so dates of an earlier range
    // do not linger when the next search goes by period.
    m_variables = {{QStringLiteral("制单日期"), QString()}, {QStringLiteral("截止日期"), QString()},
                   {QStringLiteral("经手人"), QString()}, {QStringLiteral("会计期间"), period}};
    // A date range takes the place of the period.
    if (cbDate->isChecked()) {
        where << QStringLiteral("M.BILLDATE >= :DATEFROM AND M.BILLDATE <= :DATETO");
        // Both ends of the range are included. The values go into the map by name and are bound
        // later, so each name here must match its placeholder in the condition.
        values.insert(QStringLiteral("DATEFROM"), deFrom->date());
        values.insert(QStringLiteral("DATETO"), deTo->date());
        m_variables.insert(QStringLiteral("开始日期"), deFrom->date().toString(QStringLiteral("yyyy-MM-dd")));
        // Replaces the empty entry set above, since a key occurs once in the map.
        m_variables.insert(QStringLiteral("截止日期"), deTo->date().toString(QStringLiteral("yyyy-MM-dd")));
    } else {
        where << QStringLiteral("M.YYYYMM = :YYYYMM");
        values.insert(QStringLiteral("YYYYMM"), period);
    }
    // The subclass appends to the same list and map, so its parameter names must differ from
    // DATEFROM, DATETO, YYYYMM, NOFROM and NOTO.
    addConditions(where, values);
    if (cbSerial->isChecked()) {
        where << QStringLiteral("M.CredNO >= :NOFROM AND M.CredNO <= :NOTO");
        values.insert(QStringLiteral("NOFROM"), seSerialFrom->value());
        values.insert(QStringLiteral("NOTO"), seSerialTo->value());
    }
    // The list is never empty, because either the date range or the period was added, so the WHERE
    // clause is always complete. In the audit list with its box unticked and the serial range
    // ticked, the text becomes M.YYYYMM = :YYYYMM AND COALESCE(M.FLAGCheck, 0) = 0 AND M.CredNO >=
    // :NOFROM AND M.CredNO <= :NOTO.
    m_condition = where.join(QStringLiteral(" AND "));
    AQrySum->close();
    AQrySum->setSql(SelectLines.arg(m_condition));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        AQrySum->setParam(it.key(), it.value());
    // Set before opening, so that the open itself stops at the first rows; the reading behind
    // starts once the dataset is open.
    AQrySum->setReadAhead(FirstRows);
    RunQueryWithWaitBox(windowTitle(), [this] { AQrySum->open(); });
    m_readBehind->start();
    for (auto it = m_variables.cbegin(); it != m_variables.cend(); ++it)
        AcReport1->setVariable(it.key(), it.value());
    if (QAction *p = action(QStringLiteral("打印")))
        p->setEnabled(true);
}

QString TFormCWVoucherList::currentBillId() const
{
    if (!AQrySum->isActive() || AQrySum->isEmpty())
        return {};
    return AQrySum->fieldByName(QStringLiteral("BILLID"))->asString();
}

// Opens the dataset with the SQL text and values of the last search, so changes made in the panel
// since then have no effect until the next search. A voucher that no longer meets the condition,
// such as one just audited in a list of unaudited ones, is gone from the result and cannot be
// located again.
void TFormCWVoucherList::requery()
{
    // Taken before the close, since a closed dataset yields an empty key.
    const QString at = currentBillId();
    AQrySum->close();
    AQrySum->open();
    if (!at.isEmpty())
        AQrySum->locate(QStringLiteral("BILLID"), at);
    m_readBehind->start();
}

void TFormCWVoucherList::readAll()
{
    m_readBehind->readAll(AQrySum);
}

void TFormCWVoucherList::showVoucher()
{
    const QString billId = currentBillId();
    if (!billId.isEmpty())
        OpenBillByType(888, billId);
}

void TFormCWVoucherList::print()
{
    if (!AQrySum->isActive()) {
        DialogRequest box;
        box.caption = QCoreApplication::applicationName();
        box.text = QStringLiteral("请先进行汇总！");
        DialogService::instance().show(box);
        return;
    }
    // The template is looked up by form name, so each list prints with its own. A missing file
    // ends the command before the remaining rows are read.
    const QString path = Report::templatePath(m_formName);
    if (!QFileInfo::exists(path))
        return;
    readAll();
    AcReport1->loadFromFile(path);
    for (auto it = m_variables.cbegin(); it != m_variables.cend(); ++it)
        AcReport1->setVariable(it.key(), it.value());
    // The map from query holds 制单日期 empty and the start date under 开始日期, so the start date is put
    // in here, after the loop that would overwrite it. Both dates stay empty when the date box is
    // not ticked.
    AcReport1->setVariable(QStringLiteral("制单日期"), cbDate->isChecked() ? deFrom->date().toString(QStringLiteral("yyyy-MM-dd")) : QString());
    AcReport1->setVariable(QStringLiteral("截止日期"), cbDate->isChecked() ? deTo->date().toString(QStringLiteral("yyyy-MM-dd")) : QString());
    AcReport1->setVariable(QStringLiteral("经手人"), QString());
    AcReport1->preview(this);
}

void TFormCWVoucherList::printFormat()
{
    AcReport1->designFile(Report::templatePath(m_formName), this);
}

bool TFormCWVoucherList::exportData()
{
    readAll();
    // A local object, so the hold lasts until exportDataGrid has returned.
    const ReadBehind::Hold hold(*m_readBehind);
    return exportDataGrid(*wwDBGrid1, m_exportTitle);
}

// --- 凭证审核 -------------------------------------------------------------------

TFormCW_PingZhengSH::TFormCW_PingZhengSH(QWidget *parent)
    : TFormCWVoucherList(QStringLiteral("FormCW_PingZhengSH"), QStringLiteral("凭证审核"), parent)
{
    cbIncludeAudited = new QCheckBox(QStringLiteral("包含已审核凭证"), this);
    // The base uses rows 0 to 2 of the panel, so row 3 is the first free one.
    panel()->addWidget(cbIncludeAudited, 3, 0, 1, 2);
    addCommand(QStringLiteral("成批审核"), "ToolButtonAuditAll", nullptr);
    addCommand(QStringLiteral("单个审核"), "ToolButtonAuditOne", nullptr);
    addCommand(QStringLiteral("显示凭证"), "ToolButtonShow", &TFormCWVoucherList::showVoucher);
    addCommand(QStringLiteral("导出数据"), "ToolButtonExport", nullptr);
    addCommand(QStringLiteral("打印"), "ToolButtonPrint", &TFormCWVoucherList::print);
    addCommand(QStringLiteral("打印格式"), "ToolButtonPrintStyle", &TFormCWVoucherList::printFormat);
    addCommand(QStringLiteral("关闭"), "ToolButtonClose", nullptr);
    connect(action(QStringLiteral("成批审核")), &QAction::triggered, this, [this] { runGuarded([this] { auditAll(); }); });
    connect(action(QStringLiteral("单个审核")), &QAction::triggered, this, [this] { runGuarded([this] { auditOne(); }); });
    connect(action(QStringLiteral("导出数据")), &QAction::triggered, this, [this] { runGuarded([this] { exportData(); }); });
    connect(action(QStringLiteral("关闭")), &QAction::triggered, this, [this] { closeForm(); });
    // A double-click audits the voucher at once, without asking; in the search list the same
    // gesture only shows it.
    connect(wwDBGrid1->view(), &QAbstractItemView::doubleClicked, this, [this] { runGuarded([this] { auditOne(); }); });
}

void TFormCW_PingZhengSH::addConditions(QStringList &where, QVariantMap &) const
{
    // A NULL flag counts as not audited, the same reading as in the audit statement. The condition
    // needs no bound value, so the map stays untouched.
    if (!cbIncludeAudited->isChecked())
        where << QStringLiteral("COALESCE(M.FLAGCheck, 0) = 0");
}

void TFormCW_PingZhengSH::auditOne()
{
    const QString billId = currentBillId();
    if (billId.isEmpty())
        AbortWithWarning(QStringLiteral("没有凭证可以审核"));
    const bool written = VoucherAudit::audit(billId, SystemInfo.LoginUserName);
    // The list is read again before the result is judged, so that it shows the stored state even
    // when nothing was written and the warning follows.
    requery();
    if (!written)
        AbortWithWarning(QStringLiteral("此凭证已经审核，不能重复审核"));
}

// Turns the rows of the list into distinct voucher ids and audits them in one transaction. A list
// that was not queried or is empty is left alone without a message.
void TFormCW_PingZhengSH::auditAll()
{
    if (!AQrySum->isActive() || AQrySum->isEmpty())
        return;
    QStringList ids;
    QSet<QString> seen;
    // The column position is found once, ahead of the loop, instead of by name for every row.
    const int key = AQrySum->fieldByName(QStringLiteral("BILLID"))->index();
    for (int row = 0; row < AQrySum->recordCount(); ++row) {
        const QString id = AQrySum->rowValue(row, key).toString();
        // The list has a row per voucher line, so a voucher with three lines comes up three times
        // but is passed on once. The set answers the test quickly while the string list keeps the
        // order of the rows.
        if (!seen.contains(id)) {
            seen.insert(id);
            ids << id;
        }
    }
    // With 包含已审核凭证 ticked the ids may include audited vouchers; the statement skips those, and
    // their auditor stays as recorded.
    VoucherAudit::auditAll(ids, SystemInfo.LoginUserName);
    requery();
}

// --- 凭证查找 -------------------------------------------------------------------

TFormCW_PingZhengCZ::TFormCW_PingZhengCZ(QWidget *parent)
    : TFormCWVoucherList(QStringLiteral("FormCW_PingZhengCZ"), QStringLiteral("凭证查找"), parent)
{
    QGridLayout *p = panel();
    cbAudit = new QComboBox(this);
    // The order of the entries matters here and in the posting box: addConditions reads index 0 as
    // no condition, 1 as flag set and 2 as flag not set.
    cbAudit->addItems({QStringLiteral("全部凭证"), QStringLiteral("已审核"), QStringLiteral("未审核")});
    cbPosted = new QComboBox(this);
    cbPosted->addItems({QStringLiteral("全部凭证"), QStringLiteral("已登帐"), QStringLiteral("未登帐")});
    p->addWidget(new QLabel(QStringLiteral("审核"), this), 0, 4);
    p->addWidget(cbAudit, 0, 5);
    p->addWidget(new QLabel(QStringLiteral("登帐"), this), 0, 6);
    p->addWidget(cbPosted, 0, 7);

    cbAccount = new QCheckBox(QStringLiteral("会计科目"), this);
    edAccountFrom = new QLineEdit(this);
    edAccountTo = new QLineEdit(this);
    // The account fields cannot be typed in. The event filter turns a click on them into a pick
    // from the chart.
    for (QLineEdit *e : {edAccountFrom, edAccountTo}) {
        e->setReadOnly(true);
        e->installEventFilter(this);
    }
    p->addWidget(cbAccount, 1, 4);
    p->addWidget(edAccountFrom, 1, 5);
    p->addWidget(new QLabel(QStringLiteral("终止科目"), this), 1, 6);
    p->addWidget(edAccountTo, 1, 7);

    // Builds one amount row and stores the new widgets through the pointer references, so the same
    // code fills the debit and the credit members.
    const auto amountRow = [this, p](int row, const QString &caption, QCheckBox *&box, QComboBox *&op, QDoubleSpinBox *&amount) {
        box = new QCheckBox(caption, this);
        op = new QComboBox(this);
        // The order must match the ops array in addConditions, which is indexed by the position
        // chosen here.
        op->addItems({QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">")});
        amount = new QDoubleSpinBox(this);
        amount->setDecimals(2);
        amount->setRange(-999999999999.99, 999999999999.99);
        amount->setGroupSeparatorShown(false);
        p->addWidget(box, row, 4);
        p->addWidget(op, row, 5);
        p->addWidget(amount, row, 6, 1, 2);
    };
    amountRow(2, QStringLiteral("借方金额"), cbDebit, cbDebitOp, seDebit);
    amountRow(3, QStringLiteral("贷方金额"), cbCredit, cbCreditOp, seCredit);

    addCommand(QStringLiteral("显示凭证"), "ToolButtonShow", &TFormCWVoucherList::showVoucher);
    addCommand(QStringLiteral("导出数据"), "ToolButtonExport", nullptr);
    addCommand(QStringLiteral("打印"), "ToolButtonPrint", &TFormCWVoucherList::print);
    addCommand(QStringLiteral("打印格式"), "ToolButtonPrintStyle", &TFormCWVoucherList::printFormat);
    addCommand(QStringLiteral("关闭"), "ToolButtonClose", nullptr);
    connect(action(QStringLiteral("导出数据")), &QAction::triggered, this, [this] { runGuarded([this] { exportData(); }); });
    connect(action(QStringLiteral("关闭")), &QAction::triggered, this, [this] { closeForm(); });
    connect(wwDBGrid1->view(), &QAbstractItemView::doubleClicked, this, [this] { runGuarded([this] { showVoucher(); }); });
}

bool TFormCW_PingZhengCZ::eventFilter(QObject *watched, QEvent *event)
{
    // The cast is sound because watched has just been compared with the two line edits. The event
    // is still passed to the base class, so the field handles the click as usual.
    if (event->type() == QEvent::MouseButtonRelease && (watched == edAccountFrom || watched == edAccountTo))
        runGuarded([this, watched] { pickAccount(static_cast<QLineEdit *>(watched)); });
    return TFormCWVoucherList::eventFilter(watched, event);
}

void TFormCW_PingZhengCZ::pickAccount(QLineEdit *field)
{
    // The choice comes back through the global PickedAccountCode, so it is read directly after the
    // call, before another pick can change it.
    ShowChartOfAccounts(3);
    field->setText(PickedAccountCode);
}

void TFormCW_PingZhengCZ::addConditions(QStringList &where, QVariantMap &values) const
{
    // The number put into the text is 1 or 0 from the code itself, never typed input.
    if (cbAudit->currentIndex() > 0)
        where << QStringLiteral("COALESCE(M.FLAGCheck, 0) = %1").arg(cbAudit->currentIndex() == 1 ? 1 : 0);
    if (cbPosted->currentIndex() > 0)
        where << QStringLiteral("COALESCE(M.FLAGPOST, 0) = %1").arg(cbPosted->currentIndex() == 1 ? 1 : 0);
    // A voucher qualifies by any of its lines; it still shows all of them.
    if (cbAccount->isChecked()) {
        where << QStringLiteral("M.BILLID IN (SELECT BILLID FROM CW_PingZhengD WHERE ItemBM >= :ACCFROM AND ItemBM <= :ACCTO)");
        // Both bounds are included, and the upper one is not a prefix: with 1001 to 1002, the code
        // 100201 lies beyond 1002 and is left out.
        values.insert(QStringLiteral("ACCFROM"), edAccountFrom->text().trimmed());
        values.insert(QStringLiteral("ACCTO"), edAccountTo->text().trimmed());
    }
    // Adds one amount condition when its box is ticked. Debit, > and 500 give a subquery with
    // debit > :DEBIT and the value 500.00. Account, debit and credit each get a subquery of their
    // own, so different lines of one voucher may satisfy them.
    const auto amount = [&](QCheckBox *box, QComboBox *op, QDoubleSpinBox *value, const char *column, const char *param) {
        if (!box->isChecked())
            return;
        // The operator comes from the fixed list, the amount is bound.
        const QString ops[] = {QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">")};
        where << QStringLiteral("M.BILLID IN (SELECT BILLID FROM CW_PingZhengD WHERE %1 %2 :%3)")
                     .arg(QLatin1String(column), ops[std::clamp(op->currentIndex(), 0, 2)], QLatin1String(param));
        // The box's double at its edge: the cents it shows, bound exactly.
        values.insert(QLatin1String(param), Money::roundCents(Decimal::fromDouble(value->value())).toVariant());
    };
    // The two parameter names differ so that both amounts can be bound in the same search.
    amount(cbDebit, cbDebitOp, seDebit, "debit", "DEBIT");
    amount(cbCredit, cbCreditOp, seCredit, "credit", "CREDIT");
}

void registerVoucherLists()
{
    // The form is created anew at each call of the function, without a parent, and under the class
    // name as its key.
    FormRegistry::registerForm(QStringLiteral("TFormCW_PingZhengSH"), [] { return new TFormCW_PingZhengSH; });
    FormRegistry::registerForm(QStringLiteral("TFormCW_PingZhengCZ"), [] { return new TFormCW_PingZhengCZ; });
}
