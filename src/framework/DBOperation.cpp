#include "DBOperation.h"

#include "core/b_Global.h"

TDBOperation::TDBOperation(QObject *owner)
    : QObject(owner),
      GetMaxKeyVSql(QStringLiteral("select max(fhdh) from fhdm where substring(fhdh,7,8)='20000511' and "
                                   "substring(fhdh,3,4)='0001'"))
{
}

TDBOperation::~TDBOperation() = default;

// --- dataset operations: each one through the owned transaction helper ---

bool TDBOperation::SaveDataSet(DataSet *dataSet)
{
    return m_access.SaveDataSet(dataSet, AConnection);
}

bool TDBOperation::SaveMasterDetail()
{
    m_access.SetSaveParams(mDataSet, dDataSet, AConnection);
    return m_access.SaveMasterDetail();
}

bool TDBOperation::SaveMasterDetailSub()
{
    m_access.SetSaveParamsSub(mDataSet, dDataSet, AConnection, SDataSet);
    return m_access.SaveMasterDetailSub();
}

bool TDBOperation::AppendRecord(DataSet *dataSet) { return m_access.AppendRecord(dataSet); }
bool TDBOperation::InsertRecord(DataSet *dataSet) { return m_access.InsertRecord(dataSet); }
bool TDBOperation::EditRecord(DataSet *dataSet) { return m_access.EditRecord(dataSet); }
bool TDBOperation::PostRecord(DataSet *dataSet) { return m_access.PostRecord(dataSet); }
bool TDBOperation::CancelRecord(DataSet *dataSet) { return m_access.CancelRecord(dataSet); }
bool TDBOperation::DeleteRecord(DataSet *dataSet) { return m_access.DeleteRecord(dataSet); }

bool TDBOperation::DeleteMasterDetail(DataSet *master, DataSet *detail)
{
    return m_access.DeleteMasterDetail(master, detail);
}

bool TDBOperation::DeleteMasterDetailSub(DataSet *master, DataSet *detail, DataSet *subDetail)
{
    return m_access.DeleteMasterDetailSub(master, detail, subDetail);
}

void TDBOperation::OpenDataSet(DataSet *dataSet) { m_access.OpenDataSet(dataSet); }
void TDBOperation::CloseDataSet(DataSet *dataSet) { m_access.CloseDataSet(dataSet); }
bool TDBOperation::RefreshDataSet(DataSet *dataSet) { return m_access.RefreshDataSet(dataSet); }
void TDBOperation::FirstRecord(DataSet *dataSet) { m_access.FirstRecord(dataSet); }
void TDBOperation::PriorRecord(DataSet *dataSet) { m_access.PriorRecord(dataSet); }
void TDBOperation::NextRecord(DataSet *dataSet) { m_access.NextRecord(dataSet); }
void TDBOperation::LastRecord(DataSet *dataSet) { m_access.LastRecord(dataSet); }

// --- the unsaved-changes question ---

void TDBOperation::AskSaveDouble(bool pending)
{
    askSave(pending, Shape::Double);
}

void TDBOperation::AskSaveSingle(bool pending)
{
    askSave(pending, Shape::Single);
}

void TDBOperation::askSave(bool pending, Shape shape)
{
    if (!pending)
        return;
    // A bill with sub-lines is saved or dropped whole.
    if (shape == Shape::Double && SDataSet)
        shape = Shape::Three;
    const int answer = Global->Dialog.AskYesNoCancel(QStringLiteral("当前数据资料已被修改，是否需要保存？"),
                                                     ApplicationTitle());
    if (answer == 0) {
        // The form's own save runs every check a save from its toolbar runs.
        if (m_saveHandler)
            m_saveHandler();
        else if (shape == Shape::Single)
            SaveBillSingle();
        else if (shape == Shape::Three)
            SaveBillThree();
        else
            SaveBillDouble();
    } else if (answer == 1) {
        if (shape == Shape::Single)
            CancelBillSingle();
        else if (shape == Shape::Three)
            CancelBillThree();
        else
            CancelBillDouble();
    } else {
        throw SilentAbort();
    }
}

void TDBOperation::abortWhilePending() const
{
    if (NeedSaveFlag)
        throw SilentAbort();
}

// --- what the commands read of the bill ---

QString TDBOperation::fieldText(const DataSet *dataSet, const char *name)
{
    if (!dataSet || !dataSet->isActive() || dataSet->recNo() < 0)
        return {};
    const Field *field = dataSet->findField(QString::fromLatin1(name));
    return field ? field->asString() : QString();
}

bool TDBOperation::reportErrors(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const SilentAbort &) {
        throw;
    } catch (const Exception &e) {
        Global->Dialog.ShowError(e.message() + QLatin1Char(' ') + e.className());
        return false;
    }
}

bool TDBOperation::isEditing() const
{
    return mDataSet && mDataSet->isEditing();
}

bool TDBOperation::isPosted() const
{
    bool isNumber = false;
    const double flag = fieldText(mDataSet, "FLAGPOST").trimmed().toDouble(&isNumber);
    return isNumber && flag == 1;
}

int TDBOperation::billType() const
{
    return int(fieldText(mDataSet, "BILLTYPE").trimmed().toDouble());
}

QString TDBOperation::masterBillId() const
{
    return fieldText(mDataSet, "BILLID");
}
