#include "TextCodec.h"

#include <QList>
#include <QSysInfo>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// One iconv conversion. `replace` is called on an invalid or unconvertible
// input sequence: it writes the replacement and returns how many input bytes
// to drop.
// Opening a conversion costs far more than running it, and an export
// converts every cell: each thread keeps the conversions it opened.
class Conversions
{
public:
    ~Conversions()
    {
        for (const Open &o : m_open)
            iconv_close(o.cd);
    }
    // Ready to convert from the start of a text; iconv_t(-1) when unknown.
    iconv_t get(const char *to, const char *from)
    {
        for (const Open &o : m_open)
            if (std::strcmp(o.to, to) == 0 && std::strcmp(o.from, from) == 0) {
                iconv(o.cd, nullptr, nullptr, nullptr, nullptr);
                return o.cd;
            }
        const iconv_t cd = iconv_open(to, from);
        if (cd != iconv_t(-1))
            m_open.push_back({to, from, cd});
        return cd;
    }

private:
    struct Open
    {
        const char *to;
        const char *from;
        iconv_t cd;
    };
    std::vector<Open> m_open;
};

template <typename Replace>
QByteArray convert(const char *to, const char *from, const QByteArray &input, Replace replace)
{
    QByteArray out;
    if (input.isEmpty())
        return out;
    thread_local Conversions conversions;
    iconv_t cd = conversions.get(to, from);
    if (cd == iconv_t(-1))
        return out;

    out.resize(input.size() * 2 + 16);
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = size_t(input.size());
    size_t written = 0;
    while (inLeft > 0) {
        char *dst = out.data() + written;
        size_t outLeft = size_t(out.size()) - written;
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
        written = size_t(out.size()) - outLeft;
        if (rc != size_t(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL (truncated sequence at the end).
        const size_t drop = replace(out, written, in, inLeft);
        in += drop;
        inLeft -= drop;
    }
    out.truncate(qsizetype(written));
    return out;
}

void put(QByteArray &out, size_t &written, const char *bytes, size_t n)
{
    if (size_t(out.size()) < written + n)
        out.resize(qsizetype(written + n) * 2);
    memcpy(out.data() + written, bytes, n);
    written += n;
}

} // namespace

QByteArray toGbk(const QString &text)
{
    // Plain ASCII is the same in GBK: codes, numbers, dates.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLatin1();
    // UTF-32 input: every unconvertible character is exactly four bytes.
    const QList<uint> ucs4 = text.toUcs4();
    const QByteArray input(reinterpret_cast<const char *>(ucs4.constData()),
                           qsizetype(ucs4.size() * sizeof(uint)));
    const char *from = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-32LE" : "UTF-32BE";
    return convert("GBK", from, input, [](QByteArray &out, size_t &written, const char *, size_t) {
        put(out, written, "?", 1);
        return size_t(4);
    });
}

QString fromGbk(const QByteArray &bytes)
{
    const QByteArray utf8 = convert("UTF-8", "GBK", bytes, [](QByteArray &out, size_t &written, const char *, size_t) {
        put(out, written, "\xEF\xBF\xBD", 3);
        return size_t(1);
    });
    return QString::fromUtf8(utf8);
}
