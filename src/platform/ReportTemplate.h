#pragma once

#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>

// The model of a report template (.apt): a page and a list of bands holding
// text cells. All lengths are millimetres; font sizes are points. The text
// format is described in docs/report-templates.md.

enum class ReportBandKind {
    Title,          // once, at the top of the first page
    PageHeader,     // at the top of every page
    ColumnHeader,   // below the page header on every page
    GroupHeader,    // before each group of detail rows (see groupField)
    Detail,         // once per row of its dataset
    GroupFooter,    // after each group of detail rows
    Summary,        // once, after the last detail row
    PageFooter,     // at the bottom of every page
};

// Border sides of a cell; a cell with only one side drawn is a line.
enum ReportFrame { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8,
                   FrameAll = 15 };

struct ReportFont
{
    QString family;         // empty: the report's font
    double pointSize = 0;   // 0: the report's size
    bool bold = false;
    bool italic = false;
    bool operator==(const ReportFont &) const = default;
};

// A text cell. Its text is literal with bracketed fields: [ds.FIELD] is a
// field of a dataset, [NAME] a variable, [SUM(ds.FIELD)], [COUNT(ds)],
// [PAGE] and [PAGES]; "[[" writes a bracket.
struct ReportCell
{
    QRectF rect;                                    // within its band
    QString text;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    ReportFont font;
    int frame = FrameNone;
    double lineWidth = 0.2;
    QString format;                                 // number or date mask for the values
    bool wordWrap = false;
    bool operator==(const ReportCell &) const = default;
};

struct ReportBand
{
    ReportBandKind kind = ReportBandKind::Detail;
    double height = 8;
    QString dataSet;        // detail: the dataset whose rows it repeats
    QString groupField;     // group header/footer: a new group starts when it changes
    QList<ReportCell> cells;
    bool operator==(const ReportBand &) const = default;
};

struct ReportPage
{
    QPageSize::PageSizeId size = QPageSize::A4;
    QSizeF customSize{210, 297};   // millimetres, when size is Custom
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10};
    bool operator==(const ReportPage &) const = default;

    QPageLayout pageLayout() const;
    QSizeF paperSize() const;                   // oriented, millimetres
    QRectF contentRect() const;                 // paper less margins
};

class ReportTemplate
{
public:
    QString title;
    ReportPage page;
    ReportFont font{QStringLiteral("SimSun"), 10, false, false};
    QList<ReportBand> bands;

    bool operator==(const ReportTemplate &) const = default;

    // Reads the text format; on failure returns false and describes the
    // first faulty line in *error.
    bool parse(const QString &text, QString *error = nullptr);
    QString toText() const;

    bool load(const QString &path, QString *error = nullptr);
    // Replaces the file only once the new text is completely written.
    bool save(const QString &path, QString *error = nullptr) const;

    // The first band of a kind, or nullptr.
    const ReportBand *band(ReportBandKind kind) const;
    static QString kindName(ReportBandKind kind);
    // Frames written as the letters l, t, r, b.
    static QString frameName(int frame);
    static bool frameFromName(const QString &name, int *frame);
    static bool kindFromName(const QString &name, ReportBandKind *kind);
};
