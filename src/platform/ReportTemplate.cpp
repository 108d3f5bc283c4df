/*
 * Turns report templates into line-based text and back. When reading, each line is split into a
 * keyword and name=value pairs, the values are converted while the first bad one is remembered,
 * and the template is built in a local object that replaces the target only when the whole text
 * was read. Order matters: the version line comes first, and a cell belongs to the band line last
 * read before it. Writing uses the same keywords and leaves out many values that equal what
 * reading would assume. Loading and saving only add the file access around this.
 */
#include "ReportTemplate.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringList>

#include <cstring>
#include <optional>

namespace {

const QString kMagic = QStringLiteral("norvik-report");
// Compared for equality while parsing, so raising it makes templates written with the old number
// unreadable.
const int kVersion = 1;

struct KindName { ReportBandKind kind; const char *name; };
// Read in both directions, by kindName and kindFromName. The names are part of the file format:
// changing one makes existing templates fail with a bad value of kind.
const KindName kKinds[] = {
    {ReportBandKind::Title, "title"},
    {ReportBandKind::PageHeader, "page-header"},
    {ReportBandKind::ColumnHeader, "column-header"},
    {ReportBandKind::GroupHeader, "group-header"},
    {ReportBandKind::Detail, "detail"},
    {ReportBandKind::GroupFooter, "group-footer"},
    {ReportBandKind::Summary, "summary"},
    {ReportBandKind::PageFooter, "page-footer"},
};

// Ten significant digits without trailing zeros: 210.0 gives "210" and 0.2 gives "0.2", not the
// digits of the nearest double.
QString num(double v) { return QString::number(v, 'g', 10); }

// Puts a value into the form splitLine reads back: a"b becomes "a\"b".
QString quoted(const QString &s)
{
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        // A line break has to be escaped because parse cuts the text at line breaks before it
        // looks at quotes.
        if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

// One line: a keyword followed by name=value pairs; values may be quoted.
struct Line
{
    QString keyword;
    QHash<QString, QString> attrs;
};

// Walks the line once with the index i. The line cell x=5 text="a b" gives the keyword cell and
// the attributes x with 5 and text with a b. On failure it returns nullopt and writes *error
// without testing the pointer, so callers must pass one.
std::optional<Line> splitLine(const QString &text, QString *error)
{
    Line line;
    int i = 0;
    const int n = int(text.size());
    auto skipBlanks = [&] { while (i < n && text[i].isSpace()) ++i; };
    auto word = [&] {
        const int start = i;
        while (i < n && !text[i].isSpace() && text[i] != QLatin1Char('='))
            ++i;
        return text.mid(start, i - start);
    };
    skipBlanks();
    line.keyword = word();
    for (;;) {
        skipBlanks();
        if (i >= n)
            return line;
        const QString name = word();
        // No blank may stand before the equals sign: in "x =5" the name ends at the blank and the
        // line is refused. The name is empty when the sign comes first, as in "=5".
        if (name.isEmpty() || i >= n || text[i] != QLatin1Char('=')) {
            *error = QStringLiteral("expected name=value");
            return std::nullopt;
        }
        ++i;
        QString value;
        if (i < n && text[i] == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = text[i++];
                if (c == QLatin1Char('"')) { closed = true; break; }
                // Backslash and n give a line break; another character after a backslash stands
                // for itself, which covers the quote and the backslash that quoted() escapes.
                if (c == QLatin1Char('\\') && i < n) {
                    const QChar e = text[i++];
                    value += e == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : e;
                } else {
                    value += c;
                }
            }
            if (!closed) {
                *error = QStringLiteral("unterminated quote");
                return std::nullopt;
            }
        } else {
            // A bare value runs to the next blank and may be empty. Quotes and backslashes inside
            // it are kept as they are, so a value with blanks has to be quoted.
            const int start = i;
            while (i < n && !text[i].isSpace())
                ++i;
            value = text.mid(start, i - start);
        }
        // A name given twice on a line keeps its last value.
        line.attrs.insert(name, value);
    }
}

// Reads the attributes of one line, remembering the first bad value.
class Attrs
{
public:
    // Keeps a reference, so the Line must outlive this object.
    explicit Attrs(const Line &line) : m_line(line) {}
    bool has(const char *name) const { return m_line.attrs.contains(QLatin1String(name)); }
    QString text(const char *name, const QString &fallback = {}) const
    {
        return m_line.attrs.value(QLatin1String(name), fallback);
    }
    // A missing attribute gives the fallback without an error. Text that is no number gives the
    // fallback and records the error. A negative number is returned but recorded as bad too, so
    // parse still refuses the line.
    double number(const char *name, double fallback)
    {
        if (!has(name))
            return fallback;
        bool ok = false;
        const double v = text(name).toDouble(&ok);
        if (!ok || v < 0)
            fail(name);
        return ok ? v : fallback;
    }
    // Nonzero numbers count as set; a word such as bold=yes is a bad value, not true.
    bool flag(const char *name) { return number(name, 0) != 0; }
    void fail(const char *name)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("bad value of %1").arg(QLatin1String(name));
    }
    const QString &error() const { return m_error; }

private:
    const Line &m_line;
    QString m_error;
};

// The family and size names are passed in because a font line calls them family and size, a cell
// line font-family and font-size. Missing ones become an empty family and size 0, which in a cell
// mean the report's own font.
ReportFont readFont(Attrs &a, const char *family, const char *size)
{
    ReportFont f;
    f.family = a.text(family);
    f.pointSize = a.number(size, 0);
    f.bold = a.flag("bold");
    f.italic = a.flag("italic");
    return f;
}

// Each part starts with a blank so that the result can be appended to a line. A font with nothing
// set gives an empty string.
QString fontAttrs(const ReportFont &f, const char *family, const char *size)
{
    QString out;
    if (!f.family.isEmpty())
        out += QStringLiteral(" %1=%2").arg(QLatin1String(family), quoted(f.family));
    if (f.pointSize > 0)
        out += QStringLiteral(" %1=%2").arg(QLatin1String(size), num(f.pointSize));
    if (f.bold)
        out += QStringLiteral(" bold=1");
    if (f.italic)
        out += QStringLiteral(" italic=1");
    return out;
}

// The two arrays run in parallel: the letter at an index stands for the bit at the same index, so
// they must be changed together.
const char kFrameLetters[] = "ltrb";
const int kFrameBits[] = {FrameLeft, FrameTop, FrameRight, FrameBottom};

// Letters come out in the order of the table whatever way the frame was built: left and right, 1 +
// 4 = 5, give "lr".
QString frameLetters(int frame)
{
    QString out;
    for (int i = 0; i < 4; ++i)
        if (frame & kFrameBits[i])
            out += QLatin1Char(kFrameLetters[i]);
    return out;
}

// An empty text succeeds as no frame. Order and repeats do not matter, since the bits are or-ed:
// "tl" gives 2 | 1 = 3. On failure *frame may already hold the letters before the bad one, as the
// left bit does for "lx".
bool lettersToFrame(const QString &text, int *frame)
{
    *frame = FrameNone;
    for (QChar c : text) {
        const char *p = std::strchr(kFrameLetters, c.toLatin1());
        if (!p || c.isNull())
            return false;
        *frame |= kFrameBits[p - kFrameLetters];
    }
    return true;
}

// Writes both attributes every time. An alignment with neither right nor centre is written as
// left, one with neither top nor bottom as middle, so other flags such as justify are not kept.
QString alignText(Qt::Alignment a)
{
    QString h = a & Qt::AlignRight ? QStringLiteral("right")
              : a & Qt::AlignHCenter ? QStringLiteral("center") : QStringLiteral("left");
    QString v = a & Qt::AlignTop ? QStringLiteral("top")
              : a & Qt::AlignBottom ? QStringLiteral("bottom") : QStringLiteral("middle");
    return QStringLiteral(" align=%1 valign=%2").arg(h, v);
}

// The names must match in lower case. *out is written only when both are known.
bool parseAlign(const QString &h, const QString &v, Qt::Alignment *out)
{
    static const QHash<QString, Qt::Alignment> horizontal{
        {QStringLiteral("left"), Qt::AlignLeft}, {QStringLiteral("center"), Qt::AlignHCenter},
        {QStringLiteral("right"), Qt::AlignRight}};
    static const QHash<QString, Qt::Alignment> vertical{
        {QStringLiteral("top"), Qt::AlignTop}, {QStringLiteral("middle"), Qt::AlignVCenter},
        {QStringLiteral("bottom"), Qt::AlignBottom}};
    if (!horizontal.contains(h) || !vertical.contains(v))
        return false;
    *out = horizontal.value(h) | vertical.value(v);
    return true;
}

// Custom gets its own lower-case name, the one pageSizeFromName tests for first.
QString pageSizeName(QPageSize::PageSizeId id)
{
    return id == QPageSize::Custom ? QStringLiteral("custom") : QPageSize::key(id);
}

// Other names are compared with Qt's page size keys without regard to case, so size=a4 finds A4.
// An unknown name leaves *id as it was.
bool pageSizeFromName(const QString &name, QPageSize::PageSizeId *id)
{
    if (name == QLatin1String("custom")) {
        *id = QPageSize::Custom;
        return true;
    }
    for (int i = 0; i <= int(QPageSize::LastPageSize); ++i) {
        if (QPageSize::key(QPageSize::PageSizeId(i)).compare(name, Qt::CaseInsensitive) == 0) {
            *id = QPageSize::PageSizeId(i);
            return true;
        }
    }
    return false;
}

} // namespace

QPageLayout ReportPage::pageLayout() const
{
    // ExactMatch keeps a custom size that lies close to a standard one from being replaced by it.
    const QPageSize pageSize = size == QPageSize::Custom
        ? QPageSize(customSize, QPageSize::Millimeter, QString(), QPageSize::ExactMatch)
        : QPageSize(size);
    // The layout gets zero margins; the template's own are taken off in contentRect.
    return QPageLayout(pageSize, orientation, QMarginsF(), QPageLayout::Millimeter);
}

// The full rectangle follows the orientation: A4 in landscape gives 297 x 210.
QSizeF ReportPage::paperSize() const
{
    return pageLayout().fullRect(QPageLayout::Millimeter).size();
}

// A4 portrait with margins of 10 gives a rectangle at (10, 10) that is 190 wide and 277 high.
QRectF ReportPage::contentRect() const
{
    return QRectF(QPointF(0, 0), paperSize()).marginsRemoved(margins);
}

QString ReportTemplate::frameName(int frame)
{
    return frameLetters(frame);
}

bool ReportTemplate::frameFromName(const QString &name, int *frame)
{
    return lettersToFrame(name, frame);
}

QString ReportTemplate::kindName(ReportBandKind kind)
{
    for (const KindName &k : kKinds)
        if (k.kind == kind)
            return QLatin1String(k.name);
    return QString();
}

bool ReportTemplate::kindFromName(const QString &name, ReportBandKind *kind)
{
    for (const KindName &k : kKinds) {
        if (name == QLatin1String(k.name)) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

// The pointer leads into bands and becomes invalid when that list is changed.
const ReportBand *ReportTemplate::band(ReportBandKind kind) const
{
    for (const ReportBand &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// Everything is read into a fresh template, so a failure leaves this one untouched and a line that
// is absent leaves the defaults, not the values held before.
bool ReportTemplate::parse(const QString &text, QString *error)
{
    ReportTemplate out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool sawMagic = false;
    // Returns false so that a caller can report and leave in one statement. The caller's error
    // pointer may be null.
    auto fail = [&](int lineNo, const QString &why) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(lineNo).arg(why);
        return false;
    };
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        // Trimming also removes the carriage return of a Windows line end. A # starts a comment
        // only as the first character of the trimmed line. Skipped lines still count in the line
        // numbers of errors.
        const QString raw = lines[i].trimmed();
        if (raw.isEmpty() || raw.startsWith(QLatin1Char('#')))
            continue;
        QString why;
        const std::optional<Line> line = splitLine(raw, &why);
        if (!line)
            return fail(lineNo, why);
        Attrs a(*line);
        const QString &kw = line->keyword;
        // The first line that is neither blank nor a comment must be the header. A missing version
        // converts to 0 and is refused like a wrong one.
        if (!sawMagic) {
            if (kw != kMagic || a.text("version").toInt() != kVersion)
                return fail(lineNo, QStringLiteral("not a report template of version %1").arg(kVersion));
            sawMagic = true;
            continue;
        }
        if (kw == QLatin1String("title")) {
            out.title = a.text("text");
        } else if (kw == QLatin1String("page")) {
            if (a.has("size") && !pageSizeFromName(a.text("size"), &out.page.size))
                a.fail("size");
            // Read for named sizes too, but pageLayout uses it only when the size is custom.
            out.page.customSize = QSizeF(a.number("width", 210), a.number("height", 297));
            const QString orientation = a.text("orientation", QStringLiteral("portrait"));
            if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
                a.fail("orientation");
            out.page.orientation = orientation == QLatin1String("landscape") ? QPageLayout::Landscape
                                                                             : QPageLayout::Portrait;
            // Left, top, right, bottom. The list contains blanks, so the template has to quote it.
            const QStringList m = a.text("margins", QStringLiteral("10 10 10 10"))
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (m.size() != 4)
                a.fail("margins");
            else
                out.page.margins = QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble());
        } else if (kw == QLatin1String("font")) {
            // Replaces the whole font, not just the attributes given: a line without family leaves
            // the family empty instead of the default, so an empty family written by toText reads
            // back as empty.
            out.font = readFont(a, "family", "size");
        } else if (kw == QLatin1String("band")) {
            ReportBand band;
            if (!kindFromName(a.text("kind"), &band.kind))
                a.fail("kind");
            band.height = a.number("height", band.height);
            band.dataSet = a.text("dataset");
            band.groupField = a.text("group");
            // A bad value is reported before the missing dataset. With an unreadable kind the band
            // still has its default kind, Detail, and would otherwise be blamed for lacking a
            // dataset.
            if (a.error().isEmpty() && band.kind == ReportBandKind::Detail && band.dataSet.isEmpty())
                return fail(lineNo, QStringLiteral("a detail band needs a dataset"));
            out.bands.append(band);
        } else if (kw == QLatin1String("cell")) {
            if (out.bands.isEmpty())
                return fail(lineNo, QStringLiteral("cell outside a band"));
            ReportCell cell;
            cell.rect = QRectF(a.number("x", 0), a.number("y", 0), a.number("w", 20), a.number("h", 5));
            cell.text = a.text("text");
            if (!parseAlign(a.text("align", QStringLiteral("left")), a.text("valign", QStringLiteral("middle")),
                            &cell.alignment))
                a.fail("align");
            cell.font = readFont(a, "font-family", "font-size");
            if (!lettersToFrame(a.text("frame"), &cell.frame))
                a.fail("frame");
            cell.lineWidth = a.number("line-width", cell.lineWidth);
            cell.format = a.text("format");
            cell.wordWrap = a.flag("wrap");
            // The cell joins the band read last, so moving a cell line past a band line moves the
            // cell to another band.
            out.bands.last().cells.append(cell);
        } else {
            return fail(lineNo, QStringLiteral("unknown keyword '%1'").arg(kw));
        }
        // Checked once per line, after its attributes were read; whatever was appended to out is
        // dropped with it. Attributes that no branch asks for are ignored.
        if (!a.error().isEmpty())
            return fail(lineNo, a.error());
    }
    if (!sawMagic)
        return fail(1, QStringLiteral("empty template"));
    *this = out;
    return true;
}

// Produces text for parse, so an attribute added here needs its counterpart there. What is left
// out must match the fallback parse uses.
QString ReportTemplate::toText() const
{
    QStringList out;
    out << QStringLiteral("%1 version=%2").arg(kMagic).arg(kVersion);
    if (!title.isEmpty())
        out << QStringLiteral("title text=%1").arg(quoted(title));
    QString pageLine = QStringLiteral("page size=%1").arg(pageSizeName(page.size));
    if (page.size == QPageSize::Custom)
        pageLine += QStringLiteral(" width=%1 height=%2").arg(num(page.customSize.width()), num(page.customSize.height()));
    pageLine += QStringLiteral(" orientation=%1 margins=\"%2 %3 %4 %5\"")
                    .arg(page.orientation == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                                    : QStringLiteral("portrait"),
                         num(page.margins.left()), num(page.margins.top()), num(page.margins.right()),
                         num(page.margins.bottom()));
    out << pageLine;
    out << QStringLiteral("font") + fontAttrs(font, "family", "size");
    for (const ReportBand &band : bands) {
        // The leading line break puts an empty line before each band, which parse skips.
        QString b = QStringLiteral("\nband kind=%1 height=%2").arg(kindName(band.kind), num(band.height));
        if (!band.dataSet.isEmpty())
            b += QStringLiteral(" dataset=") + quoted(band.dataSet);
        if (!band.groupField.isEmpty())
            b += QStringLiteral(" group=") + quoted(band.groupField);
        out << b;
        for (const ReportCell &c : band.cells) {
            QString line = QStringLiteral("cell x=%1 y=%2 w=%3 h=%4")
                               .arg(num(c.rect.x()), num(c.rect.y()), num(c.rect.width()), num(c.rect.height()));
            line += alignText(c.alignment) + fontAttrs(c.font, "font-family", "font-size");
            if (c.frame != FrameNone)
                line += QStringLiteral(" frame=") + frameLetters(c.frame);
            // Compared with a default cell, whose width is also the fallback in parse.
            if (c.lineWidth != ReportCell().lineWidth)
                line += QStringLiteral(" line-width=") + num(c.lineWidth);
            if (!c.format.isEmpty())
                line += QStringLiteral(" format=") + quoted(c.format);
            if (c.wordWrap)
                line += QStringLiteral(" wrap=1");
            line += QStringLiteral(" text=") + quoted(c.text);
            out << line;
        }
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool ReportTemplate::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return parse(QString::fromUtf8(file.readAll()), error);
}

// The steps run in order and stop at the first failure. Unless commit succeeds, the existing file
// keeps its content.
bool ReportTemplate::save(const QString &path, QString *error) const
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(toText().toUtf8()) >= 0 && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}
