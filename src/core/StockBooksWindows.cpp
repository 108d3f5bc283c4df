/*
 * Provides the windows that start the stock books in a chosen period and delete old bills and
 * ledgers. StockBookWindow holds the common frame: notice lines, the inputs of the derived window,
 * then the buttons, whose run button leads to the derived run(). BooksStartWindow adds the period
 * inputs and the start procedure, and TFORMSTART adds the check for unposted bills. The work
 * itself is done by stored procedures, and an output of success 1 is what counts as done.
 */
#include "StockBooksWindows.h"

#include "FormRegistry.h"
#include "SysParams.h"
#include "SystemInfo.h"
#include "UDMSystem.h"
#include "UDmData.h"
#include "UFrmMain.h"
#include "Udlgbox.h"
#include "b_Global.h"
#include "platform/DataSet.h"
#include "platform/StoredProc.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

void ReloadStockPeriod()
{
    // The period is stored before the main window is told, since ShowStockPeriod is given no
    // period of its own. There may be no main window yet.
    SystemInfo.CurYYYYMM = GetCurrentPeriod();
    if (FrmMain)
        FrmMain->ShowStockPeriod();
}

QString StockPeriodText(const QString &yyyymm)
{
    // Expects six digits: "202403" becomes "2024年03月".
    return yyyymm.left(4) + QStringLiteral("年") + yyyymm.mid(4, 2) + QStringLiteral("月");
}

// True means only that the job threw nothing: a job that warns and returns early, as in
// TFORMSTART::run, still gives true. The exception's own text is not shown, only failureText.
bool RunPeriodJob(const QString &failureText, const std::function<void()> &job)
{
    try {
        job();
        return true;
    } catch (const std::exception &) {
        Global->Dialog.ShowWarning(failureText);
        return false;
    }
}

// --- StockBookWindow --------------------------------------------------------

StockBookWindow::StockBookWindow(const QString &caption, const QStringList &notice, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // Closing deletes the window, so it must be created with new and not be used after it has
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    // Everything is stacked in body in the order it is added, so derived constructors add their
    // inputs after the notice and before addButtons.
    body = new QVBoxLayout(this);
    for (const QString &line : notice)
        addLabel(line);
}

QLabel *StockBookWindow::addLabel(const QString &text, bool bold)
{
    auto *label = new QLabel(text, this);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    body->addWidget(label);
    return label;
}

void StockBookWindow::addButtons(const QString &runCaption)
{
    auto *row = new QHBoxLayout;
    btnRun = new QPushButton(runCaption, this);
    btnRun->setObjectName(QStringLiteral("btnRun"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    row->addStretch();
    row->addWidget(btnRun);
    row->addWidget(btnClose);
    body->addLayout(row);
    // run() is resolved at the click, so the derived window's version is called although the
    // connection is made while the window is still being constructed.
    connect(btnRun, &QPushButton::clicked, this, guarded([this](bool) { run(); }));
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

void StockBookWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show centres the window; later ones leave it where the user has moved it.
    if (!m_centred) {
        m_centred = true;
        CentreOnScreen(this);
    }
}

// --- BooksStartWindow -------------------------------------------------------

BooksStartWindow::BooksStartWindow(const QString &caption, const QStringList &notice, const QString &runCaption,
                                   const StartContract &procedure, QWidget *parent)
    : StockBookWindow(caption, notice, parent), m_start(procedure)
{
    auto *row = new QHBoxLayout;
    seYear = new QSpinBox(this);
    // The lower bound also matters for startPeriod, which relies on a year of four digits.
    seYear->setRange(2003, 9999);
    seMonth = new QSpinBox(this);
    seMonth->setRange(1, 12);
    row->addWidget(new QLabel(QStringLiteral("年份："), this));
    row->addWidget(seYear);
    row->addWidget(new QLabel(QStringLiteral("月份："), this));
    row->addWidget(seMonth);
    body->addLayout(row);
    addButtons(runCaption);

    // The window is the parent of the procedure object and deletes it along with itself.
    startProcedure = new StoredProc(DmData->cntRemote, procedure.name(), this);
    procedure.prepare(*startProcedure);
}

QString BooksStartWindow::startPeriod() const
{
    // Zero-padding the month keeps the period at six characters, so 2024 and 3 give "202403", not
    // "20243".
    return QString::number(seYear->value()) + QStringLiteral("%1").arg(seMonth->value(), 2, 10, QLatin1Char('0'));
}

void BooksStartWindow::showEvent(QShowEvent *event)
{
    StockBookWindow::showEvent(event);
    // Each show returns both boxes to the login date, dropping an earlier entry. The boxes clamp
    // to their ranges, so a year before 2003 shows as 2003.
    const QDate login = SystemInfo.LoginDate.date();
    seMonth->setValue(login.month());
    seYear->setValue(login.year());
}

bool BooksStartWindow::runStart()
{
    const QString period = startPeriod();
    RunWithWaitBox(QStringLiteral("正在进行结帐数据，请稍候......"), [&] {
        // success goes in as 0, so the books count as started only if the procedure itself sets it
        // to 1.
        m_start.prepare(*startProcedure, {.period = period, .date = SystemInfo.LoginDate, .success = 0});
        startProcedure->execProc();
    });
    return m_start.outputs(*startProcedure).success == 1;
}

void BooksStartWindow::finishStart(const std::function<void()> &reloadPeriod)
{
    Global->Dialog.ShowWarning(QStringLiteral("启用帐套成功，将退出！"));
    // The caller passes in how the period is reloaded; it happens before the window closes and the
    // program is left.
    reloadPeriod();
    // Because of WA_DeleteOnClose this also schedules the window's deletion, and the steps after
    // it use only the global main window.
    close();
    // As the notice says: the program ends, and the next start works in
    // the started books.
    if (FrmMain)
        FrmMain->leave(TFrmMain::Leave::Quit);
}

// --- TFORMSTART -------------------------------------------------------------

TFORMSTART::TFORMSTART(QWidget *parent)
    : BooksStartWindow(QStringLiteral("启用帐套"),
                       {QStringLiteral("一、操作须知："), QStringLiteral("只有做好库存初始化后才能启用帐套！"),
                        QStringLiteral("二、请输入启用帐套的会计期间：")},
                       QStringLiteral("启用帐套"), StockCall::StartBooks, parent)
{
    qryUnposted = new DataSet(DmData->cntRemote,
                              QStringLiteral("select DISTINCT CODE,BILLDATE from VIEWBILL\nWHERE FLAGPOST = 0"), this);
    // A second name for the base's procedure object, not a second object to delete.
    SM_Data_START = startProcedure;
}

TFORMSTART::~TFORMSTART() = default;

void TFORMSTART::showEvent(QShowEvent *event)
{
    BooksStartWindow::showEvent(event);
    runGuarded([this] {
        // Closing first makes open() query again, so each show sees the bills unposted at that
        // moment.
        qryUnposted->close();
        qryUnposted->open();
    });
}

void TFORMSTART::run()
{
    // The list of the show: bills posted since need the window opened again.
    if (qryUnposted->isActive() && !qryUnposted->isEmpty())
        AbortWithWarning(QStringLiteral("库存初始化单据有未记帐的，不能启用帐套"));
    const QString failure = QStringLiteral("不可知原因导致启用帐套失败，请查明后再来进行启用帐套！");
    RunPeriodJob(failure, [&] {
        // A refusal by the server is an answer, not an exception, so it is reported here;
        // RunPeriodJob gives the same text when the call throws.
        if (!runStart()) {
            Global->Dialog.ShowWarning(failure);
            return;
        }
        finishStart(ReloadStockPeriod);
    });
}

// --- TFORMDELDATA -----------------------------------------------------------

TFORMDELDATA::TFORMDELDATA(QWidget *parent)
    : StockBookWindow(QStringLiteral("删除明细帐和单据"), {QStringLiteral("删除选项：")}, parent)
{
    rgOption = new QButtonGroup(this);
    const QList<std::pair<Option, QString>> options{{Bills, QStringLiteral("删除全部单据")},
                                                    {Ledgers, QStringLiteral("删除全部明细帐")},
                                                    {Both, QStringLiteral("删除全部单据和全部明细帐")}};
    for (const auto &[id, caption] : options) {
        auto *button = new QRadioButton(caption, this);
        // The Option value serves as the button's id, so that checkedId() can go to the procedure
        // unchanged.
        rgOption->addButton(button, id);
        body->addWidget(button);
    }
    // Needs the buttons to be in the group already, as setOption looks one up by id. With one
    // checked from the start, checkedId() has a valid value in run().
    setOption(Bills);
    addLabel(QStringLiteral("截止会计期间："));
    cbPeriod = new QComboBox(this);
    body->addWidget(cbPeriod);
    addButtons(QStringLiteral("执行删除"));

    qryPeriods = new DataSet(DmData->cntRemote,
                             QStringLiteral("SELECT distinct yyyymm from DETAILBILLFLOW\norder by  yyyymm DESC"), this);
    SM_Data_DEL = new StoredProc(DmData->cntRemote, StockCall::DeleteData.name(), this);
    StockCall::DeleteData.prepare(*SM_Data_DEL);
    // Comes last because loadPeriods uses both the combo box and the query created above.
    runGuarded([this] { loadPeriods(); });
}

TFORMDELDATA::~TFORMDELDATA() = default;

void TFORMDELDATA::setOption(Option option)
{
    rgOption->button(option)->setChecked(true);
}

// Read once: the list is not refreshed after a deletion.
void TFORMDELDATA::loadPeriods()
{
    qryPeriods->open();
    // The query sorts downwards, so the newest period comes first and is the one preselected.
    for (qryPeriods->first(); !qryPeriods->eof(); qryPeriods->next())
        cbPeriod->addItem(qryPeriods->field(0)->asString());
    if (cbPeriod->count() > 0)
        cbPeriod->setCurrentIndex(0);
}

void TFORMDELDATA::run()
{
    const QString period = cbPeriod->currentText().left(6).trimmed();
    // Turns down the current period before asking the user, going by the period this workstation
    // holds.
    if (period == SystemInfo.CurYYYYMM) {
        Global->Dialog.ShowWarning(QStringLiteral("不能删除当前会计期间的单据，请重新选择截止会计期间"));
        return;
    }
    const int option = rgOption->checkedId();
    const QString what = option == Bills     ? QStringLiteral("之前所有的单据？")
                         : option == Ledgers ? QStringLiteral("之前所有的明细帐吗？")
                                             : QStringLiteral("之前所有的单据和明细帐吗？");
    // For 202403 and Bills the question reads "确定要删除系统中会计期间202403(包含会计期间202403)之前所有的单据？", so it
    // tells the user that the chosen period itself is deleted too.
    const QString question = QStringLiteral("确定要删除系统中会计期间") + period + QStringLiteral("(包含会计期间")
        + period + QStringLiteral(")") + what;
    if (!Global->Dialog.AskYesNo(question, ApplicationTitle()))
        return;
    // The server deletes in one transaction and refuses the periods from
    // the current one on, whatever this workstation believes is current.
    StockCall::DeleteData.prepare(*SM_Data_DEL, {period, option});
    SM_Data_DEL->execProc();
    const StockCall::ReasonOut answer = StockCall::DeleteData.outputs(*SM_Data_DEL);
    // For any answer but 1 the server's own reason is shown, as only the server knows why it
    // refused.
    if (answer.success != 1) {
        Global->Dialog.ShowWarning(answer.reason);
        return;
    }
    Global->Dialog.ShowInformation(QStringLiteral("删除完毕"));
}

void registerStockBooksWindows()
{
    // The registry gets a factory rather than a window, because each window deletes itself on
    // closing and every opening needs a new one.
    FormRegistry::registerForm(QStringLiteral("TFORMSTART"), [] { return new TFORMSTART; });
    FormRegistry::registerForm(QStringLiteral("TFORMDELDATA"), [] { return new TFORMDELDATA; });
}
