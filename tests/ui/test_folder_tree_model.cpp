// The folder tree model over a real catalogue.
#include "catalogue/folders.h"
#include "catalogue/new_catalogue.h"
#include "data/db_conn.h"
#include "support/engine_database.h"
#include "support/tree_outline.h"
#include "ui/folders/folder_tree_model.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;
using tramidoc::test::outline;

namespace {

// Searches depth first from the first top-level row and stops at one hit. An id the model does not
// hold gives an invalid index, which the reload test relies on.
QModelIndex findById(const QAbstractItemModel& model, int id)
{
    const QModelIndexList found = model.match(model.index(0, 0), FolderTreeModel::IdRole, id, 1,
                                              Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

} // namespace

// Each test gets a fresh catalogue. Folders are written through TCarpetasScann or plain SQL, the
// model reads them at reload(), and the tests look only at what the model then shows.
class TestFolderTreeModel : public QObject, public test::EngineSuite {
    Q_OBJECT

    std::unique_ptr<TCarpetasScann> carpetas_;
    // Built on *carpetas_, so it must be released before it; the tester in turn watches this
    // model.
    std::unique_ptr<FolderTreeModel> model_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
    // Ids given out by the catalogue in init(), so no test depends on their values.
    int zeta_ = 0;
    int hija_ = 0;

private slots:
    void initTestCase() { QVERIFY2(startEngine(), qPrintable(engine_->error())); }

    void init()
    {
        QVERIFY(connectFresh());
        createCatalogue(*db_, QStringLiteral("/tmp/imagenes"));
        carpetas_ = std::make_unique<TCarpetasScann>(*db_);
        // Siblings are added against their alphabetical order (Zeta before Alfa, Hija before Beta,
        // Nieta 2 before Nieta 1), so a sorted outline cannot come from insertion order.
        zeta_ = carpetas_->agregar_carpeta(0, QStringLiteral("Zeta")).id;
        carpetas_->agregar_carpeta(0, QStringLiteral("Alfa"));
        hija_ = carpetas_->agregar_carpeta(zeta_, QStringLiteral("Hija")).id;
        carpetas_->agregar_carpeta(zeta_, QStringLiteral("Beta"));
        carpetas_->agregar_carpeta(hija_, QStringLiteral("Nieta 2"));
        carpetas_->agregar_carpeta(hija_, QStringLiteral("Nieta 1"));
        // System folders below a user folder, their orden against their names.
        for (const auto& [id, nombre, orden] :
             {std::tuple{50, "Sistema Z", 1}, std::tuple{51, "Sistema A", 2}}) {
            // Written straight to the table to fix id, orden, icono and hint. %3 occurs twice, so
            // folder 51 gets the hint "Ayuda Sistema A", which nodeRoles reads back as its
            // tooltip.
            exec(QStringLiteral("insert into SCAN0003 (id,padre,nombre,sistema,icono,orden,hint) "
                                "values (%1,%2,'%3',1,3,%4,'Ayuda %3')")
                     .arg(id)
                     .arg(zeta_)
                     .arg(QString::fromUtf8(nombre))
                     .arg(orden));
        }
        model_ = std::make_unique<FolderTreeModel>(*carpetas_);
        // Attached before the first reload() so that the tester also watches the model being
        // filled. Its findings count as failures of the running test.
        tester_ = std::make_unique<QAbstractItemModelTester>(
            model_.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        model_->reload();
    }

    void cleanup()
    {
        // Released in reverse order of dependence: the tester, the model it watches, the folders
        // the model reads, then the database.
        tester_.reset();
        model_.reset();
        carpetas_.reset();
        db_.reset();
    }

    void orderAtEveryDepth()
    {
        // One dot per level. Among siblings the system folders come first, by orden (Sistema Z has
        // 1, Sistema A has 2), then the user folders by name.
        QCOMPARE(outline(*model_), (QStringList{
                                       QStringLiteral("Docs DNA"),
                                       QStringLiteral(".Pendientes de envío"),
                                       QStringLiteral(".Enviadas"),
                                       QStringLiteral(".Rechazadas"),
                                       QStringLiteral(".Numeradas sin carpeta"),
                                       QStringLiteral(".Resultado de la búsqueda"),
                                       QStringLiteral(".Alfa"),
                                       QStringLiteral(".Zeta"),
                                       QStringLiteral("..Sistema Z"),
                                       QStringLiteral("..Sistema A"),
                                       QStringLiteral("..Beta"),
                                       QStringLiteral("..Hija"),
                                       QStringLiteral("...Nieta 1"),
                                       QStringLiteral("...Nieta 2"),
                                   }));
    }

    void nodeRoles_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<FolderTreeModel::NodeKind>("kind");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<int>("picture");
        QTest::newRow("root") << 0 << FolderTreeModel::NodeKind::Root
                              << QStringLiteral("Carpetas del Sistema") << 7;
        QTest::newRow("system") << 3 << FolderTreeModel::NodeKind::System
                                << QStringLiteral("Imágenes que la DNA rechazó") << 3;
        QTest::newRow("nested system")
            << 51 << FolderTreeModel::NodeKind::System << QStringLiteral("Ayuda Sistema A") << 3;
        // The 0 is only a filler: Qt Test runs this function before init(), when the id of the
        // folder is not yet known. nodeRoles() puts hija_ in its place.
        QTest::newRow("user") << 0 << FolderTreeModel::NodeKind::User << QString() << 0;
    }

    void nodeRoles()
    {
        QFETCH(int, id);
        QFETCH(FolderTreeModel::NodeKind, kind);
        QFETCH(QString, toolTip);
        QFETCH(int, picture);
        if (kind == FolderTreeModel::NodeKind::User) {
            id = hija_;
        }
        const QModelIndex index =
            kind == FolderTreeModel::NodeKind::Root ? model_->rootIndex() : findById(*model_, id);
        QVERIFY(index.isValid());
        QCOMPARE(index.data(FolderTreeModel::IdRole).toInt(), id);
        QCOMPARE(index.data(FolderTreeModel::KindRole).value<FolderTreeModel::NodeKind>(), kind);
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), toolTip);
        QCOMPARE(index.data(FolderTreeModel::PictureRole).toInt(), picture);
        // The way back from index to folder must give the same node that the roles describe.
        QCOMPARE(model_->nodo(index).id, id);
        QVERIFY(!(index.flags() & Qt::ItemIsEditable));
    }

    void reloadShowsAFolderAddedThroughTheCore()
    {
        const int nueva = carpetas_->agregar_carpeta(hija_, QStringLiteral("Bisnieta")).id;
        // The model does not follow the core by itself; the new folder stays out of it until
        // reload().
        QVERIFY(!findById(*model_, nueva).isValid());
        model_->reload();
        const QModelIndex added = findById(*model_, nueva);
        QVERIFY(added.isValid());
        QCOMPARE(added.data().toString(), QStringLiteral("Bisnieta"));
        QCOMPARE(added.parent().data(FolderTreeModel::IdRole).toInt(), hija_);
        // "Bisnieta" sorts before "Nieta 1" and "Nieta 2", so it takes row 0 of three.
        QCOMPARE(added.row(), 0);
        QCOMPARE(model_->rowCount(added.parent()), 3);
    }
};

QTEST_MAIN(TestFolderTreeModel)
#include "test_folder_tree_model.moc"
