/*
 * Turns the conditions a user sets on a report panel into a WHERE text and a map of print
 * variables. Each filter makes its controls without a parent, and placing them in the panel's grid
 * gives them one. Clause builders are stored early but run only when the text is asked for, so
 * they see the values the controls hold at that moment. The panel walks its filters in the order
 * they were added, and a filter that is not set adds an empty string.
 */
#include "ConditionPanel.h"

#include "platform/SqlConnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// An invalid date gives an empty text, which isSet() treats as no value.
QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

namespace ReportClauses {

// The column is captured by copy, so the builder can outlive the caller's string.
ClauseBuilder keyEquals(const QString &column)
{
    return [column](const QString &key) {
        // The key is appended after arg() has run, so a "%1" inside a key is not taken for a
        // placeholder.
        return QStringLiteral(" AND %1 = ").arg(column) + SqlConnection::quote(key);
    };
}

// The subquery keeps Goods out of the outer FROM; the outer query only needs a GOODSID that can be
// named without an alias.
ClauseBuilder goodsCategory()
{
    return [](const QString &lcode) {
        return QStringLiteral("  AND   GOODSID IN ( select  GOODSID from Goods  where ")
               + GoodsCategoryMatch(QStringLiteral("LCODE"), lcode) + QStringLiteral("   )");
    };
}

ClauseBuilder goodsContains(const QString &column)
{
    return [column](const QString &text) {
        // Only the column goes through arg(); the LIKE operand, which may contain percent signs,
        // is appended afterwards and stays untouched.
        return QStringLiteral("  AND   GOODSID IN ( select  GOODSID from Goods   where  %1 LIKE   ").arg(column)
               + LikeOperand(text, LikeMatch::Contains) + QStringLiteral("  )");
    };
}

} // namespace ReportClauses

// --- ReportFilter ---

QWidget *ReportFilter::inRow(std::initializer_list<QWidget *> widgets)
{
    // Has no parent yet; the grid layout it is added to hands it to the panel.
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    layout->addStretch();
    return holder;
}

ReportFilter::ReportFilter(QString caption, QString variable, QObject *parent)
    : QObject(parent), m_caption(std::move(caption)), m_variable(std::move(variable))
{
}

void ReportFilter::addVariables(QVariantMap &variables) const
{
    if (m_variable.isEmpty())
        return;
    // The name is inserted even when the filter is not ticked, with an empty text, so the print
    // finds the variable either way. A later insert under the same name replaces this one.
    variables.insert(m_variable, isTicked() ? printText() : QString());
}

// --- PickedFilter ---

PickedFilter::PickedFilter(const QString &caption, const QString &variable, RecordPicker picker, NameOf nameOf,
                           QObject *parent)
    : ReportFilter(caption, variable, parent),
      m_picker(std::move(picker)),
      m_nameOf(std::move(nameOf)),
      m_box(new QCheckBox(caption)),
      m_key(new QLineEdit),
      m_name(new QLineEdit),
      m_button(new QPushButton(QStringLiteral(":::")))
{
    // Neither field accepts typing, so key and name change together through setKey().
    m_key->setVisible(false);
    m_key->setEnabled(false);
    m_name->setEnabled(false);
    m_button->setFixedWidth(28);
    connect(m_button, &QPushButton::clicked, this, &PickedFilter::pick);
}

bool PickedFilter::isTicked() const { return m_box->isChecked(); }
QString PickedFilter::value() const { return m_key->text(); }
QString PickedFilter::name() const { return m_name->text(); }

void PickedFilter::pick()
{
    // An empty key goes through as well: the filter then counts as not set, even with its box
    // ticked.
    setKey(PickKey(m_picker));
}

void PickedFilter::setKey(const QString &key)
{
    m_key->setText(key);
    // An empty key skips the lookup. Without a lookup function the name stays blank, but the key
    // still filters.
    m_name->setText(key.isEmpty() || !m_nameOf ? QString() : m_nameOf(key));
}

void PickedFilter::place(QGridLayout *grid, int r, int c)
{
    grid->addWidget(m_box, r, c);
    grid->addWidget(inRow({m_key, m_name, m_button}), r, c + 1);
}

// --- TextFilter ---

TextFilter::TextFilter(const QString &caption, const QString &variable, QObject *parent)
    : ReportFilter(caption, variable, parent), m_box(new QCheckBox(caption)), m_edit(new QLineEdit)
{
}

bool TextFilter::isTicked() const { return m_box->isChecked(); }
// Returned with its spaces: " ab " is searched for as typed, while spaces alone count as not set.
QString TextFilter::value() const { return m_edit->text(); }

void TextFilter::place(QGridLayout *grid, int r, int c)
{
    grid->addWidget(m_box, r, c);
    grid->addWidget(m_edit, r, c + 1);
}

// --- DateRangeFilter ---

DateRangeFilter::DateRangeFilter(const QString &caption, const QString &startVariable, const QString &endVariable,
                                 bool withBox, QObject *parent)
    : ReportFilter(caption, startVariable, parent),
      m_endVariable(endVariable),
      m_box(withBox ? new QCheckBox(caption) : nullptr),
      m_start(new QDateEdit),
      m_end(new QDateEdit)
{
    for (QDateEdit *edit : {m_start, m_end}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // Today on the computer's clock, not the login's business date.
        edit->setDate(QDate::currentDate());
    }
    // A default only: a later setDateColumn() or setClause() replaces it, for instance when the
    // query needs a table alias.
    setDateColumn(QStringLiteral("BILLDATE"));
}

// Without a box the range always applies.
bool DateRangeFilter::isTicked() const { return !m_box || m_box->isChecked(); }
QString DateRangeFilter::value() const { return dateText(m_start->date()); }
QString DateRangeFilter::endValue() const { return dateText(m_end->date()); }

// The dates are not compared; a start after the end gives a clause that no date can meet.
void DateRangeFilter::setRange(const QDate &start, const QDate &end)
{
    m_start->setDate(start);
    m_end->setDate(end);
}

void DateRangeFilter::addVariables(QVariantMap &variables) const
{
    ReportFilter::addVariables(variables);
    // The base class has already stored the start date under its own name. The end needs a
    // different name, or it would overwrite the start.
    if (!m_endVariable.isEmpty())
        variables.insert(m_endVariable, isTicked() ? endValue() : QString());
}

void DateRangeFilter::setDateColumn(const QString &column)
{
    // A builder receives one value, the start, so the end is read through this when the clause is
    // built. The filter itself holds the builder, which keeps the captured pointer valid.
    setClause([this, column](const QString &start) {
        return QStringLiteral(" AND  %1 >= ").arg(column) + SqlConnection::quote(start)
               + QStringLiteral(" AND  %1 <= ").arg(column) + SqlConnection::quote(endValue());
    });
}

void DateRangeFilter::place(QGridLayout *grid, int r, int c)
{
    if (m_box)
        grid->addWidget(m_box, r, c);
    else
        grid->addWidget(new QLabel(caption()), r, c);
    grid->addWidget(inRow({m_start, new QLabel(QStringLiteral("到")), m_end}), r, c + 1);
}

// --- OptionFilter ---

OptionFilter::OptionFilter(const QString &caption, QObject *parent)
    : ReportFilter(caption, QString(), parent), m_box(new QCheckBox(caption))
{
}

bool OptionFilter::isTicked() const { return m_box->isChecked(); }
// A ticked box must give a value that is not blank, or isSet() would be false and the fixed clause
// would never be added.
QString OptionFilter::value() const { return isTicked() ? QStringLiteral("1") : QString(); }

void OptionFilter::setFixedClause(const QString &text)
{
    // The text is appended as it stands, so it has to bring its own leading " AND ".
    setClause([text](const QString &) { return text; });
}

void OptionFilter::place(QGridLayout *grid, int r, int c)
{
    grid->addWidget(m_box, r, c, 1, 2);
}

// --- ChoiceFilter ---

ChoiceFilter::ChoiceFilter(const QString &caption, const QString &variable, QObject *parent)
    : ReportFilter(caption, variable, parent), m_combo(new QComboBox)
{
    m_combo->setEditable(false);
}

// With no items the data is invalid and becomes an empty text. An item with an empty key likewise
// adds no clause, though its text is still printed.
QString ChoiceFilter::value() const { return m_combo->currentData().toString(); }
QString ChoiceFilter::text() const { return m_combo->currentText(); }

void ChoiceFilter::clearItems() { m_combo->clear(); }

void ChoiceFilter::addItem(const QString &text, const QString &key)
{
    m_combo->addItem(text, key);
}

void ChoiceFilter::place(QGridLayout *grid, int r, int c)
{
    grid->addWidget(new QLabel(caption()), r, c);
    grid->addWidget(m_combo, r, c + 1);
}

RadioFilter::RadioFilter(QObject *parent)
    : ReportFilter(QString(), QString(), parent), m_row(new QWidget), m_rowLayout(new QHBoxLayout(m_row))
{
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    // This stretch stays the last item of the row; addItem() counts on it.
    m_rowLayout->addStretch();
}

QString RadioFilter::value() const
{
    for (QRadioButton *b : m_buttons)
        if (b->isChecked())
            return b->property("key").toString();
    return {};
}

QRadioButton *RadioFilter::addItem(const QString &text, const QString &key)
{
    // The buttons share the row widget, so they exclude each other.
    auto *button = new QRadioButton(text, m_row);
    button->setProperty("key", key);
    // Tested before the button is appended, so only the first one starts checked.
    button->setChecked(m_buttons.isEmpty());
    // Inserts just before the stretch: with two buttons present the count is 3, so the third goes
    // in at index 2.
    m_rowLayout->insertWidget(m_rowLayout->count() - 1, button);
    m_buttons << button;
    return button;
}

void RadioFilter::place(QGridLayout *grid, int r, int c)
{
    grid->addWidget(m_row, r, c, 1, 2);
}

// --- ConditionPanel ---

ConditionPanel::ConditionPanel(QWidget *parent)
    : QWidget(parent), m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(4, 4, 4, 4);
    // The filters use columns 0 to 5; the empty column 6 takes the spare width and keeps them to
    // the left.
    m_grid->setColumnStretch(6, 1);
}

void ConditionPanel::addFilter(ReportFilter *filter)
{
    // Ownership passes to the panel here, so the filter is deleted along with it.
    filter->setParent(this);
    // Three filters to a row, each a caption cell and a control cell.
    const int index = int(m_filters.size());
    // The index is the count before appending: the fifth filter has index 4 and goes to row 1,
    // column 2.
    filter->place(m_grid, index / 3, index % 3 * 2);
    m_filters.append(filter);
}

// The clauses are joined unchanged, so the head must already hold a condition that an " AND " can
// follow.
QString ConditionPanel::whereText(const QString &head) const
{
    QString where = head;
    for (const ReportFilter *filter : m_filters)
        where += filter->clause();
    return where;
}

QVariantMap ConditionPanel::variables() const
{
    QVariantMap variables;
    for (const ReportFilter *filter : m_filters)
        filter->addVariables(variables);
    return variables;
}
