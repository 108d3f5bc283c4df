#pragma once

// The demo account set with stock booked (opening stock, receipts and
// deliveries posted) and the data module connected as after login.
#include "ReportFormsFixture.h"
#include "support/ScriptedDialogs.h"

#include "core/b_Global.h"
#include "database/DemoData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

class ReportTest : public ReportFormsTest
{
protected:
    // Demo items and stores; the fourth store keeps reserved goods.
    static inline const QString A = QStringLiteral("00000001");
    static inline const QString B = QStringLiteral("00000002");
    static inline const QString C = QStringLiteral("00000003");
    static inline const QString Main = QStringLiteral("0001");
    static inline const QString Second = QStringLiteral("0002");
    static inline const QString Reserved = QStringLiteral("0004");

    void SetUp() override
    {
        StockFixture::SetUp();
        DemoData::generate(*conn);
        Report::setPresenter([this](QDialog &dialog) { presented << dialog.windowTitle(); });
    }

    void TearDown() override
    {
        QFile::remove(Report::templatePath(QStringLiteral("FormSTORELEDGER")));
        ReportFormsTest::TearDown();
    }

    // Item A is costed first in, first out; C is kept by count.
    void bookStock()
    {
        setMethod(A, 6);
        startBooks({{A, Main, 5, 10, 1000}, {B, Second, 2, 4, 2000}});
        postNew(Receipt, {{A, Main, 3, 6, 1100}, {A, Reserved, 1, 2, 900}, {C, Main, 20, 0, 50, 0}});
        postNew(Delivery, {{A, Main, 3, 7, 1500}, {B, Second, 1, 1, 2600}});
    }

    static void installTemplate()
    {
        const QString source = QDir(QStringLiteral(NORVIK_SHIPPED_REPORTS)).filePath(QStringLiteral("FormSTORELEDGER.apt"));
        QDir().mkpath(Report::templateDirectory());
        const QString target = Report::templatePath(QStringLiteral("FormSTORELEDGER"));
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(source, target));
    }

    // The current stock per item as the balances hold it (all stores, or one).
    struct Booked
    {
        Decimal mqty;
        Decimal qty;
        Decimal amount;
    };
    QHash<QString, Booked> booked(const QString &store = {})
    {
        QString sql = QStringLiteral("SELECT GOODSID, SUM(EMQTY), SUM(EQTY), SUM(EAMOUNT) FROM GOODSINIT WHERE YYYYMM = ?");
        QVariantList values{period()};
        if (!store.isEmpty()) {
            sql += QStringLiteral(" AND STOREID = ?");
            values << store;
        }
        QSqlQuery q = conn->exec(sql + QStringLiteral(" GROUP BY GOODSID"), values);
        QHash<QString, Booked> result;
        while (q.next())
            result.insert(q.value(0).toString(), {SqlConnection::decimalValue(q, 1), SqlConnection::decimalValue(q, 2),
                                                  SqlConnection::decimalValue(q, 3)});
        return result;
    }

    GlobalScope global;
    ScriptedDialogs dialogs;
};
