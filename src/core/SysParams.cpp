/*
 * Answers questions about the open account set, each call running one select on the data module's
 * scratch query. The getters choose a column or option name, build the text and pass it through a
 * typed reader to readFirstColumn, where the close, open, read and close order is kept. DmData
 * must exist and its connection be open before any call here.
 */
#include "SysParams.h"

#include "UDmData.h"
#include "platform/DataSet.h"
#include "platform/Decimal.h"

namespace {

const QString kTwoBlanks = QStringLiteral("  ");

// Runs sql on the scratch query and reads the first column of the first row
// with read; noRow when there is no row or the value is null. The query is
// closed afterwards; on an error it is left as the error left it.
template <typename T, typename Read>
T readFirstColumn(const QString &sql, T noRow, Read read,
                  const QVariantMap &params = {})
{
    // An earlier call that raised leaves the query as it was, perhaps still open, so it is closed
    // before the new text is set.
    DataSet *q = DmData->qryTemp;
    q->close();
    q->setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q->setParam(it.key(), it.value());
    q->open();
    T result = noRow;
    // A missing row and a null value both give noRow, so callers of the getters cannot tell the
    // two apart.
    if (!q->isEmpty() && !q->field(0)->isNull())
        result = read(*q->field(0));
    q->close();
    return result;
}

int readInteger(const QString &sql)
{
    return readFirstColumn(sql, 0, [](const Field &f) { return f.asInteger(); });
}

Decimal readDecimal(const QString &sql)
{
    return readFirstColumn(sql, Decimal(), [](const Field &f) { return f.asDecimal(); });
}

QString readText(const QString &sql)
{
    return readFirstColumn(sql, QString(), [](const Field &f) { return f.asString(); });
}

// The column name becomes part of the SQL text, so pass only fixed names; "STATUS" gives "Select
// STATUS  from  ACCINFO ...".
QString accInfoColumn(const char *column)
{
    return QStringLiteral("Select %1  from  ACCINFO   where GUID =  '0001'").arg(QLatin1String(column));
}

// The name is set between quotes without escaping, so it must be a literal without an apostrophe.
QString accOption(const char *name)
{
    return readText(QStringLiteral("select optionvalue from accoptions where optionname = '%1'")
                        .arg(QLatin1String(name)));
}

} // namespace

int IsAccountStarted() { return readInteger(accInfoColumn("STATUS")); }

bool IsCostRecalcPending()
{
    return readFirstColumn(accInfoColumn("JISUANAPRICE"), false,
                           [](const Field &f) { return f.asBoolean(); });
}

int GetStoreCostingMode() { return readInteger(accInfoColumn("STOREHSFS")); }

Decimal GetPurchaseTaxRate() { return readDecimal(accInfoColumn("CG_TAXRATE")); }
Decimal ReadSalesPriceSetting() { return readDecimal(accInfoColumn("XSPriceN")); }
Decimal GetSalesTaxRate() { return readDecimal(accInfoColumn("XS_TAXRATE")); }

int IsFinanceStarted()
{
    return readInteger(QStringLiteral("Select COALESCE(CW_STATUS,0) as CW_STATUS  from  ACCINFO   where GUID =  '0001'"));
}

QString GetDbVersion()
{
    // The text literal fits a VERSION column of either text or number type.
    return readText(QStringLiteral("Select COALESCE(VERSION,'1.8') AS VERSION  from  ACCINFO   where GUID =  '0001'"));
}

QString GetCurrentPeriod() { return accOption("YYYYMM"); }
QString GetCurrentCWPeriod() { return accOption("CW_YYYYMM"); }
QString GetBillNoFlag() { return accOption("BILLNOFLAG"); }
QString GetWeightLimitAlarm() { return accOption("ZhongLiangXZ"); }
QString GetMinPriceAlarm() { return accOption("XSPriceXZ"); }
QString GetStockCheckByQty() { return accOption("FuKuCunOUTQty"); }

QString GetMainPicture()
{
    return readText(QStringLiteral("select MEMO from accoptions where optionname = 'MainPicture'"));
}

// Keys are compared exactly, with their case. The last two read DanWei instead of ACCINFO, with
// the row chosen by 单位编码.
QString GetAccInfoText(const QString &Key)
{
    if (Key == QLatin1String("DANWEINAME"))
        return readText(QStringLiteral("Select DANWEINAME  from  ACCINFO  where GUID =  '0001'"));
    if (Key == QLatin1String("ADDRESSPHONE"))
        return readText(QStringLiteral("Select ADDRESSPHONE  from  ACCINFO  where GUID =  '0001'"));
    if (Key == QLatin1String("cGroupID"))
        return readText(QStringLiteral("Select 税务登记号  from  DanWei  where 单位编码 =  '0001'"));
    if (Key == QLatin1String("cGroupName"))
        return readText(QStringLiteral("Select 开户银行及帐号  from  DanWei  where 单位编码 =  '0001'"));
    return kTwoBlanks;
}

bool RecordExists(const QString &Table, const QString &Field, const QString &Value,
                  const QString &Condition)
{
    // Only Value is bound. Table, Field and Condition become SQL text and must come from the
    // program, not from what a user typed.
    const QString sql = QStringLiteral("Select * from  ") + Table + QStringLiteral(" where ( ") + Field
                      + QStringLiteral("=:Operator_no_Temp)  ") + Condition;
    try {
        // The reader ignores the value, since being called at all means a row with a non-null
        // first column. The parameter Field hides the class of that name, hence ::Field.
        return readFirstColumn(sql, false, [](const ::Field &) { return true; },
                               {{QStringLiteral("Operator_no_Temp"), Value}});
    } catch (const std::exception &) {
        return false;
    }
}
