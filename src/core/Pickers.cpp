/*
 * Runs modal pick dialogs and writes the chosen key into a field of the caller's row. Dialog
 * classes come from a registry of factories; the Select functions describe a pick as a PickSpec,
 * and RunPicker makes the dialog, loads its list, hands over text the user typed and copies the
 * result back. PickKey drives the same functions on a row in memory. The last functions build SQL
 * conditions from text, with wildcards escaped.
 */
#include "Pickers.h"

#include "FormRegistry.h"
#include "PickerTyping.h"
#include "platform/DataSet.h"
#include "platform/SqlConnection.h"

#include <QHash>

#include <utility>

namespace {

QHash<QString, PickDialogFactory> &factories()
{
    // Built on the first call, so a registration made while other static objects are being
    // constructed already finds the map.
    static QHash<QString, PickDialogFactory> map;
    return map;
}

QString keyOf(const QString &className) { return className.toUpper(); }

// A row that lives only in memory: the scratch record of PickKey.
class ScratchDataSet : public DataSet
{
public:
    // Every column is a string and there are no rows, so opening gives an empty set to append to.
    explicit ScratchDataSet(const QStringList &columns)
    {
        m_rows.columns = columns;
        for (int i = 0; i < columns.size(); ++i)
            m_rows.types.append(QMetaType::QString);
        setReadOnly(false);
    }

protected:
    RowSet fetch() override { return m_rows; }

private:
    RowSet m_rows;
};

const QChar kLikeEscape = QLatin1Char('!');

// One slot, not a stack: a second PickerTyping replaces the text, and the end of either clears it.
QString g_typed;

} // namespace

PickerTyping::PickerTyping(const QString &typed)
{
    g_typed = typed;
}

PickerTyping::~PickerTyping()
{
    g_typed.clear();
}

QString PickerTyping::take()
{
    return std::exchange(g_typed, QString());
}

void PickDialogs::registerDialog(const QString &className, PickDialogFactory factory)
{
    factories().insert(keyOf(className), std::move(factory));
}

void PickDialogs::unregisterDialog(const QString &className)
{
    factories().remove(keyOf(className));
}

std::unique_ptr<PickDialog> PickDialogs::create(const QString &className)
{
    const auto it = factories().constFind(keyOf(className));
    return it == factories().constEnd() ? nullptr : (*it)();
}

std::unique_ptr<PickDialog> PickDialogs::require(const QString &className, const QString &functionName)
{
    auto dialog = create(className);
    // RunPicker uses the result untested, which relies on the refusal not returning.
    if (!dialog)
        RefuseNotYetAvailable(functionName);
    return dialog;
}

bool RunPicker(const PickSpec &spec, DataSet *dataSet, const QString &fieldName)
{
    auto dialog = PickDialogs::require(spec.dialogClass, spec.caption);
    dialog->setCaption(spec.caption);
    DataSet *list = dialog->list();
    if (!spec.listSql.isEmpty()) {
        // The list is closed before its SQL changes, and the parameters are set between the new
        // text and the opening that uses them.
        list->close();
        list->setSql(spec.listSql);
        for (auto it = spec.params.cbegin(); it != spec.params.cend(); ++it)
            list->setParam(it.key(), it.value());
        list->open();
    }
    // Taken even when the dialog cannot start from it, so the text does not turn up as the filter
    // of a later picker.
    if (const QString typed = PickerTyping::take(); !typed.isEmpty())
        if (auto *typedStart = dynamic_cast<PickTypedStart *>(dialog.get()))
            typedStart->startWith(typed);
    if (!dialog->execPick())
        return false;
    // An OK on an empty list picked nothing: the caller's pending row is
    // the user's work and stays as it was.
    if (!list->isActive() || list->isEmpty())
        return false;
    // The key is checked before the first write, so a row without one leaves the caller's record
    // untouched.
    const Field *key = list->fieldByName(spec.keyField);
    if (key->isNull())
        return false;
    dataSet->fieldByName(fieldName)->setAsString(key->asString());
    for (const auto &[from, to] : spec.copies)
        dataSet->fieldByName(to)->setValue(list->fieldValue(from));
    return true;
}

namespace {

bool pick(DataSet *dataSet, const QString &fieldName, const char *dialogClass, const char *caption,
          const char *keyField, const QString &listSql = {}, QList<QPair<QString, QString>> copies = {})
{
    PickSpec spec;
    spec.dialogClass = QLatin1String(dialogClass);
    // The caption is Chinese text and has to be decoded as UTF-8; class and field names are plain
    // ASCII.
    spec.caption = QString::fromUtf8(caption);
    spec.keyField = QLatin1String(keyField);
    spec.listSql = listSql;
    spec.copies = std::move(copies);
    return RunPicker(spec, dataSet, fieldName);
}

} // namespace

bool SelectStore(DataSet *dataSet, const QString &fieldName)
{
    return pick(dataSet, fieldName, "TDlgFrmStock", "请选择仓库", "STOREID",
                QStringLiteral(" SELECT * from STORE ORDER BY  CODE "));
}

bool SelectGoodsType(DataSet *dataSet, const QString &fieldName)
{
    return pick(dataSet, fieldName, "TDlgFrmGoodsType", "请选择货品类别", "LCODE");
}

bool SelectVendor(DataSet *dataSet, const QString &fieldName)
{
    return pick(dataSet, fieldName, "TDlgFrmVENDOR", "请选择供应商", "VENDORID");
}

bool SelectClient(DataSet *dataSet, const QString &fieldName)
{
    return pick(dataSet, fieldName, "TDlgFrmCLIENT", "请选择客户", "CLIENTID");
}

bool SelectGoodsVendor(DataSet *dataSet, const QString &fieldName)
{
    PickSpec spec;
    spec.dialogClass = QStringLiteral("TDlgFrmVENDORWHERE");
    spec.caption = QStringLiteral("请选择供应商");
    spec.keyField = QStringLiteral("VENDORID");
    spec.listSql = QStringLiteral(" SELECT DISTINCT VENDORID from GOODSINITVENDOR WHERE GOODSID = :GOODSID");
    // Read from the caller's current row before the dialog opens, so that row must already hold
    // its steel item for the list to show vendors.
    spec.params.insert(QStringLiteral("GOODSID"), dataSet->fieldByName(QStringLiteral("goodsid"))->asString());
    return RunPicker(spec, dataSet, fieldName);
}

bool SelectEmploy(DataSet *dataSet, const QString &fieldName)
{
    return pick(dataSet, fieldName, "TDlgFrmYewuyuan", "请选择业务员", "EMPID",
                QStringLiteral(" SELECT * from EMPLOY  ORDER BY CODE"));
}

bool SelectVendorView(DataSet *dataSet, const QString &fieldName)
{
    return pick(dataSet, fieldName, "TDlgFrmVENDOR_2011", "请选择供应商", "VENDORID", {},
                {{QStringLiteral("VendorFlag"), QStringLiteral("VendorFlag")}});
}

bool SelectClientView(DataSet *dataSet, const QString &fieldName)
{
    return pick(dataSet, fieldName, "TDlgFrmCLIENT_2011", "请选择客户", "CLIENTID", {},
                {{QStringLiteral("CLIENTFlag"), QStringLiteral("CLIENTFlag")}});
}

QString PickKey(const RecordPicker &picker, const QStringList &extraFields, QVariantMap *extraValues)
{
    const QString keyField = QStringLiteral("PICKEDKEY");
    // GOODSID is always a column because SelectGoodsVendor looks it up in the row it is given. A
    // picker that copies a flag needs that field named in extraFields, such as VendorFlag for
    // SelectVendorView.
    QStringList columns{keyField, QStringLiteral("GOODSID")};
    columns += extraFields;
    ScratchDataSet scratch(columns);
    scratch.open();
    scratch.append();
    QString key;
    if (picker(&scratch, keyField)) {
        key = scratch.fieldByName(keyField)->asString();
        // Filled after a successful pick only; otherwise the caller's map keeps what it held.
        if (extraValues)
            for (const QString &name : extraFields)
                extraValues->insert(name, scratch.fieldValue(name));
    }
    // Drops the appended row instead of posting it; the key has been copied out by now.
    scratch.cancel();
    return key;
}

QString LikePattern(const QString &text, LikeMatch match)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        // The escape character is escaped as well, or a typed '!' would swallow the character
        // after it. For example, 5%! with Contains becomes %5!%!!% and with Prefix 5!%!!%.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == kLikeEscape)
            escaped += kLikeEscape;
        escaped += c;
    }
    const QString head = match == LikeMatch::Contains ? QStringLiteral("%") : QString();
    return head + escaped + QLatin1Char('%');
}

// Always with its escape: without one PostgreSQL takes a backslash as
// the escape, and "C:\temp" would look for "C:temp".
QString LikeOperand(const QString &text, LikeMatch match)
{
    return SqlConnection::quote(LikePattern(text, match)) + QStringLiteral(" ESCAPE '!'");
}

QString GoodsCategoryMatch(const QString &column, const QString &lcode)
{
    const QString code = lcode.trimmed();
    if (code == QLatin1String("00"))
        return QStringLiteral("1 = 1");
    // The dot keeps code parts whole: 01 gives the column equal to '01' or LIKE '01.%', which
    // takes in 01.02 but not 010. All three values go in with one arg call, so a percent sign and
    // digit inside a value are not taken for a place marker.
    return QStringLiteral("(%1 = %2 OR %1 LIKE %3)")
        .arg(column, SqlConnection::quote(code), LikeOperand(code + QLatin1Char('.'), LikeMatch::Prefix));
}
