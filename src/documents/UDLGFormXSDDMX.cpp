/*
 * Offers open orders and their lines for copying into a bill, for sales and purchases alike; the
 * side only decides the partner column and its lookup. Both datasets start without SQL, so the
 * caller has to supply the queries through list() and lines(), and the lines follow the current
 * order through a DataSource. A target must be set before 添加到单据 has any effect. Adding copies one
 * line and leaves the dialog open, while 确定 or a double click on an order accepts and closes it.
 */
#include "UDLGFormXSDDMX.h"

#include "TradeLineMath.h"

#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>

// When set, it stands in for exec() and its return value is taken as the dialog's result. Being
// static, it serves the sales and the purchase dialog together.
std::function<int(TDLGFormXSDDMX &)> TDLGFormXSDDMX::execHook;

TDLGFormXSDDMX::TDLGFormXSDDMX(Orders::Side side, QWidget *parent)
    : QDialog(parent)
{
    SqlConnection *connection = DmData ? DmData->cntRemote : nullptr;
    setWindowTitle(QStringLiteral("选择钢材"));
    qryMaster = new DataSet(connection, QString(), this);
    qryMaster->setReadOnly(true);
    const bool sales = side == Orders::Side::Sales;
    const QString partnerName = sales ? QStringLiteral("CLIENTNAME") : QStringLiteral("VENDORName");
    qryMaster->addCalculatedField(partnerName, FieldType::String, 50);
    // Both captures are by value, because the callback runs long after the constructor's locals
    // are gone.
    qryMaster->onCalcFields = [sales, partnerName](DataSet &ds) {
        if (DmData)
            ds.setFieldValue(partnerName, sales ? DmData->GetClientName(ds.fieldByName(QStringLiteral("CLIENTID"))->asString())
                                                : DmData->GetVendorName(ds.fieldByName(QStringLiteral("VENDORID"))->asString()));
    };
    m_orders = new DataSource(qryMaster, this);
    qryDetail = new DataSet(connection, QString(), this);
    qryDetail->setReadOnly(true);
    // Ties the lines to the order the master stands on, so moving in the upper grid changes the
    // lower one.
    qryDetail->setMasterSource(m_orders);
    for (const char *name : {"GoodsCode", "GOODSNAME", "UNIT", "SPECNAME", "MODELNAME", "MAKEAREA"})
        qryDetail->addCalculatedField(QLatin1String(name), FieldType::String, 50);
    // The amounts the copy takes along (the bill recalculates its own).
    for (const CalculatedField &field : TradeLineMath::calculatedFields(false))
        qryDetail->addCalculatedField(field, 20);
    qryDetail->onCalcFields = [](DataSet &ds) {
        if (DmData)
            DmData->FillGoodsBasicFields(&ds);
        // Outside the DmData test, since the amounts come from the line's own price, quantity and
        // rate fields. The false matches the field list above, which has no DunPrice to write to.
        TradeLineMath::calculate(ds, false);
    };

    auto *orderGrid = new DataGrid(this);
    // Each entry is field, width and caption parted by tabs; for sales the first becomes
    // CLIENTNAME, 20, 客户.
    orderGrid->setColumnList({partnerName + (sales ? QStringLiteral("\t20\t客户") : QStringLiteral("\t20\t供应商")),
                              QStringLiteral("CODE\t14\t单据号"), QStringLiteral("BILLDATE\t10\t单据日期")});
    orderGrid->setEditable(false);
    orderGrid->setDataSet(qryMaster);
    orderGrid->setObjectName(QStringLiteral("wwDBGrid1"));
    // Only the order grid accepts on a double click; the line grid has no such connection.
    connect(orderGrid->view(), &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    auto *lineGrid = new DataGrid(this);
    lineGrid->setObjectName(QStringLiteral("DetailGrid"));
    lineGrid->setColumnList({QStringLiteral("GoodsCode\t10\t钢材编码"), QStringLiteral("GOODSNAME\t12\t钢材名称"),
                             QStringLiteral("SPECNAME\t10\t规格"), QStringLiteral("MODELNAME\t8\t材质"),
                             QStringLiteral("UNITQTY\t8\t订单数量"), QStringLiteral("WCunitqty\t8\t完成数量"),
                             QStringLiteral("QUANTITY\t8\t订单重量"), QStringLiteral("WCquantity\t8\t完成重量")});
    lineGrid->setEditable(false);
    lineGrid->setDataSet(qryDetail);

    // Never visible: it only holds the partner id that setPartner writes.
    EditVendorID = new QLineEdit(this);
    EditVendorID->setVisible(false);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    auto *add = new QPushButton(QStringLiteral("添加到单据"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, [this] { runGuarded([this] { addToBill(); }); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {add, ok, cancel})
        buttons->addWidget(b);
    auto *root = new QVBoxLayout(this);
    root->addWidget(orderGrid, 1);
    root->addWidget(lineGrid, 2);
    root->addLayout(buttons);
    resize(760, 480);
}

void TDLGFormXSDDMX::setPartner(const QString &partnerId)
{
    EditVendorID->setText(partnerId);
}

bool TDLGFormXSDDMX::execPick()
{
    // Cancelling or closing the window counts as no pick, and so does any hook result other than
    // Accepted.
    return (execHook ? execHook(*this) : exec()) == QDialog::Accepted;
}

void TDLGFormXSDDMX::addToBill()
{
    if (!m_target || !qryDetail->isActive() || qryDetail->isEmpty())
        return;
    // The copy goes into the target's current line, so the target must already stand on the line
    // to be filled; the append below provides it for the next copy.
    WriteOrderLine(m_target, qryMaster, qryDetail);
    // Posts the copy into the bill; the next copy goes into a fresh line.
    m_target->append();
}

void registerOrderLineDialogs()
{
    // The factory builds a new dialog at each request, so no selection carries over from an
    // earlier pick. The names are the lookup keys and must match those in
    // unregisterOrderLineDialogs.
    PickDialogs::registerDialog(QStringLiteral("TDLGFormXSDDMX"), [] { return std::make_unique<TDLGFormXSDDMX>(); });
    PickDialogs::registerDialog(QStringLiteral("TDLGFormCGDDMX"), [] { return std::make_unique<TDLGFormCGDDMX>(); });
}

void unregisterOrderLineDialogs()
{
    PickDialogs::unregisterDialog(QStringLiteral("TDLGFormXSDDMX"));
    PickDialogs::unregisterDialog(QStringLiteral("TDLGFormCGDDMX"));
}
