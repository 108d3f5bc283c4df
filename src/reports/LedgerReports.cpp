/*
 * Builds the accounting ledger and summary report forms on one shared report base. A form's
 * constructor fills a ReportDefinition with columns, filters and a data source, passes it to
 * build(), and then sets the amount formats on the data set. The ledger forms pass a lambda that
 * reads the filters or the chosen account when a query needs its inputs; the account summary
 * selects from a view with SQL clauses from its filters instead. prepareQuery() loads what a query
 * needs beforehand, and calcFields() derives names, side words and absolute balances for a row.
 * The detail ledger also keeps an account list and a position that its navigation moves through.
 */
#include "LedgerReports.h"

#include "ReportColumns.h"

#include "core/SystemInfo.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "platform/Exceptions.h"
#include "platform/DataSet.h"
#include "platform/SqlConnection.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>

#include <cmath>

namespace {

// The function-local static is created on first use, so the picker can be installed at any point
// of start-up. It is returned by reference because setAccountPicker() assigns through it.
std::function<QString()> &picker()
{
    static std::function<QString()> p;
    return p;
}

// The range has to be set before the value: a new QSpinBox allows 0 to 99 and clamps, so setting
// 2024 first would leave 99.
QSpinBox *newSpin(int minimum, int maximum, int value)
{
    auto *s = new QSpinBox;
    s->setRange(minimum, maximum);
    s->setValue(value);
    return s;
}

using ReportColumns::AmountFormat;

// Full name and direction of every account, read once per query.
QHash<QString, std::pair<QString, int>> readChart()
{
    QHash<QString, std::pair<QString, int>> chart;
    // Without a data module the chart is empty, and lookups in it yield an empty name.
    if (!DmData)
        return chart;
    DataSet accounts(DmData->cntRemote, QStringLiteral("SELECT itembm, FullName, jhd FROM Iteminfo"));
    accounts.open();
    // Keys are trimmed here and the callers trim the codes they look up, so padding in the column
    // cannot cause a miss. A jhd other than -1 counts as 1, which limits directions to these two
    // values.
    for (accounts.first(); !accounts.eof(); accounts.next())
        chart.insert(accounts.fieldByName(QStringLiteral("itembm"))->asString().trimmed(),
                     {accounts.fieldByName(QStringLiteral("FullName"))->asString(),
                      accounts.fieldByName(QStringLiteral("jhd"))->asInteger() == -1 ? -1 : 1});
    return chart;
}

} // namespace

namespace LedgerReports {

void setAccountPicker(std::function<QString()> p)
{
    // Replaces a picker installed earlier. An empty function is allowed, since pickAccount() tests
    // for it.
    picker() = std::move(p);
}

QString pickAccount()
{
    return picker() ? picker()() : QString();
}

QString sideWord(int direction, const Decimal &balance)
{
    // The sign is relative to the account's own direction, so multiplying turns it into debit or
    // credit. Direction 1 with -50 gives -1, hence 贷; direction -1 with -50 gives 1, hence 借; a
    // zero balance gives 平 for both directions.
    const int d = direction * balance.sign();
    return d > 0 ? QStringLiteral("借") : d < 0 ? QStringLiteral("贷") : QStringLiteral("平");
}

} // namespace LedgerReports

// --- filters ---

namespace {

// Where a period field starts: the current accounting period, or the
// business date's month while the finance books have none.
QDate openingPeriod()
{
    const QString period = SystemInfo.CurCWYYYYMM.trimmed();
    // "202403" becomes 2024-03-01. Empty or non-numeric text converts to zeros, which make an
    // invalid date and lead to the fallback below.
    const QDate current(period.left(4).toInt(), period.mid(4, 2).toInt(), 1);
    // The length is tested as well as the date, because "20243" would still parse as a valid March
    // 2024.
    if (period.size() == 6 && current.isValid())
        return current;
    // The last resort is the computer's own date, when no valid login date is set either.
    return SystemInfo.LoginDate.isValid() ? SystemInfo.LoginDate.date() : QDate::currentDate();
}

} // namespace

// Both spin boxes start from the same opening period. A year outside 2000 to 3000 would be clamped
// by the spin box.
PeriodFilter::PeriodFilter(const QString &caption, QObject *parent)
    : ReportFilter(caption, QString(), parent),
      m_year(newSpin(2000, 3000, openingPeriod().year())),
      m_month(newSpin(1, 12, openingPeriod().month()))
{
}

QString PeriodFilter::value() const
{
    // The month is padded to two digits, so 2024 and 3 give "202403". The fixed width also makes
    // text order equal to time order.
    return QStringLiteral("%1%2").arg(m_year->value()).arg(m_month->value(), 2, 10, QLatin1Char('0'));
}

void PeriodFilter::place(QGridLayout *grid, int r, int c)
{
    // The caption takes column c and the fields share the single cell c + 1, so a filter uses two
    // grid columns however many widgets it has.
    grid->addWidget(new QLabel(caption()), r, c);
    grid->addWidget(inRow({m_year, new QLabel(QStringLiteral("年")), m_month, new QLabel(QStringLiteral("月"))}), r,
                    c + 1);
}

NumberFilter::NumberFilter(const QString &caption, int minimum, int maximum, int initial, QObject *parent)
    : ReportFilter(caption, QString(), parent), m_spin(newSpin(minimum, maximum, initial))
{
}

// The text form serves the SQL clauses of the account summary, while number() feeds the level
// input of the ledger procedures.
QString NumberFilter::value() const { return QString::number(m_spin->value()); }
int NumberFilter::number() const { return m_spin->value(); }

void NumberFilter::place(QGridLayout *grid, int r, int c)
{
    grid->addWidget(new QLabel(caption()), r, c);
    grid->addWidget(m_spin, r, c + 1);
}

AccountRangeFilter::AccountRangeFilter(QObject *parent)
    : ReportFilter(QStringLiteral("会计科目"), QString(), parent),
      m_box(new QCheckBox(QStringLiteral("会计科目"))),
      m_begin(new QLineEdit),
      m_end(new QLineEdit)
{
}

bool AccountRangeFilter::isTicked() const { return m_box->isChecked(); }
QString AccountRangeFilter::value() const { return m_begin->text(); }
QString AccountRangeFilter::endValue() const { return m_end->text(); }
// Text typed into the fields has no effect on the range until the box is ticked, although value()
// and endValue() return it regardless.
QString AccountRangeFilter::rangeBegin() const { return isTicked() ? m_begin->text() : QStringLiteral("1001"); }
QString AccountRangeFilter::rangeEnd() const { return isTicked() ? m_end->text() : QStringLiteral("9999"); }

void AccountRangeFilter::place(QGridLayout *grid, int r, int c)
{
    // Makes the "..." button for one field. The field is the context object of the connection, so
    // the handler goes away together with the line edit it writes to.
    const auto button = [](QLineEdit *field) {
        auto *b = new QPushButton(QStringLiteral("..."));
        b->setFixedWidth(24);
        // A pick closed without a choice empties the field.
        QObject::connect(b, &QPushButton::clicked, field, [field] { field->setText(LedgerReports::pickAccount()); });
        return b;
    };
    grid->addWidget(m_box, r, c);
    grid->addWidget(inRow({m_begin, button(m_begin), new QLabel(QStringLiteral("终止科目")), m_end, button(m_end)}), r,
                    c + 1);
}

// --- the shared base ---

TFormLedgerReportBase::TFormLedgerReportBase(QWidget *parent) : TFormReportBase(parent) {}

// Returns a starting point by value. Each form adds its own names, columns and call, and may
// override a default, as the detail ledger does with queryCaption.
ReportDefinition TFormLedgerReportBase::ledgerDefinition()
{
    ReportDefinition d;
    d.style = ReportDataStyle::TypedProcedure;
    d.queryCaption = QStringLiteral("汇总");
    d.dataSetDisplayName = QStringLiteral("现金银行明细表");
    d.exportFormat = GridExportFormat::Html;
    d.notQueriedText = QStringLiteral("请先进行汇总！");
    return d;
}

namespace {

// One list serves several reports: findField() returns null for a column that a report lacks, and
// that name is skipped. Add a new amount column here if it should show in the same format.
void setAmountFormats(DataSet *dataSet)
{
    // The formats are applied from the open event because the fields are looked up in the opened
    // data set. This assignment replaces a handler set on afterOpen before.
    dataSet->afterOpen = [](DataSet &ds) {
        for (const char *f : {"bdebit", "bcredit", "Debit", "Credit", "edebit", "ecredit", "ydebit", "ycredit",
                              "NewBAMOUNT", "NewEAMOUNT", "LeiJiDebit", "LeiJiCredit", "debit"})
            if (Field *field = ds.findField(QLatin1String(f)))
                field->setDisplayFormat(AmountFormat);
    };
}

} // namespace

void TFormLedgerReportBase::formatAmounts()
{
    // The constructors call this after build(), once the data set has been set up from the
    // definition.
    setAmountFormats(dataSet());
}

QList<ReportFilter *> TFormLedgerReportBase::periods()
{
    // Creates new filters and stores them in the members that the call lambdas read, so a form
    // calls this once. The detail ledger does not call it, and there m_begin and m_end stay null.
    m_begin = new PeriodFilter(QStringLiteral("起始期间"));
    m_end = new PeriodFilter(QStringLiteral("结束期间"));
    return {m_begin, m_end};
}

QString TFormLedgerReportBase::amountColumn(const char *field, int width, const char *caption)
{
    // Debit, 12 and 借方 give "Debit\t12\t借方\tT", the same tab-separated form as the columns written
    // out by hand. The caption is decoded as UTF-8 because it holds Chinese text; field names are
    // plain Latin.
    return QStringLiteral("%1\t%2\t%3\tT").arg(QLatin1String(field)).arg(width).arg(QString::fromUtf8(caption));
}

void TFormLedgerReportBase::setSide(DataSet &row, int direction, const QString &balance, const QString &side,
                                    const QString &absolute, bool blankOnYearTotal)
{
    // The signed balance is split into a word and a size: direction 1 with -250.00 yields 贷 and
    // 250.00. The source field itself is left unchanged.
    const Decimal value = row.fieldByName(balance)->asDecimal();
    // The summary text is read only when the flag is set, so a report without a zhaiyao column can
    // pass false. On a 本年累计 row the side word is blank, but the absolute amount is still written.
    const bool yearTotal = blankOnYearTotal
                           && row.fieldByName(QStringLiteral("zhaiyao"))->asString() == QStringLiteral("本年累计");
    row.fieldByName(side)->setAsString(yearTotal ? QString() : LedgerReports::sideWord(direction, value));
    row.fieldByName(absolute)->setAsDecimal(value.abs());
}

LedgerCall::RangeIn TFormLedgerReportBase::rangeInputs(const AccountRangeFilter *accounts, const NumberFilter *level) const
{
    // Uses m_begin and m_end, so periods() must have run on the form before this is called.
    return {.firstAccount = accounts->rangeBegin(), .lastAccount = accounts->rangeEnd(), .begin = m_begin->value(),
            .end = m_end->value(), .level = level->number()};
}

// --- trial balance ---

TFormCW_ShiSuanPHB::TFormCW_ShiSuanPHB(QWidget *parent)
    : TFormLedgerReportBase(parent)
{
    ReportDefinition d = ledgerDefinition();
    d.formName = QStringLiteral("FormCW_ShiSuanPHB");
    d.caption = QStringLiteral("试算平衡表");
    d.exportTitle = QStringLiteral("试算平衡表");
    // The fifth part of a column entry tells the repeated 借方 and 贷方 pairs apart: opening balance,
    // current period, closing balance and year to date.
    d.columns = {QStringLiteral("ItemBM\t12\t科目代码\tT"), QStringLiteral("FullName\t24\t科目名称\tT"),
                 QStringLiteral("bdebit\t12\t借方\tT\t期初余额"), QStringLiteral("bcredit\t12\t贷方\tT\t期初余额"),
                 QStringLiteral("Debit\t12\t借方\tT\t本期发生额"), QStringLiteral("Credit\t12\t贷方\tT\t本期发生额"),
                 QStringLiteral("edebit\t12\t借方\tT\t期末余额"), QStringLiteral("ecredit\t12\t贷方\tT\t期末余额"),
                 QStringLiteral("ydebit\t12\t借方\tT\t本年累计"), QStringLiteral("ycredit\t12\t贷方\tT\t本年累计")};
    m_level = new NumberFilter(QStringLiteral("科目级别"), 0, 10, 1);
    d.filters = periods() << m_level;
    // The lambda captures the form and not the values, so it passes on what the fields hold when
    // it runs, not what they held during construction.
    d.call = reportCall(LedgerCall::TrialBalance, [this] {
        return LedgerCall::PeriodsIn{.begin = m_begin->value(), .end = m_end->value(), .level = m_level->number()};
    });
    build(d);
    formatAmounts();
}

// --- balance summary ---

TFormCW_KeMuYuEHZB::TFormCW_KeMuYuEHZB(QWidget *parent)
    : TFormLedgerReportBase(parent)
{
    ReportDefinition d = ledgerDefinition();
    d.formName = QStringLiteral("FormCW_KeMuYuEHZB");
    d.caption = QStringLiteral("科目余额汇总表");
    d.exportTitle = QStringLiteral("科目余额汇总表");
    d.columns = {QStringLiteral("ItemBM\t12\t科目代码\tT"), QStringLiteral("ItemMC\t24\t科目名称\tT"),
                 QStringLiteral("BFangXiang\t4\t方向\tT"),  amountColumn("NewBAMOUNT", 12, "期初余额"),
                 amountColumn("Debit", 12, "本期发生借方"),  amountColumn("Credit", 12, "本期发生贷方"),
                 QStringLiteral("EFangXiang\t4\t方向\tT"),  amountColumn("NewEAMOUNT", 12, "期末余额"),
                 amountColumn("LeiJiDebit", 12, "本年累计借方"), amountColumn("LeiJiCredit", 12, "本年累计贷方")};
    // These five fields are filled by calcFields(), not by the procedure. Their names must match
    // both the column list above and the names used there.
    d.calculatedFields = {{QStringLiteral("ItemMC"), FieldType::String},
                          {QStringLiteral("BFangXiang"), FieldType::String},
                          {QStringLiteral("NewBAMOUNT"), FieldType::Float, 2},
                          {QStringLiteral("EFangXiang"), FieldType::String},
                          {QStringLiteral("NewEAMOUNT"), FieldType::Float, 2}};
    m_level = new NumberFilter(QStringLiteral("科目级别"), 0, 10, 1);
    m_accounts = new AccountRangeFilter;
    d.filters = periods() << m_level << m_accounts;
    d.call = reportCall(LedgerCall::BalanceSummary, [this] { return rangeInputs(m_accounts, m_level); });
    build(d);
    formatAmounts();
}

void TFormCW_KeMuYuEHZB::calcFields(DataSet &row)
{
    // One direction serves both the opening and the closing balance of the row. As in readChart(),
    // a value other than -1 counts as 1.
    const int direction = row.fieldByName(QStringLiteral("JHD"))->asInteger() == -1 ? -1 : 1;
    row.fieldByName(QStringLiteral("ItemMC"))->setAsString(row.fieldByName(QStringLiteral("FullName"))->asString());
    // The flag is false because this report lists one balance line per account and has no 摘要
    // column to check.
    setSide(row, direction, QStringLiteral("Bamount"), QStringLiteral("BFangXiang"), QStringLiteral("NewBAMOUNT"), false);
    setSide(row, direction, QStringLiteral("EAMOUNT"), QStringLiteral("EFangXiang"), QStringLiteral("NewEAMOUNT"), false);
}

// --- general ledger ---

namespace {

// The two targets that setSide() writes in the general, journal and detail ledgers. The list is
// returned by value, so the journal can append its own ItemMC.
QList<CalculatedField> sideFields()
{
    return {{QStringLiteral("FangXiang"), FieldType::String}, {QStringLiteral("NewEAMOUNT"), FieldType::Float, 2}};
}

} // namespace

TFormCW_ZongFenLeiZhang::TFormCW_ZongFenLeiZhang(QWidget *parent)
    : TFormLedgerReportBase(parent)
{
    ReportDefinition d = ledgerDefinition();
    d.formName = QStringLiteral("FormCW_ZongFenLeiZhang");
    d.caption = QStringLiteral("总分类账");
    d.exportTitle = QStringLiteral("总分类帐");
    d.columns = {QStringLiteral("ItemBM\t12\t科目代码\tT"), QStringLiteral("BILLCODE\t20\t科目名称\tT"),
                 QStringLiteral("NewYYYYMM\t8\t期间\tT"),   QStringLiteral("zhaiyao\t14\t摘要\tT"),
                 amountColumn("Debit", 12, "借方"),         amountColumn("Credit", 12, "贷方"),
                 QStringLiteral("FangXiang\t4\t方向\tT"),   amountColumn("NewEAMOUNT", 12, "余额")};
    d.calculatedFields = sideFields();
    m_level = new NumberFilter(QStringLiteral("科目级别"), 0, 10, 1);
    m_accounts = new AccountRangeFilter;
    d.filters = periods() << m_level << m_accounts;
    d.call = reportCall(LedgerCall::GeneralLedger, [this] { return rangeInputs(m_accounts, m_level); });
    build(d);
    formatAmounts();
}

void TFormCW_ZongFenLeiZhang::calcFields(DataSet &row)
{
    // Passing true leaves the side word empty on the 本年累计 rows; other rows get their word from the
    // sign of EAMOUNT.
    setSide(row, row.fieldByName(QStringLiteral("JHD"))->asInteger() == -1 ? -1 : 1, QStringLiteral("EAMOUNT"),
            QStringLiteral("FangXiang"), QStringLiteral("NewEAMOUNT"), true);
}

// --- journal ---

TFormCW_RJZINOUTMXB::TFormCW_RJZINOUTMXB(QWidget *parent)
    : TFormLedgerReportBase(parent)
{
    ReportDefinition d = ledgerDefinition();
    d.formName = QStringLiteral("FormCW_RJZINOUTMXB");
    d.caption = QStringLiteral("日记账");
    d.exportTitle = QStringLiteral("日记账");
    d.columns = {QStringLiteral("BILLDATE\t10\t凭证日期\tT"), QStringLiteral("BILLCODE\t10\t凭证字号\tT"),
                 QStringLiteral("zhaiyao\t20\t摘要\tT"),      QStringLiteral("ItemMC\t20\t对方科目\tT"),
                 amountColumn("Debit", 12, "借方"),           amountColumn("Credit", 12, "贷方"),
                 QStringLiteral("FangXiang\t4\t方向\tT"),     amountColumn("NewEAMOUNT", 12, "余额")};
    d.calculatedFields = sideFields();
    d.calculatedFields.append({QStringLiteral("ItemMC"), FieldType::String});
    d.drillDown = true;
    m_account = new ChoiceFilter(QStringLiteral("科目名称"), QStringLiteral("帐户名称"));
    m_account->combo()->setMinimumWidth(320);
    fillAccounts();
    d.filters = periods() << m_account;
    d.call = reportCall(LedgerCall::Journal, [this] {
        return LedgerCall::AccountIn{.account = m_account->value(), .begin = m_begin->value(), .end = m_end->value()};
    });
    build(d);
    formatAmounts();
    // The action is looked up under its old text 单据 and then relabelled. The check lets the form
    // open without that action.
    if (QAction *a = action(QStringLiteral("单据")))
        a->setText(QStringLiteral("显示凭证"));
}

void TFormCW_RJZINOUTMXB::fillAccounts()
{
    // Clearing first lets the list be filled again without doubling its entries. It also leaves
    // the list empty when there is no data module.
    m_account->clearItems();
    if (!DmData)
        return;
    // The prefix match takes in sub-accounts too, for example 100201 under 1002.
    DataSet accounts(DmData->cntRemote, QStringLiteral("SELECT itembm, FullName FROM Iteminfo "
                                                       "WHERE itembm LIKE '1001%' OR itembm LIKE '1002%' ORDER BY itembm"));
    accounts.open();
    for (accounts.first(); !accounts.eof(); accounts.next()) {
        const QString code = accounts.fieldByName(QStringLiteral("itembm"))->asString().trimmed();
        // The code is padded to 30 characters and followed by four spaces, so names start at
        // character 35. A longer code is not cut but pushes its name to the right. The bare code
        // is the key handed to the procedure.
        m_account->addItem(code.leftJustified(30) + QStringLiteral("    ")
                               + accounts.fieldByName(QStringLiteral("FullName"))->asString(),
                           code);
    }
}

void TFormCW_RJZINOUTMXB::prepareQuery()
{
    // The chart is loaded before the rows are calculated, so calcFields() finds a name in memory
    // instead of running a select per row.
    m_chart = readChart();
}

void TFormCW_RJZINOUTMXB::calcFields(DataSet &row)
{
    // A code missing from the chart yields a default pair, and the opposite account then shows an
    // empty name.
    const auto opposite = m_chart.value(row.fieldByName(QStringLiteral("ItemBM"))->asString().trimmed());
    row.fieldByName(QStringLiteral("ItemMC"))->setAsString(opposite.first);
    // The direction comes from JHD_1 in the row. The one stored in the chart belongs to the
    // opposite account and is not used for this balance.
    setSide(row, row.fieldByName(QStringLiteral("JHD_1"))->asInteger() == -1 ? -1 : 1, QStringLiteral("EAMOUNT"),
            QStringLiteral("FangXiang"), QStringLiteral("NewEAMOUNT"), true);
}

// --- detail ledger ---

TFormCW_INOUTMXB::TFormCW_INOUTMXB(QWidget *parent)
    : TFormLedgerReportBase(parent),
      m_periodLabel(new QLabel(QStringLiteral("会计期间:"))),
      m_code(new QLineEdit),
      m_name(new QLineEdit)
{
    ReportDefinition d = ledgerDefinition();
    d.formName = QStringLiteral("FormCW_INOUTMXB");
    d.caption = QStringLiteral("明细分类账");
    // The constructor looks the action up by this text further down, so both places have to change
    // together.
    d.queryCaption = QStringLiteral("过滤");
    d.exportTitle = QStringLiteral("明细分类帐");
    d.columns = {QStringLiteral("BILLDATE\t10\t凭证日期\tT"), QStringLiteral("BILLCODE\t10\t凭证字号\tT"),
                 QStringLiteral("zhaiyao\t24\t摘要\tT"),      amountColumn("Debit", 12, "借方"),
                 amountColumn("Credit", 12, "贷方"),           QStringLiteral("FangXiang\t4\t方向\tT"),
                 amountColumn("NewEAMOUNT", 12, "余额")};
    d.calculatedFields = sideFields();
    d.drillDown = true;
    // The periods and the range come from the filter dialog, kept here.
    d.call = reportCall(LedgerCall::DetailLedger, [this] {
        // The account is the one at m_position, so moving the position and querying again is
        // enough to show another account. With an empty list the account is an empty string.
        return LedgerCall::AccountIn{.account = currentAccount(), .begin = m_filter.beginPeriod, .end = m_filter.endPeriod};
    });
    build(d);
    formatAmounts();
    // No filters were put into the definition, so the panel has nothing to show.
    panel()->hide();
    if (QAction *a = action(QStringLiteral("单据")))
        a->setText(QStringLiteral("显示凭证"));
    // A cancelled filter dialog stops the query quietly.
    QAction *filterAction = action(QStringLiteral("过滤"));
    // Earlier connections from this action to the form are removed first; one left in place would
    // run beside the new handler on the same click.
    disconnect(filterAction, &QAction::triggered, this, nullptr);
    connect(filterAction, &QAction::triggered, this, [this] { runGuarded([this] { query(); }); });

    // The title, the period and the current account.
    auto *title = new QLabel(QStringLiteral("明细分类账"));
    title->setObjectName(QStringLiteral("fcLabel1"));
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    m_periodLabel->setObjectName(QStringLiteral("LabelPeriod"));
    m_code->setReadOnly(true);
    m_name->setReadOnly(true);
    auto *head = new QWidget;
    auto *headLayout = new QGridLayout(head);
    headLayout->setContentsMargins(0, 0, 0, 0);
    headLayout->addWidget(title, 0, 0, 1, 5);
    headLayout->addWidget(m_periodLabel, 1, 0);
    headLayout->addWidget(new QLabel(QStringLiteral("科目代码")), 1, 1);
    headLayout->addWidget(m_code, 1, 2);
    headLayout->addWidget(new QLabel(QStringLiteral("科目名称")), 1, 3);
    headLayout->addWidget(m_name, 1, 4);
    headLayout->setColumnStretch(4, 1);
    // The cast is unchecked and relies on the form's layout being a QBoxLayout. Index 2 makes the
    // heading its third item, so a change to the base layout can move it.
    static_cast<QBoxLayout *>(layout())->insertWidget(2, head);
    QAction *before = action(QStringLiteral("打印"));
    // moveTo() finds these actions by their captions, so a caption changed here must be changed
    // there too.
    const struct
    {
        const char *name;
        QString caption;
        void (TFormCW_INOUTMXB::*step)();
    } steps[] = {{"ToolButtonFirst", QStringLiteral("最前一个"), &TFormCW_INOUTMXB::first},
                 {"ToolButtonPrior", QStringLiteral("向前"), &TFormCW_INOUTMXB::previous},
                 {"ToolButtonNext", QStringLiteral("向后"), &TFormCW_INOUTMXB::next},
                 {"ToolButtonLast", QStringLiteral("最后一个"), &TFormCW_INOUTMXB::last}};
    for (const auto &s : steps) {
        auto *a = new QAction(s.caption, this);
        a->setObjectName(QLatin1String(s.name));
        // There is no account list before the first filter run; moveTo() enables the buttons once
        // it knows the position.
        a->setEnabled(false);
        // The member pointer is copied into the lambda because the steps array is gone once the
        // constructor returns.
        connect(a, &QAction::triggered, this, [this, step = s.step] { runGuarded([this, step] { (this->*step)(); }); });
        // Each action goes directly in front of 打印, which keeps the table's order from left to
        // right.
        toolBar()->insertAction(before, a);
    }
}

QString TFormCW_INOUTMXB::currentAccount() const
{
    // The bounds check covers the position -1, which stands for no account, both before the first
    // filter run and for an empty range.
    return m_position >= 0 && m_position < m_list.size() ? m_list[m_position] : QString();
}

// 过滤 asks for the periods and the range, reads the range's accounts
// (bound, never pasted) and goes to the first; the navigation runs the
// query for the account it lands on. Cancel changes nothing.
void TFormCW_INOUTMXB::prepareQuery()
{
    // The navigation has already chosen the account when it calls query(). Going on here would
    // open the dialog at every step and move back to the first account.
    if (m_stepping)
        return;
    const QString period = SystemInfo.CurCWYYYYMM;
    // The exception leaves before the label and the lists are touched, so the previous accounts
    // can still be stepped through after a cancel.
    if (!ShowLedgerFilter(period.left(4), period.mid(4, 2), m_filter))
        throw SilentAbort();
    m_periodLabel->setText(m_filter.periodLabel);
    // m_list and m_names run in parallel, with one index for a code and its name, so they are
    // cleared and appended to together.
    m_list.clear();
    m_names.clear();
    if (DmData) {
        const QString begin = m_filter.beginAccount.trimmed(), end = m_filter.endAccount.trimmed();
        // Both ends are needed for a range. With 1001 as the begin and an empty end, the whole
        // chart is listed.
        const bool range = !begin.isEmpty() && !end.isEmpty();
        // Both bounds are inclusive and compare as text, so a range that ends at 1002 leaves out
        // 100201, which sorts after it.
        DataSet accounts(DmData->cntRemote,
                         range ? QStringLiteral("SELECT itembm, FullName FROM Iteminfo WHERE itembm >= :BEGINBM "
                                                "AND itembm <= :ENDBM ORDER BY itembm")
                               : QStringLiteral("SELECT itembm, FullName FROM Iteminfo ORDER BY itembm"));
        if (range) {
            accounts.setParam(QStringLiteral("BEGINBM"), begin);
            accounts.setParam(QStringLiteral("ENDBM"), end);
        }
        accounts.open();
        for (accounts.first(); !accounts.eof(); accounts.next()) {
            m_list << accounts.fieldByName(QStringLiteral("itembm"))->asString().trimmed();
            m_names << accounts.fieldByName(QStringLiteral("FullName"))->asString();
        }
    }
    // Sets the position while the query is still being prepared, so the call that follows reads
    // the first account of the new list.
    moveTo(0);
}

void TFormCW_INOUTMXB::moveTo(int position)
{
    // With five accounts, 7 becomes 4 and -1 becomes 0. The empty list is handled apart because
    // qBound() needs a lower limit that does not exceed the upper one. The position must be set
    // before currentAccount() is read below.
    m_position = m_list.isEmpty() ? -1 : qBound(0, position, int(m_list.size()) - 1);
    m_code->setText(currentAccount());
    m_name->setText(m_position >= 0 ? m_names[m_position] : QString());
    // A single account is both start and end, so all four buttons are disabled, as they are for an
    // empty list. At position 1 of three accounts all four are enabled.
    const bool atStart = m_position <= 0, atEnd = m_position < 0 || m_position >= m_list.size() - 1;
    action(QStringLiteral("最前一个"))->setEnabled(!atStart);
    action(QStringLiteral("向前"))->setEnabled(!atStart);
    action(QStringLiteral("向后"))->setEnabled(!atEnd);
    action(QStringLiteral("最后一个"))->setEnabled(!atEnd);
}

// In the four steps moveTo() comes before query(), because the call inputs take the account from
// the new position. The steps need no range check of their own, since moveTo() clamps.
void TFormCW_INOUTMXB::first() { m_stepping = true; moveTo(0); query(); m_stepping = false; }
void TFormCW_INOUTMXB::previous() { m_stepping = true; moveTo(m_position - 1); query(); m_stepping = false; }
void TFormCW_INOUTMXB::next() { m_stepping = true; moveTo(m_position + 1); query(); m_stepping = false; }
void TFormCW_INOUTMXB::last() { m_stepping = true; moveTo(int(m_list.size()) - 1); query(); m_stepping = false; }

void TFormCW_INOUTMXB::calcFields(DataSet &row)
{
    setSide(row, row.fieldByName(QStringLiteral("JHD"))->asInteger() == -1 ? -1 : 1, QStringLiteral("EAMOUNT"),
            QStringLiteral("FangXiang"), QStringLiteral("NewEAMOUNT"), true);
}

// --- account summary ---

TFormCW_KeMuHZB::TFormCW_KeMuHZB(QWidget *parent)
    : TFormReportBase(parent)
{
    // Starts from a blank definition rather than ledgerDefinition(), because this report sums a
    // view and its filters add SQL conditions instead of procedure inputs.
    ReportDefinition d;
    d.formName = QStringLiteral("FormCW_KeMuHZB");
    d.caption = QStringLiteral("科目汇总表");
    d.queryCaption = QStringLiteral("汇总");
    d.style = ReportDataStyle::View;
    // The aliases become the field names that the columns, the totals and calcFields() use. The
    // select pieces after the first, and the group and order clauses, start with a space so that
    // they can be joined.
    d.selectLines = {QStringLiteral("SELECT ItemBMCODE as ItemBM,"), QStringLiteral(" sum(debit) AS  debit"),
                     QStringLiteral(" , sum(Credit) AS   Credit")};
    d.viewName = QStringLiteral("VIEW_CW_PingZheng_Code4");
    d.groupBy = QStringLiteral(" GROUP BY ItemBMCODE");
    d.orderBy = QStringLiteral(" ORDER BY ItemBMCODE");
    d.columns = {QStringLiteral("ItemBM\t12\t科目代码\tT"), QStringLiteral("ItemMC\t30\t科目名称\tT"),
                 QStringLiteral("debit\t14\t借方\tT"), QStringLiteral("Credit\t14\t贷方\tT")};
    d.calculatedFields = {{QStringLiteral("ItemMC"), FieldType::String}, {QStringLiteral("JHD"), FieldType::Integer}};
    d.totalLabelField = QStringLiteral("ItemMC");
    d.totals = {{QStringLiteral("debit"), ReportTotal::Sum::Rounded, 2, QStringLiteral("借方合计")},
                {QStringLiteral("Credit"), ReportTotal::Sum::Cents, 2, QStringLiteral("贷方合计")}};
    d.dataSetDisplayName = QStringLiteral("入库管理汇总");
    d.exportTitle = QStringLiteral("科目汇总表");
    d.exportFormat = GridExportFormat::Sylk;
    d.notQueriedText = QStringLiteral("请先进行汇总！");
    m_dates = new DateRangeFilter(QStringLiteral("凭证日期"), QStringLiteral("开始日期"), QStringLiteral("截止日期"), true);
    m_dates->setDateColumn(QStringLiteral("BILLDATE"));
    const QString period = SystemInfo.CurCWYYYYMM;
    if (period.size() == 6) {
        const QDate first(period.left(4).toInt(), period.mid(4, 2).toInt(), 1);
        // The first of the next month minus one day is the last day of this one: 2024-02-01 goes
        // to 2024-03-01 and back to 2024-02-29. If the period is not six characters long, the
        // range is not set here.
        m_dates->setRange(first, first.addMonths(1).addDays(-1));
    }
    auto *posted = new ChoiceFilter(QStringLiteral("凭证状态"), QString());
    posted->addItem(QStringLiteral("全部凭证"), QStringLiteral("A"));
    posted->addItem(QStringLiteral("已登帐"), QStringLiteral("1"));
    posted->addItem(QStringLiteral("未登帐"), QStringLiteral("0"));
    // COALESCE makes a voucher whose FlagPost is NULL count as not posted. The key "A" falls
    // through to an empty clause, which adds no condition.
    posted->setClause([](const QString &v) {
        return v == QLatin1String("1")   ? QStringLiteral(" AND COALESCE(FlagPost,0) = 1")
               : v == QLatin1String("0") ? QStringLiteral(" AND COALESCE(FlagPost,0) = 0")
                                         : QString();
    });
    auto *word = new ChoiceFilter(QStringLiteral("凭 证 字"), QString());
    if (DmData) {
        // Only voucher words with currSet=1 are offered. The name is shown, and the CredTypeID is
        // kept as the key for the clause below.
        DataSet words(DmData->cntRemote, QStringLiteral("select * from Credtype where currSet=1 order by CredTypeID"));
        words.open();
        for (words.first(); !words.eof(); words.next())
            word->addItem(words.fieldByName(QStringLiteral("NAME"))->asString(),
                          QString::number(words.fieldByName(QStringLiteral("CredTypeID"))->asInteger()));
    }
    // Keys are whole numbers from the list, so they go in as numbers.
    word->setClause([](const QString &v) { return QStringLiteral(" AND CredTypeID = %1").arg(v.toInt()); });
    // Together with 至 this gives CredCode >= 1 and CredCode <= 9999 at the start, so vouchers
    // numbered above 9999 need a higher 至.
    auto *from = new NumberFilter(QStringLiteral("凭 证 号"), 1, 30000, 1);
    from->setClause([](const QString &v) { return QStringLiteral(" AND CredCode >= %1").arg(v.toInt()); });
    auto *to = new NumberFilter(QStringLiteral("至"), 1, 999999, 9999);
    to->setClause([](const QString &v) { return QStringLiteral(" AND CredCode <= %1").arg(v.toInt()); });
    d.filters = {m_dates, posted, word, from, to};
    build(d);
    // SQLite types a sum by its first row: 300 would make 200.50 an integer.
    dataSet()->setFieldType(QStringLiteral("debit"), FieldType::Float);
    dataSet()->setFieldType(QStringLiteral("Credit"), FieldType::Float);
    dataSet()->setFieldScale(QStringLiteral("debit"), 2);
    dataSet()->setFieldScale(QStringLiteral("Credit"), 2);
    // formatAmounts() belongs to the ledger base, from which this form does not derive, so the
    // helper is called directly.
    setAmountFormats(dataSet());
}

void TFormCW_KeMuHZB::prepareQuery()
{
    m_names.clear();
    const auto chart = readChart();
    // Only the names are kept, as this report shows no side word. In a QHash iterator it->first is
    // the first half of the stored pair, here the full name, and not the key.
    for (auto it = chart.cbegin(); it != chart.cend(); ++it)
        m_names.insert(it.key(), it->first);
}

void TFormCW_KeMuHZB::calcFields(DataSet &row)
{
    // An account code that is not in the chart gets an empty name, and its row is still shown with
    // its sums.
    row.fieldByName(QStringLiteral("ItemMC"))
        ->setAsString(m_names.value(row.fieldByName(QStringLiteral("ItemBM"))->asString().trimmed()));
}

void TFormCW_KeMuHZB::addQueryVariables(QVariantMap &variables) const
{
    // The names are Chinese and so decoded as UTF-8. An entry already in the map under one of them
    // is overwritten with an empty string.
    for (const char *name : {"仓库", "业务员", "货品编码", "货品类别"})
        variables.insert(QString::fromUtf8(name), QString());
}
