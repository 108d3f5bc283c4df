#include "UFormCGDDBILL.h"

#include "platform/DataSet.h"

#include <QPushButton>

BillDeclaration TFormCGDDBILL::bill()
{
    BillDeclaration b = TFormStoreDouble::bill();
    b.formName = QStringLiteral("FormCGDDBILL");
    b.title = QStringLiteral("采购订单");
    b.masterTable = QStringLiteral("STORECGDDM");
    b.detailTable = QStringLiteral("STORECGDDD");
    b.prefix = QStringLiteral("CD");
    const int memo = b.lineColumns.indexOf(QStringLiteral("MEMO\t12\t备注\tF"));
    b.lineColumns.insert(memo + 1, QStringLiteral("REGJRKCODE\t12\t估价入库单号\tT"));
    for (QString &column : b.listColumns)
        if (column.startsWith(QLatin1String("SFLAG\t")))
            column = QStringLiteral("SFLAG\t6\t终止执行\tT");
    return b;
}

TFormCGDDBILL::TFormCGDDBILL(QWidget *parent)
    : TFormStoreDouble(Kind::Order, bill(), parent)
{
    m_terminate = addLineButton("Buttonzhongz", QStringLiteral("终止执行"), [this] { ButtonzhongzClick(); });
    const DataSet::Event masterInsert = qryMaster->afterInsert;
    qryMaster->afterInsert = [masterInsert](DataSet &ds) {
        if (masterInsert)
            masterInsert(ds);
        ds.setFieldValue(QStringLiteral("BILLTYPE"), 103);
    };
    const auto browsing = [this] { m_terminate->setEnabled(!qryMaster->isEditing()); };
    connect(dsMaster, &DataSource::stateChanged, this, browsing);
    browsing();
}
