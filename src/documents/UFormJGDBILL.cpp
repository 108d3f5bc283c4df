#include "UFormJGDBILL.h"

#include "framework/BillFormBuilder.h"
#include "framework/UFormSingleTable.h"

#include "core/Pickers.h"
#include "core/SysParams.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>

using namespace BillFormBuilder;

namespace {

QStringList lineColumns()
{
    QStringList c = WarehouseBillForm::stockLineColumns(true);
    c.removeIf([](const QString &entry) { return entry.startsWith(QLatin1String("STORENAME\t")); });
    for (QString &entry : c)
        if (entry.startsWith(QLatin1String("STOREID\t")))
            entry = QStringLiteral("STOREID\t10\t仓库名称\tF");
    return c;
}

} // namespace

BillDeclaration TFormJGDBILL::declaration()
{
    BillDeclaration d;
    d.formName = QStringLiteral("FormJGDBILL");
    d.billType = 201;
    d.lineColumns = lineColumns();
    d.listColumns = stockListColumns();
    d.lineCalcFields = {{QStringLiteral("AMT"), FieldType::Float}};
    d.lineCalc = lineAmount;
    d.masterCalcFields = {{QStringLiteral("ClientCONTATOR"), FieldType::String},
                          {QStringLiteral("ClientPHONE"), FieldType::String}};
    d.masterCalc = [](DataSet &m) {
        if (DmData)
            DmData->FillClientFields(&m);
    };
    return d;
}

TFormJGDBILL::TFormJGDBILL(QWidget *parent)
    : WarehouseBillForm(declaration(), parent)
{
    auto *row = static_cast<QHBoxLayout *>(Panel7->layout());
    headerCombo(QStringLiteral("客户名称："), "wwDBLookupClient", DmData ? DmData->LOOK_VIEWCLIENT : nullptr,
                QStringLiteral("CLIENTID"), QStringLiteral("CLIENTID"), QStringLiteral("NAME"))
        ->setMinimumWidth(160);
    QPushButton *pick = button(Panel7, row, "wwDBComboDlg2", QStringLiteral("..."), [this] { wwDBComboDlg2CustomDlg(); });
    pick->setMaximumWidth(30);
    departmentPicker();
    QList<QWidget *> editors{
        pick,
        fieldEdit(Panel7, row, QStringLiteral("加工费用："), "wwDBEdit6", dsMaster, QStringLiteral("INVOICEAMT")),
        dateEdit(Panel7, row, QStringLiteral("交货日期："), "wwDBDateTimePicker2", dsMaster, QStringLiteral("INVOICEDATE")),
    };
    for (QWidget *w : editors)
        w->setEnabled(qryMaster->isEditing());
    connect(dsMaster, &DataSource::stateChanged, this, [this, editors] {
        for (QWidget *w : editors)
            w->setEnabled(qryMaster->isEditing());
    });
    followClientFlag();
    DBOperation1->SetComboDlgState();
}

void TFormJGDBILL::newLine(DataSet &lines)
{
    WarehouseBillForm::newLine(lines);
    lines.setFieldValue(QStringLiteral("DISC"), 100);
    lines.setFieldValue(QStringLiteral("UNITQTY"), 1);
    lines.setFieldValue(QStringLiteral("TAXRATE"), GetPurchaseTaxRate());
}

void TFormJGDBILL::wwDBComboDlg2CustomDlg()
{
    pickClient();
}

