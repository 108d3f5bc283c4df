#pragma once

#include "Freight.h"

#include <QGroupBox>
#include <QList>

class DataSource;
class QComboBox;
class QLineEdit;

// The panel's controls over the master. The owner tells it when the master
// starts or stops being edited and runs the totals when it asks.
class FreightPanel : public QGroupBox
{
    Q_OBJECT
public:
    FreightPanel(Freight::Side side, DataSource *master, QWidget *parent = nullptr);

    void setEditing(bool editing);
    QComboBox *direction() const { return m_direction; }

signals:
    // A price, the other fees, a destination or the direction changed.
    void totalsWanted();
    void carrierWanted(const QString &keyField, const QString &carField);

private:
    void showDirection();

    Freight::Side m_side;
    DataSource *m_master;
    QComboBox *m_direction = nullptr;
    QList<QWidget *> m_editable;
};
