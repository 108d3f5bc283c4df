/*
 * Shows vendors in a pick list whose one column is not stored: the name is calculated for each row
 * from its VENDORID through DmData, so the opener's rows must carry VENDORID.
 */
#include "UDlgFrmVENDORWHERE.h"

#include "core/UDmData.h"
#include "platform/DataSet.h"

TDlgFrmVENDORWHERE::TDlgFrmVENDORWHERE(QWidget *parent)
    : TDlgFrmPickList(QStringLiteral("请选择供应商"), {QStringLiteral("VendorName\t30\t供应商名称")}, {false, false},
                      parent)
{
    m_list->addCalculatedField(QStringLiteral("VendorName"), FieldType::String, 48);
    m_list->onCalcFields = [](DataSet &ds) {
        ds.fieldByName(QStringLiteral("VendorName"))
            ->setAsString(DmData->GetVendorName(ds.fieldByName(QStringLiteral("VENDORID"))->asString()));
    };
}
