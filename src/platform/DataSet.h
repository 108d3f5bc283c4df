#pragma once

#include "Decimal.h"
#include "Exceptions.h"
#include "ProcedureHost.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DataSet;
class Decimal;
class WideDecimal;
class DataSource;
class SqlConnection;

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };
enum class FieldType { Unknown, String, Integer, Float, Currency, Date, DateTime, Boolean };
enum class UpdateStatus { Unmodified, Inserted, Modified, Deleted };

// Immediate: each post and delete writes at once (dictionaries, master lists).
// Cached: post and delete only mark rows; applyUpdates() sends them (bills).
enum class WriteMode { Immediate, Cached };

enum class LocateOption { None = 0, CaseInsensitive = 1, PartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// One column of a dataset. Reads and writes go to the dataset's current row
// (or the row being calculated while calculated fields are filled).
class Field
{
public:
    Field(DataSet *dataSet, int index, QString name, FieldType type, int size, bool calculated);

    DataSet *dataSet() const { return m_dataSet; }
    int index() const { return m_index; }
    const QString &fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    int size() const { return m_size; }
    bool isCalculated() const { return m_calculated; }
    // The declared scale of the NUMERIC column read (0 to 6), or -1: values
    // written are rounded to it by the amounts' rule.
    int scale() const { return m_scale; }
    // A number column with a scale: value() and rowValue() hand out a Decimal.
    bool isExact() const;

    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString &label) { m_label = label; }
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    int displayWidth() const { return m_displayWidth; }
    void setDisplayWidth(int width) { m_displayWidth = width; }

    // Null reads as "" / 0 / 0.0 / false / invalid date.
    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    int asInteger() const;
    double asFloat() const;
    double asCurrency() const;
    // The exact value (Decimal.h): what money arithmetic reads.
    Decimal asDecimal() const;
    // Every digit of a column of more than six decimals: PostgreSQL's own
    // digits, a REAL (SQLite) as the decimal its double stands for.
    WideDecimal asWideDecimal() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    bool asBoolean() const;
    // The value as read from the database (before this row's pending edits).
    QVariant oldValue() const;
    // The value formatted for display (display format, dates as yyyy-MM-dd).
    QString displayText() const;

    // Writing needs edit or insert state (or calc state for calculated fields).
    // Values are converted to the field's type; currency keeps 4 decimals.
    void setValue(const QVariant &value);
    void clear();
    void setAsString(const QString &value);
    void setAsInteger(int value);
    void setAsFloat(double value);
    void setAsCurrency(double value);
    void setAsDecimal(const Decimal &value);
    void setAsDate(const QDate &value);
    void setAsDateTime(const QDateTime &value);
    void setAsBoolean(bool value);

    // Converts a value to this field's type (used on read and on write): a
    // Decimal at the field's scale for an exact field.
    QVariant convert(const QVariant &value) const;
    QString format(const QVariant &value) const;

    // Runs after the field's value was changed by a write.
    std::function<void(Field &)> onChange;

private:
    friend class DataSet;
    DataSet *m_dataSet;
    int m_index;
    QString m_name;
    FieldType m_type;
    int m_size;
    bool m_calculated;
    int m_scale = -1;
    QString m_label;
    QString m_displayFormat;
    bool m_visible = true;
    bool m_readOnly = false;
    int m_displayWidth = 0;
};

// A calculated column as a declaration lists it. A number with a scale
// (0 to 6) is exact (addCalculatedDecimal): money, prices, quantities and
// weights a form works out or copies from a look-up. Without one it is a
// plain calculated field.
struct CalculatedField
{
    QString name;
    FieldType type = FieldType::String;
    int scale = -1;
};

// A client-side dataset in the manner of the cached datasets the forms are
// written against: rows are read once into memory, navigated, edited and
// written back either at once or in one batch.
class DataSet : public QObject
{
    Q_OBJECT
public:
    using Bookmark = qint64;
    using Event = std::function<void(DataSet &)>;

    explicit DataSet(QObject *parent = nullptr);
    DataSet(SqlConnection *connection, const QString &sql, QObject *parent = nullptr);
    ~DataSet() override;

    // --- set-up (while closed) ---
    void setConnection(SqlConnection *connection);
    SqlConnection *connection() const;
    void setSql(const QString &sql);             // DatabaseError while open
    const QString &sql() const { return m_sql; }
    // Parameters named ':NAME' in the text; names compared without case.
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    QStringList paramNames() const;
    void setWriteMode(WriteMode mode);
    WriteMode writeMode() const { return m_writeMode; }
    // The table written by post/applyUpdates and the columns that find a row.
    // A dataset without an update table is read-only.
    void setUpdateTable(const QString &table, const QStringList &keyFields);
    const QString &updateTable() const { return m_updateTable; }
    const QStringList &keyFields() const { return m_keyFields; }
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    // Client-side columns, never stored or sent; filled by onCalcFields.
    void addCalculatedField(const QString &name, FieldType type, int size = 0);
    // A client-side exact number kept at `scale` decimals (0 to 6), rounded
    // by the amounts' rule when written, read back as a Decimal: money a
    // form works out.
    void addCalculatedDecimal(const QString &name, int scale);
    // Either of the two, as `field` declares it.
    void addCalculatedField(const CalculatedField &field, int size = 0);
    // Overrides the type read from the driver (SQLite reports dates as text).
    void setFieldType(const QString &name, FieldType type, int size = 0);
    // A read number column taken at `scale` decimals (0 to 6) whatever the
    // driver declares, so it hands out its Decimal: a sum SQLite types by
    // its values.
    void setFieldScale(const QString &name, int scale);

    // --- life ---
    void open();
    // Opens with the rows of `source` instead of reading them, the storage
    // shared until either side changes a row: for look-up lists that read
    // the same rows. Needs the source open without pending changes, and the
    // same text, parameters, field types and calculated fields (whose
    // handler must fill them alike); returns false and stays closed
    // otherwise.
    bool openFrom(const DataSet &source);
    void close();
    bool isActive() const { return m_state != DataSetState::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    // Re-reads the rows; refuses while cached changes are pending.
    void refresh();
    DataSetState state() const { return m_state; }
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    // A field of the row being edited was written since its edit began; the
    // defaults a new row gets in afterInsert do not count.
    bool isModified() const;

    // --- rows ---
    void append();          // new row at the end, insert state
    void insert();          // new row before the current one, insert state
    void edit();            // on an empty dataset, appends instead
    void post();
    void cancel();
    void deleteRecord();    // cursor moves to the next row, or the prior at the end
    void first();
    void prior();
    void next();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    // Every row: a dataset read in parts reads the rest first.
    int recordCount() const;
    bool isEmpty() const;
    int recNo() const { return m_current; }     // 0-based, -1 without rows
    void setRecNo(int row);
    // In-memory search; fields separated by ';'. Moves to the row found.
    bool locate(const QString &fields, const QVariantList &values, LocateOptions options = {});
    bool locate(const QString &field, const QVariant &value, LocateOptions options = {});
    // The row locate() would find by exact match, without moving; -1 when
    // none. For look-ups run once per row of a long list.
    int findRow(const QList<Field *> &keys, const QVariantList &values) const;
    // Names the current set of field objects: it changes whenever they are
    // made again (an open), so Field pointers kept with it stay valid.
    quint64 layoutId() const;

    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark bookmark) const;
    void gotoBookmark(Bookmark bookmark);

    // Nesting counter: while disabled no notifications reach sources, links
    // or models; enabling again resets them once.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // --- fields ---
    Field *fieldByName(const QString &name) const;     // DatabaseError when missing
    Field *findField(const QString &name) const;       // nullptr when missing
    // The same for a name in Latin-1 (QLatin1String("QTY")), without making
    // a QString of it: calculated fields ask for fields by name every row.
    Field *fieldByName(QLatin1String name) const;
    Field *findField(QLatin1String name) const;
    Field *field(int index) const { return m_fields[index].get(); }
    int fieldCount() const { return int(m_fields.size()); }
    QList<Field *> fields() const;
    QVariant fieldValue(const QString &name) const { return fieldByName(name)->value(); }
    void setFieldValue(const QString &name, const QVariant &value) { fieldByName(name)->setValue(value); }
    // Any row, for views (row is 0-based, the edit buffer for the edited row).
    QVariant rowValue(int row, int fieldIndex) const;
    // The same, a number exactly (a Decimal when it was read or written as
    // one): for sums, print variables and export.
    QVariant rowExactValue(int row, int fieldIndex) const;
    QString rowDisplayText(int row, int fieldIndex) const;
    // What a row's cell holds, as a pair equal for two cells of the field
    // only when their values are identical (equal values may differ), to
    // know a value seen before without making it: false for the edited
    // row and for values kept as variants, whose pair may be reused.
    bool rowIdentity(int row, int fieldIndex, std::pair<quint8, qint64> *identity) const;
    // A column summed exactly over every row, each cell as rowExactValue()
    // gives it (a double as the decimal it stands for, anything else as
    // rowValue() reads it): report footers.
    Decimal exactSum(int fieldIndex) const;
    // Writes `source`'s value of a row into `to`, as
    // to->setValue(source.rowValue(row, fromIndex)) does, a text into a
    // calculated field without the copies between: fill-ins copy a look-up
    // list's names into every row of a report.
    void copyValue(Field *to, const DataSet &source, int row, int fromIndex);
    // One column a look-up fills: the value of the look-up row's column
    // `from`, through `take` when given, written into the calculated field
    // `to` as to->setValue() writes it.
    struct ColumnCopy
    {
        Field *to;
        int from;
        std::function<QVariant(const QVariant &)> take;
        // What `take` does, by a name of the caller's (empty: unnamed). The
        // values of a copy without a take, or with a named one, are made
        // once per look-up row and kept by the look-up list for the fills
        // after, until its rows change: a report of every item reads the
        // whole list each time.
        QString takeName = {};
        // `take` is the number itself, a null as 0, into a field of 0 to 6
        // decimals: a list's number already at the field's scale, or its
        // null, is then copied straight from its cell.
        bool numberOrZero = false;
    };
    // Fills calculated fields of every row from the row of `lookup` that
    // findRow(lookupKeys, the row's key values) finds; a row without one
    // keeps what it holds. Each distinct key is looked up once and each
    // look-up row's values made once: what a report runs over its rows
    // after they are read (onCalcColumns) instead of a look-up per row.
    void fillColumns(const QList<Field *> &rowKeys, const DataSet &lookup, const QList<Field *> &lookupKeys,
                     const QList<ColumnCopy> &copies);
    // Runs `calc` for every row as onCalcFields runs, the calculated fields
    // keeping what they hold: for the per-row part of onCalcColumns.
    void calcEachRow(const Event &calc);
    // Whether onCalcColumns is running: fill-ins then fill whole columns.
    bool calculatingColumns() const;
    // Figures over whole columns, for onCalcColumns: the rows they cover
    // run from columnRowsFrom() (the first of the part just read, or 0
    // outside onCalcColumns) to recordCount(). A field's value on each of
    // those rows as asDecimal() / asInteger() read it on that row, a number
    // kept as one read without a variant between.
    int columnRowsFrom() const;
    std::vector<Decimal> decimalColumn(const Field *field) const;
    std::vector<int> integerColumn(const Field *field) const;
    std::vector<double> floatColumn(const Field *field) const;
    // Writes a calculated field on each of those rows (values[i] into row
    // columnRowsFrom() + i) as setAsDecimal() / setAsString() / setValue()
    // in onCalcFields write it; an empty decimal leaves the row's cell as
    // it is.
    void setDecimalColumn(Field *field, const std::vector<std::optional<Decimal>> &values);
    void setTextColumn(Field *field, const std::vector<QString> &values);
    // The same with each row's text named by its place in `texts`
    // (which[i] < 0 leaves the row's cell as it is): a column of a few
    // names (a bill's kind) written by id, each name made once.
    void setTextColumn(Field *field, const QStringList &texts, const std::vector<int> &which);
    void setValueColumn(Field *field, const std::vector<QVariant> &values);
    // Rows read get their calculated fields from onCalcColumns alone, with
    // no onCalcFields per row (default false): for a list that works its
    // figures out over whole columns. A row posted or restored still gets
    // onCalcFields.
    void setCalcColumnsOnly(bool only);
    // Asks the processor for these cells of a row (and their texts) all at
    // once, before a fill-in copies them one by one: a long look-up list's
    // rows are far apart in memory, and each copy would wait for its own.
    void prefetchCells(int row, const QList<int> &fieldIndexes) const;

    // --- reading in parts ---
    // Rows open() reads before it returns (0, the default: all of them);
    // the rest are read by fetchMore(), or at once by whatever needs every
    // row (recordCount(), last(), locate(), exactSum() ...). Only a plain
    // read-only dataset without master, row order or refresh pending reads
    // in parts, on its connection's readingConnection(); any other opens
    // whole, as does a text that connection cannot run.
    void setReadAhead(int rows);
    int readAhead() const;
    // A text of the same rows in the same order, planned for all of them
    // (its parameters those of the text, in the same places). Read in
    // parts on PostgreSQL, the rest is read from it once something takes
    // every row left at once; setSql() clears it.
    void setWholeSql(const QString &sql);
    // Reads up to `rows` further rows; false once none is left.
    bool fetchMore(int rows);
    void fetchAll();
    bool allRead() const;
    // The rows read so far, the rest left unread: what views show.
    int rowsRead() const;

    // --- cached updates ---
    bool hasPendingUpdates() const;
    int pendingUpdateCount() const;
    UpdateStatus updateStatus() const;          // of the current row
    // Sends the pending rows (deletes, updates of changed columns only,
    // inserts) on the connection, inside the caller's transaction if any.
    // Rows are marked clean when that transaction commits (at once without
    // one); after a rollback they stay pending and can be sent again.
    void applyUpdates();
    void cancelUpdates();                        // drops every pending change
    // A field of every row waiting to be sent, with the row's state: the
    // stored value for changed and deleted rows, the current one for new rows.
    QList<QPair<UpdateStatus, QVariant>> pendingValues(const QString &field) const;

    // --- master/detail ---
    // Parameters named like a master field take that field's value; the
    // dataset re-opens when the master moves or that value changes. A
    // re-open that would drop pending changes is refused with DatabaseError
    // before the master moves.
    void setMasterSource(DataSource *source);
    DataSource *masterSource() const;

    // --- events (one handler each; an exception aborts the operation) ---
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, beforeEdit, afterEdit;
    Event beforePost, afterPost, beforeCancel, afterCancel;
    Event beforeDelete, afterDelete, beforeScroll, afterScroll;
    Event afterRefresh, onCalcFields;
    // Runs once after the rows of an open or refresh are read and their
    // calculated fields made by onCalcFields: fills calculated fields of
    // every row at once (fillColumns, calcEachRow). Rows edited or added
    // later get onCalcFields only, so it serves data sets that are only read.
    Event onCalcColumns;

    // Puts the rows of every read in an order of the program's own, for a
    // collation the database cannot sort by: given the rows as read, the
    // row numbers in their new order (empty: as read).
    using RowOrder = std::function<std::vector<int>(const DataSet &rows)>;
    void setRowOrder(RowOrder order);

Q_SIGNALS:
    void stateChanged();
    void recordChanged(Field *field);   // a field of the current row; nullptr: whole row
    void currentRowChanged(int row);
    void rowsReset();                   // open, close, refresh, enableControls
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    // Sent just before a row enters or leaves the row list (for models).
    void aboutToInsertRow(int row);
    void aboutToRemoveRow(int row);
    // Rows read by fetchMore(): sent before rows first..last join the end
    // of the row list, and after.
    void aboutToAppendRows(int first, int last);
    void rowsAppended();

protected:
    // Produces the rows of open() and refresh(). The default runs sql() with
    // its parameters on the connection; a stored procedure calls itself.
    virtual RowSet fetch();
    // While open() reads the rows of a dataset that reads in parts: the
    // rows it wants at once; fetch() may give those and hand the rest over
    // in RowSet::rest. 0 otherwise (every row now).
    int firstRowsWanted() const;

private:
    friend class Field;
    friend class DataSource;
    void writeField(Field *field, const QVariant &value);
    // The row with the key among those key-indexed under `keys`, or -1.
    int indexedRow(const QList<Field *> &keys, const QVariantList &wanted,
                   const std::function<bool(int)> &matches) const;
    void fire(const Event &event) { if (event) event(*this); }
    struct Private;
    std::unique_ptr<Private> d;
    std::vector<std::unique_ptr<Field>> m_fields;
    QString m_sql;
    QString m_updateTable;
    QStringList m_keyFields;
    WriteMode m_writeMode = WriteMode::Immediate;
    DataSetState m_state = DataSetState::Inactive;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    int m_disableCount = 0;
};

// Connects data-aware controls and master/detail links to a dataset.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);
    explicit DataSource(DataSet *dataSet, QObject *parent = nullptr);
    ~DataSource() override;

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_dataSet; }
    // A key press in a bound control puts the row into edit.
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool autoEdit) { m_autoEdit = autoEdit; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Puts the dataset into edit when auto-edit is on and it is browsing.
    bool edit();

Q_SIGNALS:
    void dataChanged(Field *field);     // nullptr: the whole row or the cursor moved
    void stateChanged();
    void rowsReset();

private:
    friend class DataSet;
    QPointer<DataSet> m_dataSet;
    bool m_autoEdit = true;
    bool m_enabled = true;
    QList<QPointer<DataSet>> m_details;
};
