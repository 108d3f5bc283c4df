#include "ExportWriters.h"

#include "Decimal.h"

#include "DataSet.h"
#include "TextCodec.h"

#include <QBuffer>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <unordered_map>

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
struct Cell
{
    bool null = true;
    QByteArray bytes;
};

// A column's cells as written, made once per value held: a month of lines
// repeats its days, names, units and bills row after row. A cell's text
// and null-ness follow from its value alone, so the cell's identity in the
// data set names it (a negative type keeps those names apart); else its
// exact value (rowExactValue()) does, a text by its shared characters,
// kept alive by the entry so that no other text takes their place. A
// column whose values seldom repeat (amounts) stops keeping them.
class ColumnCells
{
public:
    template <typename Make>
    const Cell &at(const DataSet *dataSet, int row, int index, const Make &make)
    {
        if (!m_keeping) {
            make(m_scratch);
            return m_scratch;
        }
        // A cell's identity names its value without making it; the edited
        // row and variants kept as they are go by their exact value.
        QVariant value;
        std::optional<Key> key;
        std::pair<quint8, qint64> identity;
        if (dataSet->rowIdentity(row, index, &identity)) {
            key = Key{identity.second, -1 - int(identity.first), false};
        } else {
            value = dataSet->rowExactValue(row, index);
            key = keyOf(value);
        }
        if (!key) {
            make(m_scratch);
            return m_scratch;
        }
        ++m_looks;
        // Lists in groups (a detail by item) repeat the cell above: that one
        // first, without a look through all the column's cells. Its entry
        // stays while the column keeps any.
        if (m_last && *key == m_lastKey)
            return *m_last;
        const auto [at, made] = m_cells.try_emplace(*key);
        if (made) {
            make(at->second.cell);
            at->second.held = std::move(value);
            if (++m_misses * 2 > kJudgeAfter || m_cells.size() > kMostKept) {
                // Seldom the same: the look costs more than it saves.
                m_keeping = false;
                m_last = nullptr;
                m_scratch = std::move(at->second.cell);
                m_cells.clear();
                return m_scratch;
            }
            if (m_looks >= kJudgeAfter)
                m_looks = m_misses = 0;
        }
        m_lastKey = *key;
        m_last = &at->second.cell;
        return at->second.cell;
    }

private:
    static constexpr int kJudgeAfter = 4096;
    static constexpr size_t kMostKept = size_t(1) << 18;
    struct Key
    {
        qint64 bits;
        int type;
        bool null;
        bool operator==(const Key &o) const { return bits == o.bits && type == o.type && null == o.null; }
    };
    struct KeyHash
    {
        size_t operator()(const Key &k) const
        {
            return size_t(quint64(k.bits) * 0x9E3779B97F4A7C15ULL) ^ size_t(k.type) ^ (k.null ? 0x5555 : 0);
        }
    };
    struct Entry
    {
        Cell cell;
        QVariant held;
    };
    // The value's name: equal names, equal values. None for the kinds not
    // named here.
    static std::optional<Key> keyOf(const QVariant &value)
    {
        const int type = value.typeId();
        if (value.isNull())
            return Key{0, type, true};
        const void *data = value.constData();
        switch (type) {
        case QMetaType::QString:
            return Key{qint64(quintptr(static_cast<const QString *>(data)->constData())), type, false};
        case QMetaType::LongLong:
            return Key{*static_cast<const qlonglong *>(data), type, false};
        case QMetaType::Int:
            return Key{*static_cast<const int *>(data), type, false};
        case QMetaType::Bool:
            return Key{*static_cast<const bool *>(data) ? 1 : 0, type, false};
        case QMetaType::QDate:
            return Key{static_cast<const QDate *>(data)->toJulianDay(), type, false};
        case QMetaType::Double: {
            qint64 bits;
            std::memcpy(&bits, data, sizeof bits);
            return Key{bits, type, false};
        }
        default:
            if (value.metaType() == QMetaType::fromType<Decimal>())
                return Key{static_cast<const Decimal *>(data)->units(), type, false};
            return std::nullopt;
        }
    }

    std::unordered_map<Key, Entry, KeyHash> m_cells;
    Key m_lastKey{};
    const Cell *m_last = nullptr;       // the entry of m_lastKey
    Cell m_scratch;
    bool m_keeping = true;
    int m_looks = 0;
    int m_misses = 0;
};

// The bytes of a file gathered a block at a time before they go to the
// device: a month's sheet is never whole in memory.
class Blocks
{
public:
    explicit Blocks(QIODevice &device) : m_device(device) { m_block.reserve(kBlock + 4096); }

    QByteArray &bytes() { return m_block; }
    // False once the device took less than it was given.
    bool pass(bool all = false)
    {
        if (m_ok && (all || m_block.size() >= kBlock) && !m_block.isEmpty()) {
            m_ok = m_device.write(m_block) == m_block.size();
            m_block.truncate(0);
        }
        return m_ok;
    }

private:
    static constexpr qsizetype kBlock = qsizetype(1) << 20;
    QIODevice &m_device;
    QByteArray m_block;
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

QByteArray sylkText(const QString &text)
{
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char(';');
    });
    QByteArray out;
    const QByteArray bytes = plain ? toGbk(text) : [&] {
        QString t = text;
        t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        t.replace(QLatin1Char(';'), QStringLiteral(";;"));
        return toGbk(t);
    }();
    out.reserve(bytes.size() + 2);
    out += '"';
    out += bytes;
    out += '"';
    return out;
}

// A cell appended to the sheet, without a text made for each part: an
// export writes a month of lines.
void appendSylkCell(QByteArray &out, int row, int column, const QByteArray &value)
{
    char head[48];
    char *at = head;
    const auto put = [&at](const char *text) {
        while (*text)
            *at++ = *text++;
    };
    put("C;Y");
    at = std::to_chars(at, head + sizeof head, row).ptr;
    put(";X");
    at = std::to_chars(at, head + sizeof head, column).ptr;
    put(";K");
    out.append(head, at - head);
    out += value;
    out += kCrLf;
}

QByteArray sylkCell(int row, int column, const QByteArray &value)
{
    QByteArray out;
    appendSylkCell(out, row, column, value);
    return out;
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

QByteArray cellHead(int row, int column)
{
    QByteArray d;
    put16(d, quint16(row));
    put16(d, quint16(column));
    put16(d, 0);        // format index
    return d;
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
    QByteArray d = cellHead(row, column);
    put16(d, quint16(bytes.size()));
    d.append(bytes);
    record(out, kLabel, d);
}

void number(QByteArray &out, int row, int column, double value)
{
    QByteArray d = cellHead(row, column);
    putDouble(d, value);
    record(out, kNumber, d);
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
    QByteArray d = cellHead(row, column);
    put32(d, quint32(qint32(value) * 4 + 2));
    record(out, kRk, d);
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
    Blocks blocks(device);
    QByteArray &out = blocks.bytes();
    out += "ID;PNORVIK" + kCrLf;
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].spec->width > 0)
            out += "F;W" + QByteArray::number(c + 1) + ' ' + QByteArray::number(c + 1) + ' '
                   + QByteArray::number(cols[c].spec->width) + kCrLf;
    for (int c = 0; c < cols.size(); ++c)
        out += sylkCell(1, c + 1, sylkText(cols[c].spec->caption));
    std::vector<ColumnCells> cells(size_t(cols.size()));
    const RowWalk rows(dataSet);
    int r = 0;
    for (; rows.has(r); ++r) {
        for (int c = 0; c < cols.size(); ++c) {
            const Field *field = cols[c].field;
            const Cell &cell = cells[size_t(c)].at(dataSet, r, field->index(), [&](Cell &made) {
                made.null = dataSet->rowValue(r, field->index()).isNull();
                made.bytes = made.null ? QByteArray()
                             : isNumeric(field) ? numberCell(dataSet, r, field).toLatin1()
                                                : sylkText(cellText(dataSet, r, field));
            });
            if (!cell.null)
                appendSylkCell(out, r + 2, c + 1, cell.bytes);
        }
        if (!blocks.pass())
            return false;
        if (progress && (r + 1) % kTellEvery == 0 && !progress(r + 1, total))
            return false;
    }
    out += "E";
    out += kCrLf;
    return blocks.pass(true) && (!progress || progress(r, r));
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
    Blocks blocks(device);
    QByteArray &out = blocks.bytes();
    // GBK writes each character alone: the page is the same written a cell
    // at a time.
    out += toGbk(head);
    std::vector<ColumnCells> cells(size_t(cols.size()));
    const RowWalk rows(dataSet);
    int r = 0;
    for (; rows.has(r); ++r) {
        out += "<tr>";
        for (int c = 0; c < cols.size(); ++c) {
            const Field *field = cols[c].field;
            out += cells[size_t(c)].at(dataSet, r, field->index(), [&](Cell &made) {
                made.null = false;
                made.bytes = toGbk((isNumeric(field) ? QStringLiteral("<td align=\"right\">%1</td>")
                                                     : QStringLiteral("<td>%1</td>"))
                                       .arg(htmlEscape(cellText(dataSet, r, field))));
            }).bytes;
        }
        out += "</tr>\r\n";
        if (!blocks.pass())
            return false;
        if (progress && (r + 1) % kTellEvery == 0 && !progress(r + 1, total))
            return false;
    }
    out += "</table>\r\n</body>\r\n</html>\r\n";
    return blocks.pass(true) && (!progress || progress(r, r));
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
