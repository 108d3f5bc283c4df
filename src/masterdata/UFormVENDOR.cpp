/*
 * Builds the vendor window purely from settings handed to TFormPartner: table VENDOR, key
 * VENDORID, captions, opening-balance texts, look-ups and the filter function. The values are
 * matched by position, so their order must follow the base's settings struct.
 */
#include "UFormVENDOR.h"

TFormVENDOR::TFormVENDOR(QWidget *parent)
    : TFormPartner({QStringLiteral("FormVENDOR"),
                    QStringLiteral("供应商资料"),
                    QStringLiteral("VENDOR"),
                    QStringLiteral("VENDORID"),
                    QStringLiteral("编    码"),
                    QStringLiteral("名    称"),
                    QStringLiteral("供应商"),
                    false,
                    QStringLiteral("核算客户"),
                    BillKind::Side::Sales,
                    QStringLiteral("供应商期初"),
                    QStringLiteral("应付帐款期初"),
                    QStringLiteral("期初应付款"),
                    {&TDmData::Look_VENDOR, &TDmData::Look_VIEWVENDOR},
                    VendorFilterWhere,
                    QStringLiteral("FormVENDOR"),
                    QStringLiteral("供应商表")},
                   parent)
{
}
