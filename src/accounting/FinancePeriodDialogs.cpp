/*
 * Asks for confirmation of the accounting period operations, runs them on the database and reports
 * the outcome. A shared base dialog supplies the building blocks: each subclass adds its parts
 * from top to bottom, ends with addButtons() and puts its work into run(), which 确定 calls. A run
 * that reaches its end closes the dialog with accept(), even if the database reported a failure.
 * The report dialog stands apart: it runs no operation and only keeps the choice for its caller to
 * read.
 */
#include "FinancePeriodDialogs.h"
#include "database/FinanceProcedures.h"

#include "FinanceServices.h"
#include "VoucherAudit.h"
#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "platform/StoredProc.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {


} // namespace

// --- FinancePeriodDialog ----------------------------------------------------

FinancePeriodDialog::FinancePeriodDialog(const QString &caption, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // The window flags passed above give a title bar without a close button, so the dialog is left
    // through its buttons or with Esc.
    setWindowTitle(caption);
    setModal(true);
    // Set by the base constructor, so a subclass can add to it at once. Parts appear in the order
    // of the calls.
    body = new QVBoxLayout(this);
}

// Shows the period for information only. Both fields are read-only, and no run() in the subclasses
// reads them back: the database procedures are called without a period.
void FinancePeriodDialog::addPeriodFields(const QString &group, const QString &yearCaption,
                                          const QString &monthCaption, const QString &year, const QString &month)
{
    auto *box = new QGroupBox(group, this);
    auto *form = new QFormLayout(box);
    edYear = new QLineEdit(year, box);
    edYear->setObjectName(QStringLiteral("edYear"));
    edYear->setReadOnly(true);
    edMonth = new QLineEdit(month, box);
    edMonth->setObjectName(QStringLiteral("edMonth"));
    edMonth->setReadOnly(true);
    form->addRow(yearCaption, edYear);
    form->addRow(monthCaption, edMonth);
    body->addWidget(box);
}

void FinancePeriodDialog::addText(const QStringList &lines)
{
    auto *label = new QLabel(lines.join(QLatin1Char('\n')), this);
    body->addWidget(label);
}

// Has to be called last, so that the buttons end up below the other parts.
void FinancePeriodDialog::addButtons()
{
    auto *row = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    row->addStretch();
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    body->addLayout(row);
    // run() is looked up when the button is clicked, not when it is connected. That is why a
    // subclass constructor can call addButtons() and still have its own run() used.
    connect(btnOK, &QPushButton::clicked, this, [this] { runGuarded([this] { run(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// --- 凭证登帐 ------------------------------------------------------------------

TDLGFormCW_DengZhang::TDLGFormCW_DengZhang(const QString &year, const QString &month, const QString &userName,
                                           QWidget *parent)
    : FinancePeriodDialog(QStringLiteral("凭证登帐"), parent), m_userName(userName)
{
    setObjectName(QStringLiteral("DLGFormCW_DengZhang"));
    addPeriodFields(QStringLiteral("当前会计期间"), QStringLiteral("当前会计年度"), QStringLiteral("当前会计月份"), year, month);
    addText({QStringLiteral("提示：本次登帐将把当前会计期间所有未登帐的凭证一次性"),
             QStringLiteral("登入总分类账户，以便于查询账薄及输出报表。")});
    addButtons();
}

void TDLGFormCW_DengZhang::run()
{
    // Gets only the user name; the year and month on display are not passed.
    const FinanceCall::PostOut post = FinanceCall::PostVouchers.call(*DmData->cntRemote, {m_userName});
    QString text = QStringLiteral("登帐完毕");
    // Only audited vouchers reach the books; say what was left out.
    if (const int waiting = post.unaudited.value_or(0); waiting > 0)
        text += QStringLiteral("\n本期还有%1张凭证未审核，没有登帐。").arg(waiting);
    ShowInfoMsg(text);
    accept();
}

// --- 反登帐 --------------------------------------------------------------------

TDLGFormCW_FanDengZhang::TDLGFormCW_FanDengZhang(const QString &year, const QString &month, QWidget *parent)
    : FinancePeriodDialog(QStringLiteral("反登帐"), parent)
{
    setObjectName(QStringLiteral("DLGFormCW_FanDengZhang"));
    addPeriodFields(QString(), QStringLiteral("会计年度"), QStringLiteral("会计月份"), year, month);
    addText({QStringLiteral("你可以利用‘反登帐’工具将本期输入的所有记"), QStringLiteral("账凭证都恢复成登帐前的状态。")});
    addButtons();
}

void TDLGFormCW_FanDengZhang::run()
{
    // Returns no result that is looked at here, so reaching the next line counts as success. An
    // exception would skip both the message and accept(), leaving the dialog open.
    FinanceCall::UnpostVouchers.call(*DmData->cntRemote);
    ShowInfoMsg(QStringLiteral("反登帐完毕"));
    accept();
}

// --- 结转本期损益 ----------------------------------------------------------------

TDLGFormCW_JieZhuanSY::TDLGFormCW_JieZhuanSY(const QString &userName, QWidget *parent)
    : FinancePeriodDialog(QStringLiteral("结转本期损益"), parent), m_userName(userName)
{
    setObjectName(QStringLiteral("DLGFormCW_JieZhuanSY"));
    addText({QStringLiteral("提示：该功能帮助你损益类科目余额转入《本年利润》科目，并生成相"),
             QStringLiteral("应的记账凭证。结转本期损益以前，要求你将本期凭证全部登帐。")});
    auto *group = new QGroupBox(QStringLiteral("损益科目结转方向选择"), this);
    auto *choices = new QVBoxLayout(group);
    rbPositive = new QRadioButton(QStringLiteral("损益科目结转金额始终以正数表示"), group);
    rbOpposite = new QRadioButton(QStringLiteral("损益科目结转方向与会计科目中定义的余额方向相反"), group);
    // The default has to be set explicitly, since radio buttons start unchecked. The two exclude
    // each other because they share the group box as parent.
    rbPositive->setChecked(true);
    choices->addWidget(rbPositive);
    choices->addWidget(rbOpposite);
    body->addWidget(group);
    cbPostAtOnce = new QCheckBox(QStringLiteral("将本期结转损益产生的记账凭证立即登帐"), this);
    cbPostAtOnce->setChecked(true);
    body->addWidget(cbPostAtOnce);
    addButtons();
}

// Gives the number the procedure expects: 1 for amounts shown as positive, 2 for the side opposite
// to the account's balance direction. With neither button checked it would be 1.
int TDLGFormCW_JieZhuanSY::transferDirection() const
{
    return rbOpposite->isChecked() ? 2 : 1;
}

int TDLGFormCW_JieZhuanSY::postAtOnce() const
{
    return cbPostAtOnce->isChecked() ? 1 : 0;
}

// Passes both choices and the user in one call. Designated initializers must follow the order in
// which the struct declares its members, so a reordered struct needs this call changed.
void TDLGFormCW_JieZhuanSY::run()
{
    const FinanceCall::CarryOut carry = FinanceCall::CarryProfitAndLoss.call(
        *DmData->cntRemote, {.direction = transferDirection(), .postAtOnce = postAtOnce(), .user = m_userName});
    // Here 2 is the success value, unlike the 1 used for closing and reopening a period. Other
    // values show the reason given by the database as a warning.
    if (carry.flag == 2)
        ShowInfoMsg(QStringLiteral("成功结转完毕"));
    else
        Global->Dialog.ShowWarning(carry.reason);
    // Also reached after a warning, so an accepted dialog means that the carry-over was tried, not
    // that it succeeded.
    accept();
}

// --- 期末结账 ------------------------------------------------------------------

TDLGFormCW_QiMoJieZhang::TDLGFormCW_QiMoJieZhang(const QString &year, const QString &month, QWidget *parent)
    : FinancePeriodDialog(QStringLiteral("期末结账"), parent)
{
    setObjectName(QStringLiteral("DLGFormCW_QiMoJieZhang"));
    addPeriodFields(QStringLiteral("当前会计期间"), QStringLiteral("当前会计年度"), QStringLiteral("当前会计月份"), year, month);
    addText({QStringLiteral("    "), QStringLiteral("   结帐后不能再输入新的记帐凭证，因此在"),
             QStringLiteral("结帐前，应首先检查本期发生的经济业务是否"), QStringLiteral("都已经编制记帐凭证，并登记入帐，对各种成"),
             QStringLiteral("本费用类帐户，也应当在结帐前进行必要的结"), QStringLiteral("转，并登记入帐。"), QString()});
    addButtons();
}

void TDLGFormCW_QiMoJieZhang::run()
{
    // Only 1 counts as closed. The failure text names unposted vouchers as a possible cause,
    // because this call's result is used here without a reason.
    const bool closed = FinanceCall::ClosePeriod.call(*DmData->cntRemote).success == 1;
    ShowInfoMsg(closed ? QStringLiteral("成功结账！")
                                                  : QStringLiteral("期末结账失败！可能有未登帐的凭证"));
    // Closes the dialog in both cases; to try again after posting the vouchers the user opens it
    // anew.
    accept();
}

// --- 反结账 --------------------------------------------------------------------

TDLGFormCW_FanQiMoJieZhang::TDLGFormCW_FanQiMoJieZhang(const QString &year, const QString &month, QWidget *parent)
    : FinancePeriodDialog(QStringLiteral("反结账"), parent)
{
    setObjectName(QStringLiteral("DLGFormCW_FanQiMoJieZhang"));
    addPeriodFields(QString(), QStringLiteral("当前会计年度"), QStringLiteral("当前会计月份"), year, month);
    addText({QStringLiteral("   你可以利用‘反结账’工具将当前会计期间返"), QStringLiteral("回到已结账的期间。"), QString(),
             QStringLiteral("   按'确定'按钮开始反结账。")});
    cbDeleteTransfer = new QCheckBox(QStringLiteral("同时将本期结转损益产生的记账凭证删除"), this);
    // On by default, so confirming without a change also deletes the vouchers made by the
    // carry-over of the period.
    cbDeleteTransfer->setChecked(true);
    body->addWidget(cbDeleteTransfer);
    addButtons();
}

void TDLGFormCW_FanQiMoJieZhang::run()
{
    const FinanceCall::ReasonOut reopen =
        FinanceCall::ReopenPeriod.call(*DmData->cntRemote, {cbDeleteTransfer->isChecked() ? 1 : 0});
    if (reopen.success == 1) {
        ShowInfoMsg(QStringLiteral("反结账成功！"));
    } else {
        const QString reason = reopen.reason;
        // The reason follows on a second line if there is one; an empty reason would otherwise
        // leave a blank line under the message.
        ShowInfoMsg(reason.isEmpty() ? QStringLiteral("反结账失败！") : QStringLiteral("反结账失败！\n") + reason);
    }
    accept();
}

// --- 反审核 --------------------------------------------------------------------

TDLGFormCW_FanShenHe::TDLGFormCW_FanShenHe(const QString &year, const QString &month, QWidget *parent)
    : FinancePeriodDialog(QStringLiteral("反审核"), parent)
{
    setObjectName(QStringLiteral("DLGFormCW_FanShenHe"));
    auto *form = new QFormLayout;
    const auto spin = [this](int low, int high, int value) {
        auto *s = new QSpinBox(this);
        // The range must come before the value. A new QSpinBox allows 0 to 99, so a year such as
        // 2024 set first would be cut to 99.
        s->setRange(low, high);
        s->setValue(value);
        return s;
    };
    // Text that is not a number becomes 0 and is raised to the lower limit, giving the year 2000
    // or month 1.
    seYear = spin(2000, 3000, year.toInt());
    seMonth = spin(1, 12, month.toInt());
    // Built from the spin boxes and not from the text, because their limits ensure a valid date.
    // It is set once: changing the year or month later does not move it.
    deFrom = new QDateEdit(QDate(seYear->value(), seMonth->value(), 1), this);
    deFrom->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    deFrom->setCalendarPopup(true);
    // The defaults 1 and 9999 are meant to span a normal month. The end number may go higher than
    // the start number, up to 999999.
    seFromSerial = spin(1, 30000, 1);
    seToSerial = spin(1, 999999, 9999);
    form->addRow(QStringLiteral("会计年度"), seYear);
    form->addRow(QStringLiteral("会计月份"), seMonth);
    form->addRow(QStringLiteral("起始日期"), deFrom);
    form->addRow(QStringLiteral("起始凭证号"), seFromSerial);
    form->addRow(QStringLiteral("结束凭证号"), seToSerial);
    body->addLayout(form);
    addButtons();
}

// The period, the starting date and the voucher number range are passed together. Unlike the
// dialogs above, this one takes its period from fields the user can change.
void TDLGFormCW_FanShenHe::run()
{
    VoucherAudit::unauditRange(VoucherAudit::periodText(seYear->value(), seMonth->value()), deFrom->date(),
                               seFromSerial->value(), seToSerial->value());
    ShowInfoMsg(QStringLiteral("反审核完毕"));
    accept();
}

// --- 生成报表 ------------------------------------------------------------------

TDLGFormCW_CreatBB::TDLGFormCW_CreatBB(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("DLGFormCW_CreatBB"));
    setWindowTitle(QStringLiteral("生成报表"));
    setModal(true);
    auto *body = new QVBoxLayout(this);
    auto *yearRow = new QHBoxLayout;
    seYear = new QSpinBox(this);
    seYear->setRange(2000, 3000);
    // The current accounting period is the one asked for most.
    QString period = SystemInfo.CurCWYYYYMM.trimmed();
    // Anything but six characters cannot be read as yyyyMM, for example an empty period. The login
    // date takes its place, or today's date if there was no valid login date.
    if (period.size() != 6)
        period = SystemInfo.LoginDate.isValid() ? SystemInfo.LoginDate.toString(QStringLiteral("yyyyMM"))
                                                : QDate::currentDate().toString(QStringLiteral("yyyyMM"));
    seYear->setValue(period.left(4).toInt());
    yearRow->addWidget(new QLabel(QStringLiteral("年份:"), this));
    yearRow->addWidget(seYear);
    yearRow->addStretch();
    body->addLayout(yearRow);
    auto *group = new QGroupBox(QStringLiteral("报表类型"), this);
    auto *grid = new QGridLayout(group);
    // The position is the meaning: entry 0 is the whole year and entry n is month n. month() and
    // wholeYear() depend on this order.
    const QStringList captions{QStringLiteral("年报"), QStringLiteral("一月"), QStringLiteral("二月"), QStringLiteral("三月"),
                               QStringLiteral("四月"), QStringLiteral("五月"), QStringLiteral("六月"), QStringLiteral("七月"),
                               QStringLiteral("八月"), QStringLiteral("九月"), QStringLiteral("十月"), QStringLiteral("十一月"),
                               QStringLiteral("十二月")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *choice = new QRadioButton(captions[i], group);
        rbChoices << choice;
        // The whole year stands alone in row 0 and the months follow four to a row. Month 5 gives
        // row 1 + 4 / 4 = 2 and column 0, month 12 gives row 1 + 11 / 4 = 3 and column 3.
        grid->addWidget(choice, i == 0 ? 0 : 1 + (i - 1) / 4, i == 0 ? 0 : (i - 1) % 4);
    }
    const int month = period.mid(4, 2).toInt();
    // 202407 yields 07 and selects month 7. A month part outside 1 to 12, or one that is not a
    // number, falls back to entry 0, so that one choice is checked from the start.
    rbChoices.value(month >= 1 && month <= 12 ? month : 0, rbChoices.first())->setChecked(true);
    body->addWidget(group);
    auto *row = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("确认"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    body->addLayout(row);
    // Accepts directly without running anything; the caller then reads year(), wholeYear() and
    // month() while the dialog still exists.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TDLGFormCW_CreatBB::year() const
{
    return seYear->value();
}

bool TDLGFormCW_CreatBB::wholeYear() const
{
    return rbChoices.first()->isChecked();
}

// The search starts at 1 because entry 0 is the whole year. The index is the month itself, and 0
// is returned when wholeYear() is true, so a caller must not take 0 for a month.
int TDLGFormCW_CreatBB::month() const
{
    for (int i = 1; i < rbChoices.size(); ++i)
        if (rbChoices[i]->isChecked())
            return i;
    return 0;
}
