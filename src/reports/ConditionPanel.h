#pragma once

#include "core/Pickers.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <initializer_list>

class QCheckBox;
class QComboBox;
class QRadioButton;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

// The value a typed report procedure receives for a condition not set.
inline const QString NotSetParam = QStringLiteral("GGGG");

// Builds the clause a set condition adds to a WHERE text from its value
// (a key or the text as typed).
using ClauseBuilder = std::function<QString(const QString &value)>;

// Clauses of the common filters. Every value goes in through the quoting
// helpers, so a quote or a wildcard typed by the user is matched literally
// and never ends the literal.
namespace ReportClauses {
// " AND STOREID = 'x'"
ClauseBuilder keyEquals(const QString &column);
// Items of the category and its sub-categories.
ClauseBuilder goodsCategory();
// Items whose column (CODE, modelNAME, NAME ...) contains the text.
ClauseBuilder goodsContains(const QString &column);
} // namespace ReportClauses

// One condition of a report panel: its controls, whether it is set, the
// value a procedure receives, its clause and its print variables.
class ReportFilter : public QObject
{
    Q_OBJECT
public:
    ReportFilter(QString caption, QString variable, QObject *parent = nullptr);

    const QString &caption() const { return m_caption; }
    const QString &variable() const { return m_variable; }
    // The filter's box is ticked (filters without a box always apply).
    virtual bool isTicked() const = 0;
    // The key or the text as typed (untrimmed); empty when none.
    virtual QString value() const = 0;
    // Ticked with a value that is not blank.
    bool isSet() const { return isTicked() && !value().trimmed().isEmpty(); }
    // A typed procedure's text parameter: the value as typed, or "GGGG".
    QString paramValue() const { return isSet() ? value() : NotSetParam; }

    void setClause(ClauseBuilder clause) { m_clause = std::move(clause); }
    virtual QString clause() const { return isSet() && m_clause ? m_clause(value()) : QString(); }

    // The print variables this filter owns, each "" unless it applies.
    virtual void addVariables(QVariantMap &variables) const;

    // Lays the controls into two cells of the panel's grid.
    virtual void place(QGridLayout *grid, int row, int column) = 0;

protected:
    // The variable's text when the filter applies.
    virtual QString printText() const { return value(); }
    // Several controls in one cell of the panel's grid, left-aligned.
    static QWidget *inRow(std::initializer_list<QWidget *> widgets);

private:
    QString m_caption;
    QString m_variable;
    ClauseBuilder m_clause;
};

// A key chosen through a record picker with the ":::" button: a box, a
// hidden key, the name shown and the button.
class PickedFilter : public ReportFilter
{
    Q_OBJECT
public:
    using NameOf = std::function<QString(const QString &key)>;
    PickedFilter(const QString &caption, const QString &variable, RecordPicker picker, NameOf nameOf,
                 QObject *parent = nullptr);

    bool isTicked() const override;
    QString value() const override;
    QString name() const;
    QCheckBox *box() const { return m_box; }
    QPushButton *button() const { return m_button; }

    // The ":::" button: a cancelled pick clears the key and the name.
    void pick();
    void setKey(const QString &key);

    void place(QGridLayout *grid, int row, int column) override;

protected:
    QString printText() const override { return name(); }

private:
    RecordPicker m_picker;
    NameOf m_nameOf;
    QCheckBox *m_box;
    QLineEdit *m_key;
    QLineEdit *m_name;
    QPushButton *m_button;
};

// Text the user types (goods code, material, name ...).
class TextFilter : public ReportFilter
{
    Q_OBJECT
public:
    TextFilter(const QString &caption, const QString &variable, QObject *parent = nullptr);

    bool isTicked() const override;
    QString value() const override;
    QCheckBox *box() const { return m_box; }
    QLineEdit *edit() const { return m_edit; }

    void place(QGridLayout *grid, int row, int column) override;

private:
    QCheckBox *m_box;
    QLineEdit *m_edit;
};

// Two dates, both included; with or without a box of its own.
class DateRangeFilter : public ReportFilter
{
    Q_OBJECT
public:
    DateRangeFilter(const QString &caption, const QString &startVariable, const QString &endVariable,
                    bool withBox, QObject *parent = nullptr);

    bool isTicked() const override;
    // The start date, "YYYY-MM-DD".
    QString value() const override;
    QString endValue() const;
    QCheckBox *box() const { return m_box; }
    QDateEdit *start() const { return m_start; }
    QDateEdit *end() const { return m_end; }
    void setRange(const QDate &start, const QDate &end);

    void addVariables(QVariantMap &variables) const override;
    void place(QGridLayout *grid, int row, int column) override;

    // " AND  BILLDATE >= 'd1' AND  BILLDATE <= 'd2'" on the column.
    void setDateColumn(const QString &column);

private:
    QString m_endVariable;
    QCheckBox *m_box = nullptr;
    QDateEdit *m_start;
    QDateEdit *m_end;
};

// A box whose caption states a condition: a fixed text or a flag.
class OptionFilter : public ReportFilter
{
    Q_OBJECT
public:
    OptionFilter(const QString &caption, QObject *parent = nullptr);

    bool isTicked() const override;
    QString value() const override;
    int flag() const { return isTicked() ? 1 : 0; }
    QCheckBox *box() const { return m_box; }

    // The fixed text appended when ticked.
    void setFixedClause(const QString &text);

    void place(QGridLayout *grid, int row, int column) override;

private:
    QCheckBox *m_box;
};

// A drop-down of items, each a text shown and a key passed on. The key
// travels with the item, never cut out of its text.
class ChoiceFilter : public ReportFilter
{
    Q_OBJECT
public:
    ChoiceFilter(const QString &caption, const QString &variable, QObject *parent = nullptr);

    bool isTicked() const override { return true; }
    // The chosen item's key.
    QString value() const override;
    QString text() const;
    QComboBox *combo() const { return m_combo; }

    void clearItems();
    void addItem(const QString &text, const QString &key);

    void place(QGridLayout *grid, int row, int column) override;

protected:
    QString printText() const override { return text(); }

private:
    QComboBox *m_combo;
};

// A few choices side by side as radio buttons, each a text and a key; the
// first added is chosen at start.
class RadioFilter : public ReportFilter
{
    Q_OBJECT
public:
    explicit RadioFilter(QObject *parent = nullptr);

    bool isTicked() const override { return true; }
    // The chosen button's key.
    QString value() const override;
    QRadioButton *addItem(const QString &text, const QString &key);
    const QList<QRadioButton *> &buttons() const { return m_buttons; }

    void place(QGridLayout *grid, int row, int column) override;

private:
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    QList<QRadioButton *> m_buttons;
};

// The condition panel over a report's grid: the filters in the order the
// form tests them.
class ConditionPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ConditionPanel(QWidget *parent = nullptr);

    // The panel owns the filter and shows its controls.
    template <typename Filter>
    Filter *add(Filter *filter)
    {
        addFilter(filter);
        return filter;
    }
    const QList<ReportFilter *> &filters() const { return m_filters; }

    // The head followed by the clauses of the set filters, in order.
    QString whereText(const QString &head) const;
    // Every filter's print variables: those of the filters that apply with
    // their texts, the others empty.
    QVariantMap variables() const;

private:
    void addFilter(ReportFilter *filter);

    QGridLayout *m_grid;
    QList<ReportFilter *> m_filters;
};
