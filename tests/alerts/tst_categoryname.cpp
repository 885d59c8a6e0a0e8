/*
 * Checks that categoryNameOf finds the name stored for a category number and gives an empty text
 * when the id is unknown, empty or not a number. initTestCase fills one database before the first
 * row, and all rows share it, since they only look names up.
 */
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "alerts/CategoryName.h"
#include "storage/SqlQuery.h"

#include <QTest>
#include <memory>

using namespace quorvel;

class TestCategoryName : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void nameOf_data();
    void nameOf();

private:
    std::unique_ptr<test::TemplateDatabase> m_database;
};

void TestCategoryName::initTestCase()
{
    m_database = std::make_unique<test::TemplateDatabase>();
    QVERIFY(m_database->isOpen());
    SqlQuery query;
    const QString insert = QStringLiteral(
        "INSERT into categories (cEBID, cName, cParentID, cToken) VALUES (:S0, :S1, :S2, :S3)");
    // A top-level category has itself as its parent, as here with 550. "Lamps" below points to
    // 20081 instead.
    sqlExec(query, insert,
            {QStringLiteral("550"), QStringLiteral("Art"), QStringLiteral("550"), QStringLiteral("TOKEN0000001")});
    sqlExec(
        query, insert,
        {QStringLiteral("20081"), QStringLiteral("Antiques"), QStringLiteral("20081"), QStringLiteral("TOKEN0000001")});
    sqlExec(
        query, insert,
        {QStringLiteral("37903"), QStringLiteral("Lamps"), QStringLiteral("20081"), QStringLiteral("TOKEN0000001")});
    sqlSelect(query, QStringLiteral("SELECT id FROM categories"));
    // The results of the inserts are not looked at above, so this count is what shows that all
    // three went in.
    QCOMPARE(query.rowCount(), 3);
}

void TestCategoryName::nameOf_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("top level") << "550"
                               << "Art";
    QTest::newRow("child") << "37903"
                           << "Lamps";
    QTest::newRow("unknown id") << "99999"
                                << "";
    QTest::newRow("empty id") << ""
                              << "";
    // Put into the SQL text itself, this id would make the condition true for other rows. Taken as
    // a plain value, it matches none.
    QTest::newRow("not a number") << "x' OR '1'='1"
                                  << "";
}

void TestCategoryName::nameOf()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QCOMPARE(categoryNameOf(id), name);
}

QUORVEL_TEST_MAIN(TestCategoryName)
#include "tst_categoryname.moc"
