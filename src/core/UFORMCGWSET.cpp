/*
 * Window in which the options of the account set are viewed and changed. The constructor builds
 * the four pages and prepares the ACCINFO dataset without opening it; the first show loads that
 * row, the bill kinds and a few separate options into the controls. The OK button writes
 * everything back in one transaction, tells the user to restart and closes the window. The
 * constructor already uses DmData's connection, so the data module must exist before the form is
 * created.
 */
#include "UFORMCGWSET.h"
#include "database/SystemProcedures.h"

#include "FormRegistry.h"
#include "SysParams.h"
#include "UDMSystem.h"
#include "UDmData.h"
#include "Udlgbox.h"
#include "b_Global.h"
#include "platform/DataSet.h"
#include "platform/Decimal.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kStarted = QStringLiteral("已启用");
const QString kNotStarted = QStringLiteral("未启用");

// Each part of the pattern is optional, so an empty box passes as well; writeRow() stores that as
// 0. 13, 9.5 and 99.9999 fit, while 100 does not.
QLineEdit *rateEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // A rate in percent with up to four decimals.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}(\\.\\d{0,4})?")), edit));
    return edit;
}

// QSpinBox limits what it is given: a stored value outside low..high shows as the nearest bound,
// and the next save writes that bound.
QSpinBox *spin(QWidget *parent, int low, int high)
{
    auto *box = new QSpinBox(parent);
    box->setRange(low, high);
    return box;
}

// A rate as the option shows it: up to four decimals, no trailing zeros.
QString rateText(const QVariant &value)
{
    return Decimal::fromVariant(value).toString();
}

} // namespace

// With the customised window hints the title bar carries no close button of its own; the window is
// left through the two buttons at the bottom.
TFORMCGWSET::TFORMCGWSET(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // The form frees itself when closed, so whoever opens it must not keep the pointer beyond
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("帐套选项设置"));
    auto *layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    layout->addWidget(pages);

    // 企业信息
    auto *company = new QWidget(pages);
    auto *companyForm = new QFormLayout(company);
    edCompany = new QLineEdit(company);
    edCompany->setMaxLength(50);
    edAddressPhone = new QLineEdit(company);
    edAddressPhone->setMaxLength(50);
    edBank = new QLineEdit(company);
    edBank->setMaxLength(50);
    lblStatus = new QLabel(company);
    lblStartDate = new QLabel(company);
    companyForm->addRow(QStringLiteral("企业名称"), edCompany);
    companyForm->addRow(QStringLiteral("地址电话"), edAddressPhone);
    companyForm->addRow(QStringLiteral("开户银行"), edBank);
    companyForm->addRow(QStringLiteral("进销存帐套状态"), lblStatus);
    companyForm->addRow(QStringLiteral("进销存帐套启用时间"), lblStartDate);
    pages->addTab(company, QStringLiteral("企业信息"));

    // 单据编号
    auto *numbers = new QWidget(pages);
    auto *numbersLayout = new QVBoxLayout(numbers);
    auto *format = new QGroupBox(QStringLiteral("编码方式"), numbers);
    auto *formatLayout = new QHBoxLayout(format);
    rbYearMonth = new QRadioButton(QStringLiteral("年月"), format);
    rbYearMonthDay = new QRadioButton(QStringLiteral("年月日"), format);
    formatLayout->addWidget(rbYearMonth);
    formatLayout->addWidget(rbYearMonthDay);
    numbersLayout->addWidget(format);
    gridBills = new QTableWidget(0, 6, numbers);
    gridBills->setHorizontalHeaderLabels({QStringLiteral("单据类型"), QStringLiteral("单据代号"), QStringLiteral("编码方式"),
                                          QStringLiteral("分隔符"), QStringLiteral("起始编号"), QStringLiteral("例子")});
    gridBills->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridBills->verticalHeader()->hide();
    // Column widths in characters, turned into pixels with the grid's font plus 12 for padding: 12
    // characters at 7 pixels give 96.
    const int widths[] = {12, 8, 8, 6, 8, 26};
    for (int i = 0; i < 6; ++i)
        gridBills->setColumnWidth(i, widths[i] * gridBills->fontMetrics().averageCharWidth() + 12);
    numbersLayout->addWidget(gridBills);
    // clicked comes from the user only, not from setChecked(). FormShow() can therefore set the
    // buttons without triggering a reload, and fills the grid itself.
    connect(rbYearMonth, &QRadioButton::clicked, this, guarded([this](bool) { loadBillKinds(); }));
    connect(rbYearMonthDay, &QRadioButton::clicked, this, guarded([this](bool) { loadBillKinds(); }));
    pages->addTab(numbers, QStringLiteral("单据编号"));

    // 其他选项
    auto *other = new QWidget(pages);
    auto *otherLayout = new QVBoxLayout(other);
    auto *closing = new QGroupBox(QStringLiteral("进销存系统--选择结帐日：（包含本日）"), other);
    auto *closingLayout = new QHBoxLayout(closing);
    rbWholeMonth = new QRadioButton(QStringLiteral("整月结帐"), closing);
    rbClosingDay = new QRadioButton(QStringLiteral("指定每月        为结帐日"), closing);
    seClosingDay = spin(closing, 1, 31);
    closingLayout->addWidget(rbWholeMonth);
    closingLayout->addWidget(rbClosingDay);
    closingLayout->addWidget(seClosingDay);
    otherLayout->addWidget(closing);
    // toggled, unlike clicked, also fires when the code changes the button, so the day box follows
    // the choice either way.
    connect(rbClosingDay, &QRadioButton::toggled, seClosingDay, &QWidget::setEnabled);
    auto *otherForm = new QFormLayout;
    cbNegativeStock = new QCheckBox(QStringLiteral("是否允许负库存时继续出库"), other);
    cbRecalcReminder = new QCheckBox(QStringLiteral("退出系统前提醒重算本期成本"), other);
    edSalesTax = rateEdit(other);
    edPurchaseTax = rateEdit(other);
    seQtyDecimals = spin(other, 1, 10);
    seWeightDecimals = spin(other, 1, 10);
    // The item texts are data: writeRow() stores the selected text in KuCunBJType and FormShow()
    // compares it with "数量". Changing a caption changes what is stored.
    cbAlarmBasis = new QComboBox(other);
    cbAlarmBasis->addItems({QStringLiteral("数量"), QStringLiteral("重量")});
    // The number attached to each item is what goes into PRINTCOUNT, so the captions may change
    // but not the numbers. FormShow() selects by position, so the order counts too.
    cbPricing = new QComboBox(other);
    cbPricing->addItem(QStringLiteral("按钢材品种"), 1);
    cbPricing->addItem(QStringLiteral("按钢材采购批次"), 2);
    cbWeightAlarm = new QCheckBox(QStringLiteral("出库单重量超理论重量限值报警"), other);
    cbPriceAlarm = new QCheckBox(QStringLiteral("出库单价格低于最低销售价报警（吨价）"), other);
    cbStockByQty = new QCheckBox(QStringLiteral("出库单记账，库存不足按数量提示"), other);
    otherForm->addRow(cbNegativeStock);
    otherForm->addRow(cbRecalcReminder);
    otherForm->addRow(QStringLiteral("销项增值税税率(%)"), edSalesTax);
    otherForm->addRow(QStringLiteral("进项增值税税率(%)"), edPurchaseTax);
    otherForm->addRow(QStringLiteral("单据数量小数位数"), seQtyDecimals);
    otherForm->addRow(QStringLiteral("单据重量小数位数"), seWeightDecimals);
    otherForm->addRow(QStringLiteral("库存报警依据方式"), cbAlarmBasis);
    otherForm->addRow(QStringLiteral("钢材产品定价模式"), cbPricing);
    otherForm->addRow(cbWeightAlarm);
    otherForm->addRow(cbPriceAlarm);
    otherForm->addRow(cbStockByQty);
    otherLayout->addLayout(otherForm);
    pages->addTab(other, QStringLiteral("其他选项"));

    // 财务管理参数, read-only but for the profit account
    auto *finance = new QWidget(pages);
    auto *financeForm = new QFormLayout(finance);
    lblLevels = new QLabel(QStringLiteral("会计科目级数: 10"), finance);
    lblAccountStructure = new QLabel(finance);
    lblFinanceStatus = new QLabel(finance);
    lblFinanceStart = new QLabel(finance);
    lblFinancePeriod = new QLabel(finance);
    lblCombined = new QLabel(finance);
    financeForm->addRow(lblLevels);
    financeForm->addRow(QStringLiteral("科目代码结构"), lblAccountStructure);
    financeForm->addRow(QStringLiteral("财务帐套状态"), lblFinanceStatus);
    financeForm->addRow(QStringLiteral("财务帐套启用时间"), lblFinanceStart);
    financeForm->addRow(QStringLiteral("启用财务帐套会计期间"), lblFinancePeriod);
    financeForm->addRow(QStringLiteral("是否结合使用"), lblCombined);
    auto *standard = new QGroupBox(QStringLiteral("会计制度"), finance);
    auto *standardLayout = new QVBoxLayout(standard);
    // Must stay in the same order as standardCodes in FormShow(), which ticks the buttons by
    // index.
    const char *standards[] = {"使用2013年小企业会计准则", "使用2006年会计准则", "使用2001年会计制度", "使用小企业会计制度"};
    for (int i = 0; i < 4; ++i) {
        rbStandard[i] = new QRadioButton(QString::fromUtf8(standards[i]), standard);
        // Disabled buttons can still be ticked by the code, so the page shows the stored choice
        // without letting the user change it.
        rbStandard[i]->setEnabled(false);
        standardLayout->addWidget(rbStandard[i]);
    }
    financeForm->addRow(standard);
    auto *words = new QGroupBox(QStringLiteral("凭证字类型"), finance);
    auto *wordsLayout = new QVBoxLayout(words);
    // The position plus one is the CW_CredType value: 1 for the first, 3 for the last.
    const char *wordTexts[] = {"记", "收、付、转", "现收、现付、银收、银付、转"};
    for (int i = 0; i < 3; ++i) {
        rbVoucherWords[i] = new QRadioButton(QString::fromUtf8(wordTexts[i]), words);
        rbVoucherWords[i]->setEnabled(false);
        wordsLayout->addWidget(rbVoucherWords[i]);
    }
    financeForm->addRow(words);
    edProfitAccount = new QLineEdit(finance);
    edProfitAccount->setMaxLength(20);
    financeForm->addRow(QStringLiteral("本年利润科目代码"), edProfitAccount);
    pages->addTab(finance, QStringLiteral("财务管理参数"));

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto *closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, guarded([this](bool) { save(); }));
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    // Only the statement is set here; FormShow() opens it. The same fixed GUID appears in the
    // separate update of save(), and both must address the same row.
    qryAccInfo = new DataSet(DmData->cntRemote, QStringLiteral("Select * from ACCINFO  where GUID = '0001' "), this);
    qryAccInfo->setUpdateTable(QStringLiteral("ACCINFO"), {QStringLiteral("GUID")});
    // With cached writes post() merely keeps the change in memory; applyUpdates() in save() sends
    // it to the table.
    qryAccInfo->setWriteMode(WriteMode::Cached);
}

TFORMCGWSET::~TFORMCGWSET() = default;

// A window can receive several show events, for example after being hidden. The flag limits the
// load to the first, so values the user has typed are not overwritten. It is set before the load,
// so a load that fails is not repeated either.
void TFORMCGWSET::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    CentreOnScreen(this);
    // FormShow() can throw, and an exception must not travel out of an event handler into Qt.
    runGuarded([this] { FormShow(); });
}

// Loads all controls from the database. The order matters at the start: loadBillKinds() reads the
// year-month button, so the buttons are set before it runs.
void TFORMCGWSET::FormShow()
{
    // Only "1" selects numbering by year and month; any other value selects year, month and day.
    rbYearMonth->setChecked(GetBillNoFlag() == QLatin1String("1"));
    rbYearMonthDay->setChecked(!rbYearMonth->isChecked());
    loadBillKinds();
    qryAccInfo->close();
    qryAccInfo->open();
    // Without the row there is nothing to edit, so loading stops before any field is read.
    if (qryAccInfo->isEmpty())
        throw DatabaseError(QStringLiteral("帐套信息不存在"));
    qryAccInfo->edit();
    const auto text = [this](const char *name) { return qryAccInfo->fieldByName(QString::fromLatin1(name))->asString(); };
    const auto number = [this](const char *name) { return qryAccInfo->fieldByName(QString::fromLatin1(name))->asInteger(); };
    // A date that is not valid shows as an empty label.
    const auto date = [this](const char *name) {
        const QDate d = qryAccInfo->fieldByName(QString::fromLatin1(name))->asDate();
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    };
    edCompany->setText(text("DANWEINAME"));
    edAddressPhone->setText(text("ADDRESSPHONE"));
    edBank->setText(text("BANK"));
    lblStatus->setText(number("STATUS") != 0 ? kStarted : kNotStarted);
    lblStartDate->setText(date("STARTDATE"));
    // 1 means closing by whole months; any other value means closing on the day in YYYYMMFSDATE.
    const bool wholeMonth = number("YYYYMMFS") == 1;
    rbWholeMonth->setChecked(wholeMonth);
    rbClosingDay->setChecked(!wholeMonth);
    seClosingDay->setValue(number("YYYYMMFSDATE"));
    // Needed besides the toggled connection: on a new form the closing-day button starts unticked,
    // so setting it to false changes nothing, sends no signal and would leave the box enabled.
    seClosingDay->setEnabled(!wholeMonth);
    // Any value but 0 counts as ticked; saving reduces it to 1 or 0.
    cbNegativeStock->setChecked(number("NEGCLOSEOFF") != 0);
    cbRecalcReminder->setChecked(number("JISUANAPRICE") != 0);
    edSalesTax->setText(rateText(qryAccInfo->fieldValue(QStringLiteral("XS_TAXRATE"))));
    edPurchaseTax->setText(rateText(qryAccInfo->fieldValue(QStringLiteral("CG_TAXRATE"))));
    seQtyDecimals->setValue(number("DanJuUNITQTY_XS"));
    seWeightDecimals->setValue(number("DanJuQUANTITY_XS"));
    // Everything other than "数量" shows as weight, an empty field included, and is saved as such.
    cbAlarmBasis->setCurrentIndex(text("KuCunBJType") == QLatin1String("数量") ? 0 : 1);
    // Only 2 selects pricing by purchase batch; other values show as pricing by item and are saved
    // as 1.
    cbPricing->setCurrentIndex(number("PRINTCOUNT") == 2 ? 1 : 0);
    // These three do not come from the ACCINFO row but from their own functions; save() writes
    // them to accoptions, not through writeRow().
    cbWeightAlarm->setChecked(GetWeightLimitAlarm() == QLatin1String("1"));
    cbPriceAlarm->setChecked(GetMinPriceAlarm() == QLatin1String("1"));
    cbStockByQty->setChecked(GetStockCheckByQty() == QLatin1String("1"));
    pages->setCurrentIndex(0);

    // Joins STEP0 to STEP9 in order, zeros included: 4, 2, 2 and seven zeros give
    // "4-2-2-0-0-0-0-0-0-0". The pointer from constData() stays valid because the temporary byte
    // array lives until the whole statement ends.
    QStringList steps;
    for (int i = 0; i < 10; ++i)
        steps << QString::number(number(QStringLiteral("STEP%1").arg(i).toLatin1().constData()));
    lblAccountStructure->setText(steps.join(QLatin1Char('-')));
    lblFinanceStatus->setText(number("CW_STATUS") != 0 ? kStarted : kNotStarted);
    lblFinanceStart->setText(date("CW_STARTDATE"));
    // Year and month without a separator: "201307" shows as 2013年07月. An empty period gives an
    // empty label.
    const QString startPeriod = text("CW_STARTYYYYMM");
    lblFinancePeriod->setText(startPeriod.isEmpty() ? QString()
                                                    : startPeriod.left(4) + QStringLiteral("年") + startPeriod.mid(4, 2)
                                                          + QStringLiteral("月"));
    // The flag works in reverse: 0 means that stock and finance are used together, anything else
    // that they are separate.
    lblCombined->setText(number("CW_JXC_JieHe_Flag") == 0 ? QStringLiteral("进销存系统与账务系统结合使用")
                                                          : QStringLiteral("进销存系统与账务系统分开使用"));
    // Same order as the captions in the constructor. A stored code that is not in this list leaves
    // all four buttons unticked.
    const QString standardCodes[] = {QStringLiteral("2013"), QStringLiteral("2006"), QStringLiteral("2001"),
                                     QStringLiteral("XiaoQiYe")};
    for (int i = 0; i < 4; ++i)
        rbStandard[i]->setChecked(text("CW_KuaiJiZhiDu") == standardCodes[i]);
    for (int i = 0; i < 3; ++i)
        rbVoucherWords[i]->setChecked(number("CW_CredType") == i + 1);
    edProfitAccount->setText(text("BenNianLRKeMu"));
}

// Rebuilds the bill grid from billname for the numbering style now selected. Runs on load and
// after each click on a style button; it only displays, and the choice itself is stored by save().
void TFORMCGWSET::loadBillKinds()
{
    const bool yearMonth = rbYearMonth->isChecked();
    QSqlQuery q = DmData->cntRemote->exec(
        QStringLiteral("select *  from billname  where billtypeid > 0 ORDER BY BILLTYPEID"));
    // Removes the old rows first, so a reload replaces the list instead of adding to it.
    gridBills->setRowCount(0);
    while (q.next()) {
        const int row = gridBills->rowCount();
        gridBills->insertRow(row);
        // Trimmed because the flag starts the sample number, where padding would leave a gap. A
        // flag "XS" gives "XS-2013-07-0001" by month and "XS-2013-07-01-0001" by day; the dates in
        // the samples are fixed text.
        const QString flag = q.value(QStringLiteral("BILLFLAG")).toString().trimmed();
        const QStringList cells{q.value(QStringLiteral("NAME")).toString(), flag,
                                yearMonth ? QStringLiteral("年月") : QStringLiteral("年月日"), QStringLiteral("   -"),
                                QStringLiteral("0001"),
                                flag + (yearMonth ? QStringLiteral("-2013-07-0001") : QStringLiteral("-2013-07-01-0001"))};
        // The table takes ownership of the items and deletes them with their rows.
        for (int col = 0; col < cells.size(); ++col)
            gridBills->setItem(row, col, new QTableWidgetItem(cells[col]));
    }
}

// The controls into the edited row.
void TFORMCGWSET::writeRow()
{
    // FormShow() has already put the row into editing, but post() ends that. When a save fails
    // after the post and the user presses OK again, the row has to be reopened here.
    if (!qryAccInfo->isEditing())
        qryAccInfo->edit();
    // Sets the fields that travel with the row. YYYYMMFS is not among them; save() updates it with
    // its own statement. The closing day is stored even when whole months are chosen, so it is
    // still there when the user switches back.
    const auto set = [this](const char *name, const QVariant &value) {
        qryAccInfo->setFieldValue(QString::fromLatin1(name), value);
    };
    set("DANWEINAME", edCompany->text());
    set("ADDRESSPHONE", edAddressPhone->text());
    set("BANK", edBank->text());
    set("YYYYMMFSDATE", seClosingDay->value());
    set("NEGCLOSEOFF", cbNegativeStock->isChecked() ? 1 : 0);
    set("JISUANAPRICE", cbRecalcReminder->isChecked() ? 1 : 0);
    // An empty rate reads as none.
    set("XS_TAXRATE", edSalesTax->text().isEmpty() ? QStringLiteral("0") : edSalesTax->text());
    set("CG_TAXRATE", edPurchaseTax->text().isEmpty() ? QStringLiteral("0") : edPurchaseTax->text());
    set("DanJuUNITQTY_XS", seQtyDecimals->value());
    set("DanJuQUANTITY_XS", seWeightDecimals->value());
    set("KuCunBJType", cbAlarmBasis->currentText());
    set("PRINTCOUNT", cbPricing->currentData().toInt());
    set("BenNianLRKeMu", edProfitAccount->text());
    // Ends the editing; nothing reaches the table until save() calls applyUpdates().
    qryAccInfo->post();
}

// Writes the options to the ACCINFO row, to accoptions and through a stored procedure, all on one
// connection. An exception on the way skips the notice and the close, so the window stays open
// with the user's entries.
void TFORMCGWSET::save()
{
    SqlConnection *c = DmData->cntRemote;
    {
        // All or nothing: a failure leaves the account set as it was.
        TransactionScope scope(*c);
        writeRow();
        qryAccInfo->applyUpdates();
        // This only updates: an option whose name has no row in accoptions is not created, and no
        // error is raised for it.
        const auto option = [c](const char *name, bool on) {
            c->execCommand(QStringLiteral("update accoptions set optionvalue = ? where optionname = ?"),
                           {on ? QStringLiteral("1") : QStringLiteral("0"), QString::fromLatin1(name)});
        };
        // "1" stands for year and month, the value FormShow() tests for.
        option("BILLNOFLAG", rbYearMonth->isChecked());
        c->execCommand(QStringLiteral("update ACCINFO set YYYYMMFS = ? where GUID = '0001'"),
                       {rbWholeMonth->isChecked() ? 1 : 0});
        option("XSPriceXZ", cbPriceAlarm->isChecked());
        option("ZhongLiangXZ", cbWeightAlarm->isChecked());
        option("FuKuCunOUTQty", cbStockByQty->isChecked());
        // Quantity decimals first, weight decimals second, both as text; they are the same two
        // values writeRow() puts into the row. The call comes before the commit so that it belongs
        // to the same transaction.
        SystemCall::BillDecimals.call(*c, {QString::number(seQtyDecimals->value()), QString::number(seWeightDecimals->value())});
        // Must stay last in the block: an exception above skips it, and the scope then ends
        // without a commit.
        scope.commit();
    }
    // Stands outside the block, so the transaction is already over while the user reads the
    // notice.
    Global->Dialog.ShowWarning(QStringLiteral("重新启动软件后帐套参数生效"));
    close();
}

// Makes the form available under its class name. Each call of the factory creates a new form
// without a parent, which deletes itself when closed.
void registerAccountSetOptions()
{
    FormRegistry::registerForm(QStringLiteral("TFORMCGWSET"), [] { return new TFORMCGWSET; });
}
