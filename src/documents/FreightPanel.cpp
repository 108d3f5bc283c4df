/*
 * Builds a group box of freight fields bound to one master data source: a forklift row, a haulage
 * row, a totals row with the payment direction, and a row of read-only money and weight sums.
 * Controls that follow the editing state are collected while they are built, so one setEditing
 * call switches them together. Choosing a carrier is left to the owner through a signal. The
 * direction box has no data binding of its own: a user's choice is written to the row by hand, and
 * the row's value is read back whenever the source reports a change.
 */
#include "FreightPanel.h"

#include "platform/Money.h"

#include "database/TradeAmounts.h"

#include "TradeLineMath.h"

#include "core/UDmData.h"
#include "core/UDMSystem.h"
#include "core/b_Global.h"
#include "core/syspublic.h"
#include "framework/BillFormBuilder.h"
#include "platform/CurrentValue.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace BillFormBuilder;

FreightPanel::FreightPanel(Freight::Side side, DataSource *master, QWidget *parent)
    : QGroupBox(QStringLiteral("运费"), parent), m_side(side), m_master(master)
{
    setObjectName(QStringLiteral("FreightPanel"));
    auto *rows = new QVBoxLayout(this);
    const auto row = [rows] {
        auto *r = new QHBoxLayout;
        rows->addLayout(r);
        return r;
    };
    const bool sales = side == Freight::Side::Sales;
    const auto carrier = [&](QHBoxLayout *r, const QString &caption, const char *name, const QString &nameField,
                             const QString &keyField, const QString &carField) {
        // The name itself is read-only and changes through the picker, yet it joins m_editable so
        // that it is enabled and disabled with the rest.
        QLineEdit *edit = fieldEdit(this, r, caption, name, master, nameField, true);
        // The field names are captured by value because the button outlives this lambda's
        // parameters. They tell the owner which key and car number fields to fill.
        pickerButton(edit, [this, keyField, carField] { emit carrierWanted(keyField, carField); });
        m_editable << edit;
    };
    const auto editable = [&](QHBoxLayout *r, const QString &caption, const char *name, const QString &field) {
        m_editable << fieldEdit(this, r, caption, name, master, field);
    };

    QHBoxLayout *forklift = row();
    carrier(forklift, QStringLiteral("叉车商："), "wwDBComboDlgChaCheName", QStringLiteral("ChaCheSName"),
            QStringLiteral("ChaCheSID"), QStringLiteral("ChaCheSCarNO"));
    editable(forklift, QStringLiteral("叉车商车号："), "wwDBEditChaCheCarNO", QStringLiteral("ChaCheSCarNO"));
    // The destination boxes exist on the sales side only, so a lookup by these object names must
    // expect null on a purchase panel.
    if (sales)
        editable(forklift, QStringLiteral("送往："), "wwDBEditChaCheTO", QStringLiteral("ChaCheSCarTO"));
    editable(forklift, QStringLiteral("叉车单价(元/吨)："), "wwDBEdit8", QStringLiteral("ChaChePrice"));
    // Sums such as this one are read-only and stay out of m_editable, so setEditing doesn't touch
    // them.
    fieldEdit(this, forklift, QStringLiteral("叉车总计："), "wwDBEditChaCheSum", master, QStringLiteral("ChaCheSum"), true);

    QHBoxLayout *haulage = row();
    carrier(haulage, QStringLiteral("盘运商："), "wwDBComboDlgPanYunName", QStringLiteral("PanYunSName"),
            QStringLiteral("PanYunSID"), QStringLiteral("PanYunSCarNO"));
    editable(haulage, QStringLiteral("盘运商车号："), "wwDBEditPanYunCarNO", QStringLiteral("PanYunSCarNO"));
    if (sales)
        editable(haulage, QStringLiteral("送往："), "wwDBEditPanYunTO", QStringLiteral("PanYunSCarTO"));
    editable(haulage, QStringLiteral("盘运单价："), "wwDBEdit10", QStringLiteral("PanYunPrice"));
    fieldEdit(this, haulage, QStringLiteral("盘运总计："), "wwDBEditPanYunSum", master, QStringLiteral("PanYunSum"), true);

    QHBoxLayout *totals = row();
    editable(totals, QStringLiteral("其他费用："), "wwDBEditQiTa", QStringLiteral("QiTaFeiYong"));
    fieldEdit(this, totals, QStringLiteral("运费总计："), "wwDBEditYunFeiSum", master, QStringLiteral("YunFeiSum"), true);
    totals->addWidget(new QLabel(QStringLiteral("运费支付方向："), this));
    m_direction = new QComboBox(this);
    m_direction->setObjectName(QStringLiteral("wwRadioGroup1"));
    m_direction->addItems(Freight::directions(side));
    totals->addWidget(m_direction);
    m_editable << m_direction;
    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // showDirection can move the box without writing to the data set.
    connect(m_direction, &QComboBox::activated, this, [this](int index) {
        runGuarded([this, index] {
            DataSet *ds = m_master->dataSet();
            if (!ds || !ds->isEditing())
                return;
            // The row stores the item's text, not its index, and showDirection finds it again by
            // that text. Changing the wording of a direction therefore affects rows already
            // stored.
            ds->setFieldValue(QStringLiteral("YunFeiZhiFuFX"), m_direction->itemText(index));
        });
    });
    QHBoxLayout *money = row();
    fieldEdit(this, money, Freight::goodsMoneyCaption(side) + QStringLiteral("："), "wwDBEditVendorHKSum", master,
              QStringLiteral("VendorHKSum"), true);
    fieldEdit(this, money, QStringLiteral("各项费用款总计："), "wwDBEditGeXiangFYSum", master,
              QStringLiteral("GeXiangFYSum"), true);
    fieldEdit(this, money, QStringLiteral("总重量(吨)："), "wwDBEditSumQuanTITY", master, QStringLiteral("SumQuanTITY"),
              true);

    connect(master, &DataSource::dataChanged, this, [this] { showDirection(); });
    connect(master, &DataSource::rowsReset, this, [this] { showDirection(); });
    setEditing(false);
}

// With no data set, no active query or no current row the value is empty. A text that matches no
// item shows the first one, and the field keeps what it had.
void FreightPanel::showDirection()
{
    DataSet *ds = m_master->dataSet();
    const QString value = ds && ds->isActive() && ds->recNo() >= 0
                              ? ds->fieldByName(QStringLiteral("YunFeiZhiFuFX"))->asString()
                              : QString();
    const int index = m_direction->findText(value);
    m_direction->setCurrentIndex(index < 0 ? 0 : index);
}

void FreightPanel::setEditing(bool editing)
{
    for (QWidget *w : m_editable)
        w->setEnabled(editing);
}
