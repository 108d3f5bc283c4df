#include "DBOperation.h"

#include "core/Withdrawn.h"
#include "platform/DataSetModel.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QSet>
#include <QWidget>

namespace {

// Usable while a bill is browsed: moving, starting a command, printing.
const QSet<QString> &browseControls()
{
    static const QSet<QString> names{
        QStringLiteral("ToolButton6"),      QStringLiteral("ToolButton4"),
        QStringLiteral("ToolButton5"),      QStringLiteral("ToolButton8"),
        QStringLiteral("ToolButtonNEW"),    QStringLiteral("ToolButtonEDIT"),
        QStringLiteral("ToolButtonDELETE"), QStringLiteral("ToolButton1"),
        QStringLiteral("ToolButton2"),      QStringLiteral("ToolButtonPRINT"),
        QStringLiteral("ToolButtonDataTo"), QStringLiteral("ToolButtonSearch"),
        QStringLiteral("ToolButtonPrintStyle"), QStringLiteral("ToolButtonClose"),
        QStringLiteral("ToolButtonSETCOL"), QStringLiteral("ToolButton10"),  // 刷新
        QStringLiteral("ToolButtonSX"),     // 刷新
    };
    return names;
}

// Commands on the bill shown: nothing to do while no bill is there.
const QSet<QString> &billControls()
{
    static const QSet<QString> names{
        QStringLiteral("ToolButtonEDIT"), QStringLiteral("ToolButtonDELETE"), QStringLiteral("ToolButton1"),
        QStringLiteral("ToolButton2"),    QStringLiteral("ToolButtonPRINT"),  QStringLiteral("ToolButtonDataTo"),
    };
    return names;
}

// Usable only while a bill is edited: finishing it and working on its lines.
const QSet<QString> &editControls()
{
    static const QSet<QString> names{
        QStringLiteral("ToolButtonCANCEL"), QStringLiteral("ToolButtonPOST"),
        QStringLiteral("ToolButtonTxtInToBill"), QStringLiteral("ButtonADD"),
        QStringLiteral("ButtonDEL"),        QStringLiteral("ButtonFIND"),
        QStringLiteral("ButtonLLJZ"),       QStringLiteral("ButtonLLJL"),
        QStringLiteral("ButtonMiZhong"),    QStringLiteral("ButtonMiChang"),
        QStringLiteral("ButtonFenTan"),     QStringLiteral("ButtonSELECT"),
        QStringLiteral("ButtonSELECTGJRK"), QStringLiteral("wwDBLookupCombo1"),
        QStringLiteral("wwDBLookupCombo2"), QStringLiteral("wwDBComboDlgGOODSUNIT"),
        QStringLiteral("wwDBComboDlg4"),
    };
    return names;
}

const QStringList &comboDialogs()
{
    static const QStringList names{QStringLiteral("wwDBComboDlg1"), QStringLiteral("wwDBComboDlg2"),
                                   QStringLiteral("wwDBComboDlg3")};
    return names;
}

// Only widgets: the actions behind the buttons stay enabled, so that their
// shortcuts reach the commands in every state and the commands decide. What
// the user's rights took away stays away.
void setEnabled(QObject *control, bool enabled)
{
    if (auto *widget = qobject_cast<QWidget *>(control))
        widget->setEnabled(enabled && !IsWithdrawn(widget));
}

DataSet *shownDataSet(const QAbstractItemView *view)
{
    const QAbstractItemModel *model = view->model();
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(model))
        model = proxy->sourceModel();
    const auto *rows = qobject_cast<const DataSetModel *>(model);
    return rows ? rows->dataSet() : nullptr;
}

// The triggers a grid edits with while its bill is edited: its own, as
// first seen, or the usual ones when it had none.
QAbstractItemView::EditTriggers editingTriggers(QAbstractItemView *view)
{
    static const char *const Remembered = "lineEditTriggers";
    QVariant triggers = view->property(Remembered);
    if (!triggers.isValid()) {
        QAbstractItemView::EditTriggers own = view->editTriggers();
        if (own == QAbstractItemView::NoEditTriggers)
            own = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                  | QAbstractItemView::AnyKeyPressed;
        triggers = int(own);
        view->setProperty(Remembered, triggers);
    }
    return QAbstractItemView::EditTriggers(triggers.toInt());
}

} // namespace

void TDBOperation::SetBillControls()
{
    if (!FORMCOM)
        return;
    const bool editing = isEditing();
    const bool billShown = mDataSet && mDataSet->isActive() && !mDataSet->isEmpty();
    const QList<QObject *> components = FORMCOM->findChildren<QObject *>();
    for (QObject *component : components) {
        const QString &name = component->objectName();
        if (billControls().contains(name))
            setEnabled(component, !editing && billShown);
        else if (browseControls().contains(name))
            setEnabled(component, !editing);
        else if (editControls().contains(name))
            setEnabled(component, editing);

        auto *grid = qobject_cast<QAbstractItemView *>(component);
        if (grid && !qobject_cast<QHeaderView *>(grid)) {
            DataSet *shown = shownDataSet(grid);
            if (shown && (shown == dDataSet || shown == SDataSet)) {
                const QAbstractItemView::EditTriggers own = editingTriggers(grid);
                grid->setEditTriggers(editing ? own : QAbstractItemView::NoEditTriggers);
            }
        } else if (name == QLatin1String("dsDetail")) {
            if (auto *source = qobject_cast<DataSource *>(component))
                source->setAutoEdit(editing);
        }
    }
}

void TDBOperation::SetComboDlgState()
{
    if (!FORMCOM)
        return;
    const bool editing = isEditing();
    for (const QString &name : comboDialogs()) {
        const QList<QWidget *> editors = FORMCOM->findChildren<QWidget *>(name);
        for (QWidget *editor : editors) {
            // Line edits, spin boxes and the like know read-only; others are
            // only disabled.
            if (editor->metaObject()->indexOfProperty("readOnly") >= 0)
                editor->setProperty("readOnly", !editing);
            editor->setEnabled(editing);
        }
    }
}
