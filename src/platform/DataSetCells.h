#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>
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
    enum Kind : quint8 { Invalid, TypedNull, Text, Number, Real, Whole, Int, Bool, Day, LocalTime, UtcTime, Other };
    struct Column
    {
        std::vector<quint8> kinds;
        std::vector<qint64> bits;
        std::vector<QString> texts;
        // The texts last kept, by their characters' block: the same shared
        // copy is held once while it keeps coming (a cache, not an index:
        // a text that comes back after long may be held twice).
        struct Recent
        {
            const void *block = nullptr;
            quint32 id = 0;
        };
        std::unique_ptr<Recent[]> recent;
        quint32 nullText = UINT32_MAX;
        quint32 emptyText = UINT32_MAX;
        std::vector<QVariant> others;

        Column() = default;
        Column(const Column &other);

        void put(size_t at, const QVariant &value, bool take = false);
        void push(Kind kind, qint64 bits)
        {
            kinds.push_back(kind);
            this->bits.push_back(bits);
        }
        QVariant get(size_t at) const;
        quint32 textId(const QString &text, bool take);
    };
    Column &writable(int column);

    std::vector<std::shared_ptr<Column>> m_columns;
    int m_rows = 0;
};
