/*
 * Sets up the carrier dictionary with an extra edit for CarNO, enabled while a record is being
 * edited.
 */
#include "UFormYunShuDW.h"

#include "core/UDmData.h"

namespace {

DictionarySpec spec()
{
    DictionarySpec s = PlainDictionary(QStringLiteral("运输单位资料"), QStringLiteral("YunShuDW"),
                                       QStringLiteral("YunShuDWID"), QStringLiteral("YunShuDWNAME"),
                                       {&TDmData::LOOK_YunShuDW});
    // Index 2 makes the car number the third column; PlainDictionary must already have supplied at
    // least two.
    s.listColumns.insert(2, {QStringLiteral("CarNO"), QStringLiteral("默认车号")});
    return s;
}

} // namespace

TFormYunShuDW::TFormYunShuDW(QWidget *parent)
    : TFormDictionary(spec(), parent),
      wwDBEditCarNO(addFieldEdit("wwDBEditCarNO", QStringLiteral("默认车号"), QStringLiteral("CarNO")))
{
    dsSingleStateChange();
}

void TFormYunShuDW::dsSingleStateChange()
{
    TFormDictionary::dsSingleStateChange();
    wwDBEditCarNO->setEnabled(isEditing());
}
