#include "UformDatainto.h"

#include "core/FormRegistry.h"
#include "core/UDMSystem.h"
#include "core/UDmData.h"
#include "core/b_Global.h"
#include "platform/DialogService.h"
#include "platform/Exceptions.h"
#include "platform/SqlConnection.h"
#include "platform/StoredProc.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// Staged values are cut to this length.
constexpr int ValueLength = 100;

const int PositionRole = Qt::UserRole;

QListWidgetItem *listItem(const QString &text, int position)
{
    auto *item = new QListWidgetItem(text);
    item->setData(PositionRole, position);
    return item;
}

} // namespace

TformDatainto::TformDatainto(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("数据的导入"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    // Page 1: the file and the table.
    auto *page1 = new QWidget(m_pages);
    auto *p1 = new QVBoxLayout(page1);
    auto *fileBox = new QGroupBox(QStringLiteral("请选择EXCEL表文件："), page1);
    auto *fileRow = new QHBoxLayout(fileBox);
    edFile = new QLineEdit(fileBox);
    btnBrowse = new QPushButton(QStringLiteral("..."), fileBox);
    fileRow->addWidget(edFile);
    fileRow->addWidget(btnBrowse);
    p1->addWidget(fileBox);
    rbGoods = new QRadioButton(QStringLiteral("钢材档案资料"), page1);
    rbVendor = new QRadioButton(QStringLiteral("供应商档案资料"), page1);
    rbClient = new QRadioButton(QStringLiteral("客户档案资料"), page1);
    rbGoods->setChecked(true);
    p1->addWidget(rbGoods);
    p1->addWidget(rbVendor);
    p1->addWidget(rbClient);
    p1->addStretch();
    m_pages->addWidget(page1);

    // Page 2: pairing.
    auto *page2 = new QWidget(m_pages);
    auto *p2 = new QVBoxLayout(page2);
    auto *lists = new QHBoxLayout;
    auto *excelColumn = new QVBoxLayout;
    excelColumn->addWidget(new QLabel(QStringLiteral("EXCEL表字段"), page2));
    lstExcel = new QListWidget(page2);
    excelColumn->addWidget(lstExcel);
    auto *dbColumn = new QVBoxLayout;
    dbColumn->addWidget(new QLabel(QStringLiteral("数据库字段"), page2));
    lstDb = new QListWidget(page2);
    dbColumn->addWidget(lstDb);
    auto *pairButtons = new QVBoxLayout;
    btnPair = new QPushButton(QStringLiteral("匹配"), page2);
    btnDefault = new QPushButton(QStringLiteral("默认匹配"), page2);
    pairButtons->addStretch();
    pairButtons->addWidget(btnPair);
    pairButtons->addWidget(btnDefault);
    pairButtons->addStretch();
    lists->addLayout(excelColumn);
    lists->addLayout(pairButtons);
    lists->addLayout(dbColumn);
    p2->addLayout(lists);
    p2->addWidget(new QLabel(QStringLiteral("匹配表达式："), page2));
    gridPairs = new QTableWidget(0, 2, page2);
    gridPairs->setHorizontalHeaderLabels({QStringLiteral("数据库字段"), QStringLiteral("EXCEL表字段")});
    gridPairs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridPairs->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridPairs->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *deleteAction = new QAction(QStringLiteral("删除"), gridPairs);
    gridPairs->addAction(deleteAction);
    p2->addWidget(gridPairs);
    m_pages->addWidget(page2);

    // Page 3: what will and what will not be added.
    auto *page3 = new QWidget(m_pages);
    auto *p3 = new QVBoxLayout(page3);
    p3->addWidget(new QLabel(QStringLiteral("以下是可以成功填加的记录："), page3));
    gridRows = new QTableWidget(page3);
    p3->addWidget(gridRows);
    p3->addWidget(new QLabel(QStringLiteral("以下是由于某种原因不可以成功填加的记录："), page3));
    lstRejects = new QListWidget(page3);
    p3->addWidget(lstRejects);
    btnExportRejects = new QPushButton(QStringLiteral("导出不能填加的记录"), page3);
    p3->addWidget(btnExportRejects, 0, Qt::AlignLeft);
    m_pages->addWidget(page3);

    auto *buttons = new QHBoxLayout;
    btnPrior = new QPushButton(QStringLiteral("上一步"), this);
    btnNext = new QPushButton(QStringLiteral("下一步"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addStretch();
    buttons->addWidget(btnPrior);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    btnPrior->setEnabled(false);

    connect(btnBrowse, &QPushButton::clicked, this, guarded([this](bool) { browse(); }));
    connect(btnNext, &QPushButton::clicked, this, guarded([this](bool) { next(); }));
    connect(btnPrior, &QPushButton::clicked, this, guarded([this](bool) { prior(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPair, &QPushButton::clicked, this, guarded([this](bool) { pairSelected(); }));
    connect(btnDefault, &QPushButton::clicked, this, guarded([this](bool) { pairByName(); }));
    connect(deleteAction, &QAction::triggered, this, guarded([this](bool) { deletePair(); }));
    connect(btnExportRejects, &QPushButton::clicked, this, guarded([this](bool) { exportRejects(); }));
    resize(640, 480);
}

TformDatainto::~TformDatainto() = default;

QString TformDatainto::targetTable() const
{
    return rbVendor->isChecked() ? QStringLiteral("VENDOR")
           : rbClient->isChecked() ? QStringLiteral("CLIENT")
                                   : QStringLiteral("GOODS");
}

int TformDatainto::page() const
{
    return m_pages->currentIndex() + 1;
}

void TformDatainto::browse()
{
    OpenFileRequest request;
    request.filter = QStringLiteral("*.xls|*.xls");
    request.defaultSuffix = QStringLiteral("xls");
    const QString file = DialogService::instance().openFileName(request);
    if (!file.isEmpty())
        edFile->setText(file);
}

void TformDatainto::next()
{
    switch (page()) {
    case 1:
        m_table = targetTable();
        if (edFile->text().trimmed().isEmpty()) {
            Global->Dialog.ShowError(QStringLiteral("没有选择Excel表！"));
            return;
        }
        try {
            m_sheet = ReadXlsSheet(edFile->text().trimmed(), QStringLiteral("Sheet1"));
        } catch (const Exception &e) {
            Global->Dialog.ShowError(e.message());
            return;
        }
        showPage2();
        break;
    case 2:
        buildRows();
        break;
    default:
        finish();
        break;
    }
}

void TformDatainto::prior()
{
    if (page() == 2) {
        m_pairs.clear();
        m_pages->setCurrentIndex(0);
        btnPrior->setEnabled(false);
    } else if (page() == 3) {
        showPage2();
    }
}

void TformDatainto::showPage2()
{
    m_pages->setCurrentIndex(1);
    btnPrior->setEnabled(true);
    btnNext->setText(QStringLiteral("下一步"));
    m_dict.clear();
    QSqlQuery q = DmData->cntRemote->exec(
        QStringLiteral("select tableName, fieldName, chineseName, ExeclInMUST from Sys_DictTable "
                       "where tablename = ? and ExeclIn = 1 ORDER BY SortNo"),
        {m_table});
    while (q.next())
        m_dict << DictField{q.value(1).toString().trimmed(), q.value(2).toString().trimmed(), q.value(3).toInt() == 1};
    m_pairs.clear();
    gridPairs->setRowCount(0);
    lstExcel->clear();
    lstDb->clear();
    for (int i = 0; i < m_sheet.columnNames.size(); ++i)
        lstExcel->addItem(listItem(m_sheet.columnNames[i], i));
    for (int i = 0; i < m_dict.size(); ++i)
        lstDb->addItem(listItem(m_dict[i].chineseName, i));
}

void TformDatainto::pairSelected()
{
    QListWidgetItem *field = lstDb->currentItem();
    if (!field)
        AbortWithWarning(QStringLiteral("请选择数据库字段"));
    QListWidgetItem *column = lstExcel->currentItem();
    if (!column)
        AbortWithWarning(QStringLiteral("请选择EXCEL表字段"));
    m_pairs << Pair{field->data(PositionRole).toInt(), column->data(PositionRole).toInt(), field->text(), column->text()};
    delete field;
    delete column;
    const int row = gridPairs->rowCount();
    gridPairs->insertRow(row);
    gridPairs->setItem(row, 0, new QTableWidgetItem(m_pairs.last().data));
    gridPairs->setItem(row, 1, new QTableWidgetItem(m_pairs.last().excel));
}

void TformDatainto::pairByName()
{
    for (int f = lstDb->count() - 1; f >= 0; --f) {
        const QString caption = lstDb->item(f)->text();
        for (int c = 0; c < lstExcel->count(); ++c) {
            if (lstExcel->item(c)->text() != caption)
                continue;
            m_pairs << Pair{lstDb->item(f)->data(PositionRole).toInt(), lstExcel->item(c)->data(PositionRole).toInt(),
                            caption, caption};
            delete lstExcel->takeItem(c);
            delete lstDb->takeItem(f);
            const int row = gridPairs->rowCount();
            gridPairs->insertRow(row);
            gridPairs->setItem(row, 0, new QTableWidgetItem(caption));
            gridPairs->setItem(row, 1, new QTableWidgetItem(caption));
            break;
        }
    }
    if (m_pairs.isEmpty())
        Global->Dialog.ShowWarning(QStringLiteral("没有所匹配的字段，注意：字段是以名称互相匹配的！"));
}

// Back before the first item whose kept position is larger.
void TformDatainto::putBack(QListWidget *list, const QString &text, int position)
{
    int at = list->count();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(PositionRole).toInt() > position) {
            at = i;
            break;
        }
    list->insertItem(at, listItem(text, position));
}

void TformDatainto::deletePair()
{
    const int row = gridPairs->currentRow();
    if (m_pairs.isEmpty() || row < 0 || row >= m_pairs.size())
        return;
    const Pair pair = m_pairs.takeAt(row);
    putBack(lstDb, pair.data, pair.s);
    putBack(lstExcel, pair.excel, pair.e);
    gridPairs->removeRow(row);
}

const TformDatainto::DictField *TformDatainto::dictField(const QString &caption) const
{
    // When several rows carry the caption, the last one counts.
    for (int i = int(m_dict.size()) - 1; i >= 0; --i)
        if (m_dict[i].chineseName == caption)
            return &m_dict[i];
    return nullptr;
}

QString TformDatainto::fieldOf(const QString &caption) const
{
    const DictField *f = dictField(caption);
    return f ? f->fieldName : QString();
}

void TformDatainto::buildRows()
{
    for (int i = 0; i < lstDb->count(); ++i) {
        const DictField *f = dictField(lstDb->item(i)->text());
        if (f && f->must)
            AbortWithWarning(QLatin1Char('[') + f->chineseName + QLatin1Char(']') + QStringLiteral("为必选字段，请选择！"));
    }
    if (m_pairs.isEmpty()) {
        Global->Dialog.ShowError(QStringLiteral("没有选择匹配的项目！"));
        return;
    }
    m_fields.clear();
    QStringList captions;
    for (const Pair &p : std::as_const(m_pairs)) {
        m_fields << fieldOf(p.data);
        captions << p.data;
    }
    const auto column = [this](const QString &field) {
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
                return i;
        throw Exception(QStringLiteral("没有匹配字段%1，不能检查导入的数据").arg(field));
    };
    const int code = column(QStringLiteral("CODE"));
    const bool goods = m_table == QLatin1String("GOODS");
    const int parent = column(goods ? QStringLiteral("LCODE") : QStringLiteral("AREAID"));

    SqlConnection *c = DmData->cntRemote;
    m_rejects.clear();
    QList<QStringList> accepted;
    QStringList codesSeen;
    for (const QStringList &sheetRow : std::as_const(m_sheet.rows)) {
        QStringList values;
        for (const Pair &p : std::as_const(m_pairs))
            values << sheetRow.value(p.e).trimmed().left(ValueLength);
        const QString rowText = values.join(QLatin1Char(','));
        QStringList reasons;
        if (values[code].isEmpty())
            reasons << QStringLiteral("编号为空:") + rowText;
        else if (codesSeen.contains(values[code]))
            reasons << QStringLiteral("编号重复:") + rowText;
        else if (c->scalar(QStringLiteral("SELECT 1 FROM %1 WHERE CODE = ?").arg(m_table), {values[code]}).isValid())
            reasons << QStringLiteral("编号已经存在:") + rowText;
        if (goods) {
            if (!c->scalar(QStringLiteral("SELECT 1 FROM GoodsTypeNew WHERE LCODE = ?"), {values[parent]}).isValid())
                reasons << QStringLiteral("配件类别编号没有找到:") + rowText;
        } else if (!c->scalar(QStringLiteral("SELECT 1 FROM AREA WHERE LCODE = ?"), {values[parent]}).isValid()) {
            reasons << QStringLiteral("地区编号没有找到:") + rowText;
        }
        if (!values[code].isEmpty())
            codesSeen << values[code];
        if (reasons.isEmpty())
            accepted << values;
        else
            m_rejects << reasons;
    }

    m_pages->setCurrentIndex(2);
    btnNext->setText(QStringLiteral("完成"));
    gridRows->clear();
    gridRows->setColumnCount(int(captions.size()));
    gridRows->setHorizontalHeaderLabels(captions);
    gridRows->setRowCount(int(accepted.size()));
    for (int col = 0; col < captions.size(); ++col)
        gridRows->setColumnWidth(col, 20 * gridRows->fontMetrics().averageCharWidth());
    for (int r = 0; r < accepted.size(); ++r)
        for (int col = 0; col < accepted[r].size(); ++col)
            gridRows->setItem(r, col, new QTableWidgetItem(accepted[r][col]));
    lstRejects->clear();
    lstRejects->addItems(m_rejects);
}

void TformDatainto::exportRejects()
{
    SaveFileRequest request;
    request.filter = QStringLiteral("*.txt|*.txt");
    request.defaultSuffix = QStringLiteral("txt");
    const QString file = DialogService::instance().saveFileName(request);
    if (file.isEmpty())
        return;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw Exception(QStringLiteral("不能对该文件操作！\n请检查该文件是否被其它程序打开或者是系统错误！"));
    QTextStream stream(&out);
    for (const QString &line : std::as_const(m_rejects))
        stream << line << '\n';
    out.close();
    Global->Dialog.ShowInformation(QStringLiteral("成功导出"));
}

void TformDatainto::finish()
{
    const int rows = gridRows->rowCount();
    if (rows == 0) {
        Global->Dialog.ShowInformation(QStringLiteral("没有符合条件的数据可以导入"));
        accept();
        return;
    }
    SqlConnection *c = DmData->cntRemote;
    const QString key = m_table + QStringLiteral("ID");
    QStringList marks(m_fields.size() + 1, QStringLiteral("?"));
    const QString insert = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4)")
                               .arg(m_table, key, m_fields.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    try {
        TransactionScope scope(*c);
        StoredProc keys(c, QStringLiteral("GETKEYVALUE"));
        keys.addParam(QStringLiteral("@TABLENAME"), ParamDirection::Input, QMetaType::QString, 50, m_table);
        keys.addParam(QStringLiteral("@R_KEYVALUE"), ParamDirection::Output, QMetaType::QString, 20);
        for (int r = 0; r < rows; ++r) {
            keys.close();
            keys.execProc();
            QVariantList values{keys.paramByName(QStringLiteral("@R_KEYVALUE"))->value.toString()};
            for (int col = 0; col < m_fields.size(); ++col) {
                const QTableWidgetItem *item = gridRows->item(r, col);
                const QString text = item ? item->text().trimmed().left(ValueLength) : QString();
                // An empty cell is no value, whatever the column's type.
                values << (text.isEmpty() ? QVariant() : QVariant(text));
            }
            c->execCommand(insert, values);
        }
        scope.commit();
    } catch (const Exception &e) {
        Global->Dialog.ShowError(QStringLiteral("导入失败！不明错误。") + QLatin1Char('\n') + e.message());
        accept();
        return;
    }
    Global->Dialog.ShowInformation(QStringLiteral("成功添加") + QString::number(rows) + QStringLiteral("条记录！"));
    accept();
}

void ShowDataImport()
{
    TformDatainto wizard(QApplication::activeWindow());
    wizard.exec();
}
