/*
 * Describes the accounting voucher form as data: line columns, head fields and foot fields. The
 * description goes to the TFormDoublePing base, which is constructed before this class's own
 * member. The constructor then fetches the voucher word box and makes a choice in it run
 * CredTypeExit.
 */
#include "UFormCWPingZBILL.h"
#include "AccountingForms.h"

#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "platform/DataSet.h"

#include <QComboBox>

const FormRegistry::Declared<TFormCWPingZBILL> declared(AccountingFormTable);

VoucherDeclaration TFormCWPingZBILL::declaration()
{
    VoucherDeclaration d;
    d.billType = billTypeOf<TFormCWPingZBILL>();
    d.title = QStringLiteral("记 账 凭 证");
    d.lineColumns = {
        QStringLiteral("brief\t36\t摘要\tF"),        QStringLiteral("ItemBM\t18\t科目代码\tF"),
        QStringLiteral("ItemMC\t36\t科目名称\tT"),   QStringLiteral("debit\t20\t借方金额\tF"),
        QStringLiteral("credit\t20\t贷方金额\tF"),
    };
    // The word list is supplied by a function, so DmData is read when the function is called, and
    // a missing DmData gives null.
    d.head = {
        HeaderField::lookup(QStringLiteral("凭证字"), "wwDBLookupComboCredType", QStringLiteral("CredTypeID"),
                            [] { return DmData ? DmData->LOOK_Credtype : nullptr; }, QStringLiteral("CredTypeID"),
                            QStringLiteral("NAME"), 0),
        HeaderField::edit(QStringLiteral("凭证序号"), "wwDBSpinEditCredNO", QStringLiteral("CredNO")),
        HeaderField::edit(QStringLiteral("凭证号"), "wwDBSpinEditCredCode", QStringLiteral("CredCode")),
        HeaderField::edit(QStringLiteral("附件张数"), "wwDBSpinEditBillNumber", QStringLiteral("BillNumber")),
    };
    for (HeaderField &f : d.head)
        f.greyedWhileBrowsing = false;
    d.foot = {
        HeaderField::shown(QStringLiteral("制单："), "wwDBEditBillMaker", QStringLiteral("BillMaker")),
        HeaderField::shown(QStringLiteral("审核："), "wwDBEditBillCheck", QStringLiteral("BillCheck")),
        HeaderField::shown(QStringLiteral("登帐："), "wwDBEditBillPost", QStringLiteral("BillPost")),
    };
    return d;
}

// The name given to headerWidget must match the one in declaration(). qobject_cast gives null for
// a widget of another type, and the connection needs a real combo box.
TFormCWPingZBILL::TFormCWPingZBILL(QWidget *parent)
    : TFormDoublePing(declaration(), parent),
      wwDBLookupComboCredType(qobject_cast<QComboBox *>(headerWidget("wwDBLookupComboCredType")))
{
    // Choosing a word draws the voucher's next serial and number.
    connect(wwDBLookupComboCredType, &QComboBox::activated, this, [this] { runGuarded([this] { CredTypeExit(); }); });
}
