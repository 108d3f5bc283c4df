/*
 * Starts the finance books and maintains the opening balances they start from. The balances form
 * writes grid edits to CW_initbala, runs the trial check on the database and shows the opening
 * trial balance on a second page. The check reads stored rows, so a pending edit is posted before
 * it runs. Once the books are started, the balances open read-only. The start window runs its
 * procedure and refreshes the current period only after success.
 */
#include "FinanceBooksForms.h"
#include "database/FinanceProcedures.h"

#include "core/FormRegistry.h"
#include "core/SysParams.h"
#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/UFrmMain.h"
#include "core/Udlgbox.h"
#include "core/b_Global.h"
#include "database/FinanceBooks.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/Money.h"
#include "platform/MoneyText.h"
#include "platform/ExportFile.h"
#include "platform/SqlCommand.h"
#include "platform/StoredProc.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Shared by the balances grid and the trial balance grid, so amounts look the same on both pages.
const QString AmountFormat = QStringLiteral("##,###.00;-##,###.00;#;#");
const QString Caption = QStringLiteral("会计科目初始化");

} // namespace

// --- TFORMCW_START ----------------------------------------------------------

TFORMCW_START::TFORMCW_START(QWidget *parent)
    : BooksStartWindow(QStringLiteral("启用财务帐套"),
                       {QStringLiteral("一、操作须知："), QStringLiteral("只有做好账务初始化初始化后才能启用帐套！"),
                        QStringLiteral("二、请输入启用财务帐套的会计期间：")},
                       QStringLiteral("启用财务帐套"), FinanceCall::StartBooks, parent)
{
    setObjectName(QStringLiteral("FORMCW_START"));
    // A second name for the procedure object held by the base class, not a separate one.
    CW_Data_START = startProcedure;
}

TFORMCW_START::~TFORMCW_START() = default;

// Failure arrives in two ways: an exception, whose message is added to the general text, or a
// false result, which has no further reason to show. Both return before finishStart(), so the
// period held in memory stays unchanged.
void TFORMCW_START::run()
{
    const QString failure = QStringLiteral("不可知原因导致启用帐套失败，请查明后再来进行启用帐套！");
    bool started = false;
    try {
        started = runStart();
    } catch (const Exception &e) {
        // The database says why (for instance opening balances that do not balance).
        Global->Dialog.ShowWarning(failure + QLatin1Char('\n') + e.message());
        return;
    }
    if (!started) {
        Global->Dialog.ShowWarning(failure);
        return;
    }
    finishStart([] {
        // The period is read again before the main window is told to show it, otherwise it would
        // display the old one. FrmMain may be null, in which case only the stored period is
        // updated.
        SystemInfo.CurCWYYYYMM = GetCurrentCWPeriod();
        if (FrmMain)
            FrmMain->ShowFinancePeriod();
    });
}

// --- the opening trial check ------------------------------------------------

OpeningTrialResult CheckOpeningBalances()
{
    // Sees only what is already in the database. A caller with an edited grid row must post it
    // first, as ButtonCheckClick() does.
    const FinanceCall::OpeningCheckOut check = FinanceCall::OpeningCheck.call(*DmData->cntRemote);
    // Takes a pointer to member, so one lambda can caption and format whichever of the six totals
    // it is given.
    const auto text = [&check](const char *caption, Decimal FinanceCall::OpeningCheckOut::*sum) {
        return QString::fromUtf8(caption) + Money::text(check.*sum, Money::Cents);
    };
    OpeningTrialResult r;
    // Only the value 1 counts as balanced; the totals are shown for information and are not
    // compared again here.
    r.passed = check.balanced == 1;
    r.resultLine = r.passed ? QStringLiteral("通过试算平衡！") : QStringLiteral("试算平衡尚未通过！");
    r.message = QStringList{r.resultLine + QStringLiteral("其中:"),
                            text("年初余额借方:", &FinanceCall::OpeningCheckOut::yearStartDebit),
                            text("年初余额贷方:", &FinanceCall::OpeningCheckOut::yearStartCredit),
                            QStringLiteral("   "),
                            text("本年累计借方:", &FinanceCall::OpeningCheckOut::yearDebit),
                            text("本年累计贷方:", &FinanceCall::OpeningCheckOut::yearCredit),
                            QStringLiteral("   "),
                            text("期初余额借方:", &FinanceCall::OpeningCheckOut::debit),
                            text("期初余额贷方:", &FinanceCall::OpeningCheckOut::credit)}
                    .join(QLatin1Char('\n'))
                + QLatin1Char('\n');
    return r;
}

// --- TCW_FormCSH ------------------------------------------------------------

TCW_FormCSH::TCW_FormCSH(QWidget *parent) : TFormRoot(parent)
{
    setObjectName(QStringLiteral("CW_FormCSH"));
    SetFormCaption(this, Caption);
    pages = new QStackedWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(pages);

    const auto button = [this](QBoxLayout *row, const QString &caption, const char *name, void (TCW_FormCSH::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        row->addWidget(b);
        // A null slot leaves the button unconnected. The two 关闭 buttons use this and are wired to
        // closeForm() by the code that creates them.
        if (slot)
            connect(b, &QPushButton::clicked, this, [this, slot] { runGuarded([this, slot] { (this->*slot)(); }); });
        return b;
    };

    // Page 1: the opening balances.
    auto *first = new QWidget(pages);
    auto *firstLayout = new QVBoxLayout(first);
    auto *firstButtons = new QHBoxLayout;
    button(firstButtons, QStringLiteral("试算平衡"), "btnCheck", &TCW_FormCSH::ButtonCheckClick);
    button(firstButtons, QStringLiteral("查看试算平衡表"), "btnShowTotal", &TCW_FormCSH::ButtonShowTotalClick);
    button(firstButtons, QStringLiteral("导出Excel"), "btnExport", &TCW_FormCSH::ExportClick);
    connect(button(firstButtons, QStringLiteral("关闭"), "btnClose", nullptr), &QPushButton::clicked, this,
            [this] { closeForm(); });
    firstButtons->addStretch();
    firstLayout->addLayout(firstButtons);
    lblResult = new QLabel(first);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->hide();
    firstLayout->addWidget(lblResult);
    qryInitBala = new DataSet(DmData->cntRemote, QStringLiteral("SELECT * from CW_initbala  ORDER BY ItemBM "), this);
    // Names the table and the key column used for writing a row back. The calculated fields added
    // below are not part of that table.
    qryInitBala->setUpdateTable(QStringLiteral("CW_initbala"), {QStringLiteral("itembm")});
    qryInitBala->setWriteMode(WriteMode::Immediate);
    qryInitBala->addCalculatedField(QStringLiteral("ItemMC"), FieldType::String, 100);
    qryInitBala->addCalculatedField(QStringLiteral("JHD"), FieldType::Integer);
    qryInitBala->addCalculatedField(QStringLiteral("dcflagName"), FieldType::String, 4);
    qryInitBala->addCalculatedDecimal(QStringLiteral("YearBalance"), 2);
    // Works out the values that are not stored in CW_initbala. YearBalance depends on debit,
    // credit, balance and dcflag, so a change to one of those changes it too.
    qryInitBala->onCalcFields = [](DataSet &ds) {
        DmData->FillItemInfoFields(&ds);
        // Turns dcflag into a sign: 1 is a debit account, and other values count as credit, giving
        // -1.
        const int direction = ds.fieldByName(QStringLiteral("dcflag"))->asInteger() == 1 ? 1 : -1;
        ds.fieldByName(QStringLiteral("dcflagName"))->setAsString(direction == 1 ? QStringLiteral("借") : QStringLiteral("贷"));
        // The year's start in the account's own direction (docs/finance-ledger.md).
        const auto cents = [&ds](const char *f) { return FinanceBooks::cents(ds.fieldByName(QLatin1String(f))->value()); };
        // Takes this year's movement back out of the opening balance, in whole cents to avoid
        // rounding errors. With balance 1200.00, debit 500.00 and credit 300.00, a debit account
        // gives 120000 - (50000 - 30000) = 100000, or 1000.00. A credit account with the same
        // figures gives 120000 + 20000 = 140000, or 1400.00.
        const qint64 start = cents("balance") - direction * (cents("debit") - cents("credit"));
        ds.fieldByName(QStringLiteral("YearBalance"))->setValue(FinanceBooks::amount(start));
    };
    qryInitBala->afterOpen = [](DataSet &ds) {
        for (const char *f : {"debit", "credit", "balance", "plhavedone", "YearBalance"})
            if (Field *field = ds.findField(QLatin1String(f)))
                field->setDisplayFormat(AmountFormat);
    };
    gridInitBala = new DataGrid(first);
    gridInitBala->setObjectName(QStringLiteral("wwDBGrid1"));
    // Each entry is split by tabs into field, width, caption, a T or F flag and an optional
    // heading shared by neighbouring columns. F stands on the four amounts stored in the table, T
    // on the account code and the calculated columns.
    gridInitBala->setColumnList({QStringLiteral("itembm\t12\t科目代码\tT"), QStringLiteral("ItemMC\t30\t科目名称\tT"),
                                 QStringLiteral("dcflagName\t6\t余额方向\tT"), QStringLiteral("YearBalance\t14\t本年年初\tT"),
                                 QStringLiteral("debit\t14\t借方\tF\t本年累计"), QStringLiteral("credit\t14\t贷方\tF\t本年累计"),
                                 QStringLiteral("balance\t14\t期初余额\tF"), QStringLiteral("plhavedone\t14\t本年损益累计发生\tF")});
    gridInitBala->setDataSet(qryInitBala);
    connect(gridInitBala, &DataGrid::editFailed, this, [](const QString &message) { Global->Dialog.ShowError(message); });
    firstLayout->addWidget(gridInitBala, 1);
    pages->addWidget(first);

    // Page 2: the opening trial balance.
    auto *second = new QWidget(pages);
    auto *secondLayout = new QVBoxLayout(second);
    auto *secondButtons = new QHBoxLayout;
    button(secondButtons, QStringLiteral("返回会计科目初始化"), "btnBack", &TCW_FormCSH::ButtonBackClick);
    button(secondButtons, QStringLiteral("试算平衡"), "btnCheck2", &TCW_FormCSH::ButtonCheckClick);
    connect(button(secondButtons, QStringLiteral("关闭"), "btnClose2", nullptr), &QPushButton::clicked, this,
            [this] { closeForm(); });
    cbFirstLevel = new QCheckBox(QStringLiteral("只显示第一级科目"), second);
    cbFirstLevel->setObjectName(QStringLiteral("cbFirstLevel"));
    // clicked is emitted for user clicks but not for setChecked(), so code that sets the box must
    // apply the filter itself.
    connect(cbFirstLevel, &QCheckBox::clicked, this, [this] { runGuarded([this] { FirstLevelClick(); }); });
    secondButtons->addWidget(cbFirstLevel);
    secondButtons->addStretch();
    secondLayout->addLayout(secondButtons);
    qryTotal = new StoredProc(DmData->cntRemote, QStringLiteral("CW_UpdateCW_INITBALAtotal"), this);
    qryTotal->afterOpen = [](DataSet &ds) {
        // Goes by field type instead of by name, so each Float column the procedure returns gets
        // the format.
        for (Field *field : ds.fields())
            if (field->dataType() == FieldType::Float)
                field->setDisplayFormat(AmountFormat);
    };
    gridTotal = new DataGrid(second);
    gridTotal->setObjectName(QStringLiteral("wwDBGrid2"));
    gridTotal->setEditable(false);
    gridTotal->setColumnList({QStringLiteral("itembm\t12\t科目代码\tT"), QStringLiteral("fullname\t30\t科目名称\tT"),
                              QStringLiteral("rawdebit\t14\t借方\tT\t年初余额"), QStringLiteral("rawcredit\t14\t贷方\tT\t年初余额"),
                              QStringLiteral("debit\t14\t借方\tT\t本年累计"), QStringLiteral("credit\t14\t贷方\tT\t本年累计"),
                              QStringLiteral("balance_jie\t14\t借方\tT\t期初余额"), QStringLiteral("balance_dai\t14\t贷方\tT\t期初余额")});
    gridTotal->setDataSet(qryTotal);
    secondLayout->addWidget(gridTotal, 1);
    pages->addWidget(second);
}

TCW_FormCSH::~TCW_FormCSH() = default;

// Opens the balances on the first show only. When the form is shown again the rows stay loaded,
// with the current position and page kept.
void TCW_FormCSH::FormShow()
{
    TFormRoot::FormShow();
    if (!qryInitBala->isActive())
        openBalances();
}

void TCW_FormCSH::openBalances()
{
    // Runs before the query is opened, so that the SELECT picks up what the procedure has written.
    SqlCommand::execute(*DmData->cntRemote, QStringLiteral("exec initialCW_initbala "));
    qryInitBala->close();
    // Once the books are started the opening balances stand: vouchers are
    // posted against them. Un-starting the books opens them again.
    qryInitBala->setReadOnly(FinanceBooks::isStarted(*DmData->cntRemote));
    qryInitBala->open();
    // The grid follows the dataset's read-only state, so both agree on whether the books are
    // started.
    gridInitBala->setEditable(!qryInitBala->isReadOnly());
    pages->setCurrentIndex(0);
}

bool TCW_FormCSH::canCloseWithoutLoss()
{
    // An edited row is written when it is left; leaving the form leaves it.
    gridInitBala->commitEditor();
    if (qryInitBala->isEditing())
        qryInitBala->post();
    // The user is not asked: the pending row has been written by now, so there is no change left
    // to lose.
    return true;
}

// Posts the pending row, because the check reads the database and would otherwise judge the old
// amounts. The result goes to the label on page 1 and to a message box, as information or as a
// warning.
void TCW_FormCSH::ButtonCheckClick()
{
    gridInitBala->commitEditor();
    if (qryInitBala->isEditing())
        qryInitBala->post();
    const OpeningTrialResult r = CheckOpeningBalances();
    lblResult->setText(r.resultLine);
    lblResult->setStyleSheet(r.passed ? QStringLiteral("color: black") : QStringLiteral("color: red"));
    lblResult->show();
    if (r.passed)
        Global->Dialog.ShowInformation(r.message);
    else
        Global->Dialog.ShowWarning(r.message);
    // On page 2 the check may have posted a row, so the trial balance is fetched again to match.
    // From page 1 this is skipped.
    if (pages->currentIndex() == 1)
        openTotal();
}

// The check runs while page 1 is still current, so it does not load the totals itself and the
// procedure runs once, in openTotal(). The trial balance is shown even if the check did not pass.
// An exception in the check leaves page 1 and its caption in place.
void TCW_FormCSH::ButtonShowTotalClick()
{
    ButtonCheckClick();
    pages->setCurrentIndex(1);
    openTotal();
    SetFormCaption(this, QStringLiteral("试算平衡表"));
}

// Only switches page and caption; the balances are not queried again, so the current row is kept.
void TCW_FormCSH::ButtonBackClick()
{
    SetFormCaption(this, Caption);
    pages->setCurrentIndex(0);
}

// Closing and opening runs the procedure again. The filter has to follow, because hidden rows are
// a setting of the view by row number and would not fit the new result.
void TCW_FormCSH::openTotal()
{
    qryTotal->close();
    qryTotal->open();
    applyFirstLevel();
}

void TCW_FormCSH::FirstLevelClick()
{
    applyFirstLevel();
}

// Hides rows in the view only; the dataset keeps them all. Relies on row n of the table being
// record n of the dataset. Returns early when the view is not a QTableView or the totals are not
// open, and the box's state is then applied by the next openTotal().
void TCW_FormCSH::applyFirstLevel()
{
    const bool only = cbFirstLevel->isChecked();
    QAbstractItemView *view = gridTotal->view();
    auto *table = qobject_cast<QTableView *>(view);
    if (!table || !qryTotal->isActive())
        return;
    const int step = qryTotal->fieldByName(QStringLiteral("step0"))->index();
    for (int row = 0; row < qryTotal->recordCount(); ++row)
        table->setRowHidden(row, only && qryTotal->rowValue(row, step).toString() != QLatin1String("T"));
}

// Exports the balances grid of page 1, not the trial balance.
void TCW_FormCSH::ExportClick()
{
    exportDataGrid(*gridInitBala, Caption);
}

// Each lambda makes a new form when it is called. The registered string is the lookup key, so a
// renamed class must keep its string or have the places that use it changed too.
void registerFinanceBooksForms()
{
    FormRegistry::registerForm(QStringLiteral("TFORMCW_START"), [] { return new TFORMCW_START; });
    FormRegistry::registerForm(QStringLiteral("TCW_FormCSH"), [] { return new TCW_FormCSH; });
}
