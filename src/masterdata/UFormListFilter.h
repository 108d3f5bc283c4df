#pragma once

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class DataSet;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTableWidget;

// The conditions of a list filter: the WHERE text with its values bound
// (":F1", ":F2", ...), never pasted into the text.
struct ListFilter
{
    QString where;
    QVariantMap params;
    bool isEmpty() const { return where.isEmpty(); }
};

// Reopens a list on "select * from table where ..."; without conditions on
// all rows. A query that fails shows its error and the list goes back to
// the query it had.
void ApplyListFilter(DataSet *list, const QString &table, const ListFilter &filter);

// One ready-made condition item of a filter dialog.
struct FilterItem
{
    enum class Kind { Text, Grade, DateRange, None };
    QString item;               // in the item list; empty: the opening page only
    QString label;              // on the page; empty: the item
    QString caption;            // of the condition row; empty: the item
    QString field;              // column, or the start of a subquery closed by ")"
    Kind kind = Kind::Text;
    QStringList choices;        // a drop-down with these preset texts
    bool opensSubquery() const;
};

// One row of the condition list.
struct FilterRow
{
    QString caption;
    QString condition;          // as shown: operator and value
    QString field;
    QString sqlCondition;       // with the placeholder
    QVariant value;
};

// The filter dialog: items on the left, one page per item, the condition
// list on the right. Leaving a page that was entered adds its condition
// (a row of the same caption is replaced in place).
class TFormListFilter : public QDialog
{
    Q_OBJECT
public:
    TFormListFilter(const QString &caption, const QList<FilterItem> &items, int openingPage,
                    QWidget *parent = nullptr);

    // --- what the user does ---
    void chooseItem(int item);              // a click in the item list
    int currentPage() const;
    QLineEdit *pageEdit() const;            // the text input of the current page
    QComboBox *pageCombo() const;           // its drop-down, or nullptr
    void setPageDates(const QDate &from, const QDate &to);
    // The page's input was entered (focus or typing).
    void enterPage();
    void FindClick();                       // 查找
    void ClearClick();                      // 清除
    void CancelClick();                     // 取消
    void deleteSelectedRow();               // Ctrl+Delete
    void conditionListDblClick();
    void setDoubleClickDeletes(bool on) { m_dblClickDeletes = on; }
    void selectRow(int row);

    const QList<FilterRow> &rows() const { return m_rows; }
    // The condition text of the rows, values bound.
    ListFilter filter() const;

    // Shows dialogs modally; tests replace it.
    using Presenter = std::function<int(TFormListFilter &)>;
    static void setPresenter(Presenter presenter);
    static int present(TFormListFilter &dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takePageCondition();
    void addRow(const FilterRow &row, const QString &replacingCondition);
    void showRows();

    QList<FilterItem> m_items;
    QListWidget *m_itemList;
    QStackedWidget *m_pages;
    QTableWidget *m_conditions;
    QList<QLineEdit *> m_edits;             // per page; nullptr for date pages
    QList<QComboBox *> m_combos;
    QList<QPair<QDateEdit *, QDateEdit *>> m_dates;
    QList<FilterRow> m_rows;
    bool m_entered = false;
    bool m_dblClickDeletes = true;
};

class TformGOODsfilter : public TFormListFilter
{
    Q_OBJECT
public:
    explicit TformGOODsfilter(QWidget *parent = nullptr);
};

class TuformfilterEMPLOY1 : public TFormListFilter
{
    Q_OBJECT
public:
    explicit TuformfilterEMPLOY1(QWidget *parent = nullptr);
};

class TFormClientFilter : public TFormListFilter
{
    Q_OBJECT
public:
    explicit TFormClientFilter(QWidget *parent = nullptr);
};

class TFormVENDORFilter : public TFormListFilter
{
    Q_OBJECT
public:
    explicit TFormVENDORFilter(QWidget *parent = nullptr);
};

// Each shows its dialog; on 查找 the conditions go into filter and true is
// returned; otherwise filter is left as it was.
bool GoodsFilterWhere(ListFilter &filter);
bool EmployFilterWhere(ListFilter &filter);
bool ClientFilterWhere(ListFilter &filter);
bool VendorFilterWhere(ListFilter &filter);
