/*
 * Checks the functions behind the accounting windows: account codes, voucher numbers, detail
 * accounts, finance status, statements and summary texts. To see what happens when a procedure
 * fails, a test swaps the connection's procedure host for an empty ProcedureRegistry halfway
 * through. Functions that write into a form's row are given an unsaved, cached row from newRow.
 * Dialogs are answered by a handler set before the call that opens them, and the last suite works
 * the summary form itself.
 */
#include "AccountingFixture.h"

#include "accounting/FinancePeriodDialogs.h"
#include "accounting/FinanceServices.h"
#include "accounting/UFormZhaiYao.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

class FinanceServicesTest : public AccountingTest
{
protected:
    // A new cached row of a table, as a form's dataset holds it while editing.
    std::unique_ptr<DataSet> newRow(const QString &table, const QString &key)
    {
        // The write mode, table and key are set before the dataset opens, and the row is left in
        // insert state, as on a form where the user is still typing. With cached writes the test
        // can drop it without touching the table.
        auto row = std::make_unique<DataSet>(dm->cntRemote, QStringLiteral("SELECT * FROM ") + table);
        row->setWriteMode(WriteMode::Cached);
        row->setUpdateTable(table, {key});
        row->open();
        row->append();
        return row;
    }
};

TEST_P(FinanceServicesTest, CodeHelpersFallBackOrStopWhenTheProceduresFail)
{
    // 0000 stands above the top level, where codes have 4 digits; below 1001 a segment has 2. The
    // first one free there is 01, as 1001 has no sub-account yet.
    EXPECT_EQ(GetNextItemLen(QStringLiteral("0000")), 4);
    EXPECT_EQ(GetNextItemLen(QStringLiteral("1001")), 2);
    EXPECT_EQ(GetNextItemBM(QStringLiteral("1001")), QStringLiteral("01"));

    // An empty registry knows no procedure, so every procedure call from here on fails.
    ProcedureRegistry none;
    dm->cntRemote->setProcedureHost(&none);
    // The length falls back to 4 although the true answer is 2.
    EXPECT_EQ(GetNextItemLen(QStringLiteral("1001")), 4);
    // A stand-in key or code would collide with the row that holds it.
    EXPECT_THROW(GetNextItemBM(QStringLiteral("1001")), Exception);
    EXPECT_THROW(GetVoucherBillID(), Exception);
}

TEST_P(FinanceServicesTest, DetailAccountTest)
{
    addAccount(QStringLiteral("222101"), QStringLiteral("应交增值税"), QStringLiteral("2221"));
    EXPECT_TRUE(IsMXKM(QStringLiteral("222101")));
    EXPECT_FALSE(IsMXKM(QStringLiteral("2221")));           // has a sub-account
    EXPECT_FALSE(IsMXKM(QString()));
    EXPECT_FALSE(IsMXKM(QStringLiteral("9999")));
    // The text is compared as a whole with the account codes. Pasted into the SQL it would be true
    // for every row.
    EXPECT_FALSE(IsMXKM(QStringLiteral("1001' OR '1'='1")));
}

TEST_P(FinanceServicesTest, NumberingWrappersWriteIntoTheRow)
{
    const auto scratch = newRow(QStringLiteral("SYSTEM"), QStringLiteral("CredTypeID"));
    DataSet &row = *scratch;
    // The row is the sole argument, so the voucher type has to be in it before the call; both
    // numbers come back into the same row.
    row.fieldByName(QStringLiteral("CredTypeID"))->setAsInteger(1);
    GetCredCodeNo(&row);
    EXPECT_EQ(row.fieldByName(QStringLiteral("CredNO"))->asInteger(), 1);
    EXPECT_EQ(row.fieldByName(QStringLiteral("CredCode"))->asInteger(), 1);

    // A failing call leaves what the fields had.
    ProcedureRegistry none;
    dm->cntRemote->setProcedureHost(&none);
    // 7 differs from the 1 given before, so a failed call that still wrote something would be
    // noticed.
    row.fieldByName(QStringLiteral("CredNO"))->setAsInteger(7);
    GetCredCodeNo(&row);
    EXPECT_EQ(row.fieldByName(QStringLiteral("CredNO"))->asInteger(), 7);
    row.cancel();
    // Neither numbering nor cancelling may store the scratch row.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM SYSTEM")).toInt(), 0);
}

TEST_P(FinanceServicesTest, FinanceStatusAndStatementPeriods)
{
    EXPECT_EQ(GetCWStatus(), 1);
    conn->execCommand(QStringLiteral("UPDATE ACCINFO SET CW_STATUS = NULL"));
    // A status of NULL counts as not started, the same as 0.
    EXPECT_EQ(GetCWStatus(), 0);
    EXPECT_EQ(StatementPeriodText(2014, false, 3), QStringLiteral("201403"));
    // For a whole year the month is ignored and the period is the bare year.
    EXPECT_EQ(StatementPeriodText(2014, true, 3), QStringLiteral("2014"));
    EXPECT_EQ(StatementProcedure(2), QStringLiteral("CW_ZCFZBMB_CRAET_CW_ZCFZB"));
    // There is nothing to compare: the test passes if no exception gets out.
    RunStatementCreation(1, QStringLiteral("X"), QStringLiteral("2014"));   // missing procedure: swallowed
}

TEST_P(FinanceServicesTest, CreateStatementPassesTheTemplateAndThePeriodChosen)
{
    QStringList calls;
    // This procedure only notes the template and period it receives. calls is captured by
    // reference, so the list compared at the end is the one filled during the calls.
    procs.add({QStringLiteral("CW_LRBMB_CRAET_CW_LRB"),
               {{QStringLiteral("@BILLID"), ParamDirection::Input, QMetaType::QString, 20},
                {QStringLiteral("@YearMonth"), ParamDirection::Input, QMetaType::QString, 10},
                {QStringLiteral("@RETURNSTRING"), ParamDirection::Output, QMetaType::QString, 100}},
               false,
               [&calls](ProcedureContext &c) { calls << c.text(QStringLiteral("@BILLID")) + " " + c.text(QStringLiteral("@YearMonth")); }});
    DataSet templates(dm->cntRemote, QStringLiteral("SELECT 'T1' AS BILLID"));
    templates.open();
    struct Case
    {
        int choice;     // 0 年报, 1 to 12 the months
        QString period;
    } cases[] = {{3, QStringLiteral("201403")}, {0, QStringLiteral("2014")}, {12, QStringLiteral("201412")}};
    for (const Case &c : cases) {
        // Set anew for each case, since the handler refers to that case's choice. The radio
        // buttons are indexed by it: 0 is the year, 3 is March.
        onDialog([&c](QDialog &d) {
            auto &dialog = static_cast<TDLGFormCW_CreatBB &>(d);
            dialog.seYear->setValue(2014);
            dialog.rbChoices[c.choice]->setChecked(true);
            return int(QDialog::Accepted);
        });
        CreateStatement(&templates, nullptr, 1);
    }
    // A cancelled dialog must not reach the procedure, which is why the list below has three
    // entries for four calls.
    onDialog([](QDialog &) { return int(QDialog::Rejected); });
    CreateStatement(&templates, nullptr, 1);
    EXPECT_EQ(calls, (QStringList{"T1 201403", "T1 2014", "T1 201412"}));
}

// A pick without a text leaves the line being typed as it is.
TEST_P(FinanceServicesTest, SummaryPickerWritesThePickAndAnEmptyPickKeepsTheLine)
{
    const auto line = newRow(QStringLiteral("CW_PingZhengD"), QStringLiteral("ITEMNO"));
    DataSet &lines = *line;
    onDialog([](QDialog &d) {
        auto &picker = static_cast<TDlgFrmCW_ZhaiYao &>(d);
        // The filter narrows the list, and accepting then takes the row it stands on.
        picker.summaryFilter()->setText(QStringLiteral("现"));
        picker.ButtonFilterClick();
        return int(QDialog::Accepted);
    });
    SelectZhaiYao(&lines, QStringLiteral("brief"));
    EXPECT_EQ(lines.fieldByName(QStringLiteral("brief"))->asString(), QStringLiteral("提取现金"));

    onDialog([](QDialog &) { return int(QDialog::Rejected); });
    SelectZhaiYao(&lines, QStringLiteral("brief"));
    EXPECT_EQ(lines.fieldByName(QStringLiteral("brief"))->asString(), QStringLiteral("提取现金"));

    // With no summaries left, accepting the dialog yields no text. The earlier text must survive,
    // and the row must still be in insert state, neither posted nor cancelled.
    conn->execCommand(QStringLiteral("DELETE FROM CW_ZhaiYao"));
    onDialog([](QDialog &) { return int(QDialog::Accepted); });
    SelectZhaiYao(&lines, QStringLiteral("brief"));
    EXPECT_EQ(lines.state(), DataSetState::Insert);
    EXPECT_EQ(lines.fieldByName(QStringLiteral("brief"))->asString(), QStringLiteral("提取现金"));
}

TEST_P(FinanceServicesTest, SummaryFilterMatchesTypedTextLiterally)
{
    // This row fits both filters used first, with K in its code and 收 in its name, so its absence
    // from the result shows that it is left out on purpose.
    conn->execCommand(QStringLiteral("INSERT INTO CW_ZhaiYao (CW_ZhaiYaoID, CODE, CW_ZhaiYaoNAME) VALUES ('9', 'ZGRKCODE', '收暂估')"));
    conn->execCommand(QStringLiteral("INSERT INTO CW_ZhaiYao (CW_ZhaiYaoID, CODE, CW_ZhaiYaoNAME) VALUES ('8', 'P1', '折让10%')"));
    TDlgFrmCW_ZhaiYao picker;
    // Reads the names in list order, so the comparisons below also fix the order.
    const auto names = [&] {
        QStringList out;
        for (picker.query()->first(); !picker.query()->eof(); picker.query()->next())
            out << picker.query()->fieldByName(QStringLiteral("CW_ZhaiYaoNAME"))->asString();
        return out;
    };
    picker.codeFilter()->setText(QStringLiteral("K"));
    picker.summaryFilter()->setText(QStringLiteral("收"));
    picker.ButtonFilterClick();     // the summary wins; ZGRKCODE never matches
    EXPECT_EQ(names(), (QStringList{QStringLiteral("收到货款"), QStringLiteral("销售收入")}));

    // As a wildcard the sign would match every name; taken literally it finds the one name that
    // contains it.
    picker.summaryFilter()->setText(QStringLiteral("%"));
    picker.ButtonFilterClick();
    EXPECT_EQ(names(), QStringList{QStringLiteral("折让10%")});

    picker.summaryFilter()->setText(QStringLiteral("' OR ''='"));
    picker.ButtonFilterClick();
    EXPECT_TRUE(names().isEmpty());
}

NORVIK_ENGINE_TESTS(FinanceServicesTest);

// Adds nothing to the base fixture, but gives the form's test a suite name and an instantiation of
// its own.
class SummaryFormTest : public AccountingTest
{
};

TEST_P(SummaryFormTest, ANewSummaryShowsItsKeyAsItsCodeAndIsStoredOnSave)
{
    TFormZhaiYao form;
    form.show();    // opens the list
    // Comes after show, because a new row needs the list to be open.
    form.ActionNewExecute();
    DataSet *summaries = form.ADQryCW_ZhaiYao;
    // Read before saving and used afterwards to find the stored row by CODE, which shows that the
    // key and the code were saved with the same value.
    const QString key = summaries->fieldByName(QStringLiteral("CW_ZhaiYaoID"))->asString();
    EXPECT_FALSE(key.isEmpty());
    EXPECT_EQ(summaries->fieldByName(QStringLiteral("CODE"))->asString(), key);
    summaries->fieldByName(QStringLiteral("CW_ZhaiYaoNAME"))->setAsString(QStringLiteral("支付运费"));
    form.ActionPostExecute();
    EXPECT_EQ(value(QStringLiteral("SELECT CW_ZhaiYaoNAME FROM CW_ZhaiYao WHERE CODE = ?"), {key}).toString(),
              QStringLiteral("支付运费"));
}

NORVIK_ENGINE_TESTS(SummaryFormTest);
