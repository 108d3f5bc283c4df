/*
 * Turns rows of variants into the bytes of an old-style Excel file in two stages: biff() lays out
 * the record stream and compoundFile() wraps it in sectors. No state is kept between calls; each
 * step appends to byte arrays, so the order of the appends is the file format. biff() goes over
 * the rows twice, because the table of distinct texts stands before the sheet whose cells refer to
 * it by index. Offsets and sector numbers are worked out from sizes, so a change in the layout has
 * to be carried into those sums.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtEndian>

#include <algorithm>

// A formula cell whose last result was a number or a text.
struct XlsFormula
{
    QVariant result;
};
Q_DECLARE_METATYPE(XlsFormula)

// Writes Excel 97-2003 workbooks for the import tests and benchmarks: one
// worksheet in a BIFF8 stream inside a compound file, as a spreadsheet
// program saves it: texts in the shared-string table (one byte a character
// when every character fits, as Excel does; long tables go on in CONTINUE
// records, a text split between records starting the next one with its
// flags again), numbers as NUMBER records, formulas with their last result.
class XlsTestWriter
{
public:
    // Cells: QString as shared strings, numbers as NUMBER records, formula()
    // as FORMULA records, null skipped (an empty row writes no record).
    static QByteArray workbook(const QString &sheetName, const QList<QVariantList> &rows)
    {
        return compoundFile(biff(sheetName, rows));
    }

    // Truncating drops the tail of a longer file already at the path. False when the file cannot
    // be opened or no bytes are written.
    static bool save(const QString &path, const QString &sheetName, const QList<QVariantList> &rows)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return f.write(workbook(sheetName, rows)) > 0;
    }

    static QVariant formula(const QVariant &result) { return QVariant::fromValue(XlsFormula{result}); }

private:
    // Limit in bytes for a record's body, without its four-byte header; sst() splits its table by
    // it.
    static constexpr int MaxRecord = 8224;

    // The fixed byte order makes the output the same on any host, and the explicit length keeps
    // zero bytes, which a C string append would stop at.
    static void u16(QByteArray &b, quint16 v) { char c[2]; qToLittleEndian(v, c); b.append(c, 2); }
    static void u32(QByteArray &b, quint32 v) { char c[4]; qToLittleEndian(v, c); b.append(c, 4); }
    static void f64(QByteArray &b, double v) { char d[8]; qToLittleEndian(v, d); b.append(d, 8); }
    // The length field counts the body only, so a record takes its body plus 4 bytes in the
    // stream; the sheet offset in biff() relies on that.
    static void record(QByteArray &b, quint16 type, const QByteArray &body)
    {
        u16(b, type);
        u16(b, quint16(body.size()));
        b.append(body);
    }
    static QByteArray bof(quint16 kind)
    {
        QByteArray r;
        u16(r, 0x0600);
        u16(r, kind);
        u16(r, 0x0DBB);
        u16(r, 0x07CC);
        u32(r, 0);
        u32(r, 0x06);
        return r;
    }
    static QByteArray utf16(const QString &s)
    {
        QByteArray r;
        for (QChar c : s)
            u16(r, c.unicode());
        return r;
    }
    // Below 0x100 the high byte of a UTF-16 unit is zero and can be dropped. An empty text counts
    // as compressible.
    static bool compressible(const QString &s)
    {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x100; });
    }
    static QByteArray chars(const QString &s, bool compressed)
    {
        if (!compressed)
            return utf16(s);
        QByteArray r;
        for (QChar c : s)
            r.append(char(c.unicode()));
        return r;
    }
    // A text written whole into one record (LABEL, STRING, sheet names).
    static QByteArray unicodeString(const QString &s)
    {
        // The count is in UTF-16 units, not bytes, and the flag byte tells the width: "ab" becomes
        // 02 00 00 61 62.
        QByteArray r;
        const bool compressed = compressible(s);
        u16(r, quint16(s.size()));
        r.append(char(compressed ? 0 : 1));
        r.append(chars(s, compressed));
        return r;
    }
    static bool isFormula(const QVariant &v) { return v.metaType() == QMetaType::fromType<XlsFormula>(); }

    // The shared-string table, cut into SST and CONTINUE records.
    static void sst(QByteArray &out, const QStringList &strings, int total)
    {
        QList<QByteArray> records{QByteArray()};
        // The first number counts every text cell, the second the distinct texts: cells A, A, B
        // give 3 and 2. These 8 bytes also use up room in the first record.
        u32(records.last(), quint32(total));
        u32(records.last(), quint32(strings.size()));
        const auto room = [&records] { return MaxRecord - int(records.last().size()); };
        for (const QString &s : strings) {
            const bool compressed = compressible(s);
            const int unit = compressed ? 1 : 2;
            // The count and flags stay with at least one character.
            if (room() < 3 + unit)
                records << QByteArray();
            u16(records.last(), quint16(s.size()));
            records.last().append(char(compressed ? 0 : 1));
            int done = 0;
            while (done < s.size()) {
                // A continued part starts with the flags alone, without the count. For example,
                // 10000 one-byte characters as the first text: 8 + 3 bytes are taken, so 8213
                // characters fit, and the other 1787 follow one flag byte in the next record.
                if (room() < unit) {
                    records << QByteArray();
                    records.last().append(char(compressed ? 0 : 1));
                }
                // The division rounds down, so a two-byte character is never cut in half; an odd
                // byte left over stays unused and the record is simply shorter.
                const int take = std::min(int(s.size()) - done, room() / unit);
                records.last().append(chars(s.mid(done, take), compressed));
                done += take;
            }
        }
        for (int i = 0; i < records.size(); ++i)
            record(out, i == 0 ? 0x00FC : 0x003C, records[i]);
    }

    static QByteArray biff(const QString &sheetName, const QList<QVariantList> &rows)
    {
        QStringList strings;
        // Maps each text to its place in strings, in order of first appearance; the cells are
        // written with this number.
        QHash<QString, int> index;
        int columns = 0;
        int total = 0;
        for (const QVariantList &row : rows) {
            columns = std::max(columns, int(row.size()));
            // Formula cells hold an XlsFormula, not a QString, so their texts stay out of the
            // table and its total; they are written beside the formula instead.
            for (const QVariant &v : row)
                if (v.typeId() == QMetaType::QString) {
                    ++total;
                    if (!index.contains(v.toString())) {
                        index.insert(v.toString(), int(strings.size()));
                        strings << v.toString();
                    }
                }
        }
        QByteArray globals;
        record(globals, 0x0809, bof(0x0005));
        QByteArray codepage;
        u16(codepage, 0x04B0);
        record(globals, 0x0042, codepage);
        sst(globals, strings, total);
        // The sheet's offset is known once the globals end.
        QByteArray boundSheet;
        u32(boundSheet, 0);
        boundSheet.append(char(0));
        boundSheet.append(char(0));
        const bool compressedName = compressible(sheetName);
        // The sheet name has a one-byte count here, which is why unicodeString() with its two-byte
        // count is not used.
        boundSheet.append(char(sheetName.size()));
        boundSheet.append(char(compressedName ? 0 : 1));
        boundSheet.append(chars(sheetName, compressedName));
        // Adds what still comes before the sheet: this record's header and body, then the empty
        // end record of 4 bytes. With the name "A" the body is 9 bytes, so the sheet starts 17
        // bytes on. A record added in between must be counted here too.
        const quint32 sheetOffset = quint32(globals.size() + 4 + boundSheet.size() + 4);
        // Overwrites the four zero bytes put in first, so the body keeps the size just used in the
        // sum.
        qToLittleEndian(sheetOffset, boundSheet.data());
        record(globals, 0x0085, boundSheet);
        record(globals, 0x000A, {});

        QByteArray sheet;
        record(sheet, 0x0809, bof(0x0010));
        QByteArray dimensions;
        u32(dimensions, 0);
        // The bounds are exclusive: with rows numbered from 0, the row count is one past the last
        // row.
        u32(dimensions, quint32(rows.size()));
        u16(dimensions, 0);
        u16(dimensions, quint16(columns));
        u16(dimensions, 0);
        record(sheet, 0x0200, dimensions);
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows[r].size(); ++c) {
                const QVariant &v = rows[r][c];
                if (v.isNull())
                    continue;
                QByteArray cell;
                // Row, column and format index open every kind of cell record. A skipped null
                // leaves a gap, since the column comes from the position in the row.
                u16(cell, quint16(r));
                u16(cell, quint16(c));
                u16(cell, 0);
                if (isFormula(v)) {
                    const QVariant result = v.value<XlsFormula>().result;
                    const bool text = result.typeId() == QMetaType::QString;
                    if (text) {
                        cell.append(char(0));
                        cell.append(QByteArray(5, '\0'));
                        // 0xFFFF in the top two bytes of the eight-byte result marks it as not a
                        // number; the text itself comes in the STRING record, which has to follow
                        // the formula directly.
                        u16(cell, 0xFFFF);
                    } else {
                        f64(cell, result.toDouble());
                    }
                    u16(cell, 0);
                    u32(cell, 0);
                    // The formula itself: one constant, as "=3" would be.
                    QByteArray rgce;
                    if (text) {
                        rgce.append(char(0x17));
                        // The constant wants a one-byte count. Dropping the first byte of 02 00 00
                        // 61 62 leaves the count's high byte in its place, which the next line
                        // overwrites with the length: 17 02 00 61 62 for "ab".
                        rgce.append(unicodeString(result.toString()).mid(1));
                        rgce[1] = char(result.toString().size());
                    } else {
                        rgce.append(char(0x1F));
                        f64(rgce, result.toDouble());
                    }
                    u16(cell, quint16(rgce.size()));
                    cell.append(rgce);
                    record(sheet, 0x0006, cell);
                    if (text)
                        record(sheet, 0x0207, unicodeString(result.toString()));
                } else if (v.typeId() == QMetaType::QString) {
                    u32(cell, quint32(index.value(v.toString())));
                    record(sheet, 0x00FD, cell);
                } else {
                    // Every other type is written as a double; a value that does not convert
                    // becomes 0.
                    f64(cell, v.toDouble());
                    record(sheet, 0x0203, cell);
                }
            }
        }
        record(sheet, 0x000A, {});
        QByteArray stream = globals + sheet;
        // Streams below 4096 bytes would go into the mini stream.
        if (stream.size() < 4096)
            stream.append(QByteArray(4096 - stream.size(), '\0'));
        return stream;
    }

    // A version 3 file (512-byte sectors) while the FAT fits the header's
    // 109 entries, else version 4 (4096-byte sectors).
    static QByteArray compoundFile(const QByteArray &stream)
    {
        const quint32 endOfChain = 0xFFFFFFFE, free = 0xFFFFFFFF, fatSector = 0xFFFFFFFD;
        const auto layout = [&](int sectorSize, int *dataSectors, int *fatSectors) {
            *dataSectors = int((stream.size() + sectorSize - 1) / sectorSize);
            const int perFat = sectorSize / 4;
            *fatSectors = 1;
            // The FAT also needs entries for its own sectors and the directory, so it grows until
            // all fit. With 128 entries a sector, 8 data sectors need one FAT sector (10 entries),
            // while 127 need two.
            while (*fatSectors * perFat < *fatSectors + 1 + *dataSectors)
                ++*fatSectors;
        };
        int sectorSize = 512;
        int dataSectors = 0, fatSectors = 0;
        layout(sectorSize, &dataSectors, &fatSectors);
        if (fatSectors > 109) {
            sectorSize = 4096;
            layout(sectorSize, &dataSectors, &fatSectors);
        }
        const bool v4 = sectorSize == 4096;
        // Sectors: the FAT, then the directory, then the stream.
        const quint32 directorySector = quint32(fatSectors);
        // Assumes a directory of exactly one sector. Sector numbers start after the header, so the
        // first FAT sector is 0.
        const quint32 firstData = directorySector + 1;

        QByteArray header;
        header.append(QByteArray::fromHex("D0CF11E0A1B11AE1"));
        header.append(QByteArray(16, '\0'));
        u16(header, 0x003E);
        u16(header, v4 ? 0x0004 : 0x0003);
        u16(header, 0xFFFE);
        // The sector size as a power of two: 2^9 is 512, 2^12 is 4096.
        u16(header, v4 ? 0x000C : 0x0009);
        u16(header, 0x0006);
        header.append(QByteArray(6, '\0'));
        u32(header, v4 ? 1 : 0);    // directory sectors (0 in version 3)
        u32(header, quint32(fatSectors));
        u32(header, directorySector);
        u32(header, 0);
        u32(header, 0x1000);        // mini stream cut-off
        u32(header, endOfChain);    // no mini FAT
        u32(header, 0);
        u32(header, endOfChain);    // no DIFAT sectors
        u32(header, 0);
        // Lists where the FAT lies, sectors 0 upwards. These 109 entries bring the header to 512
        // bytes, a full version 3 sector; version 4 needs the padding below.
        for (int i = 0; i < 109; ++i)
            u32(header, i < fatSectors ? quint32(i) : free);
        if (v4)
            header.append(QByteArray(sectorSize - header.size(), '\0'));

        // Entry n describes sector n, so the entries follow the file's order: FAT, directory,
        // data.
        QByteArray fat;
        for (int i = 0; i < fatSectors; ++i)
            u32(fat, fatSector);
        u32(fat, endOfChain);
        // Each data sector names the next one: with one FAT sector the data starts at 2, so entry
        // 2 holds 3, and the last holds the end mark.
        for (int i = 0; i < dataSectors; ++i)
            u32(fat, i + 1 < dataSectors ? quint32(firstData + 1 + i) : endOfChain);
        while (fat.size() < fatSectors * sectorSize)
            u32(fat, free);

        // Builds one directory entry of 128 bytes. The name's length is in bytes and includes the
        // closing zero, 18 for "Workbook"; an unused entry has length 0.
        const auto entry = [&](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
            QByteArray e;
            QByteArray n = utf16(name);
            if (!name.isEmpty())
                n.append(2, '\0');
            e.append(n);
            e.append(QByteArray(64 - n.size(), '\0'));
            u16(e, quint16(n.size()));
            e.append(char(type));
            e.append(char(type ? 1 : 0));
            u32(e, free);
            u32(e, free);
            u32(e, child);
            e.append(QByteArray(16 + 4 + 8 + 8, '\0'));
            u32(e, start);
            u32(e, size);
            u32(e, 0);
            return e;
        };
        QByteArray directory;
        // The root's child is 1, the index of the Workbook entry, so that entry must stay second.
        directory.append(entry(QStringLiteral("Root Entry"), 5, 1, endOfChain, 0));
        directory.append(entry(QStringLiteral("Workbook"), 2, free, firstData, quint32(stream.size())));
        while (directory.size() < sectorSize)
            directory.append(entry(QString(), 0, free, 0, 0));

        QByteArray body = stream;
        // Fills the last sector. The directory gives the stream's size without this padding.
        body.append(QByteArray(dataSectors * sectorSize - stream.size(), '\0'));
        return header + fat + directory + body;
    }
};

