#pragma once

#include "FlatTree.h"
#include "framework/UFormSingleTable.h"

class QPushButton;
class TDmData;

// What tells the flat-code tree windows apart.
struct FlatTreeFormSpec
{
    FlatTree tree;
    QString title;
    QString codeLabel;
    QString nameLabel;
    QString parentLabel;
    QString codeCaption;                    // of the list's code column
    DataSet *TDmData::*lookup = nullptr;    // re-read after Save and Refresh
};

// The window of a flat four-digit-code tree, here the older steel
// categories: nodes get the next free code, hang under a parent chosen by
// name, and the maintenance command rebuilds closure rows and paths.
class TFormGoodsType : public TFormSingleTable
{
    Q_OBJECT
public:
    explicit TFormGoodsType(QWidget *parent = nullptr);

    DataSet *AQryGoodsType;
    DataSet *ADOTable1;                     // the parent choices
    DBLookupCombo *wwDBLookupCombo1;
    QPushButton *ButtonMakeTree;

    void ActionNewExecute() override;
    void ActionPostExecute() override;
    void ActionRefreshExecute() override;
    void ButtonMakeTreeClick();

protected:
    TFormGoodsType(const FlatTreeFormSpec &spec, QWidget *parent);
    void FormShow() override;
    void dsSingleStateChange() override;

private:
    void reopenParents();
    void reopenLookup();

    FlatTreeFormSpec m_spec;
    QString m_nextCode;
};
