/*
 * Runs a code table window entirely from a DictionarySpec. The constructor builds an immediately
 * written data set from the spec's SQL and binds it to the inherited single-table form. An insert
 * draws the new key through the data module, and after a save or refresh the look-ups listed in
 * the spec are reopened.
 */
#include "UFormDictionary.h"

#include "core/UDmData.h"
#include "platform/DataSet.h"

#include <QLabel>
#include <QToolButton>

QList<DBTreeModel::Column> CodeNameRemarkColumns(const QString &nameField, const QString &remarkCaption)
{
    return {{QStringLiteral("CODE"), QStringLiteral("编码")},
            {nameField, QStringLiteral("名称")},
            {QStringLiteral("REMARK"), remarkCaption}};
}

QList<ExportColumn> CodeNameRemarkExport(const QString &nameField, const QString &keyField)
{
    return {{keyField, QStringLiteral("编码")},
            {nameField, QStringLiteral("名称")},
            {QStringLiteral("REMARK"), QStringLiteral("备注")}};
}

// The key kind and the two labels stay at the struct's defaults. The table name goes straight into
// the SQL text, so it must be a plain identifier.
DictionarySpec PlainDictionary(const QString &title, const QString &table, const QString &keyField,
                               const QString &nameField, const QList<DataSet *TDmData::*> &lookups)
{
    DictionarySpec s;
    s.title = title;
    s.table = table;
    s.sql = QStringLiteral("SELECT * FROM %1 ORDER BY CODE").arg(table);
    s.keyField = keyField;
    s.nameField = nameField;
    s.listColumns = CodeNameRemarkColumns(nameField);
    s.exportColumns = CodeNameRemarkExport(nameField);
    s.lookups = lookups;
    return s;
}

TFormDictionary::TFormDictionary(const DictionarySpec &spec, QWidget *parent)
    : TFormSingleTable(parent),
      ADOQuery1(new DataSet(DmData ? DmData->cntRemote : nullptr, spec.sql, this)),
      m_spec(spec)
{
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ADOQuery1->setWriteMode(WriteMode::Immediate);
    ADOQuery1->setUpdateTable(spec.table, {spec.keyField});
    ADOQuery1->afterInsert = [this](DataSet &ds) { afterInsert(ds); };

    setTitle(spec.title);
    fcLabel1->setText(spec.codeLabel);
    fcLabel2->setText(spec.nameLabel);
    wwDBEdit8->setDataField(spec.nameField);
    cxDBTreeList->treeModel()->setKeyFields(QStringLiteral("CODE"), QStringLiteral("CODE"));
    cxDBTreeList->treeModel()->setColumns(spec.listColumns);
    ExportColumns = spec.exportColumns;
    ToolButtonDataTo->setVisible(!spec.exportColumns.isEmpty());
    // Bound last, when the update table, the insert hook, the fields and the columns are all in
    // place.
    setDataSet(ADOQuery1);
}

DBEdit *TFormDictionary::addFieldEdit(const char *name, const QString &label, const QString &field)
{
    auto *edit = new DBEdit(PanelClient);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setDataSource(dsSingle);
    edit->setDataField(field);
    addRecordRow(new QLabel(label, PanelClient), edit);
    return edit;
}

// One drawn key fills both the key field and CODE, so a new row starts with the two equal. The
// spec decides which of the two key routines is asked.
void TFormDictionary::afterInsert(DataSet &ds)
{
    const QString key = m_spec.key == DictionarySpec::Key::FourChars ? DmData->GetKeyValue4(m_spec.table)
                                                                     : DmData->GetKeyValue00(m_spec.table);
    ds.fieldByName(m_spec.keyField)->setAsString(key);
    ds.fieldByName(QStringLiteral("CODE"))->setAsString(key);
}

void TFormDictionary::reopenLookups()
{
    if (!DmData)
        return;
    // The spec holds member pointers, which are resolved against the current data module at each
    // call.
    for (DataSet *TDmData::*lookup : std::as_const(m_spec.lookups))
        ReopenLookups({DmData->*lookup});
}

// The look-ups come after the base save, so that they read the table with the new row in it.
void TFormDictionary::ActionPostExecute()
{
    TFormSingleTable::ActionPostExecute();
    reopenLookups();
}

void TFormDictionary::ActionRefreshExecute()
{
    TFormSingleTable::ActionRefreshExecute();
    reopenLookups();
}
