/*
 * Maps a bill's type code to the form and queries that open it, and to the name shown for it in
 * lists. Both answers come from the BillKinds table, and a code it does not know yields nothing
 * rather than an error.
 */
#include "BillDispatcher.h"

#include "FormRegistry.h"
#include "database/BillKinds.h"
#include "platform/DataSet.h"
#include "platform/SqlConnection.h"

std::optional<BillOpening> BillOpeningFor(int billType, const QString &billId)
{
    const BillKind *kind = BillKinds::byCode(billType);
    if (!kind || kind->form.isEmpty() || !kind->dispatched)
        return std::nullopt;
    // The key is quoted: it comes from a list row, but a quote in it must
    // not end the literal.
    BillOpening opening;
    opening.formName = kind->form;
    opening.masterSql =
        QStringLiteral(" select * from %1 where BILLID = %2").arg(kind->master, SqlConnection::quote(billId));
    // Unlike the master query, this one keeps :BILLID as a parameter to be filled in by whoever
    // runs it.
    opening.detailSql = kind->detail.isEmpty()
                            ? QStringLiteral("  ")
                            : QStringLiteral(" select * from %1 where BILLID=:BILLID ORDER BY ITEMNO").arg(kind->detail);
    return opening;
}

void OpenBillByType(int billType, const QString &billId)
{
    if (const auto opening = BillOpeningFor(billType, billId))
        OpenFormByName(opening->formName, opening->masterSql, opening->detailSql, 1);
}

QString BillTypeName(int billType)
{
    // Names are looked up by list code, not with the byCode() used for opening, so a code can have
    // a name without being openable.
    const BillKind *kind = BillKinds::byListCode(billType);
    return kind ? kind->listName : QString();
}

void FillBillTypeName(DataSet *dataSet, const QString &codeField, const QString &nameField)
{
    const QString name = BillTypeName(dataSet->fieldByName(codeField)->asInteger());
    if (!name.isEmpty())
        dataSet->fieldByName(nameField)->setAsString(name);
}
