/*
 * Issues goods for a stock-out type and asks about doubtful weights before posting. The batch cell
 * needs three steps: the declaration announces it, the constructor installs its editor, and
 * goodsChanged clears it. New lines get issue defaults, and beforePosting walks the lines, where a
 * refusal stops the posting.
 */
#include "UFormQTCKBILL.h"
#include "DocumentForms.h"

#include "BatchPick.h"

#include "core/SysParams.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "platform/Exceptions.h"

const FormRegistry::Declared<TFormQTCKBILL> declared(DocumentFormTable);

BillDeclaration TFormQTCKBILL::declaration()
{
    BillDeclaration d;
    d.billType = billTypeOf<TFormQTCKBILL>();
    d.lineColumns = stockLineColumns(true);
    d.listColumns = stockListColumns();
    d.lineCalcFields = {{QStringLiteral("AMT"), FieldType::Float, 2}};
    d.lineCalc = lineAmount;
    BatchCell::declare(d);
    d.masterCalc = [](DataSet &m) {
        // CLIENTID holds the stock-out type on this bill, so CLIENTNAME receives the name of that
        // type and not of a client.
        if (DmData)
            m.setFieldValue(QStringLiteral("CLIENTNAME"), DmData->GetChukuTypeName(m.fieldValue(QStringLiteral("CLIENTID")).toString()));
    };
    d.header = {HeaderField::lookup(QStringLiteral("出库类别："), "wwDBLookupCombo3", QStringLiteral("CLIENTID"),
                                    [] { return DmData ? DmData->Look_chUKUTYPE : nullptr; }, QStringLiteral("CHUKUTYPEID"),
                                    QStringLiteral("NAME")),
                HeaderField::department(), oldBillCode(), typedPriceSwitch()};
    return d;
}

TFormQTCKBILL::TFormQTCKBILL(QWidget *parent)
    : WarehouseBillForm(declaration(), parent)
{
    wwDBComboDlg4 = BatchCell::install(this);
}

void TFormQTCKBILL::goodsChanged()
{
    WarehouseBillForm::goodsChanged();
    // A batch belongs to the item it was picked for, so a change of item must drop it.
    BatchCell::forget(qryDetail);
}

void TFormQTCKBILL::newBill(DataSet &master)
{
    WarehouseBillForm::newBill(master);
    master.setFieldValue(QStringLiteral("SFLAG"), 0);
}

void TFormQTCKBILL::newLine(DataSet &lines)
{
    WarehouseBillForm::newLine(lines);
    lines.setFieldValue(QStringLiteral("DISC"), 100);
    lines.setFieldValue(QStringLiteral("UNITQTY"), 1);
    // Goods leave the stock here, so the sales tax rate applies.
    lines.setFieldValue(QStringLiteral("TAXRATE"), QVariant::fromValue(GetSalesTaxRate()));
}

// Lines whose weight lies outside the item's limits per unit ask first.
void TFormQTCKBILL::beforePosting()
{
    // The base goes first, so whatever it refuses ends the posting before the user is asked about
    // weights.
    WarehouseBillForm::beforePosting();
    if (!qryDetail->isActive())
        return;
    const bool alarm = GetWeightLimitAlarm() == QLatin1String("1");
    for (qryDetail->first(); !qryDetail->eof(); qryDetail->next()) {
        // Compared in decimals: 3 × 0.1 t is 0.3 t, not a hair more.
        const Decimal units = qryDetail->fieldByName(QStringLiteral("UNITQTY"))->asDecimal();
        const WideDecimal tonnes = qryDetail->fieldByName(QStringLiteral("QUANTITY"))->asDecimal();
        const bool rate = !qryDetail->fieldByName(QStringLiteral("LSRATE"))->asDecimal().isZero();
        const Decimal maxRate = qryDetail->fieldByName(QStringLiteral("MAXRate"))->asDecimal();
        const Decimal minRate = qryDetail->fieldByName(QStringLiteral("MINRate"))->asDecimal();
        const QString name = qryDetail->fieldValue(QStringLiteral("GOODSNAME")).toString();
        // With 10 units and a limit of 0.32, 3.25 t exceeds 3.2 t and asks, while exactly 3.2 t
        // passes. A zero limit or a zero LSRATE switches the check off for the line. Answering no
        // throws, which leaves the current row on the line in question.
        if (alarm && !maxRate.isZero() && rate && tonnes > units * maxRate
            && !Global->Dialog.AskYesNo(QStringLiteral("此") + name + QStringLiteral("吨数高于理论重量限定值, 是否继续记账？"),
                                        ApplicationTitle()))
            throw SilentAbort();
        if (alarm && !minRate.isZero() && rate && tonnes < units * minRate
            && !Global->Dialog.AskYesNo(QStringLiteral("此") + name + QStringLiteral("吨数低于理论重量限定值, 是否继续记账？"),
                                        ApplicationTitle()))
            throw SilentAbort();
    }
}
