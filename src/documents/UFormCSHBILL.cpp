/*
 * Enters the stock held before the books start and refuses further entry once the account set is
 * running. The declaration shapes the base form, and the three overridden actions go through
 * refuseOnceStarted before they reach WarehouseBillForm. ImportGoods fills the lines in bulk from
 * a chosen store and goods filter.
 */
#include "UFormCSHBILL.h"
#include "DocumentForms.h"

#include "core/PublicPickers.h"
#include "core/SysParams.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "framework/DBOperation.h"
#include "platform/SqlConnection.h"

#include <QDateEdit>
#include <QPushButton>
#include <QSqlQuery>

const FormRegistry::Declared<TFormCSHBILL> declared(DocumentFormTable);

namespace {

const QString BooksStarted = QStringLiteral("帐套已经启用，不能再输入仓库库存初始化单据");

void refuseOnceStarted()
{
    // The callers go straight on to the base action, so the refusal relies on AbortWithWarning not
    // returning.
    if (IsAccountStarted() == 1)
        AbortWithWarning(BooksStarted);
}

} // namespace

BillDeclaration TFormCSHBILL::declaration()
{
    BillDeclaration d;
    d.billType = billTypeOf<TFormCSHBILL>();
    // Every opening stock bill, whatever its period.
    d.everyPeriod = true;
    QStringList columns = stockLineColumns(true);
    // The tab in the prefix ends the field name, so a longer name that merely begins with LSRATE
    // would stay.
    columns.removeIf([](const QString &c) { return c.startsWith(QLatin1String("LSRATE\t")) || c.startsWith(QLatin1String("LLZhongLiang\t")); });
    d.lineColumns = columns;
    d.listColumns = {
        QStringLiteral("BILLDATE\t10\t单据日期\tT"), QStringLiteral("CODE\t14\t单据号\tT"),
        QStringLiteral("FLAGPOSTNAME\t8\t单据状态\tT"), QStringLiteral("MEMO\t16\t备注\tT"),
        QStringLiteral("MAKEMAN\t8\t制单人\tT"),    QStringLiteral("POSTMAN\t8\t记帐人\tT"),
        QStringLiteral("EMPNAME\t8\t经手人\tT"),
    };
    d.lineCalcFields = {{QStringLiteral("AMT"), FieldType::Float, 2}};
    d.lineCalc = lineAmount;
    return d;
}

TFormCSHBILL::TFormCSHBILL(QWidget *parent)
    : WarehouseBillForm(declaration(), parent)
{
    wwDBDateTimePicker1->setEnabled(false);
    lineButton("ButtonPRICE")->hide();
    // The goods search is the import from the goods list.
    lineButton("ButtonFIND")->setText(QStringLiteral("从货品资料导入单据"));
}

void TFormCSHBILL::newBill(DataSet &master)
{
    WarehouseBillForm::newBill(master);
    // Set after the base so that this fixed date is the one that stands; the constructor disables
    // the date picker to match.
    master.setFieldValue(QStringLiteral("BILLDATE"), QDate(1999, 12, 12));
}

void TFormCSHBILL::ActionNewExecute()
{
    refuseOnceStarted();
    WarehouseBillForm::ActionNewExecute();
}

void TFormCSHBILL::ActionAccountExecute()
{
    refuseOnceStarted();
    WarehouseBillForm::ActionAccountExecute();
}

void TFormCSHBILL::ToolButton2Click()
{
    refuseOnceStarted();
    WarehouseBillForm::ToolButton2Click();
}

void TFormCSHBILL::ImportGoods()
{
    if (!qryMaster->isEditing())
        return;
    const QString choice = GoodsStoreFilterWhere();
    // The first four characters hold the store and the rest is the tail of the SELECT: "01  where
    // X" gives store "01" and appends "where X". BB or a blank store ends the import without
    // adding lines.
    const QString store = choice.left(4).trimmed();
    if (store == QLatin1String("BB") || store.isEmpty())
        return;
    QSqlQuery goods = DmData->cntRemote->exec(QStringLiteral("SELECT GOODSID  FROM goods ") + choice.mid(4));
    QStringList ids;
    while (goods.next())
        ids << goods.value(0).toString();
    for (const QString &id : std::as_const(ids)) {
        qryDetail->insert();
        qryDetail->setFieldValue(QStringLiteral("GOODSID"), id);
        qryDetail->setFieldValue(QStringLiteral("STOREID"), store);
        qryDetail->post();
    }
}
