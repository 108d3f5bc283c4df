/*
 * Shows and edits the employees on top of the master list window, without its group tree: the edit
 * pages lie above and the list below. The constructor creates the data sets, editors and columns
 * and binds them; FormShow then opens the sex choices, the list and the employee types in that
 * order. Editors are enabled only while a row is edited. The photo takes its own path: its buttons
 * read or write the image field directly and save at once.
 */
#include "UFormEMPLOY.h"

#include "core/FormRegistry.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/UErrorLog.h"
#include "core/b_Global.h"
#include "framework/DBOperation.h"
#include "platform/DataSet.h"
#include "platform/DialogService.h"
#include "platform/ExportFile.h"

#include <QBuffer>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>

namespace {

const QString Photo = QStringLiteral("EmployIMAGE");

// A date picker over one date field; it writes only while the row is in
// edit or insert.
QDateEdit *dateEdit(QWidget *parent, DataSource *source, const QString &field)
{
    auto *edit = new QDateEdit(parent);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setMinimumDate(QDate(1900, 1, 1));
    edit->setSpecialValueText(QStringLiteral(" "));     // the minimum stands for no date
    // Copies the field into the picker. A closed set, a missing current row or an invalid date all
    // show the minimum, that is blank. Signals are blocked meanwhile, since setDate would
    // otherwise fire dateChanged and write the value back into the row.
    auto show = [edit, source, field] {
        DataSet *ds = source->dataSet();
        const QDate date = ds && ds->isActive() && ds->recNo() >= 0 ? ds->fieldByName(field)->asDate() : QDate();
        const QSignalBlocker block(edit);
        edit->setDate(date.isValid() ? date : edit->minimumDate());
    };
    // The picker is the context object of these connections, so they end when it is destroyed.
    QObject::connect(source, &DataSource::dataChanged, edit, show);
    QObject::connect(source, &DataSource::rowsReset, edit, show);
    QObject::connect(source, &DataSource::stateChanged, edit, show);
    QObject::connect(edit, &QDateEdit::dateChanged, edit, [edit, source, field](const QDate &date) {
        runGuarded([&] {
            DataSet *ds = source->dataSet();
            // Picking the minimum clears the field: 1900-01-01 is stored as NULL, any later date
            // as itself. That day can therefore not be entered as a real date.
            if (ds && ds->isEditing())
                ds->fieldByName(field)->setValue(date == edit->minimumDate() ? QVariant() : QVariant(date));
        });
    });
    return edit;
}

} // namespace

// Only builds and binds; no query is opened here. The combos are therefore created over closed
// look-up sets and fill later through rowsReset.
TFormEMPLOY::TFormEMPLOY(QWidget *parent)
    : TFormClientGongGoods(parent)
{
    setObjectName(QStringLiteral("FormEMPLOY"));
    SetFormCaption(this, QStringLiteral("员工资料"));
    // Editing stays on the page in front, so the remark on the second page can be changed without
    // being sent back to the first.
    m_editShowsFirstPage = false;
    SqlConnection *connection = DmData ? DmData->cntRemote : nullptr;
    AQryEMPLOY = new DataSet(connection, QStringLiteral("select * from EMPLOY"), this);
    AQryEMPLOY->setWriteMode(WriteMode::Immediate);
    AQryEMPLOY->setUpdateTable(QStringLiteral("EMPLOY"), {QStringLiteral("EMPID")});
    AQryEMPLOY->setFieldType(QStringLiteral("BIRTHDAY"), FieldType::Date);
    AQryEMPLOY->setFieldType(QStringLiteral("joIndate"), FieldType::Date);
    // The photo's bytes as they are, never read as text.
    AQryEMPLOY->setFieldType(Photo, FieldType::Unknown);
    AQryEMPLOY->addCalculatedField(QStringLiteral("EMPTYPEName"), FieldType::String, 20);
    AQryEMPLOY->afterInsert = [this](DataSet &ds) { AfterInsert(ds); };
    AQryEMPLOY->onCalcFields = [](DataSet &ds) {
        // The type's name is not selected by the query; it is worked out per row from the type
        // code. The code is trimmed first, so padding blanks do not spoil the look-up.
        ds.fieldByName(QStringLiteral("EMPTYPEName"))
            ->setAsString(DmData->GetEmpTypeName(ds.fieldByName(QStringLiteral("EMPTYPEID"))->asString().trimmed()));
    };
    ADQryEMPTYPE = new DataSet(connection, QStringLiteral("SELECT * FROM EMPtype ORDER BY CODE"), this);
    ADQSEX = new DataSet(connection, QStringLiteral("SELECT * FROM SEX "), this);

    // No group tree: the pages on top, the list below.
    for (QToolButton *b : {ToolButton2, ToolButton3, ToolButton4})
        b->hide();
    // This takes the page off the tabs but does not delete it. The tree on it must go on existing,
    // because the base still enables and disables it in SetButtonState.
    PageControl1->removeTab(PageControl1->indexOf(TabSheet5));
    Splitter1->setOrientation(Qt::Vertical);
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), QStringLiteral("基本信息"));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet2), QStringLiteral("详细信息"));
    // Undoes the base's export menu. With the menu and its instant popup gone, a press arrives as
    // a click and starts the single export connected below.
    ToolButtonDataTo->setMenu(nullptr);
    ToolButtonDataTo->setPopupMode(QToolButton::DelayedPopup);
    connect(ToolButtonDataTo, &QToolButton::clicked, this, [this] { runGuarded([this] { ToolButtonDataToClick(); }); });

    wwDBEdit1->setDataField(QStringLiteral("CODE"));
    wwDBEdit8->setDataField(QStringLiteral("NAME"));
    auto *form = static_cast<QFormLayout *>(TabSheet1->layout());
    // addRow made these labels from a string, so they are QLabels and the cast holds.
    static_cast<QLabel *>(form->labelForField(wwDBEdit1))->setText(QStringLiteral("员工编码"));
    static_cast<QLabel *>(form->labelForField(wwDBEdit8))->setText(QStringLiteral("员工名称"));
    m_editControls = {wwDBEdit1, wwDBEdit8};
    // Creates a combo storing the key column of the list in the field. The reload on rowsReset
    // matters because the list is opened only in FormShow, long after the combo is set up.
    auto combo = [this](const QString &label, const QString &field, DataSet *list, const QString &key,
                        const QString &display) {
        auto *c = new DBLookupCombo(TabSheet1);
        c->setDataSource(dsSingle, field);
        c->setLookup(list, key, display);
        connect(list, &DataSet::rowsReset, c, &DBLookupCombo::reload);
        addField(TabSheet1, label, c);
        m_editControls << c;
        return c;
    };
    auto edit = [this](QWidget *page, const char *label, const char *field) {
        m_editControls << addEdit(page, QString::fromUtf8(label), QString::fromLatin1(field));
    };
    auto date = [this](const QString &label, const QString &field) {
        QDateEdit *e = dateEdit(TabSheet1, dsSingle, field);
        addField(TabSheet1, label, e);
        m_editControls << e;
        return e;
    };
    empTypeCombo = combo(QStringLiteral("员工类别"), QStringLiteral("EMPTYPEID"), ADQryEMPTYPE, QStringLiteral("CODE"),
                         QStringLiteral("NAME"));
    birthdayEdit = date(QStringLiteral("出生日期"), QStringLiteral("BIRTHDAY"));
    // Key and display are both NAME, so the row stores the shown word itself, while the employee
    // type above stores a CODE.
    sexCombo = combo(QStringLiteral("性别"), QStringLiteral("SEX"), ADQSEX, QStringLiteral("NAME"), QStringLiteral("NAME"));
    edit(TabSheet1, "籍贯", "rootADDRESS");
    edit(TabSheet1, "学历", "CULTURE");
    joinDateEdit = date(QStringLiteral("入职日期"), QStringLiteral("joIndate"));
    edit(TabSheet1, "身份证号码", "IDCARD");
    edit(TabSheet1, "职务", "duty");
    edit(TabSheet1, "家庭电话", "HOMEPHONE");
    edit(TabSheet1, "常用电话", "tel1");
    edit(TabSheet1, "备用电话", "tel2");
    edit(TabSheet1, "邮编", "zip");
    edit(TabSheet1, "住址", "ADDRESS");
    edit(TabSheet1, "E-MAIL", "EMAIL");
    edit(TabSheet2, "备注", "REMARK");

    DBImage1 = new QLabel(TabSheet2);
    DBImage1->setFixedSize(160, 200);
    DBImage1->setFrameShape(QFrame::Box);
    // The picture is stretched to the fixed 160 by 200 box, whatever its own proportions.
    DBImage1->setScaledContents(true);
    addField(TabSheet2, QString(), DBImage1);
    auto *buttons = new QWidget(TabSheet2);
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    Button1 = new QPushButton(QStringLiteral("导入"), buttons);
    Button2 = new QPushButton(QStringLiteral("删除"), buttons);
    Button3 = new QPushButton(QStringLiteral("导出"), buttons);
    for (QPushButton *b : {Button1, Button2, Button3})
        buttonLayout->addWidget(b);
    addField(TabSheet2, QString(), buttons);
    connect(Button1, &QPushButton::clicked, this, [this] { runGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { runGuarded([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { runGuarded([this] { Button3Click(); }); });
    // Moving to another row or reloading the rows changes the photo, so both signals redraw it.
    connect(dsSingle, &DataSource::dataChanged, this, [this] { showPhoto(); });
    connect(dsSingle, &DataSource::rowsReset, this, [this] { showPhoto(); });

    cxDBTreeList2013->setDataSet(AQryEMPLOY);
    cxDBTreeList2013->setAlternatingRowColors(true);
    cxDBTreeList2013->treeModel()->setKeyFields(QStringLiteral("EMPID"), QStringLiteral("EMPID"));
    struct Column { const char *field, *caption; int width; };
    const Column columns[] = {
        {"CODE", "员工编码", 15}, {"NAME", "员工名称", 8}, {"BIRTHDAY", "出生日期", 10}, {"SEX", "性别", 2},
        {"rootADDRESS", "籍贯", 40}, {"CULTURE", "学历", 8}, {"EMPTYPEName", "员工类别", 16},
        {"joIndate", "入职日期", 10}, {"IDCARD", "身份证号码", 18}, {"duty", "职务", 16},
        {"HOMEPHONE", "家庭电话", 15}, {"tel1", "常用电话", 15}, {"tel2", "备用电话", 15}, {"zip", "邮编", 8},
        {"ADDRESS", "住址", 50}, {"EMAIL", "EMAIL", 20}, {"REMARK", "备注", 50}};
    QList<DBTreeModel::Column> listColumns;
    for (const Column &c : columns)
        listColumns << DBTreeModel::Column{QString::fromLatin1(c.field), QString::fromUtf8(c.caption)};
    cxDBTreeList2013->treeModel()->setColumns(listColumns);
    const int charWidth = cxDBTreeList2013->fontMetrics().averageCharWidth();
    // Widths are given in characters, plus one for spacing. CODE has 15, so at an average
    // character width of 7 pixels it gets 16 * 7 = 112.
    for (int i = 0; i < int(std::size(columns)); ++i)
        cxDBTreeList2013->setColumnWidth(i, (columns[i].width + 1) * charWidth);

    // From here listDataSet() returns the employees, which the base needs for its commands and for
    // FormShow.
    dsSingle->setDataSet(AQryEMPLOY);
    ListSpec spec;
    spec.table = QStringLiteral("EMPLOY");
    spec.title = QStringLiteral("员工资料");
    spec.reportName = QStringLiteral("FormEMPLOY");
    spec.reportDataName = QStringLiteral("单据主表");
    // Naming a detail makes the base register an empty data set under this name when printing.
    spec.reportDetailName = QStringLiteral("单据从表");
    spec.filter = EmployFilterWhere;
    setListSpec(spec);
}

// The order matters: the sex choices come first, then the base opens the list, and the rest is
// skipped if the list did not open. A failure with the employee types is only reported and logged,
// and the window stays usable without them.
void TFormEMPLOY::FormShow()
{
    PageControl1->setCurrentWidget(TabSheet1);
    // Without the sex choices the list is not opened (the error goes to the
    // application's box).
    ADQSEX->open();
    TFormClientGongGoods::FormShow();
    if (!AQryEMPLOY->isActive())
        return;
    try {
        ADQryEMPTYPE->open();
    } catch (const std::exception &) {
        Global->Dialog.ShowError(QStringLiteral("打开表出错！"));
        WriteErrorLog(QStringLiteral("打开") + windowTitle() + QStringLiteral("出错!"));
    }
    // Sets the editors and buttons to the state reached, whether or not the opening signalled a
    // change.
    dsSingleStateChange();
}

void TFormEMPLOY::FormClose()
{
    // Unlike the partner lists, the look-ups stay as they are.
    if (isEditing())
        listDataSet()->cancel();
}

// The base handles the toolbar; this adds the editors and locks the list during an edit, so the
// current row cannot be changed under it. The photo buttons are not in m_editControls and stay
// usable while browsing, since storePhoto starts an edit itself.
void TFormEMPLOY::dsSingleStateChange()
{
    TFormClientGongGoods::dsSingleStateChange();
    const bool editing = isEditing();
    for (QWidget *w : std::as_const(m_editControls))
        w->setEnabled(editing);
    cxDBTreeList2013->setEnabled(!editing);
}

// EMPID and CODE start with the same drawn key.
void TFormEMPLOY::AfterInsert(DataSet &ds)
{
    const QString key = DmData->GetKeyValue(QStringLiteral("EMPLOY"));
    ds.fieldByName(QStringLiteral("EMPID"))->setAsString(key);
    ds.fieldByName(QStringLiteral("CODE"))->setAsString(key);
}

// The salesman look-up is reopened after the save, so other windows using it can offer the changed
// employee.
void TFormEMPLOY::ActionPostExecute()
{
    TFormClientGongGoods::ActionPostExecute();
    ReopenLookups({DmData->Look_YEWUYUAN});
}

void TFormEMPLOY::ActionRefreshExecute()
{
    TFormClientGongGoods::ActionRefreshExecute();
    ReopenLookups({DmData->Look_YEWUYUAN});
}

// Exports what the user sees: visible columns only, in their screen order. The given day is passed
// on with the export target.
void TFormEMPLOY::ToolButtonDataToClick(const QDate &today)
{
    if (!AQryEMPLOY->isActive())
        return;
    GridExport request;
    request.dataSet = AQryEMPLOY;
    for (const ExportColumn &c : TreeListColumns(cxDBTreeList2013))
        if (c.visible)
            request.columns << c;
    request.format = GridExportFormat::Sylk;
    request.target.title = QStringLiteral("员工资料");
    request.target.filter = QStringLiteral("[*.xls]|*.xls|[*.html]|*.html");
    request.target.defaultSuffix = QStringLiteral("xls");
    request.target.day = today;
    exportGrid(request);
}

// Returns an empty array when the list is closed, has no current row or holds no photo; the
// callers treat all three as no photo.
QByteArray TFormEMPLOY::photo() const
{
    const DataSet *ds = AQryEMPLOY;
    return ds->isActive() && ds->recNo() >= 0 ? ds->fieldByName(Photo)->value().toByteArray() : QByteArray();
}

// Bytes that are empty or cannot be decoded leave the pixmap null, which clears the picture of the
// previous row.
void TFormEMPLOY::showPhoto()
{
    QPixmap picture;
    picture.loadFromData(photo());
    DBImage1->setPixmap(picture);
}

// Stores the photo and posts the row at once; empty bytes store NULL, which is how the delete
// button works. If the row was already being edited, the post saves its other pending changes too.
// It goes through DBOperation1 rather than ActionPostExecute, so the salesman look-up is not
// reopened.
void TFormEMPLOY::storePhoto(const QByteArray &bytes)
{
    DataSet *ds = AQryEMPLOY;
    if (!ds->isActive() || ds->isEmpty())
        return;
    if (!ds->isEditing())
        ds->edit();
    ds->fieldByName(Photo)->setValue(bytes.isEmpty() ? QVariant() : QVariant(bytes));
    DBOperation1->PostRecord(ds);
    showPhoto();
}

// A cancelled dialog or a file that cannot be opened leaves the row untouched.
void TFormEMPLOY::Button1Click()
{
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("JPEG (*.jpg *.jpeg)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        storePhoto(file.readAll());
}

// The empty array passed on makes storePhoto write NULL.
void TFormEMPLOY::Button2Click()
{
    if (Global->Dialog.AskYesNo(QStringLiteral("确定要删除图象？"), ApplicationTitle()))
        storePhoto({});
}

// The file suffix comes from the image bytes rather than from a stored name. An unrecognised
// format falls back to jpg, and jpeg is shortened to the same suffix. An empty path from the
// dialog writes nothing.
void TFormEMPLOY::Button3Click()
{
    const QByteArray bytes = photo();
    if (bytes.isEmpty())
        return;
    QBuffer buffer;
    buffer.setData(bytes);
    QString format = QString::fromLatin1(QImageReader::imageFormat(&buffer));
    if (format.isEmpty() || format == QLatin1String("jpeg"))
        format = QStringLiteral("jpg");
    SaveFileRequest request;
    request.filter = QStringLiteral("[*.%1]|*.%1").arg(format);
    request.defaultSuffix = format;
    const QString path = DialogService::instance().saveFileName(request);
    // The stored bytes as they are: no re-encoding loss.
    if (!path.isEmpty())
        writeExportFile(path, bytes);
}
