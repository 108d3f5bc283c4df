#include "FreightPanel.h"

#include "platform/Money.h"

#include "database/TradeAmounts.h"

#include "TradeLineMath.h"

#include "core/UDmData.h"
#include "core/UDMSystem.h"
#include "core/b_Global.h"
#include "core/syspublic.h"
#include "framework/BillFormBuilder.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Freight {

namespace {

Decimal number(const DataSet &ds, const char *field)
{
    const Field *f = ds.isActive() && ds.recNo() >= 0 ? ds.findField(QLatin1String(field)) : nullptr;
    return f && !f->isNull() ? f->asDecimal() : Decimal();
}

QString text(const DataSet &ds, const char *field)
{
    const Field *f = ds.isActive() && ds.recNo() >= 0 ? ds.findField(QLatin1String(field)) : nullptr;
    return f ? f->asString() : QString();
}

void write(DataSet &ds, const char *field, const QVariant &value)
{
    if (Field *f = ds.findField(QLatin1String(field)))
        f->setValue(value);
}

// Puts the share into the current line and posts it.
void setShare(DataSet &lines, const Decimal &share)
{
    if (!lines.isEditing())
        lines.edit();
    lines.fieldByName(QStringLiteral("YunFeiFT"))->setAsDecimal(share);
    lines.post();
}

} // namespace

QStringList directions(Side side)
{
    return {WePay, side == Side::Sales ? WeAdvance : VendorAdvances};
}

QString goodsMoneyCaption(Side side)
{
    return side == Side::Sales ? QStringLiteral("应收客户货款总计") : QStringLiteral("应付供应货款总计");
}

QList<QPair<QString, FieldType>> masterCalcFields()
{
    return {{QStringLiteral("ChaCheSName"), FieldType::String},
            {QStringLiteral("PanYunSName"), FieldType::String},
            {QStringLiteral("ChaCheSum"), FieldType::Float},
            {QStringLiteral("PanYunSum"), FieldType::Float},
            {QStringLiteral("YunFeiSum"), FieldType::Float}};
}

Decimal freightTotal(const DataSet &master, const Decimal &weight)
{
    return Money::roundCents(weight * number(master, "ChaChePrice"))
           + Money::roundCents(weight * number(master, "PanYunPrice"));
}

void calculateMaster(DataSet &master)
{
    if (DmData) {
        write(master, "ChaCheSName", DmData->GetYunShuDWName(text(master, "ChaCheSID")));
        write(master, "PanYunSName", DmData->GetYunShuDWName(text(master, "PanYunSID")));
    }
    const Decimal weight = number(master, "SumQuanTITY");
    const Decimal forklift = Money::roundCents(weight * number(master, "ChaChePrice"));
    const Decimal haulage = Money::roundCents(weight * number(master, "PanYunPrice"));
    write(master, "ChaCheSum", QVariant::fromValue(forklift));
    write(master, "PanYunSum", QVariant::fromValue(haulage));
    write(master, "YunFeiSum", QVariant::fromValue(forklift + haulage));
}

void updateTotals(DataSet &master, DataSet &lines)
{
    if (!master.isEditing())
        return;
    const Decimal weight = SumFieldDecimal(&lines, QStringLiteral("QUANTITY"));
    const Decimal goods = SumFieldDecimal(&lines, QStringLiteral("TAXAMT")) + number(master, "QiTaFeiYong");
    const Decimal all = goods + freightTotal(master, weight);
    write(master, "SumQuanTITY", QVariant::fromValue(weight));
    write(master, "VendorHKSum", QVariant::fromValue(text(master, "YunFeiZhiFuFX") == WePay ? goods : all));
    write(master, "GeXiangFYSum", QVariant::fromValue(all));
}

void allocate(Side side, DataSet &master, DataSet &lines)
{
    if (!lines.isActive() || lines.isEmpty())
        return;
    if (lines.isEditing())
        lines.post();
    updateTotals(master, lines);
    const bool clear = side == Side::Sales && text(master, "YunFeiZhiFuFX") != WePay;
    const Decimal weight = SumFieldDecimal(&lines, QStringLiteral("QUANTITY"));
    const Decimal total = clear ? Decimal() : freightTotal(master, weight);

    const DataSet::Bookmark where = lines.bookmark();
    lines.disableControls();
    try {
        // The last line with weight takes what the rounding left over.
        int last = -1;
        for (lines.first(); !lines.eof(); lines.next())
            if (!number(lines, "QUANTITY").isZero())
                last = lines.recNo();
        Decimal given;
        for (lines.first(); !lines.eof(); lines.next()) {
            Decimal share;
            if (!total.isZero() && lines.recNo() == last)
                share = total - given;
            else if (!total.isZero())
                share = Money::roundCents(WideDecimal(number(lines, "QUANTITY")) / WideDecimal(weight) * total);
            given += share;
            setShare(lines, share);
        }
    } catch (...) {
        lines.enableControls();
        throw;
    }
    if (lines.bookmarkValid(where))
        lines.gotoBookmark(where);
    lines.enableControls();
    updateTotals(master, lines);
}

void checkShares(Side side, const DataSet &master, const Decimal &sharesInCents)
{
    // Shares are whole cents; the tolerance only forgives a stored amount
    // of more decimals.
    const Decimal tolerance = Decimal::fromUnits(3000);     // 0.003
    if (side == Side::Purchase || text(master, "YunFeiZhiFuFX") == WePay) {
        if ((number(master, "YunFeiSum") - sharesInCents).abs() > tolerance)
            AbortWithWarning(QStringLiteral("运费总额和分摊明细项总金额不相等。不能保存单据"));
    } else if (sharesInCents.abs() > tolerance) {
        AbortWithWarning(QStringLiteral("当我方垫付运费的时候，不能分摊运费。不能保存单据"));
    }
}

} // namespace Freight

// --- the panel ---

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
        QLineEdit *edit = fieldEdit(this, r, caption, name, master, nameField, true);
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
    if (sales)
        editable(forklift, QStringLiteral("送往："), "wwDBEditChaCheTO", QStringLiteral("ChaCheSCarTO"));
    editable(forklift, QStringLiteral("叉车单价(元/吨)："), "wwDBEdit8", QStringLiteral("ChaChePrice"));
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
    connect(m_direction, &QComboBox::activated, this, [this](int index) {
        runGuarded([this, index] {
            DataSet *ds = m_master->dataSet();
            if (!ds || !ds->isEditing())
                return;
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
