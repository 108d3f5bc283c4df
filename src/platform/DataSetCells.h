#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// The cells of a dataset's rows, kept by column: a cell is a one-byte kind
// and eight bytes (a number, a day, a text's place in the column's list of
// texts), instead of a variant of 32 bytes. A report of half a million
// lines and forty columns fits in a fraction of the memory, and reading or
// filling a column walks memory in order. Texts that are one shared copy
// (a name copied from a look-up list to every row) are held once per
// column. A value of any other kind is kept as the variant it is.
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
        void text(QString &&text);
        void text(const QString &text);
        // A text as a driver hands it over, in UTF-8: while a column's texts
        // repeat (clients, items, units) each is made and held once however
        // far apart its rows; a column whose texts are each its own (bill
        // numbers, keys) shares a text with the row before only.
        void text(const char *utf8, qsizetype length);
        // A null of the type, as a driver reads a NULL (QString for SQLite).
        void null(QMetaType type);
        void number(const Decimal &value);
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
        Column &next();
        DataSetCells &m_cells;
        std::vector<Column *> m_columns;
        int m_next = 0;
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
        // UINT32_MAX too long.
        std::vector<quint32> m_ids;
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
    // The text of a cell holding a text (not null), else nullptr.
    const QString *text(int row, int column) const;
    // An exact number's units, when the cell holds one.
    bool number(int row, int column, qint64 *units) const;
    // What a cell holds, as a pair equal for two cells of the column only
    // when their values are equal (equal values may still differ): to find
    // the rows of a value without making its variant.
    std::pair<quint8, qint64> identity(int row, int column) const
    {
        const Column &c = *m_columns[size_t(column)];
        return {c.kinds[size_t(row)], c.bits[size_t(row)]};
    }
    // A double, when the cell holds one.
    bool real(int row, int column, double *value) const;
    // Whether the cell is a null text (as a driver reads a NULL).
    bool isNullText(int row, int column) const;
    void setValue(int row, int column, const QVariant &value);
    // Leaves the cell without a value; a column shared with a copy is
    // left shared when the cell holds none already.
    void clear(int row, int column);
    bool hasValue(int row, int column) const;
    // Writes the value of a cell of `from` into a cell here, as
    // setValue(row, column, from.value(fromRow, fromColumn)) would; a
    // number, day, time or flag without a variant between.
    void copyCell(int row, int column, const DataSetCells &from, int fromRow, int fromColumn);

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

    // Asks the processor for a row's cells of these columns at once.
    // `texts`: their texts' characters as well (this reads the cells' kinds,
    // so waits for them: ask for the cells alone some rows earlier).
    void prefetch(int row, const QList<int> &columns, bool texts = true) const;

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
        void assign(size_t count, const T &value)
        {
            clear();
            reserve(count);
            for (; m_size < count; ++m_size)
                new (m_data + m_size) T(value);
        }
        void clear()
        {
            if constexpr (!std::is_trivially_destructible_v<T>)
                for (size_t i = 0; i < m_size; ++i)
                    m_data[i].~T();
            m_size = 0;
        }

    private:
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

    enum Kind : quint8 { Invalid, TypedNull, Text, Number, Real, Whole, Int, Bool, Day, LocalTime, UtcTime, Other };
    struct Column
    {
        Array<quint8> kinds;
        Array<qint64> bits;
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
        Array<QVariant> others;

        Column();
        Column(const Column &other);
        ~Column();

        void put(size_t at, const QVariant &value, bool take = false);
        void push(Kind kind, qint64 bits)
        {
            kinds.push_back(kind);
            this->bits.push_back(bits);
        }
        QVariant get(size_t at) const;
        quint32 textId(const QString &text, bool take);
        quint32 utf8Id(const char *utf8, size_t length);
        void indexText(quint32 id);
    };
    Column &writable(int column);

    std::vector<std::shared_ptr<Column>> m_columns;
    int m_rows = 0;
};
