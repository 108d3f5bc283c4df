/*
 * Edits cash and bank accounts in the shared dictionary window, with relabelled columns and an
 * added opening balance.
 */
#include "UFormBANK.h"

#include "core/SysParams.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"

#include <QLabel>

namespace {

DictionarySpec spec()
{
    DictionarySpec s = PlainDictionary(QStringLiteral("现金银行资料"), QStringLiteral("BANK"), QStringLiteral("BANKID"),
                                       QStringLiteral("BANKNAME"), {&TDmData::LOOK_BANK});
    s.codeLabel = QStringLiteral("帐户编码");
    s.nameLabel = QStringLiteral("帐户名称");
    s.listColumns = {{QStringLiteral("CODE"), QStringLiteral("帐户编码")},
                     {QStringLiteral("BANKNAME"), QStringLiteral("帐户名称")},
                     {QStringLiteral("REMARK"), QStringLiteral("银行帐号")}};
    s.exportColumns.clear();
    return s;
}

} // namespace

// The state change is called again at the end because the base constructor cannot reach this
// class's override, and the balance editor did not exist then.
TFormBANK::TFormBANK(QWidget *parent)
    : TFormDictionary(spec(), parent),
      wwDBEditBEGINAMOUNT(addFieldEdit("wwDBEditBEGINAMOUNT", QStringLiteral("帐号期初余额"),
                                       QStringLiteral("BEGINAMOUNT")))
{
    fcLabel3->setText(QStringLiteral("银行帐号"));
    dsSingleStateChange();
}

void TFormBANK::dsSingleStateChange()
{
    TFormDictionary::dsSingleStateChange();
    // Counts as started until the query says otherwise, so a failed query leaves the balance
    // locked. The query is made only while editing.
    bool started = true;
    if (isEditing())
        runGuarded([&started] { started = IsAccountStarted() != 0; });
    wwDBEditBEGINAMOUNT->setEnabled(isEditing() && !started);
}
