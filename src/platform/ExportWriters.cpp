#include "ExportWriters.h"

#include "Decimal.h"

#include "DataSet.h"
#include "TextCodec.h"

#include <QBuffer>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QByteArray kCrLf("\r\n");

struct Column
{
    const ExportColumn *spec;
    Field *field;
};

QList<Column> resolve(const DataSet *dataSet, const QList<ExportColumn> &columns, bool visibleOnly)
{
    QList<Column> out;
    for (const ExportColumn &c : columns)
        if (!visibleOnly || c.visible)
            out.append(Column{&c, dataSet->fieldByName(c.field)});
    return out;
}

bool isNumeric(const Field *field)
{
    const FieldType t = field->dataType();
    return t == FieldType::Integer || t == FieldType::Float || t == FieldType::Currency;
}

int rowCount(const DataSet *dataSet)
{
    return dataSet->isActive() ? dataSet->recordCount() : 0;
}

// How often the writing tells how far it is, and how many rows a data set
// read in parts reads at a time as the writing reaches its end.
constexpr int kTellEvery = 4096;
constexpr int kPartRows = 20000;

// The rows one after another: a data set read in parts reads on when the
// writing reaches the rows read, so a month is written as it comes in.
class RowWalk
{
public:
    explicit RowWalk(const DataSet *dataSet) : m_dataSet(dataSet) {}

    bool has(int row) const
    {
        if (!m_dataSet->isActive())
            return false;
        while (row >= m_dataSet->rowsRead() && !m_dataSet->allRead()) {
            const int before = m_dataSet->rowsRead();
            // Reading on changes no row written, as recordCount() does.
            const bool more = const_cast<DataSet *>(m_dataSet)->fetchMore(kPartRows);
            if (!more && m_dataSet->rowsRead() == before)
                break;
        }
        return row < m_dataSet->rowsRead();
    }

private:
    const DataSet *m_dataSet;
};

// A cell as written: nothing for a null, else its bytes.
struct CellBytes
{
    const char *data = nullptr;
    qsizetype size = 0;
    bool null = true;
};

// A column's cells as written, made once per value held: a month of lines
// repeats its days, names, units and bills row after row. A cell's text
// and null-ness follow from its value alone, so the cell's identity in the
// data set names it (a negative type keeps those names apart); else its
// exact value (rowExactValue()) does, a text by its shared characters,
// kept alive by the entry so that no other text takes their place. A
// column whose values seldom repeat (amounts) stops keeping them.
//
// The cells kept lie end to end in one array, found through a table of
// open addressing: a month's export looks a cell up for every one it
// writes, and a node per value scattered over the heap made the look-up
// cost more than the writing.
class ColumnCells
{
public:
    // `make(bytes)` appends the cell's bytes to the empty `bytes` and
    // returns whether the cell is null. The bytes returned last until the
    // next call.
    template <typename Make>
    CellBytes at(const DataSet *dataSet, int row, int index, const Make &make)
    {
        if (!m_keeping)
            return made(make);
        // A cell's identity names its value without making it; the edited
        // row and variants kept as they are go by their exact value.
        QVariant value;
        Key key;
        std::pair<quint8, qint64> identity;
        if (dataSet->rowIdentity(row, index, &identity)) {
            key = Key{identity.second, tagOf(-1 - int(identity.first), false)};
        } else {
            value = dataSet->rowExactValue(row, index);
            const std::optional<Key> named = keyOf(value);
            if (!named)
                return made(make);
            key = *named;
        }
        ++m_looks;
        // Lists in groups (a detail by item) repeat the cell above: that one
        // first, without a look through all the column's cells.
        if (m_hasLast && key == m_lastKey)
            return entry(m_last);
        size_t slot = find(key);
        if (m_slots[slot].used == 0) {
            const CellBytes cell = made(make);
            if (++m_misses * 2 > kJudgeAfter || m_count >= kMostKept || m_kept.size() + cell.size > kMostBytes) {
                // Seldom the same: the look costs more than it saves.
                stopKeeping();
                return cell;
            }
            if (m_looks >= kJudgeAfter)
                m_looks = m_misses = 0;
            if ((m_count + 1) * 2 > m_slots.size()) {
                grow();
                slot = find(key);
            }
            m_slots[slot] = Slot{key.bits, key.tag, cell.null ? 2u : 1u, quint32(m_kept.size()), quint32(cell.size)};
            m_kept.append(m_scratch);
            ++m_count;
            if (value.isValid())
                m_held.push_back(std::move(value));
        }
        m_lastKey = key;
        m_last = m_slots[slot];
        m_hasLast = true;
        return entry(m_last);
    }

private:
    static constexpr int kJudgeAfter = 4096;
    static constexpr size_t kMostKept = size_t(1) << 18;
    static constexpr qsizetype kMostBytes = qsizetype(1) << 30;
    struct Key
    {
        qint64 bits = 0;
        qint32 tag = 0;
        bool operator==(const Key &o) const { return bits == o.bits && tag == o.tag; }
    };
    // A value's cell where the look finds its name: one place in memory.
    struct Slot
    {
        qint64 bits = 0;
        qint32 tag = 0;
        quint32 used = 0;       // 0 free, 1 a cell, 2 a null
        quint32 at = 0;         // its bytes in m_kept
        quint32 size = 0;
    };
    static qint32 tagOf(int type, bool null) { return qint32(quint32(type) << 1 | (null ? 1u : 0u)); }
    // The value's name: equal names, equal values. None for the kinds not
    // named here.
    static std::optional<Key> keyOf(const QVariant &value)
    {
        const int type = value.typeId();
        if (value.isNull())
            return Key{0, tagOf(type, true)};
        const void *data = value.constData();
        const qint32 tag = tagOf(type, false);
        switch (type) {
        case QMetaType::QString:
            return Key{qint64(quintptr(static_cast<const QString *>(data)->constData())), tag};
        case QMetaType::LongLong:
            return Key{*static_cast<const qlonglong *>(data), tag};
        case QMetaType::Int:
            return Key{*static_cast<const int *>(data), tag};
        case QMetaType::Bool:
            return Key{*static_cast<const bool *>(data) ? 1 : 0, tag};
        case QMetaType::QDate:
            return Key{static_cast<const QDate *>(data)->toJulianDay(), tag};
        case QMetaType::Double: {
            qint64 bits;
            std::memcpy(&bits, data, sizeof bits);
            return Key{bits, tag};
        }
        default:
            if (value.metaType() == QMetaType::fromType<Decimal>())
                return Key{static_cast<const Decimal *>(data)->units(), tag};
            return std::nullopt;
        }
    }

    template <typename Make>
    CellBytes made(const Make &make)
    {
        m_scratch.resize(0);
        const bool null = make(m_scratch);
        return CellBytes{m_scratch.constData(), m_scratch.size(), null};
    }
    CellBytes entry(const Slot &slot) const
    {
        return CellBytes{m_kept.constData() + slot.at, qsizetype(slot.size), slot.used == 2};
    }
    size_t find(const Key &key) const
    {
        const size_t mask = m_slots.size() - 1;
        size_t at = size_t((quint64(key.bits) + quint64(quint32(key.tag)) * 0x9E3779B97F4A7C15ULL)
                           * 0xBF58476D1CE4E5B9ULL >> 32) & mask;
        while (m_slots[at].used != 0 && !(m_slots[at].bits == key.bits && m_slots[at].tag == key.tag))
            at = (at + 1) & mask;
        return at;
    }
    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot &s : old)
            if (s.used != 0)
                m_slots[find(Key{s.bits, s.tag})] = s;
    }
    void stopKeeping()
    {
        m_keeping = false;
        m_hasLast = false;
        m_slots = {};
        m_count = 0;
        m_held = {};
        m_kept = QByteArray();
    }

    std::vector<Slot> m_slots = std::vector<Slot>(1024);
    size_t m_count = 0;                 // slots used
    std::vector<QVariant> m_held;       // the values keyed by their characters
    QByteArray m_kept;                  // the entries' bytes end to end
    QByteArray m_scratch;               // the cell made last
    Key m_lastKey;
    Slot m_last;                        // the cell of m_lastKey
    bool m_hasLast = false;
    bool m_keeping = true;
    int m_looks = 0;
    int m_misses = 0;
};

// A column's texts as written, by their characters: a name set into every
// row of a report is a text of its own in each, so the cells above do not
// know it again, while its bytes in GBK are the same each time. A column
// whose texts seldom repeat (bill numbers) stops keeping them.
class TextBytes
{
public:
    // Appends the bytes of `text` as `make(out, text)` appends them.
    template <typename Make>
    void append(QByteArray &out, const QString &text, const Make &make)
    {
        if (!m_keeping) {
            make(out, text);
            return;
        }
        ++m_looks;
        const auto it = m_texts.constFind(text);
        if (it != m_texts.constEnd()) {
            out += *it;
            return;
        }
        const qsizetype from = out.size();
        make(out, text);
        if (++m_misses * 2 > kJudgeAfter || m_texts.size() >= kMostKept) {
            m_keeping = false;
            m_texts.clear();
            return;
        }
        if (m_looks >= kJudgeAfter)
            m_looks = m_misses = 0;
        m_texts.insert(text, out.mid(from));
    }

private:
    static constexpr int kJudgeAfter = 4096;
    static constexpr qsizetype kMostKept = qsizetype(1) << 16;
    QHash<QString, QByteArray> m_texts;
    bool m_keeping = true;
    int m_looks = 0;
    int m_misses = 0;
};

// The bytes of a file gathered a block at a time before they go to the
// device: a month's sheet is never whole in memory. Pieces are copied in
// as they come, without the checks of a byte array's append.
class Blocks
{
public:
    explicit Blocks(QIODevice &device)
        : m_device(device), m_begin(new char[kBlock + kRoom]), m_at(m_begin.get()), m_end(m_at + kBlock + kRoom)
    {
    }

    void put(const char *data, qsizetype size)
    {
        if (size > m_end - m_at) {
            spill(data, size);
            return;
        }
        std::memcpy(m_at, data, size_t(size));
        m_at += size;
    }
    void put(QByteArrayView bytes) { put(bytes.data(), bytes.size()); }
    void put(const CellBytes &cell) { put(cell.data, cell.size); }
    // Passes the block on once it is full (or `all` of it). False once the
    // device took less than it was given.
    bool pass(bool all = false)
    {
        if (m_at - m_begin.get() >= (all ? 1 : kBlock))
            flush();
        return m_ok;
    }

private:
    static constexpr qsizetype kBlock = qsizetype(1) << 20;
    static constexpr qsizetype kRoom = qsizetype(1) << 16;

    void flush()
    {
        const qsizetype size = m_at - m_begin.get();
        if (m_ok && size > 0)
            m_ok = m_device.write(m_begin.get(), size) == size;
        m_at = m_begin.get();
    }
    // A piece longer than the room left: after the block, or alone.
    void spill(const char *data, qsizetype size)
    {
        flush();
        if (size <= m_end - m_at) {
            std::memcpy(m_at, data, size_t(size));
            m_at += size;
        } else if (m_ok) {
            m_ok = m_device.write(data, size) == size;
        }
    }

    QIODevice &m_device;
    std::unique_ptr<char[]> m_begin;
    char *m_at;
    char *const m_end;
    bool m_ok = true;
};

// Whole in memory, as the callers of the byte-array writers take it.
template <typename Write>
QByteArray inMemory(const Write &write)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    buffer.close();
    return out;
}

QString cellText(const DataSet *dataSet, int row, const Field *field)
{
    return dataSet->rowDisplayText(row, field->index());
}

// A number cell: the value as the grid shows it (its display decimals, by
// the amounts' rule) when the display text is a plain number, else every
// digit of the value.
QString numberCell(const DataSet *dataSet, int row, const Field *field)
{
    QString shown = cellText(dataSet, row, field);
    shown.remove(QLatin1Char(','));
    if (Decimal::parse(shown))
        return shown.trimmed();
    const QVariant exact = dataSet->rowExactValue(row, field->index());
    if (exact.metaType() == QMetaType::fromType<Decimal>())
        return exact.value<Decimal>().toString();
    return QString::number(exact.toDouble(), 'g', 15);
}

// --- SYLK ---

// A text cell's value: in quotes, each ';' doubled and line breaks made
// spaces, in GBK.
void appendSylkText(QByteArray &out, const QString &text)
{
    out += '"';
    const qsizetype from = out.size();
    out.resize(from + text.size() * 2);
    char *at = out.data() + from;
    bool ascii = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            ascii = false;
            break;
        }
        if (u == ';') {
            *at++ = ';';
            *at++ = ';';
        } else {
            *at++ = u == '\r' || u == '\n' ? ' ' : char(u);
        }
    }
    if (ascii) {
        out.resize(at - out.constData());
    } else {
        out.resize(from);
        QString t = text;
        t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        t.replace(QLatin1Char(';'), QStringLiteral(";;"));
        out += toGbk(t);
    }
    out += '"';
}

QByteArray sylkText(const QString &text)
{
    QByteArray out;
    appendSylkText(out, text);
    return out;
}

QByteArray sylkCell(int row, int column, const QByteArray &value)
{
    return "C;Y" + QByteArray::number(row) + ";X" + QByteArray::number(column) + ";K" + value + kCrLf;
}

// --- HTML ---

QString htmlEscape(const QString &text)
{
    QString out = text.toHtmlEscaped();
    return out.isEmpty() ? QStringLiteral("&nbsp;") : out;
}

// --- BIFF ---

const quint16 kBof = 0x0809, kLabel = 0x0204, kNumber = 0x0203, kRk = 0x027E, kEof = 0x000A;
const int kMaxLabelBytes = 0xFFFF - 8;

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putDouble(QByteArray &out, double v)
{
    quint64 bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof v);
    char b[8];
    qToLittleEndian(bits, b);
    out.append(b, 8);
}

void record(QByteArray &out, quint16 id, const QByteArray &data)
{
    put16(out, id);
    put16(out, quint16(data.size()));
    out.append(data);
}

// A cell record's head, written into the stream itself: a sheet of a
// list is a few records a row, each made in place.
void cellHead(QByteArray &out, quint16 id, int dataSize, int row, int column)
{
    char b[10];
    qToLittleEndian(id, b);
    qToLittleEndian(quint16(dataSize), b + 2);
    qToLittleEndian(quint16(row), b + 4);
    qToLittleEndian(quint16(column), b + 6);
    qToLittleEndian(quint16(0), b + 8);     // format index
    out.append(b, sizeof b);
}

// A record's length is 16 bits: longer texts are cut at a character.
QByteArray labelBytes(QString text)
{
    QByteArray bytes = toGbk(text);
    if (bytes.size() > kMaxLabelBytes) {
        text.truncate(kMaxLabelBytes);
        while ((bytes = toGbk(text)).size() > kMaxLabelBytes)
            text.chop(1);
    }
    return bytes;
}

void label(QByteArray &out, int row, int column, const QString &text)
{
    const QByteArray bytes = labelBytes(text);
    cellHead(out, kLabel, 6 + 2 + int(bytes.size()), row, column);
    put16(out, quint16(bytes.size()));
    out.append(bytes);
}

void number(QByteArray &out, int row, int column, double value)
{
    cellHead(out, kNumber, 6 + 8, row, column);
    putDouble(out, value);
}

// RK keeps a 30-bit signed integer (bit 1 marks an integer).
const qint64 kRkMin = -(qint64(1) << 29);
const qint64 kRkMax = (qint64(1) << 29) - 1;

void integer(QByteArray &out, int row, int column, qint64 value)
{
    if (value < kRkMin || value > kRkMax) {
        number(out, row, column, double(value));
        return;
    }
    cellHead(out, kRk, 6 + 4, row, column);
    put32(out, quint32(qint32(value) * 4 + 2));
}

} // namespace

QList<ExportColumn> exportColumns(const DataSet *dataSet, const QList<ExportColumn> &given)
{
    QList<ExportColumn> out = given;
    if (out.isEmpty()) {
        for (Field *f : dataSet->fields())
            if (f->isVisible())
                out.append(ExportColumn{f->fieldName(), QString(), 0, true});
    }
    for (ExportColumn &c : out) {
        const Field *f = dataSet->fieldByName(c.field);
        if (c.caption.isEmpty())
            c.caption = f->displayLabel();
        if (c.width <= 0)
            c.width = f->displayWidth() > 0 ? f->displayWidth() : f->size();
    }
    return out;
}

QByteArray writeSylk(const DataSet *dataSet, const QList<ExportColumn> &columns)
{
    return inMemory([&](QIODevice &out) { writeSylk(out, dataSet, columns); });
}

bool writeSylk(QIODevice &device, const DataSet *dataSet, const QList<ExportColumn> &columns,
               const ExportProgress &progress, int total)
{
    const QList<Column> cols = resolve(dataSet, columns, true);
    Blocks out(device);
    QByteArray head = "ID;PNORVIK" + kCrLf;
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].spec->width > 0)
            head += "F;W" + QByteArray::number(c + 1) + ' ' + QByteArray::number(c + 1) + ' '
                    + QByteArray::number(cols[c].spec->width) + kCrLf;
    for (int c = 0; c < cols.size(); ++c)
        head += sylkCell(1, c + 1, sylkText(cols[c].spec->caption));
    out.put(head);
    // A cell is "C;Y<row>;X" written once per row, then what its column
    // keeps of it: "<column>;K<value>\r\n".
    std::vector<QByteArray> tags;
    for (int c = 0; c < cols.size(); ++c)
        tags.push_back(QByteArray::number(c + 1) + ";K");
    std::vector<ColumnCells> cells(size_t(cols.size()));
    std::vector<TextBytes> texts(size_t(cols.size()));
    const RowWalk rows(dataSet);
    char rowHead[32] = "C;Y";
    int r = 0;
    for (; rows.has(r); ++r) {
        char *end = std::to_chars(rowHead + 3, rowHead + sizeof rowHead - 2, r + 2).ptr;
        *end++ = ';';
        *end++ = 'X';
        const qsizetype rowHeadSize = end - rowHead;
        for (int c = 0; c < cols.size(); ++c) {
            const Field *field = cols[c].field;
            const CellBytes cell = cells[size_t(c)].at(dataSet, r, field->index(), [&](QByteArray &made) {
                if (dataSet->rowValue(r, field->index()).isNull())
                    return true;
                made += tags[size_t(c)];
                if (isNumeric(field))
                    made += numberCell(dataSet, r, field).toLatin1();
                else
                    texts[size_t(c)].append(made, cellText(dataSet, r, field), appendSylkText);
                made += kCrLf;
                return false;
            });
            if (!cell.null) {
                out.put(rowHead, rowHeadSize);
                out.put(cell);
            }
        }
        if (!out.pass())
            return false;
        if (progress && (r + 1) % kTellEvery == 0 && !progress(r + 1, total))
            return false;
    }
    out.put(QByteArrayView("E\r\n"));
    return out.pass(true) && (!progress || progress(r, r));
}

QByteArray writeHtmlTable(const DataSet *dataSet, const QList<ExportColumn> &columns, const QString &title)
{
    return inMemory([&](QIODevice &out) { writeHtmlTable(out, dataSet, columns, title); });
}

bool writeHtmlTable(QIODevice &device, const DataSet *dataSet, const QList<ExportColumn> &columns,
                    const QString &title, const ExportProgress &progress, int total)
{
    const QList<Column> cols = resolve(dataSet, columns, true);
    QString head = QStringLiteral("<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                  "charset=gbk\">\r\n<title>%1</title>\r\n</head>\r\n<body>\r\n"
                                  "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n<tr>")
                       .arg(title.toHtmlEscaped());
    for (const Column &c : cols)
        head += QStringLiteral("<th>%1</th>").arg(htmlEscape(c.spec->caption));
    head += QStringLiteral("</tr>\r\n");
    Blocks out(device);
    // GBK writes each character alone: the page is the same written a cell
    // at a time.
    out.put(toGbk(head));
    std::vector<ColumnCells> cells(size_t(cols.size()));
    std::vector<TextBytes> texts(size_t(cols.size()));
    const RowWalk rows(dataSet);
    int r = 0;
    for (; rows.has(r); ++r) {
        out.put(QByteArrayView("<tr>"));
        for (int c = 0; c < cols.size(); ++c) {
            const Field *field = cols[c].field;
            out.put(cells[size_t(c)].at(dataSet, r, field->index(), [&](QByteArray &made) {
                made += isNumeric(field) ? QByteArrayView("<td align=\"right\">") : QByteArrayView("<td>");
                texts[size_t(c)].append(made, cellText(dataSet, r, field),
                                        [](QByteArray &to, const QString &text) { to += toGbk(htmlEscape(text)); });
                made += QByteArrayView("</td>");
                return false;
            }));
        }
        out.put(QByteArrayView("</tr>\r\n"));
        if (!out.pass())
            return false;
        if (progress && (r + 1) % kTellEvery == 0 && !progress(r + 1, total))
            return false;
    }
    out.put(QByteArrayView("</table>\r\n</body>\r\n</html>\r\n"));
    return out.pass(true) && (!progress || progress(r, r));
}

QByteArray writeFixedText(const DataSet *dataSet, const QList<ExportColumn> &columns)
{
    const QList<Column> cols = resolve(dataSet, columns, true);
    const int rows = rowCount(dataSet);
    // Widths in bytes: a Chinese character takes two columns of a text
    // editor, as it takes two bytes.
    QList<QList<QByteArray>> lines;
    QList<qsizetype> widths;
    QList<QByteArray> header;
    for (const Column &c : cols) {
        header.append(toGbk(c.spec->caption));
        widths.append(std::max<qsizetype>(c.spec->width, header.last().size()));
    }
    lines.append(header);
    for (int r = 0; r < rows; ++r) {
        QList<QByteArray> line;
        for (int c = 0; c < cols.size(); ++c) {
            line.append(toGbk(cellText(dataSet, r, cols[c].field)));
            widths[c] = std::max(widths[c], line.last().size());
        }
        lines.append(line);
    }
    QByteArray out;
    for (int i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> &line = lines[i];
        QByteArray text;
        for (int c = 0; c < line.size(); ++c) {
            const bool right = i > 0 && isNumeric(cols[c].field);
            const QByteArray pad(widths[c] - line[c].size(), ' ');
            text += right ? pad + line[c] : line[c] + pad;
            if (c + 1 < line.size())
                text += ' ';
        }
        while (text.endsWith(' '))
            text.chop(1);
        out += text + kCrLf;
    }
    return out;
}

QByteArray writeBiff(const DataSet *dataSet, const QList<ExportColumn> &columns)
{
    const QList<Column> cols = resolve(dataSet, columns, false);
    QByteArray out;
    QByteArray bof;
    put16(bof, 0x0000);     // version
    put16(bof, 0x0010);     // worksheet
    put32(bof, 0);
    record(out, kBof, bof);
    for (int c = 0; c < cols.size(); ++c)
        label(out, 0, c, cols[c].spec->caption);
    const int rows = rowCount(dataSet);
    out.reserve(out.size() + qsizetype(rows) * cols.size() * 24);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols.size(); ++c) {
            const Field *field = cols[c].field;
            const QVariant value = dataSet->rowValue(r, field->index());
            switch (field->dataType()) {
            case FieldType::Integer:
                integer(out, r + 1, c, value.toLongLong());
                break;
            case FieldType::Float:
            case FieldType::Currency:
                number(out, r + 1, c, value.isNull() ? 0.0 : numberCell(dataSet, r, field).toDouble());
                break;
            default:
                label(out, r + 1, c, cellText(dataSet, r, field));
            }
        }
    }
    record(out, kEof, QByteArray());
    return out;
}
