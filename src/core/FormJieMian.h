#pragma once

#include "UFormRootP.h"

class QAbstractButton;
class QButtonGroup;
class QStackedWidget;

// The navigation desktop: the system as eight groups. A column of group
// buttons switches the centre page of work-flow task buttons and the right
// column of report links. Every button stands for a main-menu item and runs
// that item's handler, gates and messages included, so the desktop adds no
// function of its own. Its own controls are not subject to rights.
class TFrmJieMian : public TFormRoot
{
    Q_OBJECT
public:
    explicit TFrmJieMian(QWidget *parent = nullptr);

    // A group button by name ("CGBtn") or the task button / report link with
    // that text on the page it is on; nullptr when there is none.
    QAbstractButton *groupButton(const QString &name) const;
    QAbstractButton *taskButton(int centrePage, const QString &text) const;
    QAbstractButton *reportLink(int rightPage, const QString &text) const;

    QButtonGroup *fcButtonGroup1 = nullptr;
    QStackedWidget *PageControl1 = nullptr;
    QStackedWidget *PageControl2 = nullptr;
    QWidget *PanelRight = nullptr;

    // The design width every inner page panel is centred by.
    static constexpr int kInnerDesignWidth = 600;

signals:
    // The desktop was closed and is about to be freed.
    void closed();

protected:
    // Opens on the purchase group; rights are not applied here.
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildBanner(QWidget *parent);
    QWidget *buildGroupColumn();
    QWidget *buildCentre();
    QWidget *buildRightColumn();
    void selectGroup(int group);
};
