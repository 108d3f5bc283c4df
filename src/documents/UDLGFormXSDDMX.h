#pragma once

#include "core/PublicPickers.h"
#include "database/stock/OrderPosting.h"

#include <QDialog>

#include <functional>

class DataSource;
class QLineEdit;

// "选择钢材" over the client's open sales orders: the orders, the open
// lines of the current one, and "添加到单据" that copies the current line
// into the bill and stays open.
class TDLGFormXSDDMX : public QDialog, public OrderLinePick
{
    Q_OBJECT
public:
    explicit TDLGFormXSDDMX(QWidget *parent = nullptr) : TDLGFormXSDDMX(Orders::Side::Sales, parent) {}

    DataSet *list() override { return qryMaster; }
    DataSet *lines() override { return qryDetail; }
    void setTarget(DataSet *lines) override { m_target = lines; }
    void setPartner(const QString &partnerId) override;
    void setCaption(const QString &caption) override { setWindowTitle(caption); }
    bool execPick() override;

    // 添加到单据.
    void addToBill();

    static std::function<int(TDLGFormXSDDMX &)> execHook;

    DataSet *qryMaster;
    DataSet *qryDetail;
    QLineEdit *EditVendorID;

protected:
    TDLGFormXSDDMX(Orders::Side side, QWidget *parent);

private:
    DataSource *m_orders;
    DataSet *m_target = nullptr;
};

// The same over the vendor's open purchase orders.
class TDLGFormCGDDMX : public TDLGFormXSDDMX
{
    Q_OBJECT
public:
    explicit TDLGFormCGDDMX(QWidget *parent = nullptr) : TDLGFormXSDDMX(Orders::Side::Purchase, parent) {}
};

void registerOrderLineDialogs();
void unregisterOrderLineDialogs();
