#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class DataSet;

// A modal pick dialog as its opener sees it: a list, shown until the user
// confirms a row or gives up. The dialogs live in later libraries and
// register a factory under their class name; tests register their own.
class PickDialog
{
public:
    virtual ~PickDialog() = default;
    // The list shown; its current row is the pick.
    virtual DataSet *list() = 0;
    virtual void setCaption(const QString &caption) = 0;
    // Shows the dialog modally; true when it ended with OK.
    virtual bool execPick() = 0;
};

using PickDialogFactory = std::function<std::unique_ptr<PickDialog>()>;

namespace PickDialogs {
void registerDialog(const QString &className, PickDialogFactory factory);
void unregisterDialog(const QString &className);
// nullptr when nobody registered the class.
std::unique_ptr<PickDialog> create(const QString &className);
// The dialog, or the notice that the function is not there yet and a
// silent abort.
std::unique_ptr<PickDialog> require(const QString &className, const QString &functionName);
} // namespace PickDialogs

// What one record picker shows and what it writes back.
struct PickSpec
{
    QString dialogClass;
    QString caption;
    QString listSql;            // empty: the dialog's own list
    QVariantMap params;         // bound into listSql
    QString keyField;           // read from the dialog's current row
    // Further fields copied from the dialog's row into the caller's row:
    // (dialog field, caller field).
    QList<QPair<QString, QString>> copies;
};

// The picker convention: the dialog is made and shown; on OK the key of its
// current row goes into the caller's field (and the copies into theirs).
// A confirmed pick without a row (an empty list) counts as cancelled, like
// any other end: nothing is written and the caller's row is left as it was.
// True when something was written.
bool RunPicker(const PickSpec &spec, DataSet *dataSet, const QString &fieldName);

// The record pickers. dataSet is the caller's, in insert or edit.
bool SelectStore(DataSet *dataSet, const QString &fieldName);
bool SelectGoodsType(DataSet *dataSet, const QString &fieldName);
bool SelectVendor(DataSet *dataSet, const QString &fieldName);
bool SelectClient(DataSet *dataSet, const QString &fieldName);
// The vendors that supplied the caller's steel item (its field GOODSID).
bool SelectGoodsVendor(DataSet *dataSet, const QString &fieldName);
bool SelectEmploy(DataSet *dataSet, const QString &fieldName);
// Also copy the partner-kind flag into the caller's VendorFlag / CLIENTFlag.
bool SelectVendorView(DataSet *dataSet, const QString &fieldName);
bool SelectClientView(DataSet *dataSet, const QString &fieldName);

using RecordPicker = std::function<bool(DataSet *, const QString &)>;

// For callers that only want a key (condition panels): runs the picker on
// a scratch row of their own and returns the key, empty when nothing was
// picked. extraFields are further columns the picker may write (flags).
// Nothing is stored anywhere.
QString PickKey(const RecordPicker &picker, const QStringList &extraFields = {},
                QVariantMap *extraValues = nullptr);

// LIKE patterns for typed text that match it literally: a quote, '%' or
// '_' typed by the user is no wildcard and never ends the literal.
enum class LikeMatch { Prefix, Contains };
// The pattern to bind, with "ESCAPE '!'" after the operand in the SQL.
QString LikePattern(const QString &text, LikeMatch match);
// The whole operand as SQL text for WHERE texts that are handed around:
// "'%abc%'", or "'%a!%b%' ESCAPE '!'" when the text holds a wildcard.
QString LikeOperand(const QString &text, LikeMatch match);
// The steel items' condition "in the category or below it" on a category
// column: code parts are whole ("01" does not take in "010"), and the root
// "00" takes in every category.
QString GoodsCategoryMatch(const QString &column, const QString &lcode);
