/*
 * Holds the database connection, the look-up lists and the shared queries, and serves the windows
 * with names, row fill-ins, prices, keys and bill numbers. ConnectDatabase() opens the connection
 * and RefreshLookups() reads the lists in the order of kLookups. Names and most fill-ins are then
 * answered from those rows in memory, while keys, numbers, prices and stock go to database
 * procedures on each call. Field pointers are cached against layoutId() and found again when it
 * changes. These caches have no lock, so use the look-ups and fill-ins from one thread.
 */
#include "UDmData.h"

#include "SysParams.h"
#include "SystemInfo.h"
#include "Udlgbox.h"
#include "b_Global.h"
#include "database/FinanceProcedures.h"
#include "database/KeyProcedures.h"
#include "database/SystemProcedures.h"
#include "database/stock/StockCalls.h"
#include "platform/BulkRead.h"
#include "GoodsOrder.h"
#include "platform/DataSet.h"
#include "platform/DataSetCells.h"
#include "platform/DialogService.h"
#include "platform/SqlFileCheck.h"
#include "platform/Money.h"
#include "platform/SqlCommand.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <cmath>
#include <future>
#include <map>
#include <optional>
#include <tuple>

// Set by the constructor and cleared by the destructor. Helpers outside the class, such as
// keyOrFallback() and fillStock(), reach the connection through it, so they need a living module.
TDmData *DmData = nullptr;

namespace {

constexpr auto Str = QMetaType::QString;
constexpr auto Int = QMetaType::Int;
constexpr auto Dbl = QMetaType::Double;

// The look-up lists in the order RefreshLookups reads them, with their texts.
struct LookupDef
{
    // A pointer to member lets one table serve both the constructor, which creates the lists, and
    // RefreshLookups(), which reads them.
    DataSet *TDmData::*member;
    const char *sql;
};

// The order matters. The category list comes first because the goods lists compute LName through
// GetGoodsTypeName(), which gives an empty name while that list is closed. Lists with the same
// text, such as Look_goods, AQryGOODS and LOOK_GOODSDanJu, can then share the rows already read.
// Every list named here is created as a BulkDataSet.
const LookupDef kLookups[] = {
    {&TDmData::Look_GoodsTypeRead, "select * from GoodsTypeNew Order by Lcode"},
    // Read in the order of the goods lists below, which then take its rows.
    {&TDmData::Look_goods, "SELECT *  FROM GOODS\norder by GOODS.name,SPECname,QieChangDu,QieKuanDu,code"},
    {&TDmData::Look_stock, "select * from STORE  where liuhFlag <>1 order by code"},
    {&TDmData::Look_Stock_All, "select * from STORE  "},
    {&TDmData::Look_VENDOR, "select VENDORID,name,code from VENDOR order by code"},
    {&TDmData::Look_VIEWVENDOR, "select VENDORID,name,code,VendorFlag,CONTATOR,PHONE from VIEWVENDOR order by code"},
    {&TDmData::Look_CLIENT, "select * from Client order by code"},
    {&TDmData::Look_GoodsType, "select * from GoodsTypeNew Order by Lcode"},
    {&TDmData::Look_YEWUYUAN, "select *  from EMPLOY order by code"},
    {&TDmData::Look_EMPTYPE, "select *\nfrom EMPTYPE"},
    {&TDmData::Look_Area, "select *\nfrom area"},
    {&TDmData::Look_BUMEN, "select *  from BUMEN "},
    {&TDmData::Look_RUKUTYPE, "select *  from RUKUTYPE"},
    {&TDmData::LOOK_BANK, "select *  from BANK"},
    {&TDmData::LOOK_INTYPE, "select *\nfrom INTYPE"},
    {&TDmData::LOOK_OUTTYPE, "select *\nfrom OUTTYPE"},
    {&TDmData::LOOK_PAYTYPE, "select *  from PAYTYPE"},
    {&TDmData::LOOK_INF_COSTINGTYPE, "select * from INF_COSTINGTYPE"},
    {&TDmData::LOOK_INvoiceTYPE, "select * from INVOICETYPE"},
    {&TDmData::LOOK_VIEWCLIENT, "select CLIENTid,name,code,CLIENTFlag ,CONTATOR,PHONE from VIEWCLIENT order by code"},
    {&TDmData::LOOK_YunShuDW, "select *  from YunShuDW"},
    {&TDmData::LooK_ItemInfo_New, "Select *   from Iteminfo where Detailflag=1"},
    {&TDmData::LooK_ItemInfo_ALL, "Select *   from Iteminfo "},
    {&TDmData::LOOK_Credtype, "select * from Credtype where currSet=1"},
    {&TDmData::AQryGOODS, "SELECT *  FROM GOODS\norder by GOODS.name,SPECname,QieChangDu,QieKuanDu,code"},
    {&TDmData::LOOK_GOODSDanJu, "SELECT *  FROM GOODS\norder by GOODS.name,SPECname,QieChangDu,QieKuanDu,code"},
    {&TDmData::AQryUNIT, "select * from UNIT"},
    {&TDmData::AQryCaiZhi, "select * from CaiZhi"},
    {&TDmData::AQryChanDi, "select * from ChanDi"},
    {&TDmData::Look_Credtype_ALL, "select * from Credtype "},
    {&TDmData::LOOK_SFKTYPE_SK, "select * from SFKTYPE  WHERE FLAG=1"},
    {&TDmData::LOOK_SFKTYPE_FK, "select * from SFKTYPE  WHERE FLAG=0"},
    {&TDmData::Look_chUKUTYPE, "select *  from chUKUTYPE"},
};

// How a fill-in copies one look-up column into the row.
enum class Copy { Text, Float, Integer };

// Without a second name the column keeps its name: {"unit", nullptr} copies unit to unit, while
// {"CODE", "goodsCODE"} copies CODE to goodsCODE.
struct FieldCopy
{
    // The names are made once: fill-ins run for every row of a report.
    FieldCopy(const char *from, const char *to = nullptr, Copy kind = Copy::Text)
        : from(QLatin1String(from)), to(QLatin1String(to ? to : from)), kind(kind)
    {
    }
    QString from;
    QString to;
    Copy kind;
};

using FieldCopies = QList<FieldCopy>;

// The goods columns every goods fill-in by key copies.
const FieldCopies kGoodsCommon = {
    {"CODE", "goodsCODE"}, {"name", "goodsname"}, {"unit", nullptr}, {"SPECNAME", nullptr},
    {"INF_COSTINGTYPEID", nullptr, Copy::Integer}, {"Dmaxpprice", nullptr, Copy::Float},
    {"DMINSprice", nullptr, Copy::Float}, {"MQTYmaxpprice", nullptr, Copy::Float},
    {"MQTYMINSprice", nullptr, Copy::Float}, {"RATE", "LSRATE", Copy::Float},
    {"USERNAME1", nullptr}, {"USERNAME2", nullptr}, {"MODELNAME", nullptr}, {"MAKEAREA", nullptr},
    {"MaxRate", nullptr, Copy::Float}, {"MinRate", nullptr, Copy::Float}, {"UNIT1", nullptr},
    {"Rate1", nullptr, Copy::Float},
};
// Made from kGoodsCommon at program start. That list must stay defined above this one, since
// constants of one source file are initialised in the order they are written.
const FieldCopies kGoodsById = kGoodsCommon + FieldCopies{{"ChangDu", nullptr}};
const FieldCopies kGoodsLen = kGoodsCommon + FieldCopies{{"ChangDuMi", nullptr, Copy::Float},
                                                         {"MiZhong", nullptr, Copy::Float}};
const FieldCopies kGoodsTax = kGoodsLen + FieldCopies{{"DMinSPRICETax", nullptr, Copy::Float},
                                                      {"DSPRICE", nullptr, Copy::Float},
                                                      {"DSPRICETax", nullptr, Copy::Float}};
// Has neither CODE nor the price columns: the row is found by its code and so already holds it.
const FieldCopies kGoodsByCode = {
    {"name", "goodsname"}, {"unit", nullptr}, {"SPECNAME", nullptr}, {"USERNAME1", nullptr},
    {"USERNAME2", nullptr}, {"ChangDu", nullptr}, {"MODELNAME", nullptr}, {"MAKEAREA", nullptr},
    {"UNIT1", nullptr}, {"Rate1", nullptr, Copy::Float},
};
const FieldCopies kGoodsBasic = {
    {"CODE", "goodsCODE"}, {"name", "goodsname"}, {"unit", nullptr}, {"SPECNAME", nullptr},
    {"MODELNAME", nullptr}, {"MAKEAREA", nullptr},
};
// The category's parent code and name; the row keeps its own code.
const FieldCopies kTypeTree = {{"PREVNO", nullptr}, {"name", nullptr}};

QString rowText(const DataSet &dataSet, const char *field)
{
    return dataSet.fieldByName(QLatin1String(field))->asString();
}

// Finds a row by exact value in memory; a closed list finds nothing.
bool find(DataSet *lookup, const char *fields, const QVariantList &values)
{
    // locate() moves the look-up list to the row found, and rowText() or fillFromCurrent() read
    // that current row next. findRow(), used on the faster paths, gives back a row number instead.
    return lookup->isActive() && lookup->locate(QLatin1String(fields), values);
}

// Gives the name that belongs to a key, or an empty text when the list is closed or has no such
// key.
QString nameOf(DataSet *lookup, const char *keyField, const char *nameField, const QString &key)
{
    if (!lookup->isActive())
        return {};
    // The two fields, found once per layout: reports name every row.
    struct Names
    {
        quint64 layout = 0;
        QList<Field *> key;
        const Field *name = nullptr;
    };
    // The names enter the key as pointers, not as text. The same name at two addresses only costs
    // a second entry, so the result stays right.
    static std::map<std::tuple<const void *, const char *, const char *>, Names> cache;
    Names &names = cache[std::make_tuple(static_cast<const void *>(lookup), keyField, nameField)];
    // A different layout id means that the stored field pointers may be stale, so both are fetched
    // again before use.
    if (names.layout != lookup->layoutId()) {
        names.layout = lookup->layoutId();
        names.key = {lookup->fieldByName(QLatin1String(keyField))};
        names.name = lookup->fieldByName(QLatin1String(nameField));
    }
    // A name that is not text goes through the field's own asString(), so that it reads as the
    // field writes it; the shortcut below is only for plain strings.
    if (names.name->dataType() != FieldType::String) {
        if (!find(lookup, keyField, {key}))
            return {};
        return rowText(*lookup, nameField);
    }
    const int r = lookup->findRow(names.key, {key});
    return r < 0 ? QString() : lookup->rowValue(r, names.name->index()).toString();
}

// The name of each row's key (a text field) written into `toField` of
// every row at once, as setting nameOf() of the key per row writes it.
void nameColumn(DataSet *lookup, const char *keyField, const char *nameField, DataSet &row, const char *rowKey,
                const char *toField)
{
    Field *key = row.fieldByName(QLatin1String(rowKey));
    Field *to = row.fieldByName(QLatin1String(toField));
    // With the list closed the target column is left as it stands.
    if (!lookup->isActive())
        return;
    const Field *name = lookup->fieldByName(QLatin1String(nameField));
    // The column-wise copy below moves plain strings. When the key or the name has another type,
    // each row is converted through nameOf() instead.
    if (key->dataType() != FieldType::String || name->dataType() != FieldType::String) {
        row.calcEachRow([=](DataSet &) { to->setAsString(nameOf(lookup, keyField, nameField, key->asString())); });
        return;
    }
    row.fillColumns({key}, *lookup, {lookup->fieldByName(QLatin1String(keyField))}, {{to, name->index(), nullptr}});
}

// Copies the look-up row whose key columns (";"-separated) equal the row's
// into the row; writes nothing when there is none.
void fillFromCurrent(DataSet *lookup, const char *lookupKeys, DataSet &row, const char *rowKeys,
                     const FieldCopies &copies)
{
    // The keys are paired by position: for "VENDORID;VendorFlag" the row's two values are
    // collected in that order and compared with the look-up columns in the same order. Both lists
    // of names need the same length and order.
    QVariantList key;
    for (const QString &field : QString::fromLatin1(rowKeys).split(QLatin1Char(';')))
        key.append(row.fieldByName(field)->value());
    // Fields of a row without a match keep whatever they held before.
    if (!find(lookup, lookupKeys, key))
        return;
    for (const FieldCopy &c : copies) {
        const Field *from = lookup->fieldByName(c.from);
        Field *to = row.fieldByName(c.to);
        switch (c.kind) {
        case Copy::Text: to->setAsString(from->asString()); break;
        case Copy::Float: to->setValue(from->value()); break;     // a Decimal stays one
        case Copy::Integer: to->setAsInteger(from->asInteger()); break;
        }
    }
}

bool isNumeric(FieldType type)
{
    return type == FieldType::Float || type == FieldType::Currency || type == FieldType::Integer;
}

// How one column of a fill-in is copied from a look-up row, with the result
// of the text or number copy of the current row.
enum class Take {
    AsItIs,         // the same type: the value itself
    NumberOrZero,   // a number column: the value, null as 0
    TextAsNumber,   // a text column read as a number, null or bad text as 0
    TextAsInteger,
    Rounded,        // a fractional number read as a whole one
};

// A number kept as text, exactly; null or no number is 0.
QVariant textAsNumber(const QVariant &v)
{
    // parse() gives no value for text that is not a number, and value_or() makes that 0. An
    // exception from it ends as 0 too, so one odd text cannot stop a whole report.
    try {
        return Decimal::parse(v.toString()).value_or(Decimal()).toVariant();
    } catch (const Exception &) {
        return Decimal().toVariant();       // beyond any amount
    }
}

// Converts one look-up value outside the current-row copy and has to give what fillFromCurrent()
// would write. As examples, Rounded makes 3 of 2.6, and TextAsInteger makes 12 of "12" but 0 of
// "12.5", which is not an integer text.
QVariant take(Take how, const QVariant &v)
{
    switch (how) {
    case Take::AsItIs: return v;
    case Take::NumberOrZero: return v.isNull() ? QVariant(0) : v;
    case Take::TextAsNumber: return textAsNumber(v);
    case Take::TextAsInteger: return v.isNull() ? 0 : QVariant(v.toString()).toInt();
    case Take::Rounded: return v.isNull() ? 0 : int(qRound64(v.toDouble()));
    }
    return v;
}

// A fill-in's fields, found once per pair of field layouts: a report runs
// its fill-ins for every row. Not `direct` when some column needs the
// current-row copy (a date or flag shown as text, say).
struct FillPlan
{
    // The two layout ids say for which fields the plan holds. Once either data set has another
    // layout, the pointers below must not be used, and fillPlan() builds the plan anew.
    quint64 lookupLayout = 0;
    quint64 rowLayout = 0;
    // The list the plan was made from, held so that its storage cannot be
    // freed and reused by another list while the plan is kept.
    FieldCopies copies;
    const char *lookupKeyNames = nullptr;
    const char *rowKeyNames = nullptr;
    // Row keys and look-up keys belong together by position.
    QList<Field *> rowKeys;
    QList<Field *> lookupKeys;
    // One copied column: its index in the look-up list, the row's field that receives it, and the
    // conversion between them.
    struct Column
    {
        int from;
        Field *to;
        Take how;
    };
    QList<Column> columns;
    QList<int> from;        // the look-up columns read, to warm them at once
    // One column without a conversion is enough to make this false, and then the whole fill-in
    // goes through fillFromCurrent().
    bool direct = true;
};

// Chooses the conversion from the wanted copy and the type of the look-up column. A Float copy
// from a text column gives TextAsNumber, and an Integer copy from a Currency column gives Rounded.
// A Text copy from anything but a string gives no answer, because the field itself has to format
// the value.
std::optional<Take> howToTake(Copy kind, FieldType from)
{
    switch (kind) {
    case Copy::Text:
        if (from == FieldType::String)
            return Take::AsItIs;
        break;
    case Copy::Float:
        if (isNumeric(from))
            return Take::NumberOrZero;
        if (from == FieldType::String)
            return Take::TextAsNumber;
        break;
    case Copy::Integer:
        if (from == FieldType::Integer)
            return Take::NumberOrZero;
        if (from == FieldType::Float || from == FieldType::Currency)
            return Take::Rounded;
        if (from == FieldType::String)
            return Take::TextAsInteger;
        break;
    }
    return std::nullopt;
}

// Returns the stored plan of this look-up, row set and copy list, or builds one. Finish with the
// returned reference before asking for another plan, because a later call may replace this one or
// clear the whole store.
const FillPlan &fillPlan(DataSet *lookup, const char *lookupKeys, DataSet &row, const char *rowKeys,
                         const FieldCopies &copies)
{
    static std::map<std::tuple<const void *, const void *, const void *>, FillPlan> plans;
    const auto key = std::make_tuple(static_cast<const void *>(lookup), static_cast<const void *>(&row),
                                     static_cast<const void *>(&copies));
    auto it = plans.find(key);
    // The key consists of addresses, and a new data set can get the address of a deleted one. The
    // plan is therefore reused only when both layouts, the list's storage and the key names match
    // too. The names are compared as pointers; another address merely causes a rebuild.
    if (it != plans.end() && it->second.lookupLayout == lookup->layoutId() && it->second.rowLayout == row.layoutId()
        && it->second.copies.constData() == copies.constData() && it->second.lookupKeyNames == lookupKeys
        && it->second.rowKeyNames == rowKeys)
        return it->second;
    // Plans of data sets long gone are dropped now and then.
    if (it == plans.end() && plans.size() > 256)
        plans.clear();
    FillPlan plan;
    plan.lookupLayout = lookup->layoutId();
    plan.rowLayout = row.layoutId();
    plan.copies = copies;
    plan.lookupKeyNames = lookupKeys;
    plan.rowKeyNames = rowKeys;
    // Splits "VENDORID;VendorFlag" into two fields and keeps their order, which the look-up keys
    // below have to match.
    for (const QString &field : QString::fromLatin1(rowKeys).split(QLatin1Char(';')))
        plan.rowKeys << row.fieldByName(field);
    for (const QString &field : QString::fromLatin1(lookupKeys).split(QLatin1Char(';')))
        plan.lookupKeys << lookup->fieldByName(field);
    for (const FieldCopy &c : copies) {
        const Field *from = lookup->fieldByName(c.from);
        const std::optional<Take> how = howToTake(c.kind, from->dataType());
        plan.direct = plan.direct && how;
        // AsItIs is only a filler for a column without a conversion: both users of the plan turn
        // away before reading its columns when it is not direct.
        plan.columns.append({from->index(), row.fieldByName(c.to), how.value_or(Take::AsItIs)});
        plan.from.append(from->index());
    }
    // Replaces an outdated plan under the same key. Entries of a std::map stay where they are, so
    // the reference returned is not disturbed by later insertions.
    return plans.insert_or_assign(key, std::move(plan)).first->second;
}

// The fill-in over every row at once, while the rows' columns are made.
void fillColumnsFrom(DataSet *lookup, const char *lookupKeys, DataSet &row, const char *rowKeys,
                     const FieldCopies &copies)
{
    const FillPlan &plan = fillPlan(lookup, lookupKeys, row, rowKeys, copies);
    // Columns that need the field's own formatting are filled row by row; the result is the same,
    // only slower.
    if (!plan.direct) {
        row.calcEachRow([=](DataSet &each) { fillFromCurrent(lookup, lookupKeys, each, rowKeys, copies); });
        return;
    }
    QList<DataSet::ColumnCopy> columns;
    columns.reserve(plan.columns.size());
    for (const FillPlan::Column &c : plan.columns) {
        // A value of the same type passes without a function, while any other column carries its
        // conversion, bound to this one way of taking it.
        if (c.how == Take::AsItIs)
            columns.append({c.to, c.from, nullptr});
        else
            columns.append({c.to, c.from, [how = c.how](const QVariant &v) { return take(how, v); },
                            QString::number(int(c.how)), c.how == Take::NumberOrZero});
    }
    row.fillColumns(plan.rowKeys, *lookup, plan.lookupKeys, columns);
}

// Copies look-up columns into the row by one of three routes: over all rows at once while the data
// set is computing its columns, through the look-up's current row when a column needs formatting,
// or by row number through the plan. A closed list or an unknown key leaves the row untouched on
// each route.
void fillFrom(DataSet *lookup, const char *lookupKeys, DataSet &row, const char *rowKeys,
              const FieldCopies &copies)
{
    if (!lookup->isActive())
        return;
    // This has to be asked first: while columns are being made, the fill-in works on all rows and
    // not on a single current one.
    if (row.calculatingColumns()) {
        fillColumnsFrom(lookup, lookupKeys, row, rowKeys, copies);
        return;
    }
    const FillPlan &plan = fillPlan(lookup, lookupKeys, row, rowKeys, copies);
    if (!plan.direct) {
        fillFromCurrent(lookup, lookupKeys, row, rowKeys, copies);
        return;
    }
    QVariantList key;
    key.reserve(plan.rowKeys.size());
    for (const Field *f : plan.rowKeys)
        key.append(f->value());
    // The row is addressed by number from here on, so this route does not depend on where the
    // look-up list stands.
    const int r = lookup->findRow(plan.lookupKeys, key);
    if (r < 0)
        return;
    lookup->prefetchCells(r, plan.from);
    // Values of the same type are copied straight between the data sets; the rest pass through
    // take(), which turns null into 0 for numbers.
    for (const FillPlan::Column &c : plan.columns) {
        if (c.how == Take::AsItIs)
            row.copyValue(c.to, *lookup, r, c.from);
        else
            c.to->setValue(take(c.how, lookup->rowValue(r, c.from)));
    }
}

// For lists that a fill-in needs even if nobody has read them yet; an open list is not read again.
void openIfClosed(DataSet *dataSet)
{
    if (!dataSet->isActive())
        dataSet->open();
}

// A procedure's number output into a row field: as text (null empties it)
// or as a number (null is 0).
void writeAsText(DataSet &row, const char *field, const QVariant &value)
{
    // Null clears the field, so an unknown stock shows as blank and not as 0. Other values are
    // written as decimal text.
    Field *f = row.fieldByName(QLatin1String(field));
    if (value.isNull())
        f->clear();
    else
        f->setAsString(Decimal::fromVariant(value).toString());
}

void writeAsFloat(DataSet &row, const char *field, const QVariant &value)
{
    // A Decimal output stays exact.
    row.fieldByName(QLatin1String(field))->setValue(value.isNull() ? QVariant(0.0) : value);
}

// The platform's plain box: no icon, OK, the application title.
void showPlainMessage(const QString &text)
{
    DialogRequest r;
    r.caption = ApplicationTitle();
    r.text = text;
    DialogService::instance().show(r);
}

// Shared by GetBillNo() and CheckBillNo(), so both failures show the same words.
const QString kBillNoFailed = QStringLiteral("没有正常取得单据号");

} // namespace

// Creates the connection, queries, look-up lists and procedures, but reads nothing: the lists are
// opened later by ConnectDatabase(). Everything made here is a child of the module.
TDmData::TDmData(QObject *parent)
    : QObject(parent), cntRemote(new SqlConnection(this))
{
    ZembricADOSecurity1.DatabaseConnection = cntRemote;
    ZembricADOSecurity1.ProgName = QStringLiteral("NORVIKXP");
    ZembricADOSecurity1.SoftFlagStr = QStringLiteral("select * from Zembric   where SoftFlag = 'NORVIKXP'");

    qryTemp = newDataSet({});
    AqryPublic = newDataSet({});
    ADOCommandPub = new SqlCommand(cntRemote, {}, this);
    ADOQuerySETCOLDBTREE = newDataSet({});
    LooK_ItemInfo = newDataSet(QStringLiteral("select * from iteminfo where zl=:param1"));
    LooK_ItemInfo->setWriteMode(WriteMode::Cached);
    LOOK_CW_PingZhengD = newDataSet(QStringLiteral("select distinct itembm from CW_PingZhengD where itembm=:Param1"));
    ADOQuerymxkm = newDataSet({});

    // The look-up lists read past the driver's per-value work: the goods
    // list alone is most of the start-up.
    const auto bulk = [this](DataSet *TDmData::*member) { return static_cast<BulkDataSet *>(this->*member); };
    // The static_cast in bulk() relies on this loop having created each list of the table as a
    // BulkDataSet. Use bulk() only after it and only for members named in kLookups.
    for (const LookupDef &def : kLookups)
        this->*def.member = new BulkDataSet(cntRemote, QString::fromUtf8(def.sql), this);

    // Both category lists get the same calculated column, filled by the same handler, as they are
    // read with the same text.
    for (auto member : {&TDmData::Look_GoodsType, &TDmData::Look_GoodsTypeRead}) {
        bulk(member)->addCalculatedField(QStringLiteral("LCodeName"), FieldType::String, 200);
        bulk(member)->onCalcFields = [this](DataSet &ds) { Look_GoodsTypeCalcFields(ds); };
    }
    // The three goods lists hold one set of rows: the same text and fields.
    for (auto member : {&TDmData::Look_goods, &TDmData::AQryGOODS, &TDmData::LOOK_GOODSDanJu}) {
        bulk(member)->setRowOrder(GoodsOrder());
        bulk(member)->addCalculatedField(QStringLiteral("LName"), FieldType::String, 200);
        bulk(member)->addCalculatedField(QStringLiteral("INF_COSTINGTYPENAME"), FieldType::String, 50);
        bulk(member)->onCalcFields = [this](DataSet &ds) { AQryGOODSCalcFields(ds); };
    }
    // These two lists can be edited: changes are cached and written to GOODS by GOODSID, and a new
    // row gets its key and defaults in AQryGOODSAfterInsert(). Look_goods gets none of this and
    // serves the fill-ins.
    for (DataSet *goods : {AQryGOODS, LOOK_GOODSDanJu}) {
        goods->setWriteMode(WriteMode::Cached);
        goods->setUpdateTable(QStringLiteral("GOODS"), {QStringLiteral("GOODSID")});
        goods->afterInsert = [this](DataSet &ds) { AQryGOODSAfterInsert(ds); };
    }
    // Done after each open, so that the captions, the width and the hidden key column also hold
    // once RefreshLookups() has reopened the list.
    Look_VENDOR->afterOpen = [](DataSet &ds) {
        ds.fieldByName(QStringLiteral("CODE"))->setDisplayLabel(QStringLiteral("编码"));
        ds.fieldByName(QStringLiteral("NAME"))->setDisplayLabel(QStringLiteral("名称"));
        ds.fieldByName(QStringLiteral("NAME"))->setDisplayWidth(50);
        ds.fieldByName(QStringLiteral("VENDORID"))->setVisible(false);
    };

    // The data module's procedures as their contracts declare them.
    const auto declared = [this](const auto &contract) { return newProc(contract.name(), contract.arguments({})); };
    // Name and parameters come from the contract, the same one that the typed calls further down
    // use, so the two cannot drift apart.
    GETKEYVALUE = declared(KeyCall::RowKey);
    GETKEYVALUE00 = declared(KeyCall::DictionaryKey);
    GETKEYVALUE4 = declared(KeyCall::DictionaryKey4);
    GETKEYCodeKEYVALUE = declared(KeyCall::ItemCodeAndKey);
    GET_BILL_NO = declared(KeyCall::BillNumber);
    Check_BILL_NO = declared(KeyCall::BillNumberTaken);
    GET_EPRICE = declared(StockCall::CostPrice);
    GETXSPrice = declared(StockCall::SalesPrice);
    GETALLPRICE = declared(StockCall::AllPrices);
    GET_MQTY_EQTY_2011 = declared(StockCall::StockNow);
    STORE_Calculate_Aprice = declared(StockCall::CostingRun);
    UPDATE_DATA = declared(SystemCall::UpdateData);
    GET_GoodsTypeNew_PrevNO = declared(KeyCall::CategoryParent);
    GET_ItemInfo_ItemBM = declared(FinanceCall::NextAccountCode);
    GET_CWPZ_BILLID = declared(FinanceCall::VoucherKey);
    GET_Cred_Code_NO = declared(FinanceCall::NextNumber);
    Check_Cred_Code_NO = declared(FinanceCall::NumberTaken);
    CW_GET_Next_Item_len = declared(FinanceCall::NextAccountCodeLength);

    // Set last, so that code coming in through DmData finds the lists and procedures already made.
    DmData = this;
}

TDmData::~TDmData()
{
    // Another module may have taken the pointer since; it is cleared only when it still points
    // here.
    if (DmData == this)
        DmData = nullptr;
    // The datasets go before the connection they read through.
    qDeleteAll(findChildren<DataSet *>(Qt::FindDirectChildrenOnly));
    cntRemote->close();
}

DataSet *TDmData::newDataSet(const QString &sql)
{
    return new DataSet(cntRemote, sql, this);
}

StoredProc *TDmData::newProc(const QString &name, const QList<ProcParam> &params)
{
    auto *proc = new StoredProc(cntRemote, name, this);
    proc->params() = params;
    return proc;
}

// --- connection and login -------------------------------------------------

void TDmData::ConnectDatabase()
{
    // An SQLite file is looked over for damage on a thread of its own while
    // the look-ups are read: that check reads the whole file.
    QString checkApart;
    // One attempt to connect. It closes the connection and reads the link text again each time, so
    // the second attempt starts fresh and sets checkApart anew.
    const auto connect = [this, &checkApart] {
        cntRemote->close();
        const ConnectionParams params = ConnectionParams::fromLinkString(ZembricADOSecurity1.LinkStr);
        // A path is kept only for an SQLite file that is not empty and still needs a check. size()
        // is 0 for a missing file, so a database about to be created is passed over. An empty
        // checkApart means that no separate check will run.
        checkApart = params.engine == SqlEngine::SQLite && QFileInfo(params.database).size() > 0
                             && SqlFileCheck::needsCheck(params.database)
                         ? params.database
                         : QString();
        cntRemote->setParams(params);
        // The check on opening is switched off because the separate thread does that work. The
        // guard switches it on again even when open() raises.
        cntRemote->setCheckOnOpen(false);
        const auto restore = qScopeGuard([this] { cntRemote->setCheckOnOpen(true); });
        cntRemote->open();
    };
    try {
        connect();
    } catch (const std::exception &) {
        // A server that is slow to answer the first time often answers the second.
    }
    // Only the first failure is swallowed; an error in this second attempt goes to the caller.
    if (!cntRemote->isOpen())
        connect();
    if (checkApart.isEmpty()) {
        RefreshLookups();
        return;
    }
    // The check starts at once and is given only the path, so it shares no connection with the
    // look-ups being read here.
    std::future<QString> damage = std::async(std::launch::async, &SqlConnection::damageIn, checkApart);
    // A damaged file is named as such, also when a look-up failed on it first.
    const auto refuseIfDamaged = [&] {
        // Waits for the check to finish. A future can be read only once, and this holds: the call
        // in the catch block is always followed by a throw, so the last one is not reached after
        // it.
        const QString found = damage.get();
        if (found.isEmpty()) {
            SqlFileCheck::rememberSound(checkApart);
            return;
        }
        // Closed before the error is raised, so that nobody goes on working with the damaged file.
        cntRemote->close();
        throw SqlConnection::damagedFileError(checkApart, found);
    };
    try {
        RefreshLookups();
    } catch (...) {
        // Raises the damage error instead if the file proves bad. For a sound file it returns, and
        // the look-up's own error goes on to the caller.
        refuseIfDamaged();
        throw;
    }
    refuseIfDamaged();
}

void TDmData::RefreshLookups()
{
    // Collects the lists already read in this run. Only these are offered for sharing, because a
    // list whose turn has not come may still hold rows from before the refresh.
    QList<DataSet *> read;
    for (const LookupDef &def : kLookups) {
        DataSet *lookup = this->*def.member;
        lookup->close();
        OpenSharing(lookup, read);
        read.append(lookup);
    }
}

// Takes the rows of the first list that openFrom() accepts and asks the database only when none
// fits. The lists read earlier must still be open.
void TDmData::OpenSharing(DataSet *lookup, const QList<DataSet *> &read)
{
    for (const DataSet *other : read)
        if (lookup->openFrom(*other))
            return;
    lookup->open();
}

void TDmData::SetLoginGlobals(const QString &userId, const QString &userName, const QDateTime &loginDate,
                              const QString &stockPeriod, const QString &financePeriod)
{
    SystemInfo.LoginUserID = userId;
    SystemInfo.LoginUserName = userName;
    SystemInfo.LoginDate = loginDate;
    SystemInfo.CurYYYYMM = stockPeriod;
    SystemInfo.CurCWYYYYMM = financePeriod;
}

void TDmData::SetLoginGlobals()
{
    // Both periods are read before anything is stored, so a database error leaves the session
    // values as they were.
    const QString stockPeriod = GetCurrentPeriod();
    const QString financePeriod = GetCurrentCWPeriod();
    SetLoginGlobals(ZembricADOSecurity1.UserID, ZembricADOSecurity1.UserName, ZembricADOSecurity1.SYSDATE,
                    stockPeriod, financePeriod);
}

// The query stays open afterwards with its result; the next call closes it. AqryPublic is shared,
// so the result lasts only until someone else uses it.
bool TDmData::IsSqlEmpty(const QString &sql)
{
    AqryPublic->close();
    AqryPublic->setSql(sql);
    AqryPublic->open();
    return AqryPublic->isEmpty();
}

// --- row handlers ---------------------------------------------------------

void TDmData::Look_GoodsTypeCalcFields(DataSet &DataSet)
{
    // For code "01" and name "Pipe" the column reads "01 - Pipe".
    DataSet.fieldByName(QStringLiteral("LCodeName"))
        ->setAsString(rowText(DataSet, "LCode") + QStringLiteral(" - ") + rowText(DataSet, "Name"));
}

void TDmData::AQryGOODSCalcFields(DataSet &DataSet)
{
    // Found once per field layout: the goods lists run this for every item
    // at start-up.
    struct Fields
    {
        quint64 layout = 0;
        Field *name, *category, *costingId, *costingName;
    };
    static Fields f;
    // The pointers belong to one field layout. The three goods lists share this handler, so a call
    // with another layout id fetches all four again.
    if (f.layout != DataSet.layoutId())
        f = {DataSet.layoutId(), DataSet.fieldByName(QStringLiteral("LName")),
             DataSet.fieldByName(QStringLiteral("LCODE")), DataSet.fieldByName(QStringLiteral("INF_COSTINGTYPEID")),
             DataSet.fieldByName(QStringLiteral("INF_COSTINGTYPENAME"))};
    f.name->setAsString(GetGoodsTypeName(f.category->asString()));
    QString costing;
    // Other numbers leave the name empty.
    switch (f.costingId->asInteger()) {
    case 1: costing = QStringLiteral("移动加权平均法"); break;
    case 3: costing = QStringLiteral("全月一次加权平均法"); break;
    case 6: costing = QStringLiteral("先进先出法"); break;
    default: break;
    }
    f.costingName->setAsString(costing);
}

// Gives a new item its key, code, costing type and category. The category is that of the row on
// which Look_GoodsType stands at this moment, so the position of that list decides where the item
// goes; with the list closed or empty the category is empty.
void TDmData::AQryGOODSAfterInsert(DataSet &DataSet)
{
    const QString category = Look_GoodsType->isActive() && !Look_GoodsType->isEmpty()
                               ? rowText(*Look_GoodsType, "LCODE")
                               : QString();
    QString code;
    QString key;
    // One procedure supplies code and key together. When it fails or returns no key, GetKeyValue()
    // provides the key and the code takes the same text, so an insert is not stopped by a
    // numbering error.
    try {
        const KeyCall::ItemOut item = KeyCall::ItemCodeAndKey.call(*cntRemote, {QStringLiteral("GOODS"), category});
        code = item.code;
        key = item.key;
    } catch (const std::exception &) {
        code.clear();
        key.clear();
    }
    if (key.isEmpty()) {
        key = GetKeyValue(QStringLiteral("GOODS"));
        code = key;
    }
    DataSet.fieldByName(QStringLiteral("GOODSID"))->setAsString(key);
    DataSet.fieldByName(QStringLiteral("CODE"))->setAsString(code);
    // 1 is the costing type that AQryGOODSCalcFields() names 移动加权平均法.
    DataSet.fieldByName(QStringLiteral("INF_COSTINGTYPEID"))->setAsInteger(1);
    DataSet.fieldByName(QStringLiteral("LCODE"))->setAsString(category);
}

// --- id-to-name look-ups --------------------------------------------------

QString TDmData::GetStoreName(const QString &id) { return nameOf(Look_Stock_All, "STOREID", "STOREname", id); }
QString TDmData::GetVendorName(const QString &id) { return nameOf(Look_VENDOR, "VENDORID", "Name", id); }
QString TDmData::GetClientName(const QString &id) { return nameOf(Look_CLIENT, "CLIENTID", "Name", id); }
QString TDmData::GetGoodsTypeName(const QString &lcode)
{
    // Every item of the goods lists asks for its category's name, and the
    // few categories repeat: the names found are kept until the category
    // list is read again (nothing else writes to it).
    static struct
    {
        quint64 layout = 0;
        QHash<QString, QString> names;
    } known;
    if (!Look_GoodsTypeRead->isActive())
        return {};
    // A new layout id is the sign that the category list was read again, so names from the earlier
    // reading are dropped together.
    if (known.layout != Look_GoodsTypeRead->layoutId()) {
        known.layout = Look_GoodsTypeRead->layoutId();
        known.names.clear();
    }
    auto found = known.names.constFind(lcode);
    // An unknown category is stored too, with an empty name, so it is searched for only once per
    // reading of the list.
    if (found == known.names.constEnd())
        found = known.names.insert(lcode, nameOf(Look_GoodsTypeRead, "LCODE", "FullName", lcode));
    return *found;
}
QString TDmData::GetEmployName(const QString &id) { return nameOf(Look_YEWUYUAN, "EMPID", "NAME", id); }
QString TDmData::GetEmpTypeName(const QString &code) { return nameOf(Look_EMPTYPE, "CODE", "Name", code); }
QString TDmData::GetAreaName(const QString &lcode) { return nameOf(Look_Area, "LCODE", "Name", lcode); }
QString TDmData::GetBumenName(const QString &id) { return nameOf(Look_BUMEN, "BUMENID", "BUMENName", id); }
QString TDmData::GetRukuTypeName(const QString &id) { return nameOf(Look_RUKUTYPE, "RUKUTYPEID", "Name", id); }
QString TDmData::GetChukuTypeName(const QString &id) { return nameOf(Look_chUKUTYPE, "CHUKUTYPEID", "Name", id); }
QString TDmData::GetBankName(const QString &id) { return nameOf(LOOK_BANK, "BANKID", "BANKName", id); }
QString TDmData::GetPayTypeName(const QString &id) { return nameOf(LOOK_PAYTYPE, "PAYTYPEID", "PAYTYPEName", id); }
QString TDmData::GetInTypeName(const QString &lcode) { return nameOf(LOOK_INTYPE, "LCODE", "Name", lcode); }
QString TDmData::GetOutTypeName(const QString &lcode) { return nameOf(LOOK_OUTTYPE, "LCODE", "Name", lcode); }
QString TDmData::GetYunShuDWName(const QString &id) { return nameOf(LOOK_YunShuDW, "YunShuDWID", "YunShuDWName", id); }
QString TDmData::GetCredTypeName(const QString &id) { return nameOf(Look_Credtype_ALL, "CredTypeID", "Name", id); }

QString TDmData::GetInvoiceTypeName(int flag)
{
    switch (flag) {
    case 1: return QStringLiteral("收据");
    case 2: return QStringLiteral("普通发票");
    case 3: return QStringLiteral("增值税发票");
    default: return {};
    }
}

// Uses the list of all warehouses, because Look_stock leaves out those whose liuhFlag is 1 and
// their rows would then have no name.
void TDmData::FillStoreNames(DataSet *DataSet, const char *keyField, const char *toField)
{
    nameColumn(Look_Stock_All, "STOREID", "STOREname", *DataSet, keyField, toField);
}

void TDmData::FillEmployNames(DataSet *DataSet, const char *keyField, const char *toField)
{
    nameColumn(Look_YEWUYUAN, "EMPID", "NAME", *DataSet, keyField, toField);
}

void TDmData::FillBumenNames(DataSet *DataSet, const char *keyField, const char *toField)
{
    nameColumn(Look_BUMEN, "BUMENID", "BUMENName", *DataSet, keyField, toField);
}

void TDmData::FillClientNames(DataSet *DataSet, const char *keyField, const char *toField)
{
    nameColumn(Look_CLIENT, "CLIENTID", "Name", *DataSet, keyField, toField);
}

void TDmData::FillVendorNames(DataSet *DataSet, const char *keyField, const char *toField)
{
    nameColumn(Look_VENDOR, "VENDORID", "Name", *DataSet, keyField, toField);
}

void TDmData::FillYunShuDWNames(DataSet *DataSet, const char *keyField, const char *toField)
{
    nameColumn(LOOK_YunShuDW, "YunShuDWID", "YunShuDWName", *DataSet, keyField, toField);
}

// Fills the whole column by index instead of row by row. The texts are put in a list at the
// position of their flag, with an empty one at 0. Flags 2, 0 and 7 become the positions 2, 0 and
// 0, which read 普通发票, empty and empty.
void TDmData::FillInvoiceTypeNames(DataSet *DataSet, const char *keyField, const char *toField)
{
    // Must grow together with GetInvoiceTypeName(): a flag 4 added only there would be turned into
    // 0 below and stay without a name.
    static constexpr int kinds = 4;      // no kind, then flags 1-3
    QStringList names;
    for (int flag = 0; flag < kinds; ++flag)
        names.append(GetInvoiceTypeName(flag));
    std::vector<int> which = DataSet->integerColumn(DataSet->fieldByName(QLatin1String(keyField)));
    // Keeps each number within the list of names, since it is used as a position in it.
    for (int &flag : which)
        flag = flag > 0 && flag < kinds ? flag : 0;
    DataSet->setTextColumn(DataSet->fieldByName(QLatin1String(toField)), names, which);
}

// --- row fill-ins ---------------------------------------------------------

void TDmData::FillGoodsFieldsById(DataSet *DataSet)
{
    fillFrom(Look_goods, "GoodsID", *DataSet, "GoodsID", kGoodsById);
}

void TDmData::FillGoodsFieldsLen(DataSet *DataSet)
{
    fillFrom(Look_goods, "GoodsID", *DataSet, "GoodsID", kGoodsLen);
}

void TDmData::FillGoodsFieldsTax(DataSet *DataSet)
{
    fillFrom(Look_goods, "GoodsID", *DataSet, "GoodsID", kGoodsTax);
}

// Finds the item by goodsCODE instead of GoodsID, for rows that know only the code. GoodsID is not
// filled in.
void TDmData::FillGoodsFieldsByCode(DataSet *DataSet)
{
    fillFrom(Look_goods, "CODE", *DataSet, "GoodsCODE", kGoodsByCode);
}

void TDmData::FillGoodsBasicFields(DataSet *DataSet)
{
    fillFrom(Look_goods, "GoodsID", *DataSet, "GoodsID", kGoodsBasic);
}

// Enters the item's default warehouse, but only in a row that has none yet; a warehouse already
// chosen is kept.
void TDmData::FillGoodsStore(DataSet *DataSet)
{
    if (!find(Look_goods, "GoodsID", {rowText(*DataSet, "GoodsID")}))
        return;
    // Blanks around the code count as nothing in both tests, while the value written below is the
    // untrimmed one.
    const QString defaultStore = rowText(*Look_goods, "STOREID").trimmed();
    if (!defaultStore.isEmpty() && rowText(*DataSet, "STOREID").trimmed().isEmpty())
        DataSet->fieldByName(QStringLiteral("STOREID"))->setAsString(rowText(*Look_goods, "STOREID"));
}

// The flag is part of the key, so a row gets its name and contact only when both VENDORID and
// VendorFlag agree with a row of the view.
void TDmData::FillVendorFields(DataSet *DataSet)
{
    // Made once, so that the fill-in's plan is made once too.
    static const FieldCopies copies{{"Name", "VendorName"}, {"CONTATOR", "VendorCONTATOR"}, {"PHONE", "VendorPHONE"}};
    fillFrom(Look_VIEWVENDOR, "VENDORID;VendorFlag", *DataSet, "VENDORID;VendorFlag", copies);
}

void TDmData::FillClientFields(DataSet *DataSet)
{
    static const FieldCopies copies{{"Name", "CLIENTName"}, {"CONTATOR", "CLIENTCONTATOR"}, {"PHONE", "CLIENTPHONE"}};
    fillFrom(LOOK_VIEWCLIENT, "CLIENTID;CLIENTFlag", *DataSet, "CLIENTID;CLIENTFlag", copies);
}

void TDmData::FillInTypeFields(DataSet *DataSet)
{
    // Opens the list on first need, because fillFrom() does nothing with a closed one.
    openIfClosed(LOOK_INTYPE);
    fillFrom(LOOK_INTYPE, "LCODE", *DataSet, "LCODE", kTypeTree);
}

void TDmData::FillOutTypeFields(DataSet *DataSet)
{
    openIfClosed(LOOK_OUTTYPE);
    fillFrom(LOOK_OUTTYPE, "LCODE", *DataSet, "LCODE", kTypeTree);
}

// Reads from the list of all accounts; LooK_ItemInfo_New has only those with Detailflag=1 and
// would leave the others unnamed.
void TDmData::FillItemInfoFields(DataSet *DataSet)
{
    static const FieldCopies copies{{"Fullname", "ItemMC"}, {"JHD", nullptr, Copy::Integer}};
    fillFrom(LooK_ItemInfo_ALL, "ItemBM", *DataSet, "ItemBM", copies);
}

// Writes a quantity as whole bundles plus the rest. With UnitQTY 25, Rate1 10, unit1 "件" and Unit
// "支", the text is "2件5支"; with -25 it is "-2件5支". A rate of 0 gives the count and its unit alone,
// and a quantity of 0 gives an empty text.
void TDmData::FillFuZhuQty(DataSet *DataSet)
{
    // The four fields, found once per field layout: reports run this for
    // every row.
    struct Fields
    {
        const class DataSet *set = nullptr;
        quint64 layout = 0;
        Field *quantity, *rate, *bundleUnit, *unit, *text;
    };
    static Fields f;
    // The pointers are kept for one data set at a time. Both the set and its layout are compared,
    // so a switch to another report fetches them again.
    if (f.set != DataSet || f.layout != DataSet->layoutId()) {
        f = {DataSet,
             DataSet->layoutId(),
             DataSet->fieldByName(QStringLiteral("UnitQTY")),
             DataSet->fieldByName(QStringLiteral("Rate1")),
             DataSet->findField(QStringLiteral("unit1")),
             DataSet->findField(QStringLiteral("Unit")),
             DataSet->fieldByName(QStringLiteral("FuZhuQTY"))};
    }
    QString text;
    bool negative = false;
    const Decimal rate = f.rate->asDecimal();
    // The unit column is first sought as an optional one; where it was not found, it is asked for
    // again by name for this row.
    const Field *unit = f.unit ? f.unit : DataSet->fieldByName(QStringLiteral("Unit"));
    // Without a bundle size there is nothing to divide, so a quantity that is not exact keeps the
    // text its own field gives it. "-3.5" loses its sign here and gets it back at the end.
    if (rate.isZero() && !f.quantity->isExact()) {
        // A count of no declared scale, as its field writes it.
        QString count = f.quantity->asString();
        negative = count.startsWith(QLatin1Char('-'));
        if (negative)
            count.remove(0, 1);
        if (!count.isEmpty() && count != QLatin1String("0"))
            text = count + unit->asString();
    } else {
        // In decimals: 0.3 is three bundles of 0.1, not two and a rest.
        const Decimal quantity = f.quantity->asDecimal();
        // The sign is put aside and the split is done on the absolute value, so that bundles and
        // rest do not each carry a minus.
        negative = quantity.isNegative();
        Decimal rest = quantity.abs();
        if (!rate.isZero()) {
            // Both at six decimals: the whole bundles are the quotient of
            // their units cut toward zero, and what is left is exact, with
            // no wide division per row.
            const qint64 bundles = rest.units() / rate.units();
            // No bundle part is written for less than one bundle: 7 at a rate of 10 reads just
            // "7支".
            if (bundles > 0)
                text = QString::number(bundles)
                       + (f.bundleUnit ? f.bundleUnit : DataSet->fieldByName(QStringLiteral("unit1")))->asString();
            // For 25 at a rate of 10 the units are 25000000 and 10000000, so two bundles leave
            // 5000000, which is 5.
            rest = Decimal::fromUnits(rest.units() - bundles * rate.units());
        }
        // A whole rest reads the same as its decimal text, at a fraction of the cost.
        if (!rest.isZero())
            text += (rest.units() % Decimal::One == 0 ? QString::number(rest.units() / Decimal::One) : rest.toString())
                    + unit->asString();
    }
    // One sign in front covers bundles and rest together.
    if (negative)
        text.prepend(QLatin1Char('-'));
    f.text->setAsString(text);
}

// --- shared stored procedures ---------------------------------------------

namespace {

// Asks the given key procedure for the next key of a table. A failed call gives the fallback
// without any message, so the caller cannot see from the result which of the two it received.
QString keyOrFallback(const ProcedureContract<KeyCall::Table, KeyCall::KeyOut> &contract, const QString &tableName,
                      const QString &fallback)
{
    try {
        return contract.call(*DmData->cntRemote, {tableName}).key;
    } catch (const std::exception &) {
        return fallback;
    }
}

// An output that may be null as the value a field is written with.
QVariant variantOf(const std::optional<Decimal> &value)
{
    // An output without a value becomes a null QVariant, which writeAsText() turns into an empty
    // field and writeAsFloat() into 0.
    return ParamValue<std::optional<Decimal>>::to(value);
}

} // namespace

// The three key functions differ in their procedure and in the length of the fallback: eight
// digits here, two in GetKeyValue00() and four in GetKeyValue4().
QString TDmData::GetKeyValue(const QString &tableName)
{
    return keyOrFallback(KeyCall::RowKey, tableName, QStringLiteral("00000001"));
}

QString TDmData::GetKeyValue00(const QString &tableName)
{
    return keyOrFallback(KeyCall::DictionaryKey, tableName, QStringLiteral("01"));
}

QString TDmData::GetKeyValue4(const QString &tableName)
{
    return keyOrFallback(KeyCall::DictionaryKey4, tableName, QStringLiteral("0001"));
}

QString TDmData::GetBillNo(const QString &tableName, const QString &date, const QString &prefix)
{
    // The date has to come as YYYYMMDD: "20160305" is cut at positions 4 and 6 and passed on as
    // "2016-03-05".
    const QString sysdate = date.mid(0, 4) + QLatin1Char('-') + date.mid(4, 2) + QLatin1Char('-') + date.mid(6, 2);
    try {
        return KeyCall::BillNumber.call(*cntRemote, {tableName, sysdate, prefix}).number;
    } catch (const std::exception &) {
        // The user is told here, so a caller that gets an empty number need not show a message of
        // its own.
        showPlainMessage(kBillNoFailed);
        return {};
    }
}

// Passes on the procedure's answer. A failed call shows the same box as GetBillNo() and answers 0.
int TDmData::CheckBillNo(const QString &tableName, const QString &billNo)
{
    try {
        return KeyCall::BillNumberTaken.call(*cntRemote, {tableName, billNo}).taken;
    } catch (const std::exception &) {
        showPlainMessage(kBillNoFailed);
        return 0;
    }
}

// A failed call reads as a price of 0, the same as an item without a price.
Decimal TDmData::GetCostPrice(const QString &goodsId, const QString &storeId)
{
    try {
        return StockCall::CostPrice.call(*cntRemote, {goodsId, storeId}).price;    // null reads as 0
    } catch (const std::exception &) {
        return {};
    }
}

// The list of prices as a table by item. Should an item occur twice, the later price replaces the
// earlier one.
QHash<QString, Decimal> TDmData::GetCostPrices(const QString &storeId)
{
    QStringList items;
    std::vector<Decimal> list;
    GetCostPrices(storeId, items, list);
    QHash<QString, Decimal> prices;
    prices.reserve(items.size());
    // Items and prices belong together by position, which the other overload keeps true by
    // clearing both on an error.
    for (qsizetype i = 0; i < items.size(); ++i)
        prices.insert(items[i], list[size_t(i)]);
    return prices;
}

void TDmData::GetCostPrices(const QString &storeId, QStringList &items, std::vector<Decimal> &prices)
{
    try {
        StockCall::readCostPriceList(*cntRemote, storeId, items, prices);
    } catch (const std::exception &) {
        // A reading that broke off may have filled the lists in part; both are emptied, so the
        // caller gets all prices or none.
        items.clear();
        prices.clear();
    }
}

// Writes the item's sales price per tonne and per unit into the row. Both fields are always set:
// with a price per tonne of 4200 and no price per unit, both become 0, as they do when the call
// fails.
void TDmData::FillSalesPrice(DataSet *DataSet)
{
    const QString goodsId = rowText(*DataSet, "GOODSID");
    QVariant perTonne;
    QVariant perUnit;
    try {
        const StockCall::SalesPriceOut price = StockCall::SalesPrice.call(*cntRemote, {goodsId});
        perTonne = variantOf(price.perTonne);
        perUnit = variantOf(price.perUnit);
    } catch (const std::exception &) {
    }
    // Both prices or neither: a half-known price pair would mislead.
    if (perTonne.isNull() || perUnit.isNull())
        perTonne = perUnit = 0.0;
    writeAsFloat(*DataSet, "DXSPrice", perTonne);
    writeAsFloat(*DataSet, "MXSPrice", perUnit);
}

void TDmData::FillAllPrices(DataSet *DataSet)
{
    using Out = StockCall::AllPricesOut;
    // Pairs each row field with the output it shows: fields beginning with D take prices per
    // tonne, those with M prices per unit; XS marks sales and CG purchases.
    static const std::pair<const char *, Out::Price Out::*> prices[] = {
        {"DXSTOPPRICE", &Out::salesTonneTop},        {"DXSDOWNPRICE", &Out::salesTonneLow},
        {"DXSAVGPRICE", &Out::salesTonneAverage},    {"MXSTOPPRICE", &Out::salesUnitTop},
        {"MXSDOWNPRICE", &Out::salesUnitLow},        {"MXSAVGPRICE", &Out::salesUnitAverage},
        {"DCGTOPPRICE", &Out::purchaseTonneTop},     {"DCGDOWNPRICE", &Out::purchaseTonneLow},
        {"DCGAVGPRICE", &Out::purchaseTonneAverage}, {"MCGTOPPRICE", &Out::purchaseUnitTop},
        {"MCGDOWNPRICE", &Out::purchaseUnitLow},     {"MCGAVGPRICE", &Out::purchaseUnitAverage},
    };
    try {
        const Out all = StockCall::AllPrices.call(*cntRemote, {rowText(*DataSet, "GOODSID")});
        for (const auto &[field, price] : prices)
            writeAsFloat(*DataSet, field, variantOf(all.*price));
        // The stock goes in as text, so a missing amount is left blank, while a missing price
        // above becomes 0.
        writeAsText(*DataSet, "STOREMQTY", variantOf(all.pieces));
        writeAsText(*DataSet, "STOREDQTY", variantOf(all.weight));
    } catch (const std::exception &) {
        // What was written stays; the price reference is only informative.
    }
}

namespace {

using WriteOutput = void (*)(DataSet &, const char *, const QVariant &);

// The stock of the row's item in the row's warehouse, in units and in
// tonnes; a failed call writes nothing and says nothing.
void fillStock(DataSet &row, WriteOutput write, const char *units, const char *tonnes)
{
    // Both amounts come from one call, so units and tonnes describe the same moment. If the call
    // fails, both fields keep their former content.
    try {
        const StockCall::StockNowOut stock =
            StockCall::StockNow.call(*DmData->cntRemote, {rowText(row, "GOODSID"), rowText(row, "StoreID")});
        write(row, units, variantOf(stock.pieces));
        write(row, tonnes, variantOf(stock.weight));
    } catch (const std::exception &) {
    }
}

} // namespace

// Writes text fields, in which an unknown stock stays blank.
void TDmData::FillStoreQty(DataSet *DataSet)
{
    fillStock(*DataSet, writeAsText, "MQTY", "EQTY");
}

// In a stocktaking row UNITPRICE receives the book stock in units and PRICE the one in tonnes, not
// prices. They are written as numbers, so an unknown stock is 0.
void TDmData::FillStocktakingBookQty(DataSet *DataSet)
{
    fillStock(*DataSet, writeAsFloat, "UNITPRICE", "PRICE");
}

bool TDmData::HoldsStock(const QString &goodsId, const QString &storeId)
{
    try {
        const StockCall::StockNowOut stock = StockCall::StockNow.call(*cntRemote, {goodsId, storeId});
        // Either amount alone is enough, and a negative stock counts as stock. Missing amounts do
        // not count.
        for (const std::optional<Decimal> &v : {stock.pieces, stock.weight})
            if (v && !v->isZero())
                return true;
    } catch (const std::exception &) {
    }
    // Also reached when the call failed, so false means that no stock was found, not that there is
    // certainly none.
    return false;
}

// Runs the costing procedure for the session's current stock period under the wait window. Failure
// has two forms, each with its own warning: an exception during the run, or a run that ends with a
// flag other than 2. Success shows nothing. The warnings use Global, so the TDMSystem module must
// exist.
void TDmData::RecalcPeriodCost()
{
    // Declared outside the job, which fills it in, so that the flag can still be examined after
    // the wait window has gone.
    StockCall::FlagOut run;
    try {
        RunWithWaitBox(QStringLiteral("正在进行重算本期成本工作，请稍候......"),
                       [this, &run] { run = StockCall::CostingRun.call(*cntRemote, {SystemInfo.CurYYYYMM}); });
    } catch (const std::exception &) {
        Global->Dialog.ShowWarning(
            QStringLiteral("不可知原因导致重算本期成本失败，请查明后再来进行重算本期成本！"));
        return;
    }
    if (run.flag != 2)
        Global->Dialog.ShowWarning(
            QStringLiteral("不可知原因导致重算本期成本失败000，请查明后再来进行重算本期成本！"));
}
