#pragma once

#include "UDlgFrmPickList.h"

#include "core/PickerTyping.h"

class QLineEdit;
class QTreeWidget;

// The partner pick dialogs with an area tree: the list over one partner
// source, narrowed by typed code and name (both apply when both are
// filled) or by a clicked area and the areas below it. The reserved
// vendor row 'ZGRKCODE' is never listed by the vendor dialogs.
class TDlgFrmPartner : public TDlgFrmPickList, public PickTypedStart
{
    Q_OBJECT
public:
    struct Source
    {
        const char *table;          // VENDOR, CLIENT, VIEWVENDOR, VIEWCLIENT
        bool vendors;               // labels, and the reserved row left out
    };

    TDlgFrmPartner(const QString &caption, Source source, QWidget *parent = nullptr);

    // 过滤: typed texts match literally anywhere in the code / name.
    void Button2Click();
    void setFilterTexts(const QString &code, const QString &name);
    // Opened by typing into a partner field: filtered by the text.
    void startWith(const QString &typed) override;
    // A click on an area node.
    void areaClicked(const QString &lcode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openList(const QString &sql, const QVariantMap &params = {});
    QString reservedCondition(const QString &alias) const;

    Source m_source;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QTreeWidget *m_areas;
};
