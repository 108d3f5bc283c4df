/*
 * Reads one sheet of an .xls file into rows of text. CompoundFile unpacks the workbook stream from
 * the file's sectors, and the stream's first record decides the way on: readBiff8() walks the
 * records itself, anything else goes to readWithLibrary(). Both collect cells by row and hand them
 * to putRows(), which turns the first row into column names and drops blank rows. Damage found on
 * the way is thrown as an Exception by damaged(), so a caller gets a whole sheet or none. The byte
 * arrays must outlive the readers, which keep references and pointers into them.
 */
#include "XlsWorkbook.h"

#include "Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QtEndian>

#include <freexl.h>

#include <cmath>
#include <cstring>
#include <vector>

// Excel 97-2003 workbooks (BIFF8, the format every spreadsheet program
// writes as .xls) are read here, compound file and records alike: the
// workbook library loses its way in a shared text longer than two records
// (a cell of a few thousand Chinese characters) and gives formulas no
// value. Older BIFF versions still go through the library, each of its
// answers checked.

namespace {

// Being noreturn, it lets the checks below stand as plain conditions: code after a call may rely
// on the tested value being good.
[[noreturn]] void damaged(const QString &file, const QString &why)
{
    throw Exception(QStringLiteral("Excel表%1已损坏或不是Excel 97-2003格式(.xls)的文件（%2），没有导入任何数据。")
                        .arg(QDir::toNativeSeparators(file), why));
}

// Reading through qFromLittleEndian() works at odd addresses and on big-endian machines, which a
// cast to an integer pointer would not.
quint16 u16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const char *p) { return qFromLittleEndian<quint32>(p); }

// --- the compound file ------------------------------------------------------

class CompoundFile
{
public:
    // Reads the tables in the order they depend on each other: the list of FAT sectors, the FAT
    // itself, then the directory, which is found by following a FAT chain. The bytes are kept by
    // reference and must live as long as this object.
    CompoundFile(const QByteArray &bytes, const QString &file)
        : m_bytes(bytes), m_file(file)
    {
        static const QByteArray signature = QByteArray::fromHex("D0CF11E0A1B11AE1");
        // The 512 bytes demanded here cover the fixed header offsets read below, up to the last
        // FAT id at 0x4C + 4 * 108.
        if (bytes.size() < 512 || !bytes.startsWith(signature))
            damaged(file, QStringLiteral("文件头不对"));
        const char *h = bytes.constData();
        const int shift = u16(h + 0x1E);
        const int miniShift = u16(h + 0x20);
        // A shift of 9 means sectors of 512 bytes and 12 means 4096. The mini shift must be 6,
        // because stream() counts in mini sectors of 64 bytes.
        if ((shift != 9 && shift != 12) || miniShift != 6)
            damaged(file, QStringLiteral("扇区大小不对"));
        m_sector = 1 << shift;
        m_miniCutoff = u32(h + 0x38);

        // The FAT's own sectors: 109 in the header, the rest in DIFAT sectors.
        std::vector<quint32> fatSectors;
        const quint32 fatCount = u32(h + 0x2C);
        for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(h + 0x4C + 4 * i));
        quint32 difat = u32(h + 0x44);
        for (quint32 n = u32(h + 0x48); n > 0 && fatSectors.size() < fatCount; --n) {
            const char *s = sector(difat);
            // The last four bytes of a DIFAT sector link to the next one, so a 512-byte sector
            // carries 127 FAT ids and the link.
            const int per = m_sector / 4 - 1;
            for (int i = 0; i < per && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(u32(s + 4 * i));
            difat = u32(s + 4 * per);
        }
        if (fatSectors.size() < fatCount)
            damaged(file, QStringLiteral("分配表不完整"));
        // Joined in list order, the FAT becomes one array in which m_fat[id] is the sector that
        // follows sector id. Another order would send the chains to wrong sectors.
        for (quint32 id : fatSectors) {
            const char *s = sector(id);
            for (int i = 0; i < m_sector / 4; ++i)
                m_fat.push_back(u32(s + 4 * i));
        }

        const QByteArray directory = chain(u32(h + 0x30), -1);
        for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
            const char *e = directory.constData() + at;
            // The stored length is in bytes and counts the closing null: "Workbook" has 18, and 18
            // / 2 - 1 gives its 8 characters. The cap of 64 keeps a wrong length inside the name
            // field.
            const int nameBytes = std::min<int>(u16(e + 64), 64);
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(e), std::max(0, nameBytes / 2 - 1));
            m_entries.append({name, quint8(e[66]), u32(e + 116), u32(e + 120)});
        }
        // The root entry has to come first, since stream() takes the place of the mini stream from
        // it.
        if (m_entries.isEmpty() || m_entries.first().type != 5)
            damaged(file, QStringLiteral("目录不对"));
    }

    // The stream of that name (compared without case); false when there is none.
    bool stream(const QString &name, QByteArray *out) const
    {
        for (const Entry &e : m_entries) {
            if (e.type != 2 || e.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // Streams below the cutoff lie in 64-byte pieces inside the root entry's own stream
            // and are linked by a separate mini FAT. Piece 3, for example, starts at byte 192 of
            // that stream.
            if (e.size < m_miniCutoff) {
                const Entry &root = m_entries.first();
                const QByteArray mini = chain(root.start, root.size);
                const QByteArray miniFatBytes = chain(u32(m_bytes.constData() + 0x3C), -1);
                QByteArray data;
                quint32 id = e.start;
                // The step limit ends a mini FAT that links back to itself, and the two range
                // checks come before the reads they protect.
                for (qsizetype steps = 0; data.size() < qsizetype(e.size); ++steps) {
                    if (qsizetype(id) * 4 + 4 > miniFatBytes.size() || qsizetype(id + 1) * 64 > mini.size()
                        || steps > miniFatBytes.size())
                        damaged(m_file, QStringLiteral("小数据流不对"));
                    data.append(mini.constData() + qsizetype(id) * 64, 64);
                    id = u32(miniFatBytes.constData() + qsizetype(id) * 4);
                }
                // Whole pieces were appended, so the filling after the stream's real end is cut
                // off here.
                data.truncate(e.size);
                *out = data;
            } else {
                *out = chain(e.start, e.size);
            }
            return true;
        }
        return false;
    }

private:
    struct Entry
    {
        QString name;
        quint8 type;
        quint32 start;
        quint32 size;
    };

    const char *sector(quint32 id) const
    {
        // The header takes the place of one sector, hence the + 1: with 512-byte sectors, sector 0
        // starts at byte 512. The 64-bit sum keeps large ids from wrapping round before the range
        // check.
        const qint64 offset = (qint64(id) + 1) * m_sector;
        // Ids from 0xFFFFFFFA up are marks such as free or end of chain, not places in the file.
        if (id >= 0xFFFFFFFA || offset + m_sector > m_bytes.size())
            damaged(m_file, QStringLiteral("扇区%1超出文件").arg(id));
        return m_bytes.constData() + offset;
    }

    // The sectors of a chain; `size` < 0: all of them.
    QByteArray chain(quint32 start, qint64 size) const
    {
        QByteArray out;
        if (size >= 0)
            out.reserve(size);
        quint32 id = start;
        // 0xFFFFFFFE ends a chain. With a size given, following stops once enough bytes are there,
        // and a chain with more steps than the FAT has entries must be going in circles.
        for (size_t steps = 0; id != 0xFFFFFFFE && (size < 0 || out.size() < size); ++steps) {
            if (id >= m_fat.size() || steps > m_fat.size())
                damaged(m_file, QStringLiteral("分配链不对"));
            out.append(sector(id), m_sector);
            id = m_fat[id];
        }
        if (size >= 0) {
            // A chain that ends early is damage when the size is known. Without a size there is
            // nothing to compare, and the result keeps its last sector whole.
            if (out.size() < size)
                damaged(m_file, QStringLiteral("数据流不完整"));
            out.truncate(size);
        }
        return out;
    }

    const QByteArray &m_bytes;
    QString m_file;
    int m_sector = 512;
    quint32 m_miniCutoff = 4096;
    std::vector<quint32> m_fat;
    QList<Entry> m_entries;
};

// --- BIFF8 records ----------------------------------------------------------

struct Record
{
    quint16 type = 0;
    const char *body = nullptr;
    int size = 0;
};

class Records
{
public:
    // `at` is a byte offset from the start of the stream, which lets a second reader begin
    // directly at a sheet. The records handed out point into the stream and copy nothing.
    Records(const QByteArray &stream, const QString &file, qsizetype at = 0)
        : m_stream(stream), m_file(file), m_at(at) {}

    bool next(Record *r)
    {
        // Fewer than four bytes left count as a normal end, while a header whose body runs past
        // the stream is damage.
        if (m_at + 4 > m_stream.size())
            return false;
        const char *p = m_stream.constData() + m_at;
        r->type = u16(p);
        r->size = u16(p + 2);
        if (m_at + 4 + r->size > m_stream.size())
            damaged(m_file, QStringLiteral("记录超出数据流"));
        r->body = p + 4;
        m_at += 4 + r->size;
        return true;
    }
    // The record after the current one, without moving on.
    quint16 peekType() const
    {
        // Gives 0 at the end of the stream, which the callers take as no further record.
        return m_at + 4 <= m_stream.size() ? u16(m_stream.constData() + m_at) : 0;
    }

private:
    const QByteArray &m_stream;
    QString m_file;
    qsizetype m_at;
};

// Reads across the SST and its CONTINUE records: a text cut between two
// records goes on in the next one after a flags byte of its own.
class Segments
{
public:
    // `parts` must hold at least one record, because the first read looks at m_parts[0] without
    // asking.
    Segments(QList<Record> parts, const QString &file)
        : m_parts(std::move(parts)), m_file(file) {}

    quint8 byte()
    {
        // Moving on happens before a read, not after it, so using up the last record is no error
        // until more is wanted. Crossing here eats no flags byte; that belongs to characters cut
        // in two and is handled in chars().
        advance();
        return quint8(m_parts[m_part].body[m_at++]);
    }
    // The low byte is read in a statement of its own because the two sides of | have no fixed
    // order of evaluation.
    quint16 word() { const quint8 lo = byte(); return quint16(lo | (byte() << 8)); }
    quint32 dword() { const quint16 lo = word(); return quint32(lo) | (quint32(word()) << 16); }
    void skip(qint64 n)
    {
        while (n > 0) {
            advance();
            const int take = int(std::min<qint64>(n, m_parts[m_part].size - m_at));
            m_at += take;
            n -= take;
        }
    }
    // `count` is in UTF-16 units, not bytes. The width can change in the middle of a text: a part
    // with one byte per character may go on with two in the next record, so `wide` is set again at
    // the crossing.
    QString chars(int count, bool wide)
    {
        QString out;
        out.reserve(count);
        while (out.size() < count) {
            if (m_at >= m_parts[m_part].size) {
                // A text goes on in the next record, with its flags again.
                nextPart();
                wide = (quint8(m_parts[m_part].body[m_at++]) & 1) != 0;
            }
            const Record &r = m_parts[m_part];
            const int unit = wide ? 2 : 1;
            const int take = std::min<int>(count - int(out.size()), (r.size - m_at) / unit);
            // Nothing can be taken when a two-byte character has a single byte left in its record.
            // Stopping here also keeps the loop from running forever.
            if (take <= 0)
                damaged(m_file, QStringLiteral("共享字符串不对"));
            const char *p = r.body + m_at;
            if (wide)
                out.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(p), take));
            else
                out.append(QString::fromLatin1(p, take));
            m_at += take * unit;
        }
        return out;
    }

private:
    void advance()
    {
        while (m_at >= m_parts[m_part].size)
            nextPart();
    }
    void nextPart()
    {
        if (m_part + 1 >= m_parts.size())
            damaged(m_file, QStringLiteral("共享字符串表不完整"));
        ++m_part;
        m_at = 0;
    }

    QList<Record> m_parts;
    QString m_file;
    int m_part = 0;
    int m_at = 0;
};

QStringList sharedStrings(const QList<Record> &parts, const QString &file)
{
    Segments s(parts, file);
    // The first number counts uses of the texts in the workbook and is skipped; the second counts
    // the distinct texts that follow.
    s.dword();
    const quint32 unique = s.dword();
    QStringList out;
    // The reservation is capped so a wrong count cannot ask for huge memory. The loop itself fails
    // in Segments as soon as the records run out.
    out.reserve(int(std::min<quint32>(unique, 1u << 20)));
    for (quint32 i = 0; i < unique; ++i) {
        const quint16 count = s.word();
        const quint8 flags = s.byte();
        // Both lengths stand before the characters, but the data they measure comes after them:
        // four bytes per formatting run, then the extra block. Skipping exactly that much puts the
        // reader at the next text, and one wrong step would garble the rest of the table.
        const quint16 runs = (flags & 0x08) ? s.word() : 0;
        const quint32 extra = (flags & 0x04) ? s.dword() : 0;
        out << s.chars(count, (flags & 0x01) != 0);
        s.skip(qint64(runs) * 4);
        s.skip(extra);
    }
    return out;
}

// An XLUnicodeString in one record: a 16-bit (or 8-bit) count, flags, characters.
QString unicodeString(const char *p, int size, bool shortCount = false)
{
    const int head = shortCount ? 2 : 3;
    if (size < head)
        return {};
    const int count = shortCount ? quint8(p[0]) : u16(p);
    const quint8 flags = quint8(p[head - 1]);
    int at = head;
    // The run count and the extra length are stepped over to reach the characters; what they
    // describe lies behind the text and is not read.
    if (flags & 0x08)
        at += 2;
    if (flags & 0x04)
        at += 4;
    const bool wide = flags & 0x01;
    // A count larger than the record is cut to what is there rather than reported: 10 two-byte
    // characters with 8 bytes left give 4.
    const int n = std::min(count, (size - at) / (wide ? 2 : 1));
    if (n <= 0)
        return {};
    return wide ? QString::fromUtf16(reinterpret_cast<const char16_t *>(p + at), n) : QString::fromLatin1(p + at, n);
}

// Whether a number format shows a date or a time: the built-in ones, or a
// format text with date or time letters outside quotes and brackets.
enum class Shown { Number, Date, Time, DateTime };

// The built-in numbers are decided first, so a format text stored under one of them is not looked
// at. A number with neither meaning nor text counts as a plain number.
Shown shownAs(int format, const QHash<int, QString> &formats)
{
    if ((format >= 14 && format <= 17) || format == 22 || (format >= 27 && format <= 36) || (format >= 50 && format <= 58))
        return format == 22 ? Shown::DateTime : Shown::Date;
    if ((format >= 18 && format <= 21) || (format >= 45 && format <= 47))
        return Shown::Time;
    const auto it = formats.constFind(format);
    if (it == formats.constEnd())
        return Shown::Number;
    bool date = false, time = false, quoted = false;
    int bracket = 0;
    // Skipping quotes and brackets keeps 0" days" and [Red]0.00 plain numbers although both
    // contain a d.
    for (QChar c : *it) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'[')
            ++bracket;
        else if (!quoted && c == u']')
            bracket = std::max(0, bracket - 1);
        else if (!quoted && bracket == 0) {
            const QChar l = c.toLower();
            if (l == u'y' || l == u'd')
                date = true;
            else if (l == u'h' || l == u's')
                time = true;
            else if (l == u'm')
                date = true;    // months or minutes: taken as a date
        }
    }
    return date && time ? Shown::DateTime : date ? Shown::Date : time ? Shown::Time : Shown::Number;
}

QString numberText(double v)
{
    // Fifteen significant digits hide the noise of binary fractions: 0.30000000000000004 becomes
    // 0.3. From 1e15 on the text has an exponent.
    return QString::number(v, 'g', 15);
}

QString serialText(double serial, Shown shown, bool from1904)
{
    // A value outside the range of dates is shown as the number it is, even when its format asks
    // for a date.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return numberText(serial);
    qint64 days = qint64(std::floor(serial));
    // 1900 counts a 29 February that never was.
    const QDate base = from1904 ? QDate(1904, 1, 1) : days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    const QDate date = base.addDays(days);
    // The fraction is rounded to whole seconds: 45000.5 gives 43200, shown as 2023-03-15 12:00:00.
    // A fraction that rounds up to 86400 passes into the next day through addSecs().
    const qint64 seconds = qint64(std::llround((serial - double(days)) * 86400.0));
    const QDateTime at = QDateTime(date, QTime(0, 0)).addSecs(seconds);
    switch (shown) {
    case Shown::Date:
        return at.date().toString(QStringLiteral("yyyy-MM-dd"));
    case Shown::Time:
        return at.time().toString(QStringLiteral("HH:mm:ss"));
    default:
        return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
}

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#ERROR!");
    }
}

// Unpacks a number squeezed into 32 bits. Bit 1 marks an integer in the upper 30 bits and bit 0 a
// value to divide by 100: 0x1EF is 123 with both bits set, so 1.23.
double rkValue(quint32 rk)
{
    double v = 0;
    if (rk & 0x02) {
        // The cast to a signed type comes before the shift so that negative integers keep their
        // sign.
        v = double(qint32(rk) >> 2);
    } else {
        // Otherwise the upper 30 bits are the top of a double whose other bits are zero;
        // 0x3FF00000 gives 1.0.
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100.0 : v;
}

// The cells of a sheet by row; rows without a value are left out.
void putRows(std::vector<QStringList> &cells, int width, XlsSheet *sheet)
{
    for (size_t r = 0; r < cells.size(); ++r) {
        QStringList &row = cells[r];
        // Short rows are filled up to the full width, so a column's index is valid in the names
        // and in the rows alike.
        while (row.size() < width)
            row << QString();
        if (r == 0) {
            sheet->columnNames = row;
            continue;
        }
        bool blank = true;
        for (const QString &cell : std::as_const(row))
            blank = blank && cell.trimmed().isEmpty();
        if (!blank) {
            sheet->rows << row;
            // Row numbers count from 1 as in the sheet and include the name row and the blanks
            // left out, so they can jump: index 4 is stored as 5.
            sheet->rowNumbers << int(r) + 1;
        }
    }
}

// Goes through the stream twice: first the workbook's own records for texts, formats and the
// sheet's offset, then the records of that sheet. Cells refer to the tables by index, so these
// must be complete before the second pass.
XlsSheet readBiff8(const QByteArray &stream, const QString &file, const QString &sheetName)
{
    Records globals(stream, file);
    Record r;
    if (!globals.next(&r) || r.type != 0x0809 || r.size < 4)
        damaged(file, QStringLiteral("没有工作簿开头"));
    QList<Record> sstParts;
    QHash<int, QString> formats;
    std::vector<int> xfFormats;
    bool from1904 = false;
    qint64 sheetAt = -1;
    while (globals.next(&r) && r.type != 0x000A) {
        switch (r.type) {
        case 0x00FC:
            sstParts = {r};
            // Peeking leaves the first record that is no continuation for the outer loop, which
            // would otherwise miss it.
            while (globals.peekType() == 0x003C && globals.next(&r))
                sstParts << r;
            break;
        case 0x041E:
            if (r.size >= 2)
                formats.insert(u16(r.body), unicodeString(r.body + 2, r.size - 2));
            break;
        case 0x00E0:
            if (r.size >= 4)
                xfFormats.push_back(u16(r.body + 2));
            break;
        case 0x0022:
            from1904 = r.size >= 2 && u16(r.body) == 1;
            break;
        case 0x0085:
            // The name has an 8-bit count and starts after six bytes, the first four of which are
            // the sheet's offset. The first match wins.
            if (r.size >= 8 && sheetAt < 0
                && unicodeString(r.body + 6, r.size - 6, true).compare(sheetName, Qt::CaseInsensitive) == 0)
                sheetAt = u32(r.body);
            break;
        default:
            break;
        }
    }
    if (sheetAt < 0)
        throw Exception(QStringLiteral("Excel表中没有工作表%1").arg(sheetName));
    const QStringList strings = sstParts.isEmpty() ? QStringList() : sharedStrings(sstParts, file);

    std::vector<QStringList> cells;
    int width = 0;
    // Cells may come in any order and with gaps; rows and columns grow as needed, and a later
    // value for the same cell replaces the earlier one.
    const auto put = [&](int row, int column, QString text) {
        if (size_t(row) >= cells.size())
            cells.resize(size_t(row) + 1);
        QStringList &cellsOfRow = cells[size_t(row)];
        while (cellsOfRow.size() <= column)
            cellsOfRow << QString();
        cellsOfRow[column] = std::move(text);
        width = std::max(width, column + 1);
    };
    const auto number = [&](int xf, double v) {
        // An index outside the list falls back to format 0, a plain number.
        const int format = xf >= 0 && size_t(xf) < xfFormats.size() ? xfFormats[size_t(xf)] : 0;
        const Shown shown = shownAs(format, formats);
        return shown == Shown::Number ? numberText(v) : serialText(v, shown, from1904);
    };

    Records sheet(stream, file, sheetAt);
    if (!sheet.next(&r) || r.type != 0x0809)
        damaged(file, QStringLiteral("工作表%1没有开头").arg(sheetName));
    while (sheet.next(&r) && r.type != 0x000A) {
        const char *b = r.body;
        // Row, column and format index take the first six bytes, which the cases below read
        // without asking again. Packed rows have their own check.
        if (r.type != 0x00BD && r.type != 0x00BE && r.size < 6)
            continue;
        switch (r.type) {
        case 0x00FD:        // a shared text
            if (r.size >= 10) {
                const quint32 at = u32(b + 6);
                if (at >= quint32(strings.size()))
                    damaged(file, QStringLiteral("第%1行的文字不在共享字符串表中").arg(u16(b) + 1));
                put(u16(b), u16(b + 2), strings[int(at)]);
            }
            break;
        case 0x0204:        // a text of its own
        case 0x00D6:
            put(u16(b), u16(b + 2), unicodeString(b + 6, r.size - 6));
            break;
        case 0x0203:        // a number
            if (r.size >= 14) {
                double v;
                std::memcpy(&v, b + 6, 8);
                v = qFromLittleEndian(v);
                put(u16(b), u16(b + 2), number(u16(b + 4), v));
            }
            break;
        case 0x027E:        // a packed number
            if (r.size >= 10)
                put(u16(b), u16(b + 2), number(u16(b + 4), rkValue(u32(b + 6))));
            break;
        case 0x00BD: {      // packed numbers along a row
            if (r.size < 6)
                break;
            const int row = u16(b);
            const int first = u16(b + 2);
            // Six bytes are row, first column and last column; the rest is six per cell. A record
            // of 18 bytes starting at column 2 fills columns 2 and 3.
            const int n = (r.size - 6) / 6;
            for (int i = 0; i < n; ++i)
                put(row, first + i, number(u16(b + 4 + 6 * i), rkValue(u32(b + 6 + 6 * i))));
            break;
        }
        case 0x0205:        // a truth value or an error
            if (r.size >= 8)
                put(u16(b), u16(b + 2), b[7] ? errorText(quint8(b[6])) : QString::number(int(quint8(b[6]))));
            break;
        case 0x0006: {      // a formula: its last result
            if (r.size < 14)
                break;
            const int row = u16(b), column = u16(b + 2);
            // The eight result bytes are a double unless the top two are 0xFFFF; then byte 6 gives
            // the kind of result and byte 8 its value. A kind not handled below leaves the cell
            // unset.
            if (u16(b + 12) != 0xFFFF) {
                double v;
                std::memcpy(&v, b + 6, 8);
                put(row, column, number(u16(b + 4), qFromLittleEndian(v)));
                break;
            }
            switch (quint8(b[6])) {
            case 0: {       // the text follows in a STRING record
                Record s;
                // Three kinds of record may stand between a formula and its text and are passed
                // over. At another kind the loop stops without consuming it, and the cell stays
                // unset if no text was found.
                while (sheet.peekType() != 0 && sheet.peekType() != 0x0207 && sheet.peekType() != 0x000A
                       && (sheet.peekType() == 0x04BC || sheet.peekType() == 0x0221 || sheet.peekType() == 0x0236))
                    sheet.next(&s);
                if (sheet.peekType() == 0x0207 && sheet.next(&s))
                    put(row, column, unicodeString(s.body, s.size));
                break;
            }
            case 1:
                put(row, column, QString::number(int(quint8(b[8]))));
                break;
            case 2:
                put(row, column, errorText(quint8(b[8])));
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    }
    XlsSheet out;
    putRows(cells, width, &out);
    return out;
}

// --- older workbooks through the library ------------------------------------

class Workbook
{
public:
    explicit Workbook(const QString &file)
        : m_file(file)
    {
        const int rc = freexl_open(QFile::encodeName(file).constData(), &m_handle);
        if (rc != FREEXL_OK || !m_handle) {
            m_handle = nullptr;
            damaged(file, QStringLiteral("读取错误%1").arg(rc));
        }
    }
    ~Workbook()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    // The handle is closed in the destructor, so a copy would close it a second time.
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;
    const void *handle() const { return m_handle; }
    // Every answer of the library is checked: a failure is a damaged file.
    void check(int rc, const char *what) const
    {
        if (rc != FREEXL_OK)
            damaged(m_file, QStringLiteral("%1：错误%2").arg(QString::fromLatin1(what)).arg(rc));
    }

private:
    const void *m_handle = nullptr;
    QString m_file;
};

QString cellText(const FreeXL_CellValue &cell)
{
    // The value is a union and the type says which member holds it. Dates and times arrive from
    // the library as text; a missing text becomes an empty cell.
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return numberText(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
    default:
        return QString();
    }
}

XlsSheet readWithLibrary(const QString &file, const QString &sheetName)
{
    // The object closes the workbook on each way out, including the exceptions thrown by check().
    Workbook book(file);
    unsigned int sheets = 0;
    book.check(freexl_get_info(book.handle(), FREEXL_BIFF_SHEET_COUNT, &sheets), "sheets");
    int found = -1;
    for (unsigned int i = 0; i < sheets && found < 0; ++i) {
        const char *name = nullptr;
        book.check(freexl_get_worksheet_name(book.handle(), static_cast<unsigned short>(i), &name), "sheet name");
        if (name && QString::fromUtf8(name).compare(sheetName, Qt::CaseInsensitive) == 0)
            found = int(i);
    }
    if (found < 0)
        throw Exception(QStringLiteral("Excel表中没有工作表%1").arg(sheetName));
    // Dimensions and cell values refer to the active sheet, so it has to be selected before they
    // are asked for.
    book.check(freexl_select_active_worksheet(book.handle(), static_cast<unsigned short>(found)), "select sheet");
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    book.check(freexl_worksheet_dimensions(book.handle(), &rowCount, &columnCount), "dimensions");
    std::vector<QStringList> cells(rowCount);
    for (unsigned int r = 0; r < rowCount; ++r)
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue cell;
            book.check(freexl_get_cell_value(book.handle(), r, c, &cell), "cell");
            cells[r] << cellText(cell);
        }
    XlsSheet sheet;
    putRows(cells, columnCount, &sheet);
    return sheet;
}

} // namespace

XlsSheet ReadXlsSheet(const QString &file, const QString &sheetName)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("无法读取Excel表%1（%2），请选择Excel 97-2003格式(.xls)的文件")
                            .arg(QDir::toNativeSeparators(file), f.errorString()));
    const QByteArray bytes = f.readAll();
    f.close();
    // Built before the choice of reader, so a file that is no compound file is refused here and
    // does not reach the library.
    const CompoundFile compound(bytes, file);
    QByteArray stream;
    // 0x0809 opens a workbook stream and 0x0600 is the BIFF8 version. A file without a stream of
    // this name, or with another version in it, goes to the library, which opens the file again by
    // its path.
    if (compound.stream(QStringLiteral("Workbook"), &stream) && stream.size() >= 8
        && u16(stream.constData()) == 0x0809 && u16(stream.constData() + 4) == 0x0600)
        return readBiff8(stream, file, sheetName);
    return readWithLibrary(file, sheetName);
}
