// Folders, filing and the folders' image lists, once per engine.
#include "catalogue/folder_contents.h"
#include "catalogue/folders.h"
#include "catalogue/new_catalogue.h"
#include "common/formats.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "support/engine_database.h"

#include <QTest>

using namespace tramidoc;

// Creates, renames and removes folders, files images in them and compares the lists and searches
// that result with what the catalogue should hold. Before each test function and each data row,
// init() connects afresh and builds a new catalogue, so ids start over: the five system folders
// come first and the first user folder gets id 6. TCarpetasScann works on the folders, while
// __arbol files images, lists a folder and keeps the latest search in Imagenes_busqueda, which
// folder 5 shows. Images are inserted with SQL directly, so a test controls the number and dates
// that decide where they appear.
class TestFolders : public QObject, public test::EngineSuite {
    Q_OBJECT

    void addImage(int id, const QString& numero, const QString& fecha, const QString& numeroImg,
                  const QString& enviado, const QString& recibido, int pais = 858, int tipo = 1)
    {
        // Callers give the date before numeroImg, but the statement takes them the other way
        // round, hence the order in arg(). The texts become quoted literals unescaped, so a number
        // with an apostrophe has to go in through ParamByName(), as other tests do. A null QString
        // for numeroImg is written as an empty text.
        exec(QStringLiteral("insert into SCAN0002 (id,DNA,tipo,numero,numero_img,fecha,pais,"
                            "declarante,Enviado,Recibido,Importe) values (%1,0,%2,'%3','%4','%5',"
                            "%6,0,'%7','%8',0)")
                 .arg(id)
                 .arg(tipo)
                 .arg(numero, numeroImg, fecha)
                 .arg(pais)
                 .arg(enviado, recibido));
    }

    static QStringList texts(std::initializer_list<const char*> items)
    {
        QStringList out;
        for (const char* item : items) {
            out << QString::fromUtf8(item);
        }
        return out;
    }

    // Keeps the order of the rows, so comparing the result also checks how the list is sorted.
    static QStringList numbers(const std::vector<ImageListRow>& rows)
    {
        QStringList out;
        for (const auto& row : rows) {
            out << row.numero;
        }
        return out;
    }

    // Shows the depth as leading dots, so one list of texts checks names, order and nesting
    // together. Level 1 gets no dot and level 2 gets one, as in ".Beta"; nivel therefore has to be
    // at least 1.
    static QStringList names(const std::vector<FolderTreeRow>& rows)
    {
        QStringList out;
        for (const auto& row : rows) {
            out << QString(row.nivel - 1, QLatin1Char('.')) + row.nombre;
        }
        return out;
    }

private slots:
    void initTestCase() { QVERIFY2(startEngine(), qPrintable(engine_->error())); }

    // The folders made here are part of what the tests expect: the counts and ids further down
    // include the five system folders.
    void init()
    {
        QVERIFY(connectFresh());
        createCatalogue(*db_, QStringLiteral("/tmp/imagenes"));
    }

    void cleanup() { db_.reset(); }

    void treeOrderAndFolderOperations()
    {
        TCarpetasScann carpetas(*db_);
        const TReg_Nodo zeta = carpetas.agregar_carpeta(0, QStringLiteral("Zeta"));
        const TReg_Nodo alfa = carpetas.agregar_carpeta(0, QStringLiteral("  Alfa"));
        const TReg_Nodo hija = carpetas.agregar_carpeta(zeta.id, QStringLiteral("Hija"));
        const TReg_Nodo otra = carpetas.agregar_carpeta(zeta.id, QStringLiteral("Beta"));
        QVERIFY(!zeta.sistema);
        // The system folders take ids 1 to 5, so the first two user folders are 6 and 7.
        QCOMPARE(zeta.id, 6);
        QCOMPARE(alfa.id, 7);

        TImpQuery q(*db_);
        q.SQL() << QStringLiteral("select padre, orden, nombre from SCAN0003 where id=") +
                       formats::integer(hija.id);
        q.Open();
        QCOMPARE(q.Fields(0).AsInteger(), zeta.id);
        QCOMPARE(q.Fields(1).AsInteger(), 1); // first child of its parent
        q.Close();
        // Lines added with << pile up in SQL(), so the former statement has to be cleared before
        // the next one is written.
        q.SQL().clear();
        q.SQL() << QStringLiteral("select padre, orden, nombre from SCAN0003 where id=") +
                       formats::integer(alfa.id);
        q.Open();
        QCOMPARE(q.Fields(0).AsInteger(), 0);
        QCOMPARE(q.Fields(1).AsInteger(), 7); // after the five system folders and Zeta
        QCOMPARE(q.Fields(2).AsString(), QStringLiteral("  Alfa")); // stored as typed
        q.Close();

        // System folders come first, in their own order, and user folders follow by name with
        // their children right below them. "  Alfa" was added after "Zeta" and has the higher
        // orden, yet comes before it, so orden doesn't decide among user folders.
        QCOMPARE(names(carpetas.arbol()),
                 QStringList({QStringLiteral("Pendientes de envío"), QStringLiteral("Enviadas"),
                              QStringLiteral("Rechazadas"), QStringLiteral("Numeradas sin carpeta"),
                              QStringLiteral("Resultado de la búsqueda"), QStringLiteral("  Alfa"),
                              QStringLiteral("Zeta"), QStringLiteral(".Beta"),
                              QStringLiteral(".Hija")}));

        QCOMPARE(carpetas.renombrar(otra.id, QStringLiteral("Ómnibus")), QStringLiteral("Ómnibus"));
        q.SQL().clear();
        q.SQL() << QStringLiteral("select nombre from SCAN0003 where id=") +
                       formats::integer(otra.id);
        q.Open();
        QCOMPARE(q.Fields(0).AsString(), QStringLiteral("Ómnibus"));
        q.Close();
        // Only that folder: its sibling and parent keep their names.
        QCOMPARE(names(carpetas.arbol()).mid(5),
                 QStringList({QStringLiteral("  Alfa"), QStringLiteral("Zeta"),
                              QStringLiteral(".Hija"), QStringLiteral(".Ómnibus")}));
        QVERIFY(!carpetas.PuedeEliminar(zeta.id)); // has sub-folders
        QVERIFY(carpetas.PuedeEliminar(hija.id));

        addImage(1, QStringLiteral("F-1"), QStringLiteral("20240101"), QStringLiteral("77"),
                 QStringLiteral("20240102101010"), QStringLiteral("20240102101111"));
        __arbol arbol(*db_);
        // Filing the image twice must leave a single entry. One removal is then enough for
        // PuedeEliminar() to allow the folder's deletion again, which a second entry would
        // prevent.
        arbol.fileInFolder(1, hija.id);
        arbol.fileInFolder(1, hija.id); // once only
        QVERIFY(!carpetas.PuedeEliminar(hija.id));
        arbol.desasociar_imagen_de_carpeta(1, hija.id);
        QVERIFY(carpetas.PuedeEliminar(hija.id));
        carpetas.Eliminar(hija.id);
        // Five system folders and four user folders, less the one just deleted.
        QCOMPARE(carpetas.arbol().size(), size_t{8});
    }

    // A folder's name and the number a list is narrowed by reach the statements as values.
    void hostileTextsStayValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("closing the literal") << QStringLiteral("x'); delete from SCAN0003; --");
        QTest::newRow("backslash before apostrophe")
            << QStringLiteral("a\\'); delete from SCAN0003; --");
        QTest::newRow("trailing backslash") << QStringLiteral("a\\");
        QTest::newRow("always true") << QStringLiteral("' or '1'='1");
        QTest::newRow("markers") << QStringLiteral("? :nombre :_b1 $1 %s");
        QTest::newRow("non-ascii") << QStringLiteral("Ñandú € ’");
    }

    void hostileTextsStayValues()
    {
        QFETCH(QString, text);
        TCarpetasScann carpetas(*db_);
        // The name is read back through a separate query and must match to the character. Doubling
        // it in the rename puts the quotes and markers in the middle of the value as well as at
        // its end.
        const int folder = carpetas.agregar_carpeta(0, text).id;
        TImpQuery q(*db_);
        // The query is shared by all the reads, so it is closed before its statement changes. It
        // stays open on return, which is why the test closes it again before the insert.
        const auto nameOf = [&] {
            q.Close();
            q.SQL() = QStringList{QStringLiteral("select nombre from SCAN0003 where id=") +
                                  formats::integer(folder)};
            q.Open();
            return q.Fields(0).AsString();
        };
        QCOMPARE(nameOf(), text);
        QCOMPARE(carpetas.renombrar(folder, text + text), text + text);
        QCOMPARE(nameOf(), text + text);
        // The five system folders and the new one: no statement hidden in the name has added or
        // deleted a folder.
        QCOMPARE(carpetas.arbol().size(), size_t{6});

        q.Close();
        q.SQL() = QStringList{QStringLiteral(
            "insert into SCAN0002 (id,DNA,tipo,numero,numero_img,fecha,pais,declarante,Enviado,"
            "Recibido,Importe) values "
            "(1,0,1,:numero,'','20240101',858,0,'19000101','19000101',0)")};
        // The text is wrapped in N on both sides, so it can only be found as a part of the number.
        q.ParamByName(QStringLiteral("numero"), QStringLiteral("N") + text + QStringLiteral("N"));
        q.ExecSQL();
        __arbol arbol(*db_);
        arbol.fileInFolder(1, folder);
        QCOMPARE(numbers(arbol.cargo_imagenes_de_carpeta(folder, {}, text, {})),
                 QStringList{QStringLiteral("N") + text + QStringLiteral("N")});
        // In the stored number an N follows the text, never an x, so this filter must find
        // nothing. It shows that the filter really narrows the list, and that the match before it
        // was not just a list of everything.
        QVERIFY(
            arbol.cargo_imagenes_de_carpeta(folder, {}, text + QStringLiteral("x"), {}).empty());
        arbol.realizar_busqueda(0, text, 0, {}, {});
        QCOMPARE(arbol.Imagenes_busqueda.count(), 1);
    }

    // A number is looked for as typed, anywhere in the stored number: "%" and "_" are letters of
    // it, never the engine's wildcards, in a folder's list and in the search alike.
    void numberFilterMatchesAsTyped_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("underscore") << QStringLiteral("A_1") << QStringList{QStringLiteral("A_1")};
        QTest::newRow("percent alone")
            << QStringLiteral("%") << QStringList{QStringLiteral("50%OFF")};
        QTest::newRow("percent inside") << QStringLiteral("A%1") << QStringList{};
        QTest::newRow("underscore alone")
            << QStringLiteral("_") << QStringList{QStringLiteral("A_1")};
        QTest::newRow("backslash") << QStringLiteral("C\\D") << QStringList{QStringLiteral("C\\D")};
        QTest::newRow("part of a number")
            << QStringLiteral("B1") << QStringList{QStringLiteral("AB1")};
        QTest::newRow("whole number")
            << QStringLiteral("AB1") << QStringList{QStringLiteral("AB1")};
    }

    void numberFilterMatchesAsTyped()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        TCarpetasScann carpetas(*db_);
        const int folder = carpetas.agregar_carpeta(0, QStringLiteral("Números")).id;
        __arbol arbol(*db_);
        const QStringList stored{QStringLiteral("AB1"), QStringLiteral("A_1"),
                                 QStringLiteral("50%OFF"), QStringLiteral("C\\D")};
        TImpQuery q(*db_);
        for (int i = 0; i < stored.size(); ++i) {
            q.Close();
            q.SQL() = QStringList{
                QStringLiteral(
                    "insert into SCAN0002 (id,DNA,tipo,numero,numero_img,fecha,pais,declarante,"
                    "Enviado,Recibido,Importe) values "
                    "(%1,0,1,:numero,'','20240101',858,0,'19000101','19000101',0)")
                    .arg(i + 1)};
            // Bound as a value so that the percent sign and the backslash are stored exactly as
            // written.
            q.ParamByName(QStringLiteral("numero"), stored.at(i));
            q.ExecSQL();
            arbol.fileInFolder(i + 1, folder);
        }
        QStringList listed = numbers(arbol.cargo_imagenes_de_carpeta(folder, {}, filter, {}));
        listed.sort();
        QCOMPARE(listed, expected);
        // The search must agree with the folder's list for the same filter. Only the count is
        // compared, since all the stored images are also in the folder.
        QVERIFY(arbol.realizar_busqueda(0, filter, 0));
        QCOMPARE(arbol.Imagenes_busqueda.count(), static_cast<int>(expected.size()));
    }

    void moveIntoAFolderThatHasTheImageKeepsBoth()
    {
        TCarpetasScann carpetas(*db_);
        const int a = carpetas.agregar_carpeta(0, QStringLiteral("A")).id;
        const int b = carpetas.agregar_carpeta(0, QStringLiteral("B")).id;
        const int c = carpetas.agregar_carpeta(0, QStringLiteral("C")).id;
        addImage(1, QStringLiteral("N1"), QStringLiteral("20240101"), QStringLiteral("9"),
                 QStringLiteral("20240101000000"), QStringLiteral("20240101000001"));
        __arbol arbol(*db_);
        arbol.fileInFolder(1, a);
        arbol.fileInFolder(1, b);
        // The arguments are the image, the folder it goes to and the folder it comes from. B
        // already has the image, so nothing moves and A keeps its entry. The later move to C,
        // which lacks it, does empty A.
        arbol.mover_a_carpeta(1, b, a);
        QCOMPARE(arbol.cargo_imagenes_de_carpeta(a, {}, {}, {}).size(), size_t{1});
        QCOMPARE(arbol.cargo_imagenes_de_carpeta(b, {}, {}, {}).size(), size_t{1});
        arbol.mover_a_carpeta(1, c, a);
        QCOMPARE(arbol.cargo_imagenes_de_carpeta(a, {}, {}, {}).size(), size_t{0});
        QCOMPARE(arbol.cargo_imagenes_de_carpeta(c, {}, {}, {}).size(), size_t{1});
    }

    // The first column is the folder's id: 1 to 4 are system folders and 6 is the user folder the
    // test creates. Folder 5 is left out because it depends on a search.
    void systemFolderSelections_data()
    {
        QTest::addColumn<int>("folder");
        QTest::addColumn<QString>("numberFilter");
        QTest::addColumn<QStringList>("expected");
        // Newest id first; the date filter (1 March 2024) hides OLD in every folder.
        QTest::newRow("pending") << 1 << QString() << texts({"312", "120"});
        QTest::newRow("sent") << 2 << QString() << texts({"A-12"});
        QTest::newRow("rejected") << 3 << QString() << texts({"REJ"});
        QTest::newRow("numbered and unfiled") << 4 << QString() << texts({"NUM"});
        QTest::newRow("user folder") << 6 << QString() << texts({"FILED"});
        QTest::newRow("number filter 12 on pending")
            << 1 << QStringLiteral("12") << texts({"312", "120"});
        QTest::newRow("number filter 12 on sent") << 2 << QStringLiteral("12") << texts({"A-12"});
        QTest::newRow("number filter with an apostrophe")
            << 1 << QStringLiteral("1'2") << QStringList();
    }

    void systemFolderSelections()
    {
        QFETCH(int, folder);
        QFETCH(QString, numberFilter);
        QFETCH(QStringList, expected);
        const QString never = QStringLiteral("19000101");
        // The images differ in what sorts them: neither sent nor received is pending, sent only is
        // sent, both without a numero_img is rejected, and both with one is numbered. OLD is like
        // the pending ones but dated the day before the filter, 29 February 2024.
        addImage(1, QStringLiteral("120"), QStringLiteral("20240301"), {}, never, never);
        addImage(2, QStringLiteral("A-12"), QStringLiteral("20240305"), {},
                 QStringLiteral("20240306101010"), never);
        addImage(3, QStringLiteral("REJ"), QStringLiteral("20240310"), {},
                 QStringLiteral("20240310101010"), QStringLiteral("20240311101010"));
        addImage(4, QStringLiteral("NUM"), QStringLiteral("20240310"), QStringLiteral("4711"),
                 QStringLiteral("20240310101010"), QStringLiteral("20240311101010"));
        addImage(5, QStringLiteral("FILED"), QStringLiteral("20240310"), QStringLiteral("4712"),
                 QStringLiteral("20240310101010"), QStringLiteral("20240311101010"));
        addImage(6, QStringLiteral("312"), QStringLiteral("20240401"), {}, never, never);
        addImage(7, QStringLiteral("OLD"), QStringLiteral("20240229"), {}, never, never);
        addImage(8, QStringLiteral("21"), QStringLiteral("20240301"), QStringLiteral("1"), never,
                 never);
        TCarpetasScann carpetas(*db_);
        const int user = carpetas.agregar_carpeta(0, QStringLiteral("Expediente")).id;
        // The data rows name the user folder by this id, so they would test the wrong folder if
        // the numbering changed.
        QCOMPARE(user, 6);
        __arbol arbol(*db_);
        // FILED has the same state as NUM and differs only by being in a folder, which takes it
        // out of folder 4. Number 21 is filed as well, but the update that follows dates it before
        // the filter, so the user folder has to hide it.
        arbol.fileInFolder(5, user);
        arbol.fileInFolder(8, user);
        exec(QStringLiteral("update SCAN0002 set fecha='20240101' where id=8"));

        const auto rows =
            arbol.cargo_imagenes_de_carpeta(folder, QDate(2024, 3, 1), numberFilter, [](int pais) {
                return pais == 858 ? QStringLiteral("Uruguay") : QString();
            });
        QCOMPARE(numbers(rows), expected);
        for (const auto& row : rows) {
            QCOMPARE(row.pais, QStringLiteral("Uruguay"));
            // The images are stored with dates such as 20240301; the rows have to carry them in
            // the form that parseShortDate() reads.
            QVERIFY(formats::parseShortDate(row.fecha).isValid());
        }
    }

    void searchResultsIgnoreTheDate()
    {
        const QString never = QStringLiteral("19000101");
        addImage(1, QStringLiteral("120"), QStringLiteral("20240301"), {}, never, never, 858, 1);
        addImage(2, QStringLiteral("OLD-12"), QStringLiteral("20200229"), {}, never, never, 858, 1);
        addImage(3, QStringLiteral("512"), QStringLiteral("20240301"), {}, never, never, 32, 1);
        addImage(4, QStringLiteral("912"), QStringLiteral("20240301"), {}, never, never, 858, 3);
        __arbol arbol(*db_);

        // Before the first search, the result folder is empty although the catalogue has images.
        QVERIFY(arbol.cargo_imagenes_de_carpeta(5, QDate(2024, 3, 1), {}, {}).empty());
        // Two of the four images contain 12 and meet the other criteria: 512 is ruled out by its
        // country, 32, and 912 by its type, 3.
        arbol.realizar_busqueda(1, QStringLiteral("12"), 858);
        QCOMPARE(arbol.Imagenes_busqueda.count(), 2);
        // OLD-12 is from 2020 and still appears with a filter of March 2024. It comes first
        // because its id is the higher one.
        QCOMPARE(numbers(arbol.cargo_imagenes_de_carpeta(5, QDate(2024, 3, 1), {}, {})),
                 QStringList({QStringLiteral("OLD-12"), QStringLiteral("120")}));
        // With no criterion set, the search finds all the images. The one after it finds none and
        // must replace this result, so that folder 5 ends up empty and not with the former list.
        arbol.realizar_busqueda(0, {}, 0);
        QCOMPARE(arbol.Imagenes_busqueda.count(), 4);
        arbol.realizar_busqueda(0, QStringLiteral("nothing'--"), 0);
        QCOMPARE(arbol.Imagenes_busqueda.count(), 0);
        QVERIFY(arbol.cargo_imagenes_de_carpeta(5, {}, {}, {}).empty());
    }

    void deepAndWideTree()
    {
        // 2,000 folders: a chain 200 deep and 1,800 siblings, inserted in one transaction.
        db_->BeginTransaction();
        TImpQuery q(*db_);
        for (int i = 0; i < 2000; ++i) {
            const int id = 100 + i;
            // Folders 100 to 299 form the chain, each one the child of the id before it, and the
            // remaining 1,800 hang from folder 100. That folder thus has 1,801 children, the next
            // link of the chain among them.
            const int padre = i < 200 ? (i == 0 ? 0 : id - 1) : 100;
            q.Close();
            q.SQL().clear();
            q.SQL() << QStringLiteral("insert into SCAN0003 (id,padre,nombre,sistema,icono,orden) "
                                      "values (%1,%2,'C%3',0,0,%4)")
                           .arg(id)
                           .arg(padre)
                           .arg(9999 - i, 4, 10, QLatin1Char('0'))
                           .arg(i);
            q.ExecSQL();
        }
        db_->EndTransaction();
        TCarpetasScann carpetas(*db_);
        const auto rows = carpetas.arbol();
        QCOMPARE(rows.size(), size_t{2005});
        QCOMPARE(rows.at(5).nodo.id, 100);
        int deepest = 0;
        for (const auto& row : rows) {
            deepest = std::max(deepest, row.nivel);
        }
        // The chain's first folder is at level 1, so its 200th is at level 200; the siblings are
        // only at level 2.
        QCOMPARE(deepest, 200);
        // Siblings of one parent come by name.
        QCOMPARE(rows.at(6).nombre, QStringLiteral("C8000"));
    }
};

QTEST_GUILESS_MAIN(TestFolders)
#include "test_folders.moc"
