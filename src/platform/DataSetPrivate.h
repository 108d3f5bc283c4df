#pragma once

// The data set's inner state, shared by its files: DataSet.cpp (set-up,
// opening, parameters), DataSetFields.cpp (fields and their look-up by
// name), DataSetRows.cpp (the row store, moving, editing),
// DataSetLookup.cpp (finding rows, filling columns from look-up lists),
// DataSetWriter.cpp (writing rows back), DataSetLinks.cpp (master/detail,
// DataSource) and DataSetValues.cpp (how values take a field's form).

#include "DataSet.h"

#include "BulkRead.h"
#include "ColumnRules.h"
#include "DataSetCells.h"
#include "DataSetValues.h"
#include "SqlConnection.h"
#include "TextKeyTable.h"

#include <QHash>
#include <QPointer>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct DataSet::Private
{
    // A live row's state; its values are in `cells`, in the same place.
    struct Row
    {
        QVector<QVariant> original;     // as stored in the database; empty when unchanged
        qint64 id = 0;
        UpdateStatus status = UpdateStatus::Unmodified;
        quint32 version = 0;            // bumped by every local change
    };
    // A deleted row waiting to be sent, with its values.
    struct Gone
    {
        QVector<QVariant> values;
        QVector<QVariant> original;
        qint64 id = 0;
        UpdateStatus status = UpdateStatus::Deleted;
        quint32 version = 0;
    };
    // A row written by applyUpdates(), waiting for the transaction's end.
    struct Sent
    {
        qint64 id;
        UpdateStatus status;
        quint32 version;
        QVector<QVariant> values;
    };
    struct Param
    {
        QString name;
        QVariant value;
    };
    struct CalcDef
    {
        QString name;
        FieldType type;
        int size;
        int scale = -1;
    };
    // Writes through statements the connection prepares once per column set.
    struct Writer
    {
        SqlConnection &conn;

        QSqlQuery &run(const QString &sql, const QVariantList &values)
        {
            QSqlQuery &query = conn.prepared(sql);
            for (int i = 0; i < values.size(); ++i)
                query.bindValue(i, conn.toDb(values[i]));
            conn.execPrepared(query);
            return query;
        }
    };
    enum class Link { Follow, Drop };

    explicit Private(DataSet *owner) : q(owner) {}

    DataSet *q;
    QPointer<SqlConnection> connection;
    QMetaObject::Connection transactionWatch;
    std::vector<Row> rows;
    DataSetCells cells;
    std::vector<Gone> deleted;
    QVector<QVariant> buffer;
    bool newRow = false;
    bool modified = false;
    // The row calculated fields are worked out on: a stored row of `cells`
    // (calcStored >= 0), read and written where it lies, or a row apart
    // (calcRow: the edit buffer, a new row).
    QVector<QVariant> *calcRow = nullptr;
    int calcStored = -1;
    DataSetState stateBeforeCalc = DataSetState::Browse;

    QList<Param> params;
    QStringList paramOrder;             // one per placeholder, lower case
    QString runSql;                     // the text with '?' placeholders
    QString wholeSql;                   // setWholeSql()'s text, as written
    QList<CalcDef> calcDefs;
    QHash<QString, QPair<FieldType, int>> typeOverrides;
    QHash<QString, int> scaleOverrides;
    QHash<QString, int> fieldIndex;
    // Names as callers spell them, to spare lower-casing on every look-up;
    // -1: no such field.
    mutable QHash<QString, int> spelledIndex;
    // The last names asked for, by where their characters lie: a literal
    // asked for row after row is found without hashing its text. The text
    // is compared too, so a buffer used again for another name misses.
    // Made on first use; QString names in the first half, Latin-1 ones in
    // the second; a name is looked for in four slots from its own.
    struct NameSlot
    {
        const void *data = nullptr;
        qsizetype size = -1;
        int index = -1;
        QString name;
        QByteArray latin1;
    };
    static constexpr int NameSlots = 64;
    static constexpr int NameProbes = 4;
    mutable std::unique_ptr<std::array<NameSlot, 2 * NameSlots>> nameSlots;
    mutable unsigned nameEvictions = 0;
    template <typename Same>
    NameSlot &nameSlot(const void *data, bool latin1, const Same &same) const
    {
        if (!nameSlots)
            nameSlots = std::make_unique<std::array<NameSlot, 2 * NameSlots>>();
        const int home = int((quintptr(data) * quint64(0x9E3779B97F4A7C15ULL)) >> 58);
        const int base = latin1 ? NameSlots : 0;
        NameSlot *empty = nullptr;
        for (int i = 0; i < NameProbes; ++i) {
            NameSlot &slot = (*nameSlots)[size_t(base + (home + i) % NameSlots)];
            if (slot.data == data && same(slot))
                return slot;
            if (!slot.data && !empty)
                empty = &slot;
        }
        NameSlot &taken = empty ? *empty : (*nameSlots)[size_t(base + (home + int(nameEvictions++ % NameProbes)) % NameSlots)];
        taken = NameSlot();
        return taken;
    }
    void forgetNames()
    {
        spelledIndex.clear();
        nameSlots.reset();
    }
    qint64 nextId = 1;
    RowOrder rowOrder;
    mutable QHash<qint64, int> positions;
    mutable bool positionsDirty = true;
    // Exact-match look-ups by key columns ("3;7;", field positions): the rows of
    // each key, in row order. Built on first use, dropped by any change to
    // the rows, so a look-up list answers in constant time.
    struct KeyIndex
    {
        QList<int> columns;
        QHash<QString, QList<int>> rows;
        // One text column, the usual key: the first row of each value, found
        // without building a key text or checking the row again.
        bool byText = false;
        TextKeyTable firstByText;
        int firstBlank = -1;
    };
    struct KeyIndexes
    {
        std::unordered_map<QString, KeyIndex> byName;     // nodes stay put: `last` points into it
        KeyIndex *last = nullptr;                          // a fill-in asks the same index row after row
        // What fill-ins made of the rows for their fields (fillColumns), a
        // column per kind of copy; a cell without a value is not made yet.
        std::unique_ptr<DataSetCells> made;
        QHash<QString, int> madeColumns;
        void clear()
        {
            byName.clear();
            last = nullptr;
            made.reset();
            madeColumns.clear();
        }
    };
    mutable KeyIndexes keyIndexes;
    // Changes whenever the fields are made again; never shared by two sets.
    quint64 layout = nextLayout();
    static quint64 nextLayout()
    {
        static std::atomic<quint64> last{0};
        return ++last;
    }
    std::optional<bool> readOnly;
    int pendingRows = 0;                // live rows not Unmodified
    std::vector<Sent> sent;
    QList<int> writable;
    QHash<int, ColumnRule> columnRules;         // field index -> what the column takes
    bool writableKnown = false;

    QList<QPointer<DataSource>> sources;
    QPointer<DataSource> master;
    QVariantList linkValues;
    bool linkStale = false;

    bool quiet() const { return q->m_disableCount > 0; }
    int count() const { return int(rows.size()); }

    void checkActive() const
    {
        if (q->m_state == DataSetState::Inactive)
            throw DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    }
    void checkModifiable() const
    {
        if (q->isReadOnly())
            throw DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    }

    // The current row's values whole (master/detail links), if any.
    std::optional<QVector<QVariant>> currentValues() const
    {
        if (q->m_state == DataSetState::CalcFields) {
            if (calcStored >= 0)
                return cells.row(calcStored);
            if (!calcRow)
                return std::nullopt;
            return *calcRow;
        }
        if (q->isEditing())
            return buffer;
        if (q->m_current >= 0 && q->m_current < count())
            return cells.row(q->m_current);
        return std::nullopt;
    }
    int firstCalculated() const { return q->fieldCount() - int(calcDefs.size()); }
    QVariant raw(int index) const
    {
        if (q->m_state == DataSetState::CalcFields) {
            if (calcStored >= 0)
                return cells.value(calcStored, index);
            if (!calcRow)
                return QVariant();
            return index < calcRow->size() ? calcRow->at(index) : QVariant();
        }
        if (q->isEditing())
            return index < buffer.size() ? buffer.at(index) : QVariant();
        if (q->m_current >= 0 && q->m_current < count())
            return cells.value(q->m_current, index);
        return QVariant();
    }

    void setStatus(Row &row, UpdateStatus status)
    {
        if ((row.status == UpdateStatus::Unmodified) != (status == UpdateStatus::Unmodified))
            pendingRows += status == UpdateStatus::Unmodified ? -1 : 1;
        row.status = status;
    }

    int position(qint64 id) const
    {
        if (positionsDirty) {
            positions.clear();
            positions.reserve(count());
            for (int i = 0; i < count(); ++i)
                positions.insert(rows[size_t(i)].id, i);
            positionsDirty = false;
        }
        return positions.value(id, -1);
    }

    // --- rows and fields -------------------------------------------------

    void runCalc(QVector<QVariant> &values);
    // Writes a calculated field of the row being calculated.
    void putCalculated(int index, QVariant &&value)
    {
        if (calcStored >= 0)
            cells.setValue(calcStored, index, value);
        else
            (*calcRow)[index] = std::move(value);
    }

    // The calculated fields of a stored row: the handler reads and writes
    // the row's cells where they are, with no copy of the row between
    // (what it wrote stays when it fails part-way). `keep`: the calculated
    // fields start from what the row holds, not empty.
    void runCalc(int row, const Event *handler = nullptr, bool keep = false);

    // After the rows are read and each calculated: the whole-column pass,
    // over the rows from columnFrom on (the part just read).
    bool inColumnPass = false;
    int columnFrom = 0;
    // setCalcColumnsOnly(): rows read skip onCalcFields.
    bool calcColumnsOnly = false;

    // Reading in parts: the rows still to read, and their columns' types
    // as the driver named them (the fields' types follow the values read).
    int readAhead = 0;
    // What firstRowsWanted() tells while open() reads.
    int firstWanted = 0;
    std::shared_ptr<RowStream> stream;
    QList<QMetaType::Type> streamTypes;
    QMetaObject::Connection streamWatch;
    bool readingPart = false;
    bool openInParts();
    bool mayReadInParts() const;
    // The rows read, and the rest a fetch() handed over read as wanted.
    void loadFirst(RowSet &&set);
    void dropStream();
    // The stored fields typed by their values again, for the values read since.
    void retype(const QList<QMetaType::Type> &shown);
    static FieldType storedType(const RowSet &set, int column);
    void runCalcColumns();

    struct FieldSpec
    {
        QString name;
        FieldType type;
        int size;
    };

    // The stored fields, then the calculated ones.
    void makeFields(const QList<FieldSpec> &stored);

    void buildFields(const RowSet &set);

    // SQLite names no type for expressions and loosely declared columns, and
    // stores 12.0 as 12: numbers are Integer only when every value is whole.
    static FieldType typeFromData(const RowSet &set, int column);

    // Rows let go of a long result are freed beside the next read: freeing
    // a month of lines takes as long as a good part of reading it.
    static void releaseLater(DataSetCells &&gone);

    // Frees the rows a read hands over beside the next read, as the rows
    // of a long result are.
    static void releaseLater(QList<QVariantList> &&gone);

    void dropRows();

    void loadRows(RowSet &&set);

    RowSet fetchRows();

    void clearRows();

    // After the rows of an open: browsing from the first row.
    void opened();

    void placeCursor(int row)
    {
        q->m_current = count() == 0 ? -1 : std::clamp(row, 0, count() - 1);
        q->m_bof = q->m_eof = count() == 0;
    }

    void emitReset()
    {
        if (quiet())
            return;
        Q_EMIT q->rowsReset();
        Q_EMIT q->stateChanged();
    }
    void emitState()
    {
        if (!quiet())
            Q_EMIT q->stateChanged();
    }
    void emitMoved()
    {
        if (quiet())
            return;
        Q_EMIT q->currentRowChanged(q->m_current);
        Q_EMIT q->recordChanged(nullptr);
    }
    void emitRowChanged(Field *field)
    {
        if (quiet())
            return;
        if (q->m_current >= 0)
            Q_EMIT q->rowChanged(q->m_current);
        Q_EMIT q->recordChanged(field);
    }

    // Inserts a row at pos and makes it the edited new row.
    void insertRow(int pos);

    // append() and insert(): a new row with null fields in insert state.
    void addRow(bool atEnd);

    void removeRow(int pos);

    // Moves the cursor to target, posting an edit first. Refuses before
    // anything changes when a detail would lose pending changes.
    void moveTo(int target);

    // --- parameters --------------------------------------------------------

    void parseSql(const QString &sql);
    // `sql` with '?' for each ":name", the names in their order.
    static QString withPlaceholders(const QString &sql, QStringList *names);

    int findParam(const QString &name) const;

    // --- master/detail -----------------------------------------------------

    DataSet *masterSet() const { return master ? master->dataSet() : nullptr; }

    QList<DataSet *> details() const;

    // The values this detail's parameters take from a master row.
    QVariantList linkValuesFrom(const QVector<QVariant> *masterRow) const;

    bool linksTo(const Field *masterField) const;

    bool wouldLoseChanges() const
    {
        return q->isActive() && (pendingRows > 0 || !deleted.empty() || q->isEditing());
    }

    static void refuse()
    {
        throw DatabaseError(QStringLiteral(
            "The detail rows have unsaved changes; save or cancel them before moving to another record"));
    }

    // Called on the master before its row or a linked value changes.
    void checkDetails(const QVector<QVariant> *target) const;

    void checkDetailsForField(const Field *field, const QVariant &value) const;

    // opening: the master was opened (or views re-enabled), so closed
    // details open as well; otherwise a closed detail stays closed.
    void relinkDetails(Link mode, bool opening = false);

    // Pending detail rows of a master row that never reached the database
    // are orphans once that row is gone; views being off changes nothing.
    void dropDetailsOf(const QVector<QVariant> &masterRow);

    void pullMasterParams();

    // Brings this detail in line with its master's current row.
    void followMaster(Link mode, bool opening = false);

    // --- writing -----------------------------------------------------------

    SqlConnection &liveConnection() const
    {
        if (!connection || !connection->isOpen())
            throw DatabaseError(QStringLiteral("The dataset has no open connection"));
        return *connection;
    }

    // Non-calculated fields that exist in the update table.
    const QList<int> &writableFields();

    // The declared rules of the table's columns (ColumnRules.h).
    void readColumnRules();

    // Refuses a value its column cannot take, naming the field.
    void checkColumns(const QVector<QVariant> &values, const QVector<QVariant> *original);

    void checkColumns();

    QString keyWhere(QVariantList &values, const QVector<QVariant> &original) const;

    void checkAffected(QSqlQuery &query) const
    {
        if (query.numRowsAffected() == 0)
            throw ConcurrentChangeError();
    }

    // Whether a stored value is still the one the row was read with. A
    // column left empty on insert holds its default; numbers are stored to
    // at most six decimals.
    bool storedUnchanged(int index, const QVariant &original, const QVariant &stored) const;

    // Re-reads the stored row under its write lock and refuses the write
    // when another workstation changed one of the columns about to be
    // written, or deleted the row: its change would silently be lost.
    void checkNotChangedMeanwhile(Writer &w, const QVector<QVariant> &original, const QList<int> &columns);

    bool sameValue(int index, const QVariant &a, const QVariant &b) const;

    void writeInsert(Writer &w, const QVector<QVariant> &values);

    // Writes only the columns whose value differs from the stored one.
    void writeUpdate(Writer &w, const QVector<QVariant> &original, const QVector<QVariant> &values);

    void writeDelete(Writer &w, const QVector<QVariant> &original);

    bool writesAtOnce() const
    {
        return q->m_writeMode == WriteMode::Immediate && !q->m_updateTable.isEmpty();
    }

    void onTransactionFinished(bool committed);

    // The sent rows are now stored. A row changed again after the send
    // stays pending, measured against what was sent.
    void markSentClean();
};
