/*
 * Builds the partner pick window and turns typed texts or a clicked area into a new query for the
 * inherited list. The constructor, Button2Click and areaClicked each compose SQL sorted by CODE
 * and hand it to openList. Each query replaces the one before, so an area click drops the typed
 * filter from the list and typing drops the area. For vendor sources all of them leave out the
 * reserved row.
 */
#include "UDlgFrmPartner.h"

#include "core/EnterAsTab.h"
#include "core/UDmData.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

QStringList partnerColumns(bool vendors)
{
    return vendors ? QStringList{QStringLiteral("CODE\t12\t供应商编码"), QStringLiteral("NAME\t30\t供应商名称"),
                                 QStringLiteral("AREAName\t12\t区域")}
                   : QStringList{QStringLiteral("CODE\t12\t客户编码"), QStringLiteral("NAME\t30\t客户名称"),
                                 QStringLiteral("AREAName\t12\t区域")};
}

} // namespace

// The style asks for neither staying on top nor a close button, which is why a 取消 button is added
// here.
TDlgFrmPartner::TDlgFrmPartner(const QString &caption, Source source, QWidget *parent)
    : TDlgFrmPickList(caption, partnerColumns(source.vendors), {false, false}, parent)
    , m_source(source)
    , m_code(new QLineEdit(this))
    , m_name(new QLineEdit(this))
    , m_areas(new QTreeWidget(this))
{
    m_areas->setHeaderLabels({QStringLiteral("区域编码"), QStringLiteral("区域名称")});
    auto *filter = new QPushButton(QStringLiteral("过滤"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    // The base put the grid into a plain column; re-seat it beside the tree.
    delete layout();
    // Deleting the old layout leaves m_grid and m_ok alive as children of the dialog, and a widget
    // accepts a new layout only once the old one is gone.
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("区域资料"), this), 0, 0);
    grid->addWidget(m_areas, 1, 0, 3, 1);
    grid->addWidget(new QLabel(source.vendors ? QStringLiteral("供应商编码") : QStringLiteral("客户编码"), this), 0, 1);
    grid->addWidget(m_code, 0, 2);
    grid->addWidget(new QLabel(source.vendors ? QStringLiteral("供应商名称") : QStringLiteral("客户名称"), this), 1, 1);
    grid->addWidget(m_name, 1, 2);
    grid->addWidget(filter, 0, 3);
    grid->addWidget(m_grid, 2, 1, 2, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 4, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    m_areas->setMaximumWidth(220);
    // The list follows what is typed; Enter in a filter field takes the
    // current row, Down goes to the list.
    for (QLineEdit *edit : {m_code, m_name}) {
        edit->setProperty(EnterAsTab::OwnEnterProperty, true);
        edit->installEventFilter(this);
        // textEdited fires for the user's typing but not for clear() or setText(), so emptying the
        // other field does not start a second query. Typing therefore filters by one field at a
        // time.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] {
            (edit == m_code ? m_name : m_code)->clear();
            Button2Click();
        });
    }

    connect(filter, &QPushButton::clicked, this, &TDlgFrmPartner::Button2Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto area = [this](QTreeWidgetItem *item) {
        if (item)
            areaClicked(item->text(0));
    };
    connect(m_areas, &QTreeWidget::itemClicked, this, area);
    connect(m_areas, &QTreeWidget::itemDoubleClicked, this, area);

    // The calculated field must be declared before openList opens the list at the end of the
    // constructor.
    m_list->addCalculatedField(QStringLiteral("AREAName"), FieldType::String, 20);
    m_list->onCalcFields = [](DataSet &ds) {
        ds.fieldByName(QStringLiteral("AREAName"))
            ->setAsString(DmData->GetAreaName(ds.fieldByName(QStringLiteral("AREAID"))->asString()));
    };
    // A local data set is enough, because the tree copies the codes and names it shows.
    DataSet areas(m_list->connection(), QStringLiteral("select * from Area"));
    areas.open();
    FillCodeTree(m_areas, &areas, QStringLiteral("PREVNO"));
    const QString table = QLatin1String(m_source.table);
    openList(QStringLiteral("select * from %1 %2 ORDER BY CODE")
                 .arg(table, source.vendors ? QStringLiteral("WHERE NOT (CODE='ZGRKCODE') ") : QString()));
}

// The text starts with AND, so it fits only behind an existing where clause. The alias includes
// its dot: "G." gives " AND NOT (G.CODE='ZGRKCODE')".
QString TDlgFrmPartner::reservedCondition(const QString &alias) const
{
    return m_source.vendors ? QStringLiteral(" AND NOT (%1CODE='ZGRKCODE')").arg(alias) : QString();
}

void TDlgFrmPartner::openList(const QString &sql, const QVariantMap &params)
{
    // The list is closed before its SQL changes, and the parameters are set after the SQL that
    // names them.
    m_list->close();
    m_list->setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        m_list->setParam(it.key(), it.value());
    m_list->open();
}

// Only fills the fields; the list stays as it was until Button2Click runs.
void TDlgFrmPartner::setFilterTexts(const QString &code, const QString &name)
{
    m_code->setText(code);
    m_name->setText(name);
}

bool TDlgFrmPartner::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_code || watched == m_name) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // With no row to take, Enter is still swallowed, so the dialog stays open instead of
            // ending with an empty pick.
            if (m_list->isActive() && !m_list->isEmpty())
                accept();
            return true;
        }
        if (key == Qt::Key_Down) {
            m_grid->view()->setFocus();
            return true;
        }
    }
    return TDlgFrmPickList::eventFilter(watched, event);
}

void TDlgFrmPartner::startWith(const QString &typed)
{
    // Letters and digits look like a code; anything else (a Chinese name) is a name.
    const bool code = std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.unicode() < 0x80; });
    // One character outside ASCII makes the whole text a name: "A12" is tried as a code, "钢12" as
    // a name. Empty text counts as a code, which leaves both fields blank and lists everything.
    setFilterTexts(code ? typed : QString(), code ? QString() : typed);
    Button2Click();
    // Where the code matches nothing, the name may.
    if (code && m_list->isEmpty()) {
        setFilterTexts(QString(), typed);
        Button2Click();
    }
    // The user goes on typing after what was typed, nothing selected.
    QLineEdit *edit = code && !m_code->text().isEmpty() ? m_code : m_name;
    edit->setFocus();
    // Runs once control is back in the event loop, after the focus change has had its chance to
    // select the text. With the field as context object the call is dropped if the dialog is gone
    // by then.
    QTimer::singleShot(0, edit, [edit] {
        edit->deselect();
        edit->end(false);
    });
}

void TDlgFrmPartner::Button2Click()
{
    // "where 1=1" lets each condition start with AND whether or not another precedes it. Typing A1
    // as a code on CLIENT gives "where 1=1 AND CODE like :CODE ESCAPE '!' order by CODE"; a blank
    // field adds nothing.
    QString sql = QStringLiteral("select * from %1 where 1=1").arg(QLatin1String(m_source.table));
    QVariantMap params;
    auto typed = [&](QLineEdit *edit, const char *column) {
        if (edit->text().trimmed().isEmpty())
            return;
        sql += QStringLiteral(" AND %1 like :%1 ESCAPE '!'").arg(QLatin1String(column));
        params.insert(QLatin1String(column), LikePattern(edit->text().trimmed(), LikeMatch::Contains));
    };
    typed(m_code, "CODE");
    typed(m_name, "NAME");
    openList(sql + reservedCondition(QString()) + QStringLiteral(" order by CODE"), params);
}

void TDlgFrmPartner::areaClicked(const QString &lcode)
{
    // Areatree links an area, indirect_no, to the areas that belong under it, self_no, so one join
    // brings the partners of the whole branch without walking the tree.
    openList(QStringLiteral(" select G.* from Areatree T, %1 G where (T.indirect_no=:Area_no) "
                            "and (T.self_no=G.AreaID)%2 order by G.CODE")
                 .arg(QLatin1String(m_source.table), reservedCondition(QStringLiteral("G."))),
             {{QStringLiteral("Area_no"), lcode}});
}
