#pragma once

#include <QDialog>
#include <QHash>
#include <QString>

#include <functional>

class DataGrid;
class DataSet;
class DataSource;
class QLineEdit;
class QStackedWidget;
class SqlConnection;

// "价格与库存信息参考": one steel item's data, its stock per store, its last
// ten purchase and sales lines and the reference prices of the database.
class TDLGFormGOODSPRICE : public QDialog
{
    Q_OBJECT
public:
    explicit TDLGFormGOODSPRICE(const QString &goodsId, SqlConnection *connection = nullptr,
                                QWidget *parent = nullptr);

    // The load: the item and its three lists.
    void ToolButton5Click();
    void Button1Click();        // the purchase page
    void Button4Click();        // the sales page

    // The value a read-only box of the dialog shows, by its field.
    QString shown(const QString &field) const;

    DataSet *ADOQueryGOODS;
    DataSet *ADOQueryCG;
    DataSet *ADOQueryXS;
    DataSet *ADOQuerySTORE;
    QStackedWidget *Pages;

    static std::function<int(TDLGFormGOODSPRICE &)> execHook;
    int present();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *box(const QString &field);
    void showValues();

    QString m_goodsId;
    DataSource *m_goodsSource;
    QHash<QString, QLineEdit *> m_boxes;
    bool m_loaded = false;
};

void registerGoodsPriceInfo();
