/*
 * Asks for a range of accounting periods and accounts and hands the answer to a ledger report.
 * ShowLedgerFilter() sets both ends to the given month, runs the dialog and copies its values into
 * the caller's fields once it is accepted. The account boxes take no typing: a mouse press on one
 * goes through eventFilter() to the account picker.
 */
#include "UDLGFormCW_MXFLZGuoLv.h"

#include "LedgerReports.h"
#include "core/UDMSystem.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// While set, run() calls this in place of exec() and takes its return value as the dialog result,
// so the dialog can be filled in and answered without being shown. Being static, it applies to all
// these dialogs until it is emptied.
std::function<int(TDLGFormCW_MXFLZGuoLv &)> TDLGFormCW_MXFLZGuoLv::execHook;

namespace {

QSpinBox *spin(QWidget *parent, int minimum, int maximum)
{
    auto *s = new QSpinBox(parent);
    s->setRange(minimum, maximum);
    return s;
}

QString period(const QSpinBox *year, const QSpinBox *month)
{
    // Year 2024 and month 3 give "202403". The padded month and the four-digit years of the spin
    // boxes make the texts sort in time order.
    return QStringLiteral("%1%2").arg(year->value()).arg(month->value(), 2, 10, QLatin1Char('0'));
}

} // namespace

TDLGFormCW_MXFLZGuoLv::TDLGFormCW_MXFLZGuoLv(QWidget *parent)
    : QDialog(parent), seBeginYear(spin(this, 2000, 3000)), seBeginMonth(spin(this, 1, 12)),
      seEndYear(spin(this, 2000, 3000)), seEndMonth(spin(this, 1, 12)), edBeginItem(new QLineEdit(this)),
      edEndItem(new QLineEdit(this))
{
    setObjectName(QStringLiteral("DLGFormCW_MXFLZGuoLv"));
    setWindowTitle(QStringLiteral("过滤条件"));
    // With CustomizeWindowHint and the title hint alone, the title bar is asked for without a
    // close button or system menu.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *grid = new QGridLayout;
    const auto periodRow = [this, grid](int row, const QString &caption, QSpinBox *year, QSpinBox *month) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        auto *cells = new QHBoxLayout;
        cells->addWidget(year);
        cells->addWidget(new QLabel(QStringLiteral("年"), this));
        cells->addWidget(month);
        cells->addWidget(new QLabel(QStringLiteral("月"), this));
        cells->addStretch();
        grid->addLayout(cells, row, 1);
    };
    periodRow(0, QStringLiteral("起始期间"), seBeginYear, seBeginMonth);
    periodRow(1, QStringLiteral("结束期间"), seEndYear, seEndMonth);
    grid->addWidget(new QLabel(QStringLiteral("起始科目"), this), 2, 0);
    grid->addWidget(edBeginItem, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("终止科目"), this), 3, 0);
    grid->addWidget(edEndItem, 3, 1);
    for (QLineEdit *e : {edBeginItem, edEndItem}) {
        // Filled by the chart of accounts only.
        e->setReadOnly(true);
        // A read-only box still receives mouse presses, which the filter uses to open the picker.
        e->installEventFilter(this);
    }
    edBeginItem->setObjectName(QStringLiteral("edBeginItem"));
    edEndItem->setObjectName(QStringLiteral("edEndItem"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

bool TDLGFormCW_MXFLZGuoLv::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && (watched == edBeginItem || watched == edEndItem)) {
        // The cast holds because the condition has matched the object to one of the two line
        // edits.
        auto *field = static_cast<QLineEdit *>(watched);
        // The picker's answer replaces the text, so an empty answer empties the box.
        runGuarded([field] { field->setText(LedgerReports::pickAccount()); });
        // The press is used up here and does not reach the line edit.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

int TDLGFormCW_MXFLZGuoLv::run()
{
    return execHook ? execHook(*this) : exec();
}

bool ShowLedgerFilter(const QString &year, const QString &month, LedgerFilterFields &fields)
{
    TDLGFormCW_MXFLZGuoLv dialog;
    // Text that is no number becomes 0, which the spin boxes raise to their minimum: year 2000,
    // month 1.
    for (QSpinBox *y : {dialog.seBeginYear, dialog.seEndYear})
        y->setValue(year.toInt());
    for (QSpinBox *m : {dialog.seBeginMonth, dialog.seEndMonth})
        m->setValue(month.toInt());
    // On cancel the caller's fields stay as they were.
    if (dialog.run() != QDialog::Accepted)
        return false;
    fields.beginPeriod = period(dialog.seBeginYear, dialog.seBeginMonth);
    fields.endPeriod = period(dialog.seEndYear, dialog.seEndMonth);
    // An empty box leaves the account the caller put in the fields, so defaults set beforehand
    // survive.
    if (!dialog.edBeginItem->text().isEmpty())
        fields.beginAccount = dialog.edBeginItem->text();
    if (!dialog.edEndItem->text().isEmpty())
        fields.endAccount = dialog.edEndItem->text();
    // The label shows months without padding, as in "会计期间:2024年3月  至  2024年12月", unlike the period
    // keys above.
    fields.periodLabel = QStringLiteral("会计期间:%1年%2月  至  %3年%4月")
                             .arg(dialog.seBeginYear->value())
                             .arg(dialog.seBeginMonth->value())
                             .arg(dialog.seEndYear->value())
                             .arg(dialog.seEndMonth->value());
    return true;
}
