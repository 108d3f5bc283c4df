#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtEndian>

// Writes a small Excel 97-2003 workbook for the import tests: one worksheet
// of texts and numbers in a BIFF8 stream inside a compound file, as a
// spreadsheet program saves it.
class XlsTestWriter
{
public:
    // Cells: QString as shared strings, numbers as NUMBER records, null skipped.
    static QByteArray workbook(const QString &sheetName, const QList<QVariantList> &rows)
    {
        return compoundFile(biff(sheetName, rows));
    }

    static bool save(const QString &path, const QString &sheetName, const QList<QVariantList> &rows)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return f.write(workbook(sheetName, rows)) > 0;
    }

private:
    static void u16(QByteArray &b, quint16 v) { char c[2]; qToLittleEndian(v, c); b.append(c, 2); }
    static void u32(QByteArray &b, quint32 v) { char c[4]; qToLittleEndian(v, c); b.append(c, 4); }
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

    static QByteArray biff(const QString &sheetName, const QList<QVariantList> &rows)
    {
        QStringList strings;
        int columns = 0;
        for (const QVariantList &row : rows) {
            columns = std::max(columns, int(row.size()));
            for (const QVariant &v : row)
                if (v.typeId() == QMetaType::QString && !strings.contains(v.toString()))
                    strings << v.toString();
        }
        QByteArray globals;
        record(globals, 0x0809, bof(0x0005));
        QByteArray codepage;
        u16(codepage, 0x04B0);
        record(globals, 0x0042, codepage);
        QByteArray sst;
        int total = 0;
        for (const QVariantList &row : rows)
            for (const QVariant &v : row)
                total += v.typeId() == QMetaType::QString;
        u32(sst, quint32(total));
        u32(sst, quint32(strings.size()));
        for (const QString &s : std::as_const(strings)) {
            u16(sst, quint16(s.size()));
            sst.append(char(1));
            sst.append(utf16(s));
        }
        record(globals, 0x00FC, sst);
        // The sheet's offset is known once the globals end.
        const QByteArray name = utf16(sheetName);
        const int boundSheetSize = 4 + 4 + 2 + 2 + name.size();
        const quint32 sheetOffset = quint32(globals.size() + boundSheetSize + 4);
        QByteArray boundSheet;
        u32(boundSheet, sheetOffset);
        boundSheet.append(char(0));
        boundSheet.append(char(0));
        boundSheet.append(char(sheetName.size()));
        boundSheet.append(char(1));
        boundSheet.append(name);
        record(globals, 0x0085, boundSheet);
        record(globals, 0x000A, {});

        QByteArray sheet;
        record(sheet, 0x0809, bof(0x0010));
        QByteArray dimensions;
        u32(dimensions, 0);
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
                u16(cell, quint16(r));
                u16(cell, quint16(c));
                u16(cell, 0);
                if (v.typeId() == QMetaType::QString) {
                    u32(cell, quint32(strings.indexOf(v.toString())));
                    record(sheet, 0x00FD, cell);
                } else {
                    char d[8];
                    qToLittleEndian(v.toDouble(), d);
                    cell.append(d, 8);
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

    static QByteArray compoundFile(const QByteArray &stream)
    {
        const quint32 endOfChain = 0xFFFFFFFE, free = 0xFFFFFFFF, fatSector = 0xFFFFFFFD;
        const int sectors = int((stream.size() + 511) / 512);
        QByteArray header;
        header.append(QByteArray::fromHex("D0CF11E0A1B11AE1"));
        header.append(QByteArray(16, '\0'));
        u16(header, 0x003E);
        u16(header, 0x0003);
        u16(header, 0xFFFE);
        u16(header, 0x0009);
        u16(header, 0x0006);
        header.append(QByteArray(6, '\0'));
        u32(header, 0);             // directory sectors (version 3)
        u32(header, 1);             // FAT sectors
        u32(header, 1);             // first directory sector
        u32(header, 0);
        u32(header, 0x1000);        // mini stream cut-off
        u32(header, endOfChain);    // no mini FAT
        u32(header, 0);
        u32(header, endOfChain);    // no DIFAT sectors
        u32(header, 0);
        u32(header, 0);             // the FAT is sector 0
        for (int i = 1; i < 109; ++i)
            u32(header, free);

        QByteArray fat;
        u32(fat, fatSector);
        u32(fat, endOfChain);
        for (int i = 0; i < sectors; ++i)
            u32(fat, i + 1 < sectors ? quint32(3 + i) : endOfChain);
        while (fat.size() < 512)
            u32(fat, free);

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
        directory.append(entry(QStringLiteral("Root Entry"), 5, 1, endOfChain, 0));
        directory.append(entry(QStringLiteral("Workbook"), 2, free, 2, quint32(stream.size())));
        directory.append(entry(QString(), 0, free, 0, 0));
        directory.append(entry(QString(), 0, free, 0, 0));

        QByteArray body = stream;
        body.append(QByteArray(sectors * 512 - stream.size(), '\0'));
        return header + fat + directory + body;
    }
};
