#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

class DataSet;
class Field;

// A table model over a dataset for item views. Columns are the visible
// fields, or those named with setColumns(). Editing a cell moves the
// dataset to that row and writes into its edit buffer; the row is posted
// when the cursor moves on or the caller posts.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DataSetModel(DataSet *dataSet = nullptr, QObject *parent = nullptr);

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_dataSet; }
    // Field names in display order; empty: every visible field.
    void setColumns(const QStringList &names);
    Field *fieldAt(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // A cell edit the dataset refused (read-only, invalid value...).
    void editFailed(const QString &message);

private:
    void reset();
    void rebuildColumns();
    void rowUpdated(int row);

    QPointer<DataSet> m_dataSet;
    QStringList m_names;
    QList<Field *> m_columns;
    int m_rows = 0;     // the row count views have been told about
};
