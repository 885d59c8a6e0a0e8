// The category feature against the real service program: "Get Categories"
// imports the service's feed with every step marked, the picker shows the
// new tree, "Use Selected" sets the open alert's category and the alert's
// next search request carries it.
#include "PaneFixture.h"
#include "ServiceProcess.h"
#include "TempHome.h"
#include "alerts/AlertsPane.h"
#include "categories/CategoriesDialog.h"
#include "categories/CategoryPicker.h"
#include "categories/ImportSteps.h"
#include "checking/Fetch.h"
#include "checking/SearchRequest.h"
#include "storage/SqlQuery.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace quorvel;
using namespace quorvel::test;

// One slot carries the whole path because each stage feeds the next: the import fills the tree,
// the tree supplies the category to pick, and the saved alert supplies the search request.
class TestCategoriesEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void importPickAndSearch()
    {
        ServiceProcess service({"--categories", "400"});
        QVERIFY2(service.waitUntilListening(), qPrintable(service.why()));
        TemplateDatabase db;
        QVERIFY(db.isOpen());
        // Gathers message boxes for the whole test; its list is checked after the import and again
        // after the save, so neither may raise one.
        ModalWatcher watcher;
        const qint32 alertId = insertAlert("Lots", "lamp");

        AlertsPane pane;
        pane.loadAlertList();
        pane.show();
        CategoryPicker picker(&pane);
        // The picker is built before the import, so its tree starts empty and rows seen later must
        // come from a refresh, not from construction.
        QCOMPARE(picker.findChild<QTreeWidget*>("tvCats")->topLevelItemCount(), 0);
        CategoriesDialog dialog;
        connect(&dialog, &CategoriesDialog::categoriesChanged, &picker, &CategoryPicker::refreshTree);
        QTemporaryDir work;
        ImportSettings settings;
        settings.feedAddress = "http://" + service.host() + "/mbin/cats.zip";
        settings.workFolder = work.path() + "/_tmp/";
        dialog.setImportSettings(settings);
        dialog.show();

        // The click starts the run; the wait below keeps the event loop turning until the dialog
        // stops running, for at most 60 seconds.
        dialog.findChild<QPushButton*>("agbGetCategories")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.running(), 60000);
        const auto* steps = dialog.findChild<QTreeWidget*>("ColumnListBox1");
        // The list has one row per step plus a closing row at index kImportStepCount, which
        // carries "Completed" and must be Done like the others.
        QCOMPARE(steps->topLevelItemCount(), kImportStepCount + 1);
        for (int i = 0; i < steps->topLevelItemCount(); ++i)
            QCOMPARE(steps->topLevelItem(i)->data(0, Qt::UserRole).toInt(), int(StepState::Done));
        QCOMPARE(steps->topLevelItem(kImportStepCount)->text(1), QString("Completed"));
        QVERIFY(watcher.messages.isEmpty());
        QCOMPARE(service.requestsTo("/mbin/cats.zip").size(), 1);

        SqlQuery query;
        sqlSelect(query, "SELECT COUNT(*) AS n FROM categories");
        QVERIFY2(query.integer("n") >= 300, qPrintable(QString::number(query.integer("n"))));
        // A top-level category is stored as its own parent, so this row count must equal the
        // number of root items in the tree.
        sqlSelect(query, "SELECT cEBID FROM categories WHERE cEBID=cParentID");
        auto* tree = picker.findChild<QTreeWidget*>("tvCats");
        QCOMPARE(tree->topLevelItemCount(), query.rowCount());

        // Pick a second-level category for the open alert.
        pane.openAlert(QString::number(alertId));
        // The pick applies to the alert open in the pane, so openAlert has to come first.
        picker.pickForOpenAlert();
        QVERIFY(picker.isVisible());
        QTreeWidgetItem* top = tree->topLevelItem(0);
        // Checked before child(0), which returns null for an item without children.
        QVERIFY(top->childCount() > 0);
        top->setExpanded(true);
        QTreeWidgetItem* child = top->child(0);
        tree->setCurrentItem(child);
        QCOMPARE(picker.findChild<QLabel*>("Label2")->text(), top->text(0) + " > " + child->text(0));
        picker.findChild<QPushButton*>("agbUseSelected")->click();
        const QString categoryId = QString::number(CategoryPicker::nodeId(child));
        // The pane keeps the id but shows the child's name alone, without the "top > child" path
        // of the picker's label.
        QCOMPARE(pane.categoryId(), categoryId);
        QCOMPARE(pane.findChild<QLabel*>("lbCategory")->text(), child->text(0));

        // Searching by it is the editor's choice, saved with the alert.
        pane.findChild<QRadioButton*>("rbUseCategory")->click();
        pane.findChild<QPushButton*>("agbSaveC")->click();
        QVERIFY(watcher.messages.isEmpty());

        // Set before the request is built, so that its address leads to the test's own service.
        qputenv("QUORVEL_SERVICE_HOST", service.host().toUtf8());
        const CheckRequest request = buildSearchRequest(alertId, "lamp");
        QCOMPARE(request.category, categoryId);
        QNetworkAccessManager client;
        QVERIFY(fetchText(request.url, client).succeeded());
        // The service's own record is compared as well as the request object, which proves that
        // the category really went out in the URL.
        const QStringList searches = service.requestsTo("/ebayAPI/tallyhawk/tallyhawk.php");
        QCOMPARE(searches.size(), 1);
        QVERIFY2(searches.first().contains("categoryID=" + categoryId), qPrintable(searches.first()));
    }
};

QUORVEL_TEST_GUI_MAIN(TestCategoriesEndToEnd)
#include "tst_categories_end_to_end.moc"
