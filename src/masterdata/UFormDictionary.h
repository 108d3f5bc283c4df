#pragma once

#include "framework/UFormSingleTable.h"

#include <QList>
#include <QString>

class TDmData;

// What tells one dictionary from another.
struct DictionarySpec
{
    enum class Key { TwoChars, FourChars };

    QString title;
    QString table;              // as the key procedure is given it
    QString sql;
    QString keyField;
    QString nameField;
    QString codeLabel = QStringLiteral("编    码");
    QString nameLabel = QStringLiteral("名    称");
    QList<DBTreeModel::Column> listColumns;
    QList<ExportColumn> exportColumns;      // empty: no export
    Key key = Key::TwoChars;
    // The data module's look-ups of the table, re-read after Save and Refresh.
    QList<DataSet *TDmData::*> lookups;
};

// The list columns most dictionaries show: code, name and remark.
QList<DBTreeModel::Column> CodeNameRemarkColumns(const QString &nameField,
                                                 const QString &remarkCaption = QStringLiteral("备注"));
// The export columns most dictionaries write: `keyField` 编码, the name 名称
// and the remark 备注.
QList<ExportColumn> CodeNameRemarkExport(const QString &nameField, const QString &keyField = QStringLiteral("CODE"));

// A dictionary of code, name and remark, listed by code, with a
// two-character key and the usual list and export columns.
DictionarySpec PlainDictionary(const QString &title, const QString &table, const QString &keyField,
                               const QString &nameField, const QList<DataSet *TDmData::*> &lookups = {});

// A dictionary window: one table row by row, a new row's key drawn from the
// database, and the data module's look-ups of the table kept current.
class TFormDictionary : public TFormSingleTable
{
    Q_OBJECT
public:
    explicit TFormDictionary(const DictionarySpec &spec, QWidget *parent = nullptr);

    DataSet *ADOQuery1;

    void ActionPostExecute() override;
    void ActionRefreshExecute() override;

protected:
    // The caption and data field of an edit of the record panel.
    DBEdit *addFieldEdit(const char *name, const QString &label, const QString &field);
    void reopenLookups();

private:
    void afterInsert(DataSet &dataSet);

    DictionarySpec m_spec;
};
