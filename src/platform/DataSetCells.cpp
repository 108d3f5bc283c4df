/*
 * Keeps a table by columns, each cell a kind and a 64-bit word: the value itself for numbers, days
 * and times, or a place in a side list for texts, text bytes and other variants. A column has one
 * kind for all its rows until a second arrives, then one per row. Writes fetch their column
 * through writable(), which copies one that is shared. Rows come as variants, through RowWriter or
 * from another table, and get() turns a cell back into a variant. A RowWriter may owe empty cells
 * at the end of short rows, so it must be gone before the columns are read.
 */
#include "DataSetCells.h"

#include "Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// A power of two tied to the shift in textId(): the top 10 of 64 bits give a slot from 0 to 1023.
// Change both together.
constexpr size_t kRecent = 1024;

// A date and time of the local zone or UTC as its day and milliseconds
// into it: the day shifted past the 27 bits a day's milliseconds take.
constexpr int kDayShift = 27;

// Leaves `bits` untouched and returns false for a time that does not fit; encode() then reports
// failure and the whole variant is kept instead.
bool packTime(const QDateTime &time, qint64 *bits)
{
    if (!time.isValid())
        return false;
    const qint64 day = time.date().toJulianDay();
    // A day under 2^35 shifted by 27 stays below 2^62, so the packed word is never negative and
    // the shift back gives the day exactly.
    if (day < 0 || day >= (qint64(1) << 35))
        return false;
    *bits = day << kDayShift | time.time().msecsSinceStartOfDay();
    return true;
}

// The reverse of packTime(): one second into day 2460000 was packed as 2460000 * 2^27 + 1000, so
// the low 27 bits give 1000 and the rest the day. The zone is not in the word; the cell's kind
// tells it.
QDateTime unpackTime(qint64 bits, Qt::TimeSpec spec)
{
    return QDateTime(QDate::fromJulianDay(bits >> kDayShift),
                     QTime::fromMSecsSinceStartOfDay(int(bits & ((qint64(1) << kDayShift) - 1))), spec);
}

constexpr qint64 kTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
// A change of Scale stops the build here. The cases of divideByTen() follow the same range of
// steps and must be changed with the table.
static_assert(std::size(kTen) == Decimal::Scale + 1);

// units / 10^step by a constant divisor, as the steps are few.
inline qint64 divideByTen(qint64 units, int step)
{
    switch (step) {
    case 0:
        return units;
    case 1:
        return units / 10;
    case 2:
        return units / 100;
    case 3:
        return units / 1000;
    case 4:
        return units / 10000;
    case 5:
        return units / 100000;
    // Step 6, the highest kTen has. The division cuts off a remainder, so numberBits() multiplies
    // back to see whether the step fits.
    default:
        return units / 1000000;
    }
}

} // namespace

// A column's texts by their UTF-8 bytes: an open table naming a text of
// the column per slot. A slot holds the first 16 bytes of its text, so a
// short text (a key, a day, a name of a few characters) is found by two
// words compared in the slot alone; the bytes of a longer one are kept
// apart. The index is given up when the column's first looks all miss
// (each text its own) or when it is full and most looks missed; a full
// index that serves keeps what it holds.
struct DataSetCells::Column::Utf8Index
{
    // Looks to be made before the index may be judged useless; fewer would say little about
    // whether texts repeat.
    static constexpr size_t kFirstLook = 4096;
    // The most texts the index takes, so that a column of many different texts does not grow it
    // without end.
    static constexpr size_t kMost = size_t(1) << 16;
    static constexpr size_t kHead = 16;
    // A text's first bytes, zero after its end, and its length.
    struct Head
    {
        quint64 w0 = 0;
        quint64 w1 = 0;
        quint32 length = 0;

        Head() = default;
        Head(const char *utf8, size_t size) : length(quint32(size))
        {
            // Zeroed first so that two equal short texts have equal words. The length is compared
            // too, which keeps a text apart from the same text followed by zero bytes.
            char bytes[kHead] = {};
            std::memcpy(bytes, utf8, std::min(size, kHead));
            std::memcpy(&w0, bytes, 8);
            std::memcpy(&w1, bytes + 8, 8);
        }
        bool operator==(const Head &o) const { return w0 == o.w0 && w1 == o.w1 && length == o.length; }
        // Up to 16 bytes the two words and the length decide equality alone, and nothing is put in
        // `keys`.
        bool whole() const { return length <= kHead; }
        quint32 hash(const char *utf8) const
        {
            if (!whole())
                return quint32(qHashBits(utf8, length));
            // Both words and the length are mixed, and the high half is folded into the low one
            // because find() takes its first slot from the low bits.
            quint64 h = (w0 ^ (w1 * 0x9E3779B97F4A7C15ULL) ^ length) * 0xFF51AFD7ED558CCDULL;
            return quint32(h ^ (h >> 32));
        }
    };
    struct Slot
    {
        Head head;
        quint32 hash = 0;
        quint32 id = 0;     // the text's place plus one; 0 an empty slot
        quint32 key = 0;    // a longer text: where its bytes start in `keys`
    };
    std::vector<Slot> table;
    std::string keys;       // the bytes of the longer texts
    // Filled slots of `table`; add() grows the table by it, and with `seen` it shows how often
    // looks miss.
    size_t count = 0;
    // Looks made in the table by utf8Cell(). Those answered by `recent` are left out, so a run of
    // one text counts once.
    size_t seen = 0;
    bool indexing = true;
    // The text found or kept last: the rows of one bill repeat it.
    bool hasRecent = false;
    // A copy and not a pointer, as a growing table moves its slots.
    Slot recent;
    // Without the index: where the bytes of the text before start, shared
    // by the rows of one bill.
    qint64 last = -1;

    bool same(const Slot &slot, const Head &head, const char *utf8) const
    {
        // The heads hold the lengths, so they must match before head.length bytes are read from
        // `keys`.
        return slot.head == head && (head.whole() || std::memcmp(keys.data() + slot.key, utf8, head.length) == 0);
    }
    // The slot of the text, or the empty slot where it belongs.
    Slot &find(const Head &head, quint32 hash, const char *utf8)
    {
        // The table's size is a power of two, 1024 and then doubled, so the mask stands for a
        // modulo.
        const size_t mask = table.size() - 1;
        // Steps on to the next slot, round the end, until a match or an empty slot. It ends
        // because add() leaves at least half of the slots empty.
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = table[i];
            if (slot.id == 0 || (slot.hash == hash && same(slot, head, utf8)))
                return slot;
        }
    }
    // Fills the empty slot; returns what it holds, the table grown after.
    Slot add(Slot &empty, const Head &head, quint32 hash, const char *utf8, quint32 id)
    {
        empty.head = head;
        empty.hash = hash;
        empty.id = id + 1;
        empty.key = 0;
        if (!head.whole()) {
            empty.key = quint32(keys.size());
            keys.append(utf8, head.length);
        }
        // Taken before the table may grow, since `empty` refers into the old table and is gone
        // after that.
        const Slot added = empty;
        // Grows once more than half is filled: in a table of 1024 the 513th text makes it 2048.
        if (++count * 2 > table.size()) {
            std::vector<Slot> old(table.size() * 2);
            // After the swap `old` has the filled slots and `table` the larger empty one.
            old.swap(table);
            const size_t mask = table.size() - 1;
            for (const Slot &s : old) {
                if (s.id == 0)
                    continue;
                // The stored hash is enough to place a slot again. The texts differ already, so
                // none are compared, and the offsets into `keys` stay right.
                size_t i = s.hash & mask;
                while (table[i].id != 0)
                    i = (i + 1) & mask;
                table[i] = s;
            }
        }
        return added;
    }
    // Ends the index for this column; nothing here turns it on again. References into the table
    // are dead afterwards.
    void stop()
    {
        indexing = false;
        hasRecent = false;
        table = {};
        keys = {};
    }
};

// Defined here because destroying the unique_ptr to Utf8Index needs the complete type.
DataSetCells::Column::Column() = default;
DataSetCells::Column::~Column() = default;

// Kept bytes read within the same fill of a column never go stale: texts
// are only ever added to a column.
std::pair<quint8, qint64> DataSetCells::Column::utf8Cell(const char *utf8, size_t length)
{
    if (!this->utf8)
        this->utf8 = std::make_unique<Utf8Index>();
    // Two ways from here: while indexing, a text becomes a place in `texts`; after the index is
    // given up, it becomes a start in `bytes`. The caller must push the returned kind and word
    // together.
    Utf8Index &index = *this->utf8;
    if (index.indexing) {
        const Utf8Index::Head head(utf8, length);
        // The lines of one bill repeat its number: that alone does not
        // make the texts of a column repeat.
        if (index.hasRecent && index.same(index.recent, head, utf8))
            return {Text, index.recent.id - 1};
        ++index.seen;
        if (index.table.empty())
            index.table.resize(1024);
        const quint32 hash = head.hash(utf8);
        Utf8Index::Slot &slot = index.find(head, hash, utf8);
        // Found: the text is already in `texts`, so the cell names that one and no string is made.
        if (slot.id != 0) {
            index.hasRecent = true;
            index.recent = slot;
            return {Text, slot.id - 1};
        }
        // Gives up when fewer than one look in 32 was not a new text. At 4096 looks with 3969
        // texts indexed, 127 * 32 = 4064 is under 4096 and the index goes; with 3968 it is 4096
        // and the index stays.
        const bool ownTexts = index.seen >= Utf8Index::kFirstLook && (index.seen - index.count) * 32 < index.seen;
        // A full index goes when its texts make up more than half of the looks: with 65536 texts,
        // at 131071 looks it is dropped, at 131072 it stays.
        if (ownTexts || (index.count >= Utf8Index::kMost && index.count * 2 > index.seen)) {
            // Frees the table `slot` refers into, so this branch must not touch `slot` again. The
            // text itself is kept as bytes further down.
            index.stop();
            keepTextsAsBytes();
        } else {
            texts.push_back(QString::fromUtf8(utf8, qsizetype(length)));
            const auto id = quint32(texts.size() - 1);
            // A full index that stays takes no new text: this one goes into `texts` without a
            // slot, and `recent` keeps naming the earlier text.
            if (index.count < Utf8Index::kMost) {
                index.recent = index.add(slot, head, hash, utf8, id);
                index.hasRecent = true;
            }
            return {Text, id};
        }
    }
    // Only the text just before is compared, so equal texts in a run share one start and a later
    // repeat gets bytes of its own.
    if (index.last < 0 || bytesAt(index.last) != std::string_view(utf8, length))
        index.last = keepBytes(utf8, length);
    return {Utf8, index.last};
}

// Adds a length and the bytes after it, and returns where the length starts. That start is the
// word of a Utf8 cell. The buffer may move, so views from bytesAt() must not be held over this
// call.
qint64 DataSetCells::Column::keepBytes(const char *utf8, size_t length)
{
    const auto at = qint64(bytes.size());
    // The length seven bits a byte, the last without the high bit.
    char head[10];
    size_t n = 0;
    size_t rest = length;
    // Runs at least once, so an empty text still gets its length byte. A length of 300 is written
    // as 0xAC, 0x02: the low seven bits 44 with the high bit set, then 2.
    do {
        head[n] = char(rest & 0x7f);
        rest >>= 7;
        if (rest)
            head[n] = char(head[n] | 0x80);
        ++n;
    } while (rest);
    bytes.append(head, n);
    bytes.append(utf8, length);
    return at;
}

// The view points into `bytes` and is good only until more bytes are added. `at` must be a start
// that keepBytes() returned.
std::string_view DataSetCells::Column::bytesAt(qint64 at) const
{
    const char *p = bytes.data() + at;
    size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = quint8(*p++);
        // For 0xAC, 0x02 this adds 44 and then 2 << 7 = 256, giving 300.
        length |= size_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            break;
    }
    return {p, length};
}

// Makes a new string on every call, unlike a Text cell, whose string is held by the column.
QString DataSetCells::Column::bytesText(qint64 at) const
{
    const std::string_view text = bytesAt(at);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The texts the index made before it found them each their own (an empty
// text stays in the list: its bytes would read back as another string).
void DataSetCells::Column::keepTextsAsBytes()
{
    // Works only on a column whose cells are all texts. Otherwise the earlier cells stay as they
    // are and the new Utf8 cells stand beside them.
    if (mixed || only != Text)
        return;
    // Checked for all rows before a single word is changed, so the column is never left half
    // converted.
    for (size_t i = 0; i < size(); ++i)
        if (texts[size_t(bits[i])].isEmpty())
            return;
    // One start per place in `texts`, -1 until its bytes are written, so rows that shared a text
    // share its bytes too.
    std::vector<qint64> kept(texts.size(), -1);
    for (size_t i = 0; i < size(); ++i) {
        qint64 &at = kept[size_t(bits[i])];
        if (at < 0) {
            const QByteArray utf8 = texts[size_t(bits[i])].toUtf8();
            at = keepBytes(utf8.constData(), size_t(utf8.size()));
        }
        bits.set(i, at);
    }
    // Set last, once every word is a start in `bytes`. The list of texts is left alone.
    only = Utf8;
}

// Enters a text the column already has under its UTF-8 bytes, so that utf8Cell() later finds it
// instead of making a second string. It does not count as a look.
void DataSetCells::Column::indexText(quint32 id)
{
    const QString &text = texts[id];
    if (text.isEmpty())
        return;
    if (!utf8)
        utf8 = std::make_unique<Utf8Index>();
    Utf8Index &index = *utf8;
    if (!index.indexing || index.count >= Utf8Index::kMost)
        return;
    if (index.table.empty())
        index.table.resize(1024);
    const std::string bytes = text.toStdString();
    const Utf8Index::Head head(bytes.data(), bytes.size());
    const quint32 hash = head.hash(bytes.data());
    Utf8Index::Slot &slot = index.find(head, hash, bytes.data());
    // If the same bytes are indexed already, the first place stays and this one is not entered.
    if (slot.id == 0)
        index.add(slot, head, hash, bytes.data(), id);
}

// Indexes the texts of one row, so that the same texts read afterwards as UTF-8 name the ones this
// row has. A row out of range is ignored.
void DataSetCells::shareTexts(int row)
{
    if (row < 0 || row >= m_rows)
        return;
    for (int c = 0; c < width(); ++c) {
        Column &column = writable(c);
        if (column.kind(size_t(row)) == Text)
            column.indexText(quint32(column.bits[size_t(row)]));
    }
}

// The UTF-8 index is not copied: the places in the words stay right without it, and the copy
// builds its own when it next reads UTF-8.
DataSetCells::Column::Column(const Column &other)
    : only(other.only), mixed(other.mixed), kinds(other.kinds), step(other.step), bits(other.bits),
      texts(other.texts), nullText(other.nullText), emptyText(other.emptyText), bytes(other.bytes),
      others(other.others)
{
    // The remembered addresses hold for the copy as well, because its strings share their blocks
    // with the originals.
    if (other.recent) {
        recent = std::make_unique<Recent[]>(kRecent);
        std::copy(other.recent.get(), other.recent.get() + kRecent, recent.get());
    }
}

// Puts new columns in place of the old ones rather than emptying them, so another holder of an old
// column keeps its data.
void DataSetCells::reset(int width)
{
    m_columns.clear();
    m_columns.reserve(size_t(width));
    for (int c = 0; c < width; ++c)
        m_columns.push_back(std::make_shared<Column>());
    m_rows = 0;
}

void DataSetCells::reserve(int rows)
{
    for (int c = 0; c < width(); ++c) {
        Column &column = writable(c);
        // A column of one kind has no kinds per row to make room for; mix() later takes the
        // capacity from `bits`.
        if (column.mixed)
            column.kinds.reserve(size_t(rows));
        column.bits.reserve(size_t(rows));
    }
}

void DataSetCells::setWidth(int width)
{
    if (width < this->width()) {
        m_columns.resize(size_t(std::max(width, 0)));
        return;
    }
    while (this->width() < width) {
        auto column = std::make_shared<Column>();
        // Every column must have one word per row, so a new one starts with as many as the table
        // has rows.
        column->bits.assign(size_t(m_rows), 0);
        m_columns.push_back(std::move(column));
    }
}

DataSetCells::Column &DataSetCells::writable(int column)
{
    std::shared_ptr<Column> &held = m_columns[size_t(column)];
    // A column someone else also holds is copied before it is changed, or the other holder would
    // see the write. References got before such a copy still name the old column.
    if (held.use_count() > 1)
        held = std::make_shared<Column>(*held);
    return *held;
}

// Returns the text's place in `texts`, adding it if needed. Without comparing characters it knows
// a text again only by the address of its block, so equal texts in different blocks are kept
// twice.
quint32 DataSetCells::Column::textId(const QString &text, bool take)
{
    if (text.isEmpty()) {
        // The null text and the empty one stay apart.
        quint32 &kept = text.isNull() ? nullText : emptyText;
        // UINT32_MAX means not stored yet. The null and the empty text each get one place for the
        // whole column.
        if (kept == UINT32_MAX) {
            kept = quint32(texts.size());
            texts.push_back(text);
        }
        return kept;
    }
    // A block the column holds stays alive, so its address names it.
    const void *block = const_cast<QString &>(text).data_ptr().d_ptr();
    Recent *slot = nullptr;
    // A string without a block of its own, such as one over a literal, has no address to go by and
    // is added each time.
    if (block) {
        if (!recent)
            recent = std::make_unique<Recent[]>(kRecent);
        // Drops the low four bits, which alignment makes alike, and takes the top ten of the
        // product. Two blocks falling on one slot only push each other out, which costs a second
        // copy of a text.
        slot = &recent[(quintptr(block) >> 4) * 0x9E3779B97F4A7C15ULL >> 54];
        if (slot->block == block)
            return slot->id;
    }
    // Moving hands over the block itself, so the address read above still names it. On a hit
    // above, the caller's text is not emptied.
    if (take)
        texts.push_back(std::move(const_cast<QString &>(text)));
    else
        texts.push_back(text);
    const auto id = quint32(texts.size() - 1);
    if (slot)
        *slot = {block, id};
    return id;
}

void DataSetCells::Column::mix()
{
    // The rows so far all had the kind `only`, so each is given it before kinds are read per row.
    kinds.assign(size(), only);
    kinds.reserve(bits.capacity());
    mixed = true;
}

// The word as callers know it: a Number is brought back to full units, as 125 at step 5 gives
// 12500000, and other kinds are returned unchanged.
qint64 DataSetCells::Column::units(size_t at) const
{
    const qint64 b = bits[at];
    return step > 0 && kind(at) == Number ? b * kTen[step] : b;
}

// The bits of a Number cell of `units`: when the column's step does not
// divide them, its Number cells are first held again at a lower step.
qint64 DataSetCells::Column::numberBits(qint64 units)
{
    // No number yet: starts at the highest step, which gives the smallest words, and comes down as
    // numbers need it.
    if (step < 0)
        step = Decimal::Scale;
    qint64 held = divideByTen(units, step);
    if (held * kTen[step] == units)
        return held;
    int lower = step - 1;
    // Ends at step 0 at the latest, as 1 divides everything. A column at step 0 has already
    // returned above, so `lower` does not start below zero.
    while (units % kTen[lower] != 0)
        --lower;
    // With 12000000 held as 12 at step 6, the number 12500000 needs step 5: the factor is 10, the
    // 12 becomes 120 and the new word is 125.
    const qint64 factor = kTen[step - lower];
    for (size_t i = 0; i < size(); ++i)
        if (kind(i) == Number)
            bits.set(i, bits[i] * factor);
    step = lower;
    return divideByTen(units, step);
}

void DataSetCells::Column::write(size_t at, quint8 k, qint64 value)
{
    // Done before the kind is set, because numberBits() multiplies the words of Number cells and
    // this cell's old word may be something else, such as a text's place.
    if (k == Number)
        value = numberBits(value);
    setKind(at, k);
    bits.set(at, value);
}

void DataSetCells::Column::pushEmpty(size_t count)
{
    if (count == 0)
        return;
    // Comes before the test of `mixed`, as taking in a second kind can change it.
    admit(Invalid);
    if (mixed)
        kinds.append(count, Invalid);
    bits.appendZeros(count);
}

void DataSetCells::Column::insert(size_t at, quint8 k, qint64 value)
{
    // `value` is in full units. The cells already here may be rescaled, so this must come before
    // the new cell is among them.
    if (k == Number)
        value = numberBits(value);
    admit(k);
    if (mixed)
        kinds.insert(at, k);
    bits.insert(at, value);
}

// `take`: the value is the caller's own to empty (a text is moved out).
bool DataSetCells::Column::encode(const QVariant &value, bool take, quint8 *kind, qint64 *bitsOut)
{
    if (!value.isValid()) {
        *kind = Invalid;
        *bitsOut = 0;
        return true;
    }
    const QMetaType type = value.metaType();
    const bool pointer = type.flags() & QMetaType::IsPointer;
    // A null pointer is a value of its type and not a missing one, so it goes on and is kept as a
    // variant.
    if (!pointer && value.isNull()) {
        *kind = TypedNull;
        *bitsOut = type.id();
        return true;
    }
    const void *data = value.constData();
    switch (type.id()) {
    case QMetaType::QString:
        *bitsOut = textId(*static_cast<const QString *>(data), take);
        *kind = Text;
        return true;
    case QMetaType::Double:
        // Copies the bit pattern, so a double comes back exactly, NaN and negative zero included.
        std::memcpy(bitsOut, data, sizeof(double));
        *kind = Real;
        return true;
    case QMetaType::LongLong:
        *bitsOut = *static_cast<const qlonglong *>(data);
        *kind = Whole;
        return true;
    case QMetaType::Int:
        *bitsOut = *static_cast<const int *>(data);
        *kind = Int;
        return true;
    case QMetaType::Bool:
        *bitsOut = *static_cast<const bool *>(data) ? 1 : 0;
        *kind = Bool;
        return true;
    case QMetaType::QDate:
        if (static_cast<const QDate *>(data)->isValid()) {
            *bitsOut = static_cast<const QDate *>(data)->toJulianDay();
            *kind = Day;
            return true;
        }
        // An invalid date has no day number to hold and goes to the variants.
        break;
    case QMetaType::QDateTime: {
        const auto *time = static_cast<const QDateTime *>(data);
        const Qt::TimeSpec spec = time->timeSpec();
        // A time with another offset or zone needs more than the word and the kind can say, so it
        // is not packed.
        if ((spec == Qt::LocalTime || spec == Qt::UTC) && packTime(*time, bitsOut)) {
            *kind = spec == Qt::UTC ? UtcTime : LocalTime;
            return true;
        }
        break;
    }
    default:
        // The id of Decimal is given at run time and cannot be a case label.
        if (type == QMetaType::fromType<Decimal>()) {
            *bitsOut = static_cast<const Decimal *>(data)->units();
            *kind = Number;
            return true;
        }
        break;
    }
    // `kind` and `bitsOut` are not to be read after this; put() and append() store the variant in
    // `others`.
    return false;
}

void DataSetCells::Column::put(size_t at, const QVariant &value, bool take)
{
    quint8 k;
    qint64 b;
    if (encode(value, take, &k, &b)) {
        write(at, k, b);
        return;
    }
    // Uses the cell's place again, so repeated writes do not lengthen `others`. This counts on no
    // other cell naming the same place.
    if (kind(at) == Other) {
        others[size_t(bits[at])] = value;
        return;
    }
    // The size before the push is the place the variant is about to take.
    write(at, Other, qint64(others.size()));
    others.push_back(value);
}

void DataSetCells::Column::append(const QVariant &value, bool take)
{
    quint8 k;
    qint64 b;
    if (encode(value, take, &k, &b)) {
        push(k, b);
        return;
    }
    push(Other, qint64(others.size()));
    others.push_back(value);
}

QVariant DataSetCells::Column::get(size_t at) const
{
    const qint64 b = bits[at];
    switch (kind(at)) {
    case Invalid:
        return QVariant();
    case TypedNull:
        // The word is the type's id, so the null comes back with the type it had.
        return b == QMetaType::QString ? QVariant(QMetaType::fromType<QString>()) : QVariant(QMetaType(int(b)));
    case Text:
        return QVariant(texts[size_t(b)]);
    case Number:
        // The same scaling as units(), as the word alone means nothing without the column's step.
        return QVariant::fromValue(Decimal::fromUnits(step > 0 ? b * kTen[step] : b));
    case Real: {
        double real;
        std::memcpy(&real, &b, sizeof(double));
        return QVariant(real);
    }
    case Whole:
        return QVariant(qlonglong(b));
    case Int:
        return QVariant(int(b));
    case Bool:
        return QVariant(b != 0);
    case Day:
        return QVariant(QDate::fromJulianDay(b));
    case LocalTime:
        return QVariant(unpackTime(b, Qt::LocalTime));
    case UtcTime:
        return QVariant(unpackTime(b, Qt::UTC));
    case Utf8:
        return QVariant(bytesText(b));
    default:
        return others[size_t(b)];
    }
}

// Checks its range and gives an invalid variant outside it. The typed readers below do not check,
// so their callers must pass a row and column that exist.
QVariant DataSetCells::value(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= width())
        return QVariant();
    return m_columns[size_t(column)]->get(size_t(row));
}

// Points into the column's list, so it is good only until a text is added or the column is
// replaced. A Utf8 cell gives nullptr, for ownText() to answer.
const QString *DataSetCells::text(int row, int column) const
{
    const Column &c = *m_columns[size_t(column)];
    return c.kind(size_t(row)) == Text ? &c.texts[size_t(c.bits[size_t(row)])] : nullptr;
}

bool DataSetCells::ownText(int row, int column, QString *text) const
{
    const Column &c = *m_columns[size_t(column)];
    if (c.kind(size_t(row)) != Utf8)
        return false;
    *text = c.bytesText(c.bits[size_t(row)]);
    return true;
}

bool DataSetCells::number(int row, int column, qint64 *units) const
{
    const Column &c = *m_columns[size_t(column)];
    if (c.kind(size_t(row)) != Number)
        return false;
    *units = c.units(size_t(row));
    return true;
}

bool DataSetCells::whole(int row, int column, qint64 *value) const
{
    const Column &c = *m_columns[size_t(column)];
    const quint8 k = c.kind(size_t(row));
    // An Int was widened when it was stored, so both kinds are read alike.
    if (k != Whole && k != Int)
        return false;
    *value = c.bits[size_t(row)];
    return true;
}

bool DataSetCells::real(int row, int column, double *value) const
{
    const Column &c = *m_columns[size_t(column)];
    if (c.kind(size_t(row)) != Real)
        return false;
    const qint64 bits = c.bits[size_t(row)];
    std::memcpy(value, &bits, sizeof(double));
    return true;
}

void DataSetCells::repeat(int column, int from, const std::vector<int> &places,
                          const std::vector<std::pair<quint8, qint64>> &cells)
{
    // Row from + i takes cells[places[i]]. A negative place or a kLeave cell leaves the row as it
    // is; other places must be inside `cells`.
    Column &c = writable(column);
    // Rows past the end of the table are left out, and a start past the end gives none.
    const size_t rows = std::min(places.size(), size_t(std::max(m_rows - from, 0)));
    // Each cell's bits as the column will hold them, its width, its
    // numbers' step and whether its kinds stay one, settled once for all
    // the cells before the rows: a column of a month takes a store a row.
    for (const auto &[kind, bits] : cells)
        if (kind == Number)
            c.numberBits(bits);
    // A second pass, because a later number may have lowered the step: for 12000000 and 12500000
    // the step ends at 5, and only then are the words 120 and 125 right.
    std::vector<std::pair<quint8, qint64>> held(cells);
    qint64 low = 0, high = 0;
    bool oneKind = !c.mixed;
    for (auto &[kind, bits] : held) {
        if (kind == kLeave)
            continue;
        if (kind == Number)
            bits = divideByTen(bits, c.step);
        low = std::min(low, bits);
        high = std::max(high, bits);
        oneKind = oneKind && kind == c.only;
    }
    // Makes room for the whole range once, which the unchecked setFitting() below depends on.
    c.bits.fitRange(low, high);
    bool any = false;
    for (size_t i = 0; i < rows && !any; ++i)
        any = places[i] >= 0 && held[size_t(places[i])].first != kLeave;
    // Leaves before mix(), so a column in which no row changes does not get a kind per row.
    if (!any)
        return;
    if (!oneKind && !c.mixed)
        c.mix();
    for (size_t i = 0; i < rows; ++i) {
        const int place = places[i];
        if (place < 0)
            continue;
        const auto &[kind, bits] = held[size_t(place)];
        if (kind == kLeave)
            continue;
        // In a column of one kind every cell written has that kind already, so only the word is
        // stored.
        if (c.mixed)
            c.kinds[size_t(from) + i] = kind;
        c.bits.setFitting(size_t(from) + i, bits);
    }
}

// True for a missing value of text type. A Text cell with the null string is another case and
// gives false.
bool DataSetCells::isNullText(int row, int column) const
{
    const Column &c = *m_columns[size_t(column)];
    return c.kind(size_t(row)) == TypedNull && c.bits[size_t(row)] == QMetaType::QString;
}

void DataSetCells::setValue(int row, int column, const QVariant &value)
{
    writable(column).put(size_t(row), value);
}

void DataSetCells::setNumbers(int column, int from, const std::vector<std::optional<qint64>> &units)
{
    Column &c = writable(column);
    // An entry without a number leaves its row alone. The units are full ones; write() scales them
    // to the column.
    for (size_t i = 0; i < units.size(); ++i)
        if (units[i])
            c.write(size_t(from) + i, Number, *units[i]);
}

void DataSetCells::setListed(int column, int from, const QList<QVariant> &values, const std::vector<int> &which)
{
    Column &c = writable(column);
    // Each value's kind and bits; kLeave for one kept as a variant, put
    // row by row.
    std::vector<std::pair<quint8, qint64>> encoded(size_t(values.size()), {kLeave, 0});
    for (qsizetype i = 0; i < values.size(); ++i) {
        quint8 kind;
        qint64 bits;
        // Encodes each listed value once, however many rows name it. A failure leaves kLeave,
        // which repeat() passes over.
        if (c.encode(values[i], false, &kind, &bits))
            encoded[size_t(i)] = {kind, bits};
    }
    const size_t rows = std::min(which.size(), size_t(std::max(m_rows - from, 0)));
    std::vector<int> places(which.begin(), which.begin() + qsizetype(rows));
    bool others = false;
    for (int &place : places) {
        // Places past the list become -1, since repeat() looks them up without a check.
        if (place >= int(encoded.size()))
            place = -1;
        others = others || (place >= 0 && encoded[size_t(place)].first == kLeave);
    }
    // repeat() fetches the column again, but it is no longer shared after writable() above, so `c`
    // still names the same one.
    repeat(column, from, places, encoded);
    // Each such row gets its own entry in `others`, which put() relies on when it overwrites one.
    if (others)
        for (size_t i = 0; i < rows; ++i)
            if (const int place = places[i]; place >= 0 && encoded[size_t(place)].first == kLeave)
                c.put(size_t(from) + i, values[place]);
}

void DataSetCells::clear(int row, int column)
{
    // Looked at before writable(), so that clearing an empty cell does not copy a shared column.
    if (m_columns[size_t(column)]->kind(size_t(row)) == Invalid)
        return;
    writable(column).write(size_t(row), Invalid, 0);
}

bool DataSetCells::hasValue(int row, int column) const
{
    return m_columns[size_t(column)]->kind(size_t(row)) != Invalid;
}

void DataSetCells::copyCell(int row, int column, const DataSetCells &from, int fromRow, int fromColumn)
{
    const Column &source = *from.m_columns[size_t(fromColumn)];
    const quint8 kind = source.kind(size_t(fromRow));
    switch (kind) {
    case Invalid:
    case TypedNull:
    case Number:
    case Real:
    case Whole:
    case Int:
    case Bool:
    case Day:
    case LocalTime:
    case UtcTime: {
        // These words mean the same in any column, apart from a Number: it goes by way of full
        // units, as the two columns may have different steps.
        writable(column).write(size_t(row), kind, source.units(size_t(fromRow)));
        return;
    }
    // Texts, text bytes and variants are places in the source's own lists, so the value is read
    // there and stored anew.
    default:
        setValue(row, column, from.value(fromRow, fromColumn));
    }
}

// A short list is filled up with empty cells and values past the last column are ignored, so the
// columns stay equally long.
void DataSetCells::appendRow(const QVariantList &values)
{
    const qsizetype given = values.size();
    for (int c = 0; c < width(); ++c) {
        Column &column = writable(c);
        if (c < given)
            column.append(values[c]);
        else
            column.push(Invalid, 0);
    }
    ++m_rows;
}

// Frees the memory of the indexes between fills. Indexing stays on, and the next UTF-8 text starts
// a new table; texts already held are not found by it.
void DataSetCells::settle()
{
    for (int c = 0; c < width(); ++c) {
        Column &column = writable(c);
        // An index that was given up is passed over, as its flag still tells appendRows() that the
        // texts hardly repeat.
        if (!column.utf8 || !column.utf8->indexing)
            continue;
        Column::Utf8Index &index = *column.utf8;
        index.table = {};
        index.keys = {};
        index.count = 0;
        // A longer recent text would be compared with its bytes in `keys`, which are gone.
        index.hasRecent = false;
    }
}

void DataSetCells::appendRows(const DataSetCells &from, int first, int count, TextPlaces &places)
{
    if (count <= 0)
        return;
    // `places` carries what was learned from one call to the next for the same source, and must
    // stay with this table, as it names places here. For a new source the places start over, while
    // the texts known by content remain.
    if (places.m_from != &from) {
        places.m_from = &from;
        places.m_places.assign(size_t(from.width()), {});
        places.m_byText.resize(size_t(from.width()));
    }
    // A column of texts each its own (a bill's number) is not looked up
    // past this many.
    constexpr qsizetype kMostLooked = qsizetype(1) << 16;
    const auto end = size_t(first) + size_t(count);
    for (int c = 0; c < width(); ++c) {
        Column &to = writable(c);
        if (c >= from.width()) {
            to.pushEmpty(size_t(count));
            continue;
        }
        const Column &source = *from.m_columns[size_t(c)];
        std::vector<quint32> &place = places.m_places[size_t(c)];
        QHash<QString, quint32> &byText = places.m_byText[size_t(c)];
        // The source may have gained texts since the last call. A place of 0 means not taken over
        // yet; otherwise it is the place here plus one.
        if (place.size() < source.texts.size()) {
            const size_t known = place.size();
            place.resize(source.texts.size(), 0);
            // Texts its reader found each its own (a bill's number) are
            // taken all as they are, without a look-up each; none when its
            // cells all hold their bytes instead.
            if (source.utf8 && !source.utf8->indexing && (source.mixed || source.only != Utf8)) {
                for (size_t i = known; i < source.texts.size(); ++i) {
                    to.texts.push_back(source.texts[i]);
                    place[i] = quint32(to.texts.size());
                }
            }
        }
        // At least doubles the room, so many small appends do not each move the whole column.
        if (to.bits.capacity() < to.size() + size_t(count))
            to.bits.reserve(std::max(to.size() + size_t(count), to.bits.capacity() * 2));
        // The bytes of the Utf8 cell before, as there and as here.
        qint64 lastFrom = -1, lastTo = -1;
        for (size_t r = size_t(first); r < end; ++r) {
            const quint8 k = source.kind(r);
            // Full units for a Number, as this column may have another step than the source.
            qint64 v = source.units(r);
            if (k == Text) {
                quint32 &id = place[size_t(v)];
                if (id == 0) {
                    const QString &text = source.texts[size_t(v)];
                    if (text.isEmpty()) {
                        // The hash takes a null and an empty string as equal, so these go to
                        // textId(), which keeps them apart.
                        id = to.textId(text, false) + 1;
                    } else if (const auto found = byText.constFind(text); found != byText.cend()) {
                        id = found.value() + 1;
                    } else {
                        to.texts.push_back(text);
                        id = quint32(to.texts.size());
                        // Past the limit a text is still added and its place remembered for this
                        // source, but it is no longer found by content.
                        if (byText.size() < kMostLooked)
                            byText.insert(text, id - 1);
                    }
                }
                v = id - 1;
            } else if (k == Utf8) {
                // A run of cells with one start in the source gets one start here as well.
                if (v != lastFrom) {
                    const std::string_view text = source.bytesAt(v);
                    lastFrom = v;
                    lastTo = to.keepBytes(text.data(), text.size());
                }
                v = lastTo;
            } else if (k == Other) {
                to.others.push_back(source.others[size_t(v)]);
                v = qint64(to.others.size() - 1);
            }
            to.push(k, v);
        }
    }
    m_rows += count;
}

void DataSetCells::appendRow(QVariantList &&values)
{
    const qsizetype given = values.size();
    // The list is ours alone, so its texts can be moved out of it.
    QVariant *cells = given ? values.data() : nullptr;
    for (int c = 0; c < width(); ++c) {
        Column &column = writable(c);
        // A text is moved only out of a variant that shares its data with nobody; otherwise
        // another variant would lose its text.
        if (c < given)
            column.append(cells[c], cells[c].isDetached());
        else
            column.push(Invalid, 0);
    }
    ++m_rows;
}

void DataSetCells::insertRow(int row, const QVariantList &values)
{
    for (int c = 0; c < width(); ++c) {
        Column &column = writable(c);
        // The empty cell goes in first, so put() then overwrites a row that exists. Columns past
        // the given values keep it.
        column.insert(size_t(row), Invalid, 0);
        if (c < values.size())
            column.put(size_t(row), values[c]);
    }
    ++m_rows;
}

// Removes only the cell's kind and word. What it named in `texts`, `bytes` or `others` stays,
// since taking it out would shift the places of other cells.
void DataSetCells::removeRow(int row)
{
    for (int c = 0; c < width(); ++c) {
        Column &column = writable(c);
        if (column.mixed)
            column.kinds.erase(size_t(row));
        column.bits.erase(size_t(row));
    }
    --m_rows;
}

QVariantList DataSetCells::row(int row) const
{
    QVariantList out;
    out.reserve(width());
    for (int c = 0; c < width(); ++c)
        out.append(m_columns[size_t(c)]->get(size_t(row)));
    return out;
}

void DataSetCells::setRow(int row, const QVariantList &values)
{
    // Columns past the given values are emptied, not left as they were.
    for (int c = 0; c < width(); ++c)
        writable(c).put(size_t(row), c < values.size() ? values[c] : QVariant());
}

// order[i] is the old row that comes to row i: {2, 0, 1} puts the last of three rows first. The
// row count is not touched, so `order` needs one valid entry per row.
void DataSetCells::reorder(const std::vector<int> &order)
{
    for (int c = 0; c < width(); ++c) {
        Column &column = writable(c);
        if (column.mixed) {
            Array<quint8> kinds;
            kinds.reserve(order.size());
            for (size_t i = 0; i < order.size(); ++i)
                kinds.push_back(column.kinds[size_t(order[i])]);
            column.kinds = std::move(kinds);
        }
        Packed bits = column.bits.emptyLike(order.size());
        for (size_t i = 0; i < order.size(); ++i)
            bits.push_back(column.bits[size_t(order[i])]);
        column.bits = std::move(bits);
    }
}

void DataSetCells::prefetch(int row, const QList<int> &columns) const
{
    if (row < 0 || row >= m_rows)
        return;
    // Asks for the kinds and words of all the columns first, so that these loads overlap and the
    // reads of the second loop wait less.
    for (int c : columns) {
        if (c < 0 || c >= width())
            continue;
        const Column &column = *m_columns[size_t(c)];
        if (column.mixed)
            __builtin_prefetch(&column.kinds[size_t(row)]);
        __builtin_prefetch(column.bits.address(size_t(row)));
    }
    // Plain reads of what arrived, then the texts' characters together.
    for (int c : columns) {
        if (c < 0 || c >= width())
            continue;
        const Column &column = *m_columns[size_t(c)];
        if (column.kind(size_t(row)) == Utf8)
            __builtin_prefetch(column.bytes.data() + column.bits[size_t(row)]);
        if (column.kind(size_t(row)) != Text)
            continue;
        const QString &text = column.texts[size_t(column.bits[size_t(row)])];
        const char *chars = reinterpret_cast<const char *>(text.constData());
        // The header of the string's block, with its reference count, lies before the characters;
        // a copy of the string touches it. A prefetch is only a hint and does not fail on an
        // address.
        __builtin_prefetch(chars - 16);
        __builtin_prefetch(chars);
    }
}

// --- RowWriter -----------------------------------------------------------------

DataSetCells::RowWriter::RowWriter(DataSetCells &cells) : m_cells(cells)
{
    // Plain pointers to columns made unshared here. The table must not be copied, resized or reset
    // while the writer is in use, or they would name the wrong columns.
    m_columns.reserve(size_t(cells.width()));
    for (int c = 0; c < cells.width(); ++c)
        m_columns.push_back(&cells.writable(c));
}

// Until this runs, the last columns may have fewer cells than the table has rows.
DataSetCells::RowWriter::~RowWriter()
{
    pad();
}

void DataSetCells::RowWriter::pad()
{
    // All the owed rows ended before the same column, so each column from there on gets the same
    // number of empty cells at once.
    if (m_owed > 0)
        for (size_t c = size_t(m_padFrom); c < m_columns.size(); ++c)
            m_columns[c]->pushEmpty(m_owed);
    m_owed = 0;
    // Larger than any column number, so no column counts as owing cells.
    m_padFrom = std::numeric_limits<int>::max();
}

void DataSetCells::RowWriter::text(QString &&text)
{
    Column &c = next();
    c.push(Text, c.textId(text, true));
}

void DataSetCells::RowWriter::text(const QString &text)
{
    Column &c = next();
    c.push(Text, c.textId(text, false));
}

void DataSetCells::RowWriter::text(const char *utf8, qsizetype length)
{
    Column &c = next();
    if (length <= 0) {
        // The empty text as a driver makes it, apart from the null one.
        c.push(Text, c.textId(QString::fromUtf8(utf8, length), true));
        return;
    }
    // The kind depends on whether the column still indexes its texts, so it is taken from the call
    // and not assumed.
    const auto [kind, bits] = c.utf8Cell(utf8, size_t(length));
    c.push(kind, bits);
}

void DataSetCells::RowWriter::text(const QString &text, quint32 &place)
{
    Column &c = next();
    Q_ASSERT(place <= c.texts.size());
    // The caller keeps `place` for one text of one column: 0 at first, then the place plus one.
    // Later rows then skip the look-up and do not read `text` at all.
    if (place == 0)
        place = c.textId(text, false) + 1;
    c.push(Text, place - 1);
}

void DataSetCells::RowWriter::text(const char *utf8, qsizetype length, quint32 &place)
{
    if (length <= 0 && place == 0) {
        // Held once by the column without a place: a place names bytes.
        text(QString::fromUtf8(utf8, length));
        return;
    }
    Column &c = next();
    // Here the place is a start in `bytes` plus one, so it must not be mixed up with one from the
    // overload for QString.
    if (place == 0)
        place = quint32(c.keepBytes(utf8, size_t(length)) + 1);
    c.push(Utf8, place - 1);
}

void DataSetCells::RowWriter::null(QMetaType type)
{
    // Without a valid type the cell is simply empty, as there is no id to bring back.
    next().push(type.isValid() ? TypedNull : Invalid, type.isValid() ? type.id() : 0);
}

void DataSetCells::RowWriter::nullOf(QMetaType::Type type)
{
    if (type == QMetaType::UnknownType)
        next().push(Invalid, 0);
    else
        next().push(TypedNull, type);
}

void DataSetCells::RowWriter::number(const Decimal &value)
{
    next().push(Number, value.units());
}

void DataSetCells::RowWriter::real(double value)
{
    qint64 bits;
    std::memcpy(&bits, &value, sizeof(double));
    next().push(Real, bits);
}

void DataSetCells::RowWriter::boolean(bool value)
{
    next().push(Bool, value ? 1 : 0);
}

void DataSetCells::RowWriter::day(const QDate &value)
{
    // An invalid date goes the way of any variant, and append() keeps it as one.
    if (!value.isValid()) {
        this->value(QVariant(value));
        return;
    }
    next().push(Day, value.toJulianDay());
}

void DataSetCells::RowWriter::dateTime(const QDateTime &value)
{
    // encode() decides whether the time can be packed or is kept as a variant.
    this->value(QVariant(value));
}

void DataSetCells::RowWriter::value(const QVariant &value)
{
    next().append(value);
}

void DataSetCells::RowWriter::endRow()
{
    if (m_next < int(m_columns.size())) {
        // Only one starting column is remembered, so rows that ended elsewhere are filled up
        // first. With five columns and two rows ending after three, m_padFrom is 3 and m_owed 2,
        // and pad() adds two cells to each of the last two columns.
        if (m_owed > 0 && m_next != m_padFrom)
            pad();
        m_padFrom = m_next;
        ++m_owed;
    }
    m_next = 0;
    ++m_cells.m_rows;
}

// --- TextCopy ------------------------------------------------------------------

DataSetCells::TextCopy::TextCopy(DataSetCells &to, int toColumn, const DataSetCells &from, int fromColumn, int longest)
    : m_to(to.writable(toColumn)), m_from(*from.m_columns[size_t(fromColumn)]), m_longest(longest),
      m_ids(m_from.texts.size(), 0)
{
}

bool DataSetCells::TextCopy::copy(int toRow, int fromRow)
{
    // Gives false for a value that is not a text or is too long, with the target cell untouched,
    // so the caller can deal with it.
    const quint8 kind = m_from.kind(size_t(fromRow));
    if (kind == Invalid || kind == TypedNull) {
        // No value or a null one: a text field keeps no value.
        m_to.write(size_t(toRow), Invalid, 0);
        return true;
    }
    if (kind != Text && kind != Utf8)
        return false;
    const qint64 bits = m_from.bits[size_t(fromRow)];
    // What is known of this source text: 0 not met yet, UINT32_MAX too long, otherwise its place
    // in the target plus one. m_ids was sized at the start, so the source must not gain texts
    // while copying.
    quint32 &id = kind == Text ? m_ids[size_t(bits)] : m_byteIds[bits];
    if (id == UINT32_MAX)
        return false;
    if (id == 0) {
        const QString value = kind == Text ? m_from.texts[size_t(bits)] : m_from.bytesText(bits);
        // The length is in UTF-16 units, and a limit of zero or less means none. The refusal is
        // remembered, so later rows with the same text need no string made.
        if (m_longest > 0 && value.size() > m_longest) {
            id = UINT32_MAX;
            return false;
        }
        id = m_to.textId(value, false) + 1;
    }
    // Written as Text even from a Utf8 cell, so rows naming the same source text share one string
    // in the target.
    m_to.write(size_t(toRow), Text, id - 1);
    return true;
}
