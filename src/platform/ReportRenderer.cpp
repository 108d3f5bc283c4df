/*
 * Turns a template and its data into pages of placed cells, then paints those pages on a printer,
 * a PDF or an image. Layouter walks the detail rows once, opens and closes groups where keys
 * change and starts a new page when a band no longer fits; each cell's text is resolved as it is
 * placed. The result is in millimetres and holds finished text, so painting needs no data and
 * works at any resolution. Fonts are chosen only while painting, when the resolution is known.
 */
#include "ReportRenderer.h"

#include "Decimal.h"

#include "DataSet.h"

#include <QPagedPaintDevice>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// Stands for the page count until the last page is known.
const QString kPagesMark = QString(QChar(0xE000));

// Where the text of a cell is being filled: the detail row it belongs to
// and the rows its aggregates cover.
struct Scope
{
    // Has to be set before any text is resolved; evaluate() reads it without a check.
    const ReportData *data = nullptr;
    QString detailSet;
    // -1 means no detail row, and fields then read the dataset's current record.
    int row = -1;
    // First row of the range; `to` is one past the last, so 3 and 7 cover four rows.
    int from = 0;
    int to = -1;        // -1: every row
    int page = 1;
};

// A dataset that isn't registered and one that isn't active both come back as null, so callers
// have a single case to handle.
DataSet *dataSetOf(const ReportData &data, const QString &name)
{
    DataSet *ds = data.dataSets.value(name);
    return ds && ds->isActive() ? ds : nullptr;
}

// Values formatted with a cell's mask, the way fields show them.
QString formatValue(const QVariant &value, const QString &format, FieldType type)
{
    if (!value.isValid() || value.isNull())
        return QString();
    const bool isDecimal = value.metaType() == QMetaType::fromType<Decimal>();
    // Without a mask or a field type most values are shown as plain text. Doubles and decimals go
    // on to the numeric formatting below even then.
    if (format.isEmpty() && type == FieldType::Unknown && !isDecimal && value.typeId() != QMetaType::Double)
        return value.toString();
    if (type == FieldType::Unknown && isDecimal) {
        type = FieldType::Float;
    } else if (type == FieldType::Unknown) {
        switch (value.typeId()) {
        case QMetaType::Double: case QMetaType::Float: case QMetaType::Int:
        case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
            type = FieldType::Float; break;
        case QMetaType::QDate: type = FieldType::Date; break;
        case QMetaType::QDateTime: type = FieldType::DateTime; break;
        default: return value.toString();
        }
    }
    // A temporary field that belongs to no dataset, used so that a mask gives the same text here
    // as it does in a real field.
    Field field(nullptr, 0, QString(), type, 0, false);
    field.setDisplayFormat(format);
    return field.format(value);
}

// The rows of a dataset an aggregate or field reads in this scope.
void rowRange(const Scope &s, const QString &set, DataSet *ds, int *from, int *to)
{
    *from = 0;
    *to = ds->recordCount();
    // The scope's range applies only to the detail dataset; an aggregate over another dataset
    // reads all of its rows, even inside a group footer.
    if (set == s.detailSet && s.to >= 0) {
        *from = s.from;
        *to = s.to;
    }
}

// Gives the text for what stands between the brackets: a page number, an aggregate, a field or a
// variable, tried in that order. A variable named PAGE is therefore never reached.
QString evaluate(const QString &token, const QString &format, const Scope &s)
{
    const ReportData &data = *s.data;
    if (token == QLatin1String("PAGE"))
        return QString::number(s.page);
    if (token == QLatin1String("PAGES"))
        return kPagesMark;
    const bool isSum = token.startsWith(QLatin1String("SUM(")) && token.endsWith(QLatin1Char(')'));
    const bool isCount = token.startsWith(QLatin1String("COUNT(")) && token.endsWith(QLatin1Char(')'));
    if (isCount) {
        // Cuts off the 6 characters before the name and the closing bracket: "COUNT(Items)" has 12
        // characters, so 5 are taken from position 6, giving "Items". A dataset that can't be read
        // counts as 0.
        const QString set = token.mid(6, token.size() - 7);
        DataSet *ds = dataSetOf(data, set);
        int from = 0, to = 0;
        if (ds)
            rowRange(s, set, ds, &from, &to);
        return QString::number(to - from);     // a count takes no number format
    }
    const QString ref = isSum ? token.mid(4, token.size() - 5) : token;
    const int dot = int(ref.indexOf(QLatin1Char('.')));
    const QString set = ref.left(dot);
    // Not a field of a registered dataset, so it is looked up as a variable, dots included. When
    // that fails too, a dotted name is shown in its brackets and a plain one becomes empty.
    if (dot <= 0 || !data.dataSets.contains(set)) {
        if (data.variables.contains(ref))
            return formatValue(data.variables.value(ref), format, FieldType::Unknown);
        return dot > 0 ? QLatin1Char('[') + token + QLatin1Char(']') : QString();
    }
    DataSet *ds = dataSetOf(data, set);
    if (!ds)
        return QString();
    Field *field = ds->findField(ref.mid(dot + 1));
    if (!field)
        return QLatin1Char('[') + token + QLatin1Char(']');   // shows the designer the bad name
    if (isSum) {
        int from = 0, to = 0;
        rowRange(s, set, ds, &from, &to);
        // Summed as Decimal from the exact row values, so amounts such as 0.10 add up without
        // binary rounding.
        Decimal sum;
        try {
            for (int r = from; r < to; ++r)
                sum += Decimal::fromVariant(ds->rowExactValue(r, field->index()));
        } catch (const Exception &) {
            return QString();   // a text column, or beyond the decimal's range
        }
        return formatValue(QVariant::fromValue(sum), format, FieldType::Float);
    }
    // The detail dataset is read at the row being laid out without moving its cursor; other
    // datasets give their current record.
    const int row = set == s.detailSet && s.row >= 0 ? s.row : ds->recNo();
    const QVariant value = ds->rowExactValue(row, field->index());
    // Without a mask of its own the cell takes the field's own formatting; a mask in the cell
    // replaces it.
    return format.isEmpty() ? field->format(value) : formatValue(value, format, field->dataType());
}

// Replaces each bracketed token and copies the rest. "[[" stands for one literal bracket, so
// "[[x]" gives "[x]". A bracket that is never closed is copied with everything after it.
QString resolve(const QString &text, const QString &format, const Scope &s)
{
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            out += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) {
            out += c;
            ++i;
            continue;
        }
        const int close = int(text.indexOf(QLatin1Char(']'), i + 1));
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        out += evaluate(text.mid(i + 1, close - i - 1).trimmed(), format, s);
        i = close;
    }
    return out;
}

// The groups of the detail rows, outermost first.
struct GroupLevel
{
    const ReportBand *header = nullptr;
    const ReportBand *footer = nullptr;
    int fieldIndex = -1;
};

// Builds one layout and is then used up, since the pages collect in m_out. It holds references to
// the template and the data, and m_groups points at bands inside that template, so both must stay
// unchanged until run() returns.
class Layouter
{
public:
    Layouter(const ReportTemplate &t, const ReportData &data) : m_t(t), m_data(data)
    {
        m_out.page = t.page;
        m_out.font = t.font;
        m_content = t.page.contentRect();
        if (const ReportBand *footer = t.band(ReportBandKind::PageFooter))
            m_footerHeight = footer->height;
    }

    ReportLayout run(const ReportProgress &progress)
    {
        m_progress = progress;
        startPage();
        if (!runDetail()) {
            // A stopped run returns an empty layout marked as cancelled, not the pages finished so
            // far.
            ReportLayout stopped;
            stopped.page = m_out.page;
            stopped.font = m_out.font;
            stopped.cancelled = true;
            return stopped;
        }
        if (const ReportBand *summary = m_t.band(ReportBandKind::Summary))
            place(*summary, scope());
        finishPage();
        // Only now is the page count known, so the marks left by [PAGES] are replaced on all
        // pages. This comes after the last footer has been placed, as footers are where the mark
        // may well stand.
        const QString count = QString::number(m_out.pages.size());
        for (QList<ReportCell> &page : m_out.pages)
            for (ReportCell &cell : page)
                cell.text.replace(kPagesMark, count);
        return m_out;
    }

private:
    Scope scope(int row = -1, int from = 0, int to = -1) const
    {
        Scope s;
        s.data = &m_data;
        s.detailSet = m_detailSet;
        s.row = row;
        s.from = from;
        s.to = to;
        // The current page isn't in m_out.pages until finishPage() appends it, hence the 1.
        s.page = int(m_out.pages.size()) + 1;
        return s;
    }

    void put(const ReportBand &band, const Scope &s, double top)
    {
        for (const ReportCell &cell : band.cells) {
            ReportCell placed = cell;
            // Cell positions are relative to the band; this makes them relative to the paper. With
            // margins of 10 mm and a band at 50, a cell at (5, 1) lands at (15, 61).
            placed.rect.translate(m_content.left(), m_content.top() + top);
            placed.text = resolve(cell.text, cell.format, s);
            m_page.append(placed);
        }
    }

    void place(const ReportBand &band, Scope s)
    {
        // The page footer's height is kept free. With 277 mm of content and a 10 mm footer, a 6 mm
        // band at 262 would end at 268, past 267, and moves to a new page. m_bodyPlaced lets the
        // first body band of a page through whatever its height; otherwise a band taller than the
        // page would be pushed on for ever.
        if (m_y + band.height > m_content.height() - m_footerHeight && m_bodyPlaced) {
            finishPage();
            startPage();
            // The scope was made for the page just finished; without this [PAGE] in the moved band
            // would show the old number.
            s.page = int(m_out.pages.size()) + 1;
        }
        put(band, s, m_y);
        m_y += band.height;
        m_bodyPlaced = true;
    }

    void startPage()
    {
        m_page.clear();
        m_y = 0;
        // Header bands don't count as body, so a page holding nothing but headers still accepts
        // the next band.
        m_bodyPlaced = false;
        const bool first = m_out.pages.isEmpty();
        for (ReportBandKind kind : {ReportBandKind::Title, ReportBandKind::PageHeader, ReportBandKind::ColumnHeader}) {
            const ReportBand *band = m_t.band(kind);
            if (!band || (kind == ReportBandKind::Title && !first))
                continue;
            put(*band, scope(), m_y);
            m_y += band->height;
        }
    }

    void finishPage()
    {
        // Placed at the bottom of the content area, and before the page is appended, because
        // scope() derives the page number from the pages already there.
        if (const ReportBand *footer = m_t.band(ReportBandKind::PageFooter))
            put(*footer, scope(), m_content.height() - footer->height);
        m_out.pages.append(m_page);
    }

    QVariant key(int level, int row) const
    {
        return m_ds->rowValue(row, m_groups[level].fieldIndex);
    }

    // First level whose key differs between two rows, or -1.
    int changedLevel(int a, int b) const
    {
        for (int l = 0; l < m_groups.size(); ++l)
            if (key(l, a) != key(l, b))
                return l;
        return -1;
    }

    // Returns the row after the last one in the group that `row` starts. A change at this level or
    // an outer one ends it: with keys (A,1), (A,2), (B,2), level 0 from row 0 ends at 2 and level
    // 1 ends at 1.
    int groupEnd(int level, int row, int count) const
    {
        int end = row + 1;
        while (end < count) {
            const int changed = changedLevel(row, end);
            if (changed >= 0 && changed <= level)
                break;
            ++end;
        }
        return end;
    }

    // Builds the levels in the order in which the fields first appear in the template. A header
    // and a footer with the same field share a level, and bands whose field the dataset lacks are
    // left out.
    void collectGroups()
    {
        for (const ReportBand &band : m_t.bands) {
            if (band.kind != ReportBandKind::GroupHeader && band.kind != ReportBandKind::GroupFooter)
                continue;
            Field *field = m_ds->findField(band.groupField);
            if (!field)
                continue;
            auto it = std::find_if(m_groups.begin(), m_groups.end(),
                                   [&](const GroupLevel &g) { return g.fieldIndex == field->index(); });
            if (it == m_groups.end()) {
                m_groups.append(GroupLevel{nullptr, nullptr, field->index()});
                // Appending can move the list's storage, so the iterator is taken anew.
                it = m_groups.end() - 1;
            }
            (band.kind == ReportBandKind::GroupHeader ? it->header : it->footer) = &band;
        }
    }

    // Places the footers from the innermost level outwards. `row` is the first row after the
    // groups, so fields show the last row of the group and aggregates cover its start up to that
    // row.
    void closeGroups(int fromLevel, int row)
    {
        for (int l = int(m_groups.size()) - 1; l >= fromLevel; --l)
            if (m_groups[l].footer)
                place(*m_groups[l].footer, scope(row - 1, m_groupStart[l], row));
    }

    // False when the progress stopped it.
    bool runDetail()
    {
        const ReportBand *detail = m_t.band(ReportBandKind::Detail);
        if (!detail)
            return true;
        m_detailSet = detail->dataSet;
        m_ds = dataSetOf(m_data, m_detailSet);
        if (!m_ds)
            return true;
        collectGroups();
        m_groupStart.fill(0, m_groups.size());
        const int count = m_ds->recordCount();
        for (int r = 0; r < count; ++r) {
            // Progress is asked before the first row and then at each thousandth: 2500 rows give
            // calls at 0, 1000 and 2000.
            if (m_progress && r % kRowsPerStep == 0 && !m_progress(r, count))
                return false;
            // The first row opens all levels. Later a change at one level also restarts the levels
            // inside it, even when their own keys are equal.
            const int changed = r == 0 ? (m_groups.isEmpty() ? -1 : 0) : changedLevel(r - 1, r);
            if (changed >= 0) {
                // The old groups close before m_groupStart is overwritten below, because their
                // footers still need the old start rows.
                if (r > 0)
                    closeGroups(changed, r);
                for (int l = changed; l < m_groups.size(); ++l) {
                    m_groupStart[l] = r;
                    // The header comes before its rows, so the group's end is looked up ahead to
                    // let its aggregates cover the whole group.
                    if (m_groups[l].header)
                        place(*m_groups[l].header, scope(r, r, groupEnd(l, r, count)));
                }
            }
            place(*detail, scope(r));
        }
        if (count > 0)
            closeGroups(0, count);
        return true;
    }

    static constexpr int kRowsPerStep = 1000;
    ReportProgress m_progress;
    const ReportTemplate &m_t;
    const ReportData &m_data;
    ReportLayout m_out;
    QRectF m_content;
    double m_footerHeight = 0;
    QList<ReportCell> m_page;
    double m_y = 0;
    bool m_bodyPlaced = false;
    QString m_detailSet;
    DataSet *m_ds = nullptr;
    QList<GroupLevel> m_groups;
    QList<int> m_groupStart;
};

// Takes the cell's own family and size where set, else the report's, and 10 points when neither
// gives a size. Bold and italic add up, so a cell can't switch off what the base font turns on.
// The size is set in pixels: 10 points at 300 dpi is 41.67, rounded to 42.
QFont cellFont(const ReportFont &base, const ReportFont &own, double dotsPerMm)
{
    QFont font(own.family.isEmpty() ? base.family : own.family);
    const double points = own.pointSize > 0 ? own.pointSize : (base.pointSize > 0 ? base.pointSize : 10);
    font.setPixelSize(std::max(1, int(std::lround(points * 25.4 / 72.0 * dotsPerMm))));
    font.setBold(own.bold || base.bold);
    font.setItalic(own.italic || base.italic);
    return font;
}

} // namespace

QStringList ReportLayout::texts() const
{
    QStringList out;
    for (const QList<ReportCell> &page : pages)
        for (const ReportCell &cell : page)
            out << cell.text;
    return out;
}

ReportLayout layoutReport(const ReportTemplate &report, const ReportData &data, const ReportProgress &progress)
{
    return Layouter(report, data).run(progress);
}

QString resolveReportText(const QString &text, const QString &format, const ReportData &data)
{
    Scope s;
    s.data = &data;
    return resolve(text, format, s);
}

// Shrinks the font one pixel at a time until the widest line fits the cell. It stays above half
// the full size: from 10 pixels it goes down to 6 and keeps that even if the text is still too
// wide. Cells that wrap keep their full size.
QFont reportCellFont(const ReportLayout &layout, const ReportCell &cell, double dotsPerMm)
{
    QFont font = cellFont(layout.font, cell.font, dotsPerMm);
    if (cell.wordWrap || cell.text.isEmpty())
        return font;
    const double room = (cell.rect.width() - 1.0) * dotsPerMm;     // less the padding on both sides
    const int full = font.pixelSize();
    for (int size = full; size > full / 2; --size) {
        font.setPixelSize(size);
        const QStringList lines = cell.text.split(QLatin1Char('\n'));
        double widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, QFontMetricsF(font).horizontalAdvance(line));
        if (widest <= room)
            break;
    }
    return font;
}

void paintReportPage(QPainter &painter, const ReportLayout &layout, int page, double dotsPerMm)
{
    if (page < 0 || page >= layout.pageCount())
        return;
    painter.save();
    for (const ReportCell &cell : layout.pages[page]) {
        const QRectF r(cell.rect.x() * dotsPerMm, cell.rect.y() * dotsPerMm,
                       cell.rect.width() * dotsPerMm, cell.rect.height() * dotsPerMm);
        if (cell.frame != FrameNone) {
            QPen pen(Qt::black);
            // At least one device dot wide, so thin lines don't fade at low resolution.
            pen.setWidthF(std::max(1.0, cell.lineWidth * dotsPerMm));
            painter.setPen(pen);
            if (cell.frame & FrameLeft) painter.drawLine(r.topLeft(), r.bottomLeft());
            if (cell.frame & FrameTop) painter.drawLine(r.topLeft(), r.topRight());
            if (cell.frame & FrameRight) painter.drawLine(r.topRight(), r.bottomRight());
            if (cell.frame & FrameBottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
        // An empty cell still gets its frame, which is drawn before this test.
        if (cell.text.isEmpty())
            continue;
        painter.setPen(Qt::black);
        painter.setFont(reportCellFont(layout, cell, dotsPerMm));
        // Half a millimetre on each side, together the 1.0 that reportCellFont() takes off the
        // width. The two have to change together.
        const double pad = 0.5 * dotsPerMm;
        const int flags = int(cell.alignment) | (cell.wordWrap ? Qt::TextWordWrap : 0);
        painter.drawText(r.adjusted(pad, 0, -pad, 0), flags, cell.text);
    }
    painter.restore();
}

void renderReport(const ReportLayout &layout, QPagedPaintDevice *device)
{
    // Set before the painter starts, since the painter opens the first page. For the same reason
    // newPage() is called only between pages.
    device->setPageLayout(layout.page.pageLayout());
    QPainter painter(device);
    const double dotsPerMm = device->logicalDpiX() / 25.4;
    for (int i = 0; i < layout.pageCount(); ++i) {
        if (i > 0)
            device->newPage();
        paintReportPage(painter, layout, i, dotsPerMm);
    }
}

// Draws one page on white at the given resolution; A4 at 72 dpi gives 595 by 841 pixels, fractions
// dropped. A page index that doesn't exist gives a blank sheet, because paintReportPage() then
// draws nothing.
QImage renderReportPage(const ReportLayout &layout, int page, double dpi)
{
    const double dotsPerMm = dpi / 25.4;
    const QSizeF paper = layout.page.paperSize();
    QImage image(QSize(int(paper.width() * dotsPerMm), int(paper.height() * dotsPerMm)), QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(int(dotsPerMm * 1000));
    image.setDotsPerMeterY(int(dotsPerMm * 1000));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintReportPage(painter, layout, page, dotsPerMm);
    return image;
}
