#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The cells of a dataset's rows, kept by column: a cell is a kind and a
// whole number (a number's units, a day, a text's place in the column's
// list of texts), instead of a variant of 32 bytes. A column keeps its
// numbers at the narrowest width that holds them all (1, 2, 4 or 8 bytes),
// exact numbers divided by the power of ten all of them share, and its
// kind once while every cell is of the same kind: a report of half a
// million lines and forty columns takes a few bytes a cell, and reading or
// filling a column walks memory in order. Texts that are one shared copy
// (a name copied from a look-up list to every row) are held once per
// column; texts a reader finds each its own (bill numbers, keys) are kept
// as the UTF-8 it gave, a string made only when a cell is read. A value
// of any other kind is kept as the variant it is.
//
// Each value reads back as the very variant written: the same type, the
// same null-ness. Columns are shared between copies until one is written.
class Decimal;
class QDate;
class QDateTime;

class DataSetCells
{
    struct Column;

public:
    // Appends whole rows a value at a time, each value to the next column,
    // without a variant per value: what readers of long results and
    // procedures that make rows fill. Each value reads back as the variant
    // of the same type would (value() of a number is a Decimal, of a whole
    // a qlonglong, and so on). The cells must not be copied or changed
    // otherwise while a writer is at work on them.
    class RowWriter
    {
    public:
        explicit RowWriter(DataSetCells &cells);
        // Leaves every column as long as the rows written.
        ~RowWriter();
        RowWriter(const RowWriter &) = delete;
        RowWriter &operator=(const RowWriter &) = delete;
        void text(QString &&text);
        void text(const QString &text);
        // A text as a driver hands it over, in UTF-8: while a column's texts
        // repeat (clients, items, units) each is made and held once however
        // far apart its rows; a column whose texts are each its own (bill
        // numbers, keys) keeps their bytes, sharing a text with the row
        // before only.
        void text(const char *utf8, qsizetype length);
        // A text that rows far apart share (a bill's number on each of its
        // lines, the lines written by item): `place` is the caller's for this
        // text and column, 0 until the text is first written; it then names
        // the one copy the column holds, and later rows given it write that
        // place without `text` read (the caller need not make it again).
        void text(const QString &text, quint32 &place);
        // The same of a text as a reader gave it, kept as its bytes; an
        // empty or null one is written as text(QString) writes it, its
        // place left 0. A place is of one of the two calls, never of both.
        void text(const char *utf8, qsizetype length, quint32 &place);
        // A null of the type, as a driver reads a NULL (QString for SQLite).
        void null(QMetaType type);
        // The same for a null text, SQLite's NULL of any column, and for a
        // null of a type of Qt's own (UnknownType: no value).
        void nullText();
        void nullOf(QMetaType::Type type);
        void number(const Decimal &value);
        // The same of a Decimal's units.
        void numberUnits(qint64 units);
        void real(double value);
        void whole(qint64 value);
        void integer(int value);
        void boolean(bool value);
        void day(const QDate &value);
        void dateTime(const QDateTime &value);
        void value(const QVariant &value);
        // Ends the row; columns not written hold no value.
        void endRow();
        int column() const { return m_next; }

    private:
        Column &next()
        {
            if (m_next >= m_padFrom)
                pad();
            return *m_columns[size_t(m_next++)];
        }
        // The columns rows leave unwritten (a dataset's calculated ones)
        // are given their empty cells many rows at once.
        void pad();
        DataSetCells &m_cells;
        std::vector<Column *> m_columns;
        int m_next = 0;
        // From this column on, each column is owed `m_owed` empty cells.
        int m_padFrom = std::numeric_limits<int>::max();
        size_t m_owed = 0;
    };

    // Copies the texts of a column of other cells into a column here, by
    // the row, each text of the source held once here however often it is
    // copied: a look-up list's names written into every row of a report.
    class TextCopy
    {
    public:
        // Texts longer than `longest` (0: any) are not copied.
        TextCopy(DataSetCells &to, int toColumn, const DataSetCells &from, int fromColumn, int longest);
        // Writes the text of the source cell into the row (no value for a
        // null); false, writing nothing, when that cell holds another kind
        // of value or a longer text.
        bool copy(int toRow, int fromRow);

    private:
        Column &m_to;
        const Column &m_from;
        int m_longest;
        // Per text of the source: its place here plus one, 0 unknown,
        // UINT32_MAX too long; the same per text kept as bytes there.
        std::vector<quint32> m_ids;
        QHash<qint64, quint32> m_byteIds;
    };

    int rowCount() const { return m_rows; }
    int width() const { return int(m_columns.size()); }

    // Lets the UTF-8 texts written later share the texts of `row` (a row
    // read before the reader wrote UTF-8).
    void shareTexts(int row);

    // Drops every row and makes `width` empty columns.
    void reset(int width);
    void reserve(int rows);
    // Adds empty columns (or drops the last ones) to make `width`.
    void setWidth(int width);

    QVariant value(int row, int column) const;
    // The text of a cell holding a text of the column's list (not null),
    // else nullptr: a text kept as its bytes (each its own) reads by
    // value().
    const QString *text(int row, int column) const;
    // The text of a cell kept as its bytes (the column's texts each their
    // own), made for the caller.
    bool ownText(int row, int column, QString *text) const;
    // An exact number's units, when the cell holds one.
    bool number(int row, int column, qint64 *units) const;
    // What a cell holds, as a pair equal for two cells of the column only
    // when their values are equal (equal values may still differ): to find
    // the rows of a value without making its variant.
    std::pair<quint8, qint64> identity(int row, int column) const
    {
        const Column &c = *m_columns[size_t(column)];
        return {c.kind(size_t(row)), c.units(size_t(row))};
    }
    // The same, false for a value kept as a variant: its pair names a
    // place that a later write into the column may give another value.
    bool stableIdentity(int row, int column, std::pair<quint8, qint64> *identity) const
    {
        *identity = this->identity(row, column);
        return identity->first != Other;
    }
    // A whole number (of a qlonglong or an int), when the cell holds one.
    bool whole(int row, int column, qint64 *value) const;
    // Writes cells of a column as the cells whose stableIdentity() they
    // are hold them: row `from` + i gets cells[places[i]], a row of a
    // negative place or a cell of kind kLeave keeps its own. A value
    // repeated over many rows (a name or figure looked up) is written once
    // and then copied by its kind and bits.
    static constexpr quint8 kLeave = UINT8_MAX;
    void repeat(int column, int from, const std::vector<int> &places,
                const std::vector<std::pair<quint8, qint64>> &cells);
    // The place of a text cell's text in its column's texts: the rows of
    // one place hold the same text. False for any other cell.
    bool textIndex(int row, int column, quint32 *index) const
    {
        const Column &c = *m_columns[size_t(column)];
        if (c.kind(size_t(row)) != Text)
            return false;
        *index = quint32(c.bits[size_t(row)]);
        return true;
    }
    // A double, when the cell holds one.
    bool real(int row, int column, double *value) const;
    // Whether the cell is a null text (as a driver reads a NULL).
    bool isNullText(int row, int column) const;
    void setValue(int row, int column, const QVariant &value);
    // Writes an exact number (a Decimal's units) into cells of a column,
    // from row `from` on, as setValue() of the Decimal would; an empty
    // value leaves its cell as it is.
    void setNumbers(int column, int from, const std::vector<std::optional<qint64>> &units);
    // Writes values of a short list into cells of a column: row `from` + i
    // gets values[which[i]] as setValue() would write it (a negative place
    // leaves the row as it is), each value encoded once: a name repeated
    // down a column is one text written by its place.
    void setListed(int column, int from, const QList<QVariant> &values, const std::vector<int> &which);
    // Leaves the cell without a value; a column shared with a copy is
    // left shared when the cell holds none already.
    void clear(int row, int column);
    bool hasValue(int row, int column) const;
    // Writes the value of a cell of `from` into a cell here, as
    // setValue(row, column, from.value(fromRow, fromColumn)) would; a
    // number, day, time or flag without a variant between.
    void copyCell(int row, int column, const DataSetCells &from, int fromRow, int fromColumn);

    // Done writing for now: lets go of what serves only to find a text
    // written before (each column's index of its UTF-8 texts), keeping
    // whether a column's texts were found each its own, which
    // appendRows() reads. Rows written later are kept as well, their
    // texts found again from then on.
    void settle();

    // Where appendRows() put the texts of the rows it copied, kept between
    // its calls: a text that several sources bring is held once here while
    // the texts a column repeats are few.
    class TextPlaces
    {
        friend class DataSetCells;
        const DataSetCells *m_from = nullptr;
        // Per column, per text of `m_from`: its place here plus one.
        std::vector<std::vector<quint32>> m_places;
        std::vector<QHash<QString, quint32>> m_byText;
    };
    // Appends `count` rows of `from` from row `first` on, each cell as it
    // reads there; columns `from` has not get no value. Texts are shared
    // with `from`, not copied.
    void appendRows(const DataSetCells &from, int first, int count, TextPlaces &places);

    // A row of `values` (missing cells are invalid variants).
    void appendRow(const QVariantList &values);
    // The same, taking the texts out of `values` instead of copying them.
    void appendRow(QVariantList &&values);
    void insertRow(int row, const QVariantList &values);
    void removeRow(int row);
    QVariantList row(int row) const;
    void setRow(int row, const QVariantList &values);
    // Puts the rows in the order of `order` (order[i]: the row that becomes i).
    void reorder(const std::vector<int> &order);

    // Asks the processor for a row's cells of these columns at once, and
    // their texts' characters.
    void prefetch(int row, const QList<int> &columns) const;

private:
    // A column's array, grown by realloc: a long read's columns grow
    // without their cells copied (the allocator moves a large block by
    // remapping its pages) and without the old and the new block held at
    // once. For types whose bytes can move (QTypeInfo's relocatable).
    template <typename T>
    class Array
    {
        static_assert(QTypeInfo<T>::isRelocatable, "cells move by their bytes");

    public:
        Array() = default;
        Array(const Array &other)
        {
            reserve(other.m_size);
            for (size_t i = 0; i < other.m_size; ++i)
                new (m_data + i) T(other.m_data[i]);
            m_size = other.m_size;
        }
        Array(Array &&other) noexcept { swap(other); }
        Array &operator=(Array other) noexcept
        {
            swap(other);
            return *this;
        }
        ~Array()
        {
            clear();
            std::free(m_data);
        }
        void swap(Array &other) noexcept
        {
            std::swap(m_data, other.m_data);
            std::swap(m_size, other.m_size);
            std::swap(m_capacity, other.m_capacity);
        }

        size_t size() const { return m_size; }
        T &operator[](size_t at) { return m_data[at]; }
        const T &operator[](size_t at) const { return m_data[at]; }
        T &back() { return m_data[m_size - 1]; }

        void reserve(size_t capacity)
        {
            if (capacity > m_capacity)
                regrow(capacity);
        }
        // `count` values copied after the last, by their bytes.
        void append(const T *from, size_t count)
        {
            static_assert(std::is_trivially_copyable_v<T>);
            if (m_size + count > m_capacity)
                regrow(std::max(m_size + count, m_capacity * 2));
            if (count)
                std::memcpy(static_cast<void *>(m_data + m_size), from, count * sizeof(T));
            m_size += count;
        }
        const T *data() const { return m_data; }
        void push_back(const T &value)
        {
            if (m_size == m_capacity) {
                T copy(value);      // the value may be one of ours
                grow();
                new (m_data + m_size) T(std::move(copy));
            } else {
                new (m_data + m_size) T(value);
            }
            ++m_size;
        }
        void push_back(T &&value)
        {
            if (m_size == m_capacity) {
                T moved(std::move(value));
                grow();
                new (m_data + m_size) T(std::move(moved));
            } else {
                new (m_data + m_size) T(std::move(value));
            }
            ++m_size;
        }
        void insert(size_t at, const T &value)
        {
            T copy(value);
            if (m_size == m_capacity)
                grow();
            std::memmove(static_cast<void *>(m_data + at + 1), static_cast<const void *>(m_data + at),
                         (m_size - at) * sizeof(T));
            new (m_data + at) T(std::move(copy));
            ++m_size;
        }
        void erase(size_t at)
        {
            m_data[at].~T();
            std::memmove(static_cast<void *>(m_data + at), static_cast<const void *>(m_data + at + 1),
                         (m_size - at - 1) * sizeof(T));
            --m_size;
        }
        // `count` copies of `value` after the last.
        void append(size_t count, const T &value)
        {
            if (m_size + count > m_capacity)
                regrow(std::max(m_size + count, m_capacity * 2));
            fill(m_data + m_size, count, value);
            m_size += count;
        }
        void assign(size_t count, const T &value)
        {
            clear();
            reserve(count);
            fill(m_data, count, value);
            m_size = count;
        }
        void clear()
        {
            if constexpr (!std::is_trivially_destructible_v<T>)
                for (size_t i = 0; i < m_size; ++i)
                    m_data[i].~T();
            m_size = 0;
        }

    private:
        // Through a pointer of its own: a byte array's stores could
        // otherwise be the size's, and go one at a time.
        static void fill(T *at, size_t count, const T &value)
        {
            if constexpr (sizeof(T) == 1 && std::is_trivially_copyable_v<T>) {
                std::memset(static_cast<void *>(at), int(static_cast<unsigned char>(value)), count);
            } else {
                for (T *end = at + count; at < end; ++at)
                    new (at) T(value);
            }
        }
        void grow() { regrow(m_capacity < 16 ? 16 : m_capacity * 2); }
        void regrow(size_t capacity)
        {
            void *moved = std::realloc(static_cast<void *>(m_data), capacity * sizeof(T));
            if (!moved)
                throw std::bad_alloc();
            m_data = static_cast<T *>(moved);
            m_capacity = capacity;
        }

        T *m_data = nullptr;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };

    // Whole numbers at the narrowest width (1, 2, 4 or 8 bytes) that holds
    // each one kept so far; the block is widened in place, from its end,
    // when one does not fit.
    class Packed
    {
    public:
        Packed() = default;
        Packed(const Packed &other) : m_size(other.m_size), m_shift(other.m_shift)
        {
            regrow(other.m_size, m_shift);
            if (m_size)
                std::memcpy(m_data, other.m_data, m_size << m_shift);
            bound();
        }
        Packed(Packed &&other) noexcept { swap(other); }
        Packed &operator=(Packed other) noexcept
        {
            swap(other);
            return *this;
        }
        ~Packed() { std::free(m_data); }
        void swap(Packed &other) noexcept
        {
            std::swap(m_data, other.m_data);
            std::swap(m_size, other.m_size);
            std::swap(m_capacity, other.m_capacity);
            std::swap(m_shift, other.m_shift);
            std::swap(m_low, other.m_low);
            std::swap(m_high, other.m_high);
        }

        size_t size() const { return m_size; }
        size_t capacity() const { return m_capacity; }
        qint64 operator[](size_t at) const
        {
            switch (m_shift) {
            case 0:
                return reinterpret_cast<const qint8 *>(m_data)[at];
            case 1:
                return reinterpret_cast<const qint16 *>(m_data)[at];
            case 2:
                return reinterpret_cast<const qint32 *>(m_data)[at];
            default:
                return reinterpret_cast<const qint64 *>(m_data)[at];
            }
        }
        const void *address(size_t at) const { return m_data + (at << m_shift); }

        void set(size_t at, qint64 value)
        {
            fit(value);
            store(at, value);
        }
        // Widens the numbers once for any from `low` to `high`, for the
        // setFitting() calls that follow.
        void fitRange(qint64 low, qint64 high)
        {
            fit(low);
            fit(high);
        }
        // set() of a number fitRange() made room for.
        void setFitting(size_t at, qint64 value) { store(at, value); }
        void push_back(qint64 value)
        {
            fit(value);
            if (m_size == m_capacity)
                regrow(m_capacity < 16 ? 16 : m_capacity * 2, m_shift);
            store(m_size++, value);
        }
        // `count` zeros after the last.
        void appendZeros(size_t count)
        {
            if (m_size + count > m_capacity)
                regrow(std::max(m_size + count, m_capacity * 2), m_shift);
            std::memset(m_data + (m_size << m_shift), 0, count << m_shift);
            m_size += count;
        }
        void insert(size_t at, qint64 value)
        {
            fit(value);
            if (m_size == m_capacity)
                regrow(m_capacity < 16 ? 16 : m_capacity * 2, m_shift);
            std::memmove(m_data + ((at + 1) << m_shift), m_data + (at << m_shift), (m_size - at) << m_shift);
            ++m_size;
            store(at, value);
        }
        void erase(size_t at)
        {
            std::memmove(m_data + (at << m_shift), m_data + ((at + 1) << m_shift), (m_size - at - 1) << m_shift);
            --m_size;
        }
        void assign(size_t count, qint64 value)
        {
            m_size = 0;
            fit(value);
            reserve(count);
            while (m_size < count)
                store(m_size++, value);
        }
        void reserve(size_t capacity)
        {
            if (capacity > m_capacity)
                regrow(capacity, m_shift);
        }
        // Empty, for `capacity` numbers of this one's width.
        Packed emptyLike(size_t capacity) const
        {
            Packed out;
            out.m_shift = m_shift;
            out.bound();
            out.reserve(capacity);
            return out;
        }

    private:
        void fit(qint64 value)
        {
            if (value < m_low || value > m_high)
                widen(value);
        }
        void widen(qint64 value)
        {
            const int shift = value == qint16(value) ? 1 : value == qint32(value) ? 2 : 3;
            const int was = m_shift;
            regrow(m_capacity, shift);
            // From the end: each number moves to a place at or after its own.
            for (size_t i = m_size; i-- > 0;) {
                qint64 v;
                switch (was) {
                case 0:
                    v = reinterpret_cast<const qint8 *>(m_data)[i];
                    break;
                case 1:
                    v = reinterpret_cast<const qint16 *>(m_data)[i];
                    break;
                default:
                    v = reinterpret_cast<const qint32 *>(m_data)[i];
                    break;
                }
                store(i, v);
            }
        }
        void store(size_t at, qint64 value)
        {
            switch (m_shift) {
            case 0:
                reinterpret_cast<qint8 *>(m_data)[at] = qint8(value);
                break;
            case 1:
                reinterpret_cast<qint16 *>(m_data)[at] = qint16(value);
                break;
            case 2:
                reinterpret_cast<qint32 *>(m_data)[at] = qint32(value);
                break;
            default:
                reinterpret_cast<qint64 *>(m_data)[at] = value;
                break;
            }
        }
        void regrow(size_t capacity, int shift)
        {
            void *moved = std::realloc(m_data, std::max<size_t>(capacity, 1) << shift);
            if (!moved)
                throw std::bad_alloc();
            m_data = static_cast<char *>(moved);
            m_capacity = capacity;
            m_shift = shift;
            bound();
        }
        void bound()
        {
            const int bits = 8 << m_shift;
            m_high = bits == 64 ? std::numeric_limits<qint64>::max() : (qint64(1) << (bits - 1)) - 1;
            m_low = -m_high - 1;
        }

        char *m_data = nullptr;
        size_t m_size = 0;
        size_t m_capacity = 0;
        int m_shift = 0;
        qint64 m_low = -128;
        qint64 m_high = 127;
    };

    // Utf8: a text kept as its bytes, the cell's bits where they start.
    enum Kind : quint8 { Invalid, TypedNull, Text, Number, Real, Whole, Int, Bool, Day, LocalTime, UtcTime, Other, Utf8 };
    struct Column
    {
        // The cells' kinds: while they are all one, `only` alone.
        quint8 only = Invalid;
        bool mixed = false;
        Array<quint8> kinds;
        // A Number cell holds its units divided by 10^step, the largest
        // power of ten (at most Decimal's scale) all of the column's share.
        int step = -1;
        Packed bits;
        Array<QString> texts;
        // The texts last kept, by their characters' block: the same shared
        // copy is held once while it keeps coming (a cache, not an index:
        // a text that comes back after long may be held twice).
        struct Recent
        {
            const void *block = nullptr;
            quint32 id = 0;
        };
        std::unique_ptr<Recent[]> recent;
        // The UTF-8 bytes of texts a reader gave (RowWriter::text(const
        // char *, qsizetype)), to find them again without making them.
        struct Utf8Index;
        std::unique_ptr<Utf8Index> utf8;
        quint32 nullText = UINT32_MAX;
        quint32 emptyText = UINT32_MAX;
        // The bytes of Utf8 cells, each text its length then its bytes: a
        // month of bill numbers is a few megabytes, not a string each.
        Array<char> bytes;
        Array<QVariant> others;

        Column();
        Column(const Column &other);
        ~Column();

        size_t size() const { return bits.size(); }
        quint8 kind(size_t at) const { return mixed ? kinds[at] : only; }
        void setKind(size_t at, quint8 kind)
        {
            if (!mixed) {
                if (kind == only)
                    return;
                if (size() == 1) {
                    only = kind;
                    return;
                }
                mix();
            }
            kinds[at] = kind;
        }
        void mix();
        // Before a cell of `kind` is added: the kinds become mixed when it
        // is not the column's one.
        void admit(quint8 kind)
        {
            if (mixed)
                return;
            if (size() == 0)
                only = kind;
            else if (kind != only)
                mix();
        }
        qint64 numberBits(qint64 units);
        // A cell's number as held, for a Number cell its units.
        qint64 units(size_t at) const;
        // Writes a cell's kind and bits, a Number's as units.
        void write(size_t at, quint8 kind, qint64 value);
        void push(quint8 kind, qint64 value);
        // `count` cells without a value after the last.
        void pushEmpty(size_t count);
        void insert(size_t at, quint8 kind, qint64 value);
        // The cell as kind and bits, a Number's as its units; false when
        // the value is of a kind kept as a variant.
        bool encode(const QVariant &value, bool take, quint8 *kind, qint64 *bits);
        void put(size_t at, const QVariant &value, bool take = false);
        void append(const QVariant &value, bool take = false);
        QVariant get(size_t at) const;
        quint32 textId(const QString &text, bool take);
        // The cell of a text a reader gave: a Text of the list while the
        // column's texts repeat, else Utf8.
        std::pair<quint8, qint64> utf8Cell(const char *utf8, size_t length);
        qint64 keepBytes(const char *utf8, size_t length);
        std::string_view bytesAt(qint64 at) const;
        QString bytesText(qint64 at) const;
        // The column's Text cells kept as Utf8 ones, when they are all of
        // its cells and none is empty.
        void keepTextsAsBytes();
        void indexText(quint32 id);
    };
    Column &writable(int column);

    std::vector<std::shared_ptr<Column>> m_columns;
    int m_rows = 0;
};

// What a reader writes for every cell, where its calls are made.
inline void DataSetCells::Column::push(quint8 k, qint64 value)
{
    if (k == Number)
        value = numberBits(value);
    admit(k);
    if (mixed)
        kinds.push_back(k);
    bits.push_back(value);
}

inline void DataSetCells::RowWriter::nullText()
{
    next().push(TypedNull, QMetaType::QString);
}

inline void DataSetCells::RowWriter::whole(qint64 value)
{
    next().push(Whole, value);
}

inline void DataSetCells::RowWriter::integer(int value)
{
    next().push(Int, value);
}

inline void DataSetCells::RowWriter::numberUnits(qint64 units)
{
    next().push(Number, units);
}
