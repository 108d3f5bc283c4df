/*
 * Sets up the payment-method dictionary and adds a combo for the default account. The combo offers
 * the rows of BANK by BANKNAME and keeps the chosen BANKID in the payment method's own row. It can
 * be changed just while that row is being edited.
 */
#include "UFormPAYTYPE.h"

#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "platform/DataSet.h"

#include <QLabel>

namespace {

DictionarySpec spec()
{
    DictionarySpec s = PlainDictionary(QStringLiteral("收付款方式"), QStringLiteral("PAYTYPE"), QStringLiteral("PAYTYPEID"),
                                       QStringLiteral("PAYTYPENAME"), {&TDmData::LOOK_PAYTYPE});
    s.codeLabel = QStringLiteral("编码");
    s.nameLabel = QStringLiteral("名称");
    s.listColumns = CodeNameRemarkColumns(s.nameField, QStringLiteral("备   注"));
    s.exportColumns.clear();
    return s;
}

} // namespace

TFormPAYTYPE::TFormPAYTYPE(QWidget *parent)
    : TFormDictionary(spec(), parent),
      ADOQueryBANK(new DataSet(DmData ? DmData->cntRemote : nullptr,
                               QStringLiteral("select *  from   BANK order by Code"), this)),
      wwDBLookupComboBANK(new DBLookupCombo(PanelClient))
{
    wwDBLookupComboBANK->setObjectName(QStringLiteral("wwDBLookupComboBANK"));
    wwDBLookupComboBANK->setToolTip(QStringLiteral("现金银行帐户"));
    wwDBLookupComboBANK->setDataSource(dsSingle, QStringLiteral("BANKID"));
    addRecordRow(new QLabel(QStringLiteral("缺省收付帐户"), PanelClient), wwDBLookupComboBANK);
    runGuarded([this] { ADOQueryBANK->open(); });
    wwDBLookupComboBANK->setLookup(ADOQueryBANK, QStringLiteral("BANKID"), QStringLiteral("BANKNAME"));
    // Called here because, while the base constructor runs, virtual calls do not reach this
    // class's override; the combo would otherwise miss its first enabled state.
    dsSingleStateChange();
}

void TFormPAYTYPE::dsSingleStateChange()
{
    TFormDictionary::dsSingleStateChange();
    wwDBLookupComboBANK->setEnabled(isEditing());
}
