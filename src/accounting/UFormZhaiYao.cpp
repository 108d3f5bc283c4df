/*
 * Maintains the stored voucher summaries and lets the user pick one of them. TFormZhaiYao edits
 * the table through the shared single-table form, while TDlgFrmCW_ZhaiYao shows it read-only with
 * a filter. Both start from the same ordered query. In the dialog a filter swaps the query text
 * and opens the data set again, and after it is accepted currentSummary gives the text of the row
 * under the cursor.
 */
#include "UFormZhaiYao.h"

#include "core/UDmData.h"
#include "platform/DataGrid.h"
#include "platform/DataSet.h"
#include "platform/ExportFile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString ListSql = QStringLiteral("SELECT * FROM CW_ZhaiYao ORDER BY CODE");

// Typed text matched literally: the LIKE wildcards and the escape itself
// lose their meaning.
QString containsPattern(const QString &typed)
{
    // The escape character is doubled first; done last, it would also double the marks just added
    // for % and _. The text 5%! becomes 5%!!, then 5!%!!, and is returned as %5!%!!%, which finds
    // it anywhere in the column.
    QString escaped = typed;
    escaped.replace(QLatin1Char('!'), QStringLiteral("!!"))
        .replace(QLatin1Char('%'), QStringLiteral("!%"))
        .replace(QLatin1Char('_'), QStringLiteral("!_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

// --- TFormZhaiYao ---

TFormZhaiYao::TFormZhaiYao(QWidget *parent)
    : TFormSingleTable(parent), ADQryCW_ZhaiYao(new DataSet(DmData->cntRemote, ListSql, this))
{
    setObjectName(QStringLiteral("FormZhaiYao"));
    ADQryCW_ZhaiYao->setObjectName(QStringLiteral("ADQryCW_ZhaiYao"));
    ADQryCW_ZhaiYao->setWriteMode(WriteMode::Immediate);
    ADQryCW_ZhaiYao->setUpdateTable(QStringLiteral("CW_ZhaiYao"), {QStringLiteral("CW_ZhaiYaoID")});
    // One drawn key fills both the id and CODE, so a new row has a mnemonic from the start, which
    // the user may then replace.
    ADQryCW_ZhaiYao->afterInsert = [](DataSet &ds) {
        const QString key = DmData->GetKeyValue(QStringLiteral("CW_ZhaiYao"));
        ds.fieldByName(QStringLiteral("CW_ZhaiYaoID"))->setAsString(key);
        ds.fieldByName(QStringLiteral("CODE"))->setAsString(key);
    };

    setTitle(QStringLiteral("凭证摘要"));
    fcLabel1->setText(QStringLiteral("助 记 码"));
    fcLabel2->setText(QStringLiteral("凭证摘要"));
    wwDBEdit8->setDataField(QStringLiteral("CW_ZhaiYaoNAME"));
    for (QWidget *hidden : std::initializer_list<QWidget *>{fcLabel3, wwDBEdit2, flag_modify, flag_active, ToolButtonSearch})
        hidden->setVisible(false);
    cxDBTreeList->treeModel()->setKeyFields(QStringLiteral("CODE"), QStringLiteral("CODE"));
    cxDBTreeList->treeModel()->setColumns({{QStringLiteral("CODE"), QStringLiteral("助 记 码")},
                                           {QStringLiteral("CW_ZhaiYaoNAME"), QStringLiteral("凭证摘要")}});
    ExportColumns = {{QStringLiteral("CODE"), QStringLiteral("助 记 码")},
                     {QStringLiteral("CW_ZhaiYaoNAME"), QStringLiteral("凭证摘要")}};
    // Attached last, when the insert handler, the edit field and the tree columns are already set.
    setDataSet(ADQryCW_ZhaiYao);
}

void TFormZhaiYao::ToolButtonDataToClick()
{
    GridExport request;
    request.dataSet = ADQryCW_ZhaiYao;
    request.columns = ExportColumns;
    request.target.title = QStringLiteral("仓库资料");
    request.target.filter = dictionaryExportFilter();
    request.target.defaultSuffix = QStringLiteral("xls");
    exportGrid(request);
}

// --- TDlgFrmCW_ZhaiYao ---

TDlgFrmCW_ZhaiYao::TDlgFrmCW_ZhaiYao(QWidget *parent)
    : QDialog(parent), m_query(new DataSet(DmData->cntRemote, ListSql, this)), m_code(new QLineEdit(this)),
      m_summary(new QLineEdit(this)), m_grid(new DataGrid(this))
{
    setObjectName(QStringLiteral("DlgFrmCW_ZhaiYao"));
    setWindowTitle(QStringLiteral("请选择摘要"));
    resize(520, 420);
    m_grid->setColumnList({QStringLiteral("CODE\t16\t助记码\tT"), QStringLiteral("CW_ZhaiYaoNAME\t50\t凭证摘要\tT")});
    m_grid->setEditable(false);
    m_grid->setDataSet(m_query);
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, &QDialog::accept);

    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("助记码"), this));
    filter->addWidget(m_code);
    filter->addWidget(new QLabel(QStringLiteral("凭证摘要"), this));
    filter->addWidget(m_summary);
    auto *filterButton = new QPushButton(QStringLiteral("过滤"), this);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in a filter box
    // would press one of them. With this off on all three buttons, Enter neither filters nor
    // closes the dialog.
    filterButton->setAutoDefault(false);
    filter->addWidget(filterButton);
    connect(filterButton, &QPushButton::clicked, this, &TDlgFrmCW_ZhaiYao::ButtonFilterClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    m_query->open();
}

void TDlgFrmCW_ZhaiYao::reopen()
{
    // Returns from a filtered list to the full one. The texts in the filter boxes are left as they
    // are.
    m_query->close();
    m_query->setSql(ListSql);
    m_query->open();
}

void TDlgFrmCW_ZhaiYao::openWith(const QString &column, const QString &typed)
{
    m_query->close();
    // A column name cannot be bound as a parameter, so it is placed into the text; the callers
    // here pass only fixed names. The typed text travels as a parameter. ESCAPE '!' must name the
    // same character that containsPattern uses.
    m_query->setSql(QStringLiteral("SELECT * FROM CW_ZhaiYao WHERE %1 LIKE :pattern ESCAPE '!' "
                                   "AND NOT (CODE = 'ZGRKCODE') ORDER BY CODE")
                        .arg(column));
    m_query->setParam(QStringLiteral("pattern"), containsPattern(typed));
    m_query->open();
}

void TDlgFrmCW_ZhaiYao::ButtonFilterClick()
{
    // The summary wins when both boxes are filled; the two are not combined. With both blank
    // nothing happens and the current list stays. Trimming serves only this test, so spaces around
    // the typed text remain part of the search.
    if (!m_summary->text().trimmed().isEmpty())
        openWith(QStringLiteral("CW_ZhaiYaoNAME"), m_summary->text());
    else if (!m_code->text().trimmed().isEmpty())
        openWith(QStringLiteral("CODE"), m_code->text());
}

QString TDlgFrmCW_ZhaiYao::currentSummary() const
{
    // A closed query or a filter without matches gives an empty string, so callers need no check
    // before asking.
    return m_query->isActive() && !m_query->isEmpty()
               ? m_query->fieldByName(QStringLiteral("CW_ZhaiYaoNAME"))->asString()
               : QString();
}
