// Upgrades, probes and the configuration record, once per engine.
#include "catalogue/configuration.h"
#include "catalogue/folder_contents.h"
#include "catalogue/new_catalogue.h"
#include "catalogue/schema_upgrades.h"
#include "common/settings_store.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "support/engine_database.h"
#include "support/program_run.h"

#include <QTest>

#include <algorithm>

using namespace tramidoc;

// Checks that a catalogue from any of several starting points ends up at level kCatalogueLevel
// with its data intact, and that the configuration record survives a save and a load. init() gives
// each test a fresh database on db_. Most tests then build the old tables with createBaseTables(),
// set a starting level in SCAN0001.ult_act, run the upgrades and read the outcome back with plain
// SQL. startUp() strings together the probe, the configuration load and the upgrades, and its
// progress list shows which steps ran. The command line test goes through a separate process and
// its own connection instead.
class TestCatalogueSchema : public QObject, public test::EngineSuite {
    Q_OBJECT

    // The base tables an old catalogue has, at level 0.
    void createBaseTables()
    {
        // Columns and tables that an upgrade step adds must stay out of these definitions: a step
        // that adds a column already present fails, as failedStepRunsAgainAtTheNextStart() shows
        // with RUC. SCAN0006, SCAN0009 and SCAN0010 are absent for the same reason.
        exec(QStringLiteral(
            "create table SCAN0001 (ipserver varchar(100), port integer, ult_act integer)"));
        exec(QStringLiteral("create table SCAN0002 (id integer, DNA integer, tipo integer, "
                            "numero varchar(50), fecha varchar(8), pais integer, "
                            "observaciones varchar(200), Enviado varchar(14), "
                            "Recibido varchar(14), MsgError varchar(200))"));
        exec(
            QStringLiteral("create table SCAN0003 (id integer, padre integer, nombre varchar(100), "
                           "sistema integer, icono integer, orden integer, hint varchar(100))"));
        exec(QStringLiteral("create table SCAN0004 (id_imagen integer, id_carpeta integer)"));
        exec(QStringLiteral("create table SCAN0005 (id_imagen integer, dua float, ano integer)"));
        // Step 6 rebuilds this index under the same name with carpeta added, so the old form has
        // to exist beforehand.
        exec(QStringLiteral("create index SCAN0005_00 on SCAN0005 (id_imagen,dua,ano)"));
        exec(QStringLiteral("create table SCAN0007 (codigo integer, nombre varchar(100), "
                            "tipo_doc integer, nro_doc varchar(20))"));
    }

    // Returns the progress texts in the order they were reported, two for each step that ran: one
    // before it and one after it succeeded. An empty list therefore means the catalogue was
    // already at the last level.
    QStringList startUp()
    {
        TImpQuery cons(*db_);
        probeImageColumns(cons);
        __config config(*db_);
        // Loading comes before upgrading because cargar() inserts the configuration row when
        // SCAN0001 is empty, and the upgrades keep their level in that row.
        config.cargar();
        QStringList progress;
        actualizar_base(cons, [&](const QString& text) { progress << text; });
        return progress;
    }

private slots:
    // Qt Test runs this once before the tests; if the engine does not start, the failure here
    // keeps the tests from running at all.
    void initTestCase() { QVERIFY2(startEngine(), qPrintable(engine_->error())); }

    // Runs before each test function, so rows, columns and levels left by one test cannot reach
    // the next. The product check makes sure the connection really talks to the engine this run is
    // meant for.
    void init()
    {
        QVERIFY(connectFresh());
        QCOMPARE(db_->TipoMotor(), test::EngineDatabases::product());
    }

    // Qt Test calls this after a failed test too, so the connection is released in either case.
    void cleanup() { db_.reset(); }

    void oldCatalogueReachesTheLastLevel()
    {
        createBaseTables();
        // Level 0 makes every step run, from 1 up to kCatalogueLevel.
        exec(QStringLiteral(
            "insert into SCAN0001 (ipserver,port,ult_act) values ('10.0.0.9',21,0)"));
        exec(QStringLiteral("insert into SCAN0002 (id,DNA,tipo,numero,fecha,pais) values "
                            "(1,4711,2,'A-17','20190704',858)"));
        // The doubled quote is SQL escaping, so the stored numero is O'Brien. The upgrade has to
        // carry that quote into NomImgDNA without breaking its own statement.
        exec(QStringLiteral("insert into SCAN0002 (id,DNA,tipo,numero,fecha,pais) values "
                            "(2,0,1,'O''Brien','20200101',5)"));
        exec(QStringLiteral("insert into SCAN0002 (id,DNA,tipo,numero,fecha,pais) values "
                            "(3,0,1,'X','20200101',1234)"));

        const QStringList progress = startUp();
        QCOMPARE(progress.size(), 2 * kCatalogueLevel);
        QCOMPARE(progress.first(), QStringLiteral("Ejectuando actualización 1 ..."));
        QCOMPARE(progress.last(),
                 QStringLiteral("Actualizado correctamente %1 ...").arg(kCatalogueLevel));

        QCOMPARE(scalar(QStringLiteral("select ult_act from SCAN0001")),
                 QString::number(kCatalogueLevel));
        QCOMPARE(scalar(QStringLiteral("select tipo_doc from SCAN0001")), QStringLiteral("4"));
        // An engine rejects a select that names a missing column, so opening the query proves the
        // columns exist even where the table has no rows.
        QVERIFY(opens(QStringLiteral("select ipserver, port, ult_act, RUC, Casilla, tipo_doc, "
                                     "tipo_store, directorio, rade, no_valida_res, "
                                     "no_valida_color from SCAN0001")));
        QVERIFY(opens(QStringLiteral("select id, DNA, tipo, numero, numero_img, fecha, pais, "
                                     "declarante, observaciones, Enviado, Recibido, MsgError, "
                                     "Importe, md5, NomImgDNA, por_revisar, digesto from "
                                     "SCAN0002")));
        QVERIFY(opens(QStringLiteral("select digesto, id_imagen, archivo, fecha, en_documento "
                                     "from SCAN0009")));
        // Documents filed before the mark existed were filed by a person.
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0002 where por_revisar<>0")),
                 QStringLiteral("0"));
        QVERIFY(opens(QStringLiteral("select id, tipo, orden, dato1, dato10 from SCAN0006")));
        QVERIFY(opens(QStringLiteral("select id, nombre, huella, campos, documentos, fecha from "
                                     "SCAN0010")));
        QVERIFY(opens(QStringLiteral("select id_imagen, dua, ano, carpeta from SCAN0005")));
        // The intake's digests: one row per digest.
        exec(QStringLiteral("insert into SCAN0009 (digesto,id_imagen,archivo,fecha) values "
                            "('ab',1,'a.pdf','20240101120000')"));
        // The second insert repeats digest 'ab' with another id_imagen and must be refused, which
        // shows that uniqueness rests on digesto alone and not on the pair.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 exec(QStringLiteral("insert into SCAN0009 (digesto,id_imagen) "
                                                     "values ('ab',2)")));

        // NomImgDNA is pais padded to three digits, then fecha, then numero: 858 + 20190704 +
        // A-17. Country 5 becomes 005 in row 2, while 1234 in row 3 keeps its four digits, as the
        // padding never truncates.
        QCOMPARE(scalar(QStringLiteral("select NomImgDNA from SCAN0002 where id=1")),
                 QStringLiteral("85820190704A-17"));
        QCOMPARE(scalar(QStringLiteral("select NomImgDNA from SCAN0002 where id=2")),
                 QStringLiteral("00520200101O'Brien"));
        QCOMPARE(scalar(QStringLiteral("select NomImgDNA from SCAN0002 where id=3")),
                 QStringLiteral("123420200101X"));
        QCOMPARE(scalar(QStringLiteral("select numero_img from SCAN0002 where id=1")),
                 QStringLiteral("4711"));
        // Row 2 has DNA 0, so nothing is copied and the number stays empty instead of becoming
        // "0".
        QCOMPARE(scalar(QStringLiteral("select numero_img from SCAN0002 where id=2")), QString());
        // Row 1 went in with tipo 2; the upgrade turns it into 1.
        QCOMPARE(scalar(QStringLiteral("select tipo from SCAN0002 where id=1")),
                 QStringLiteral("1"));
        QCOMPARE(scalar(QStringLiteral("select Importe from SCAN0002 where id=1")).toDouble(), 0.0);

        // A second start finds nothing to do.
        QVERIFY(startUp().isEmpty());
    }

    // Older versions wrote 0 (or nothing) for "not numbered": such images must stay pending, not
    // become numbered "0" and vanish from the submission list.
    void legacyNumbersAreCopiedOnlyWhereThereIsOne()
    {
        createBaseTables();
        exec(QStringLiteral(
            "insert into SCAN0001 (ipserver,port,ult_act) values ('10.0.0.9',21,0)"));
        const QString columns =
            QStringLiteral("insert into SCAN0002 (id,DNA,tipo,numero,fecha,pais,Enviado,Recibido) "
                           "values ");
        // Rows 1 and 2 cover the two ways of storing "no number", 0 and NULL. A test for DNA<>0
        // alone and one for NULL alone would each treat them differently, so both are needed.
        exec(columns + QStringLiteral("(1,0,1,'CERO','20240102',5,'19000101','19000101')"));
        exec(columns + QStringLiteral("(2,NULL,1,'NULO','20240103',5,'19000101','19000101')"));
        exec(columns + QStringLiteral(
                           "(3,4711,1,'NUMERADA','20240104',5,'20240105101500','20240105101501')"));
        startUp();

        QCOMPARE(scalar(QStringLiteral("select numero_img from SCAN0002 where id=3")),
                 QStringLiteral("4711"));
        __arbol arbol(*db_);
        const auto ids = [&](int carpeta) {
            QList<int> found;
            for (const ImageListRow& row :
                 arbol.cargo_imagenes_de_carpeta(carpeta, QDate(2000, 1, 1), {}, {})) {
                found.append(row.id);
            }
            // The test is about which images a folder holds, not their order, so the ids are
            // sorted before comparing.
            std::sort(found.begin(), found.end());
            return found;
        };
        // Folder 1 lists the two images without a number and folder 4 the numbered one that was
        // sent and received.
        QCOMPARE(ids(1), QList<int>({1, 2}));
        QCOMPARE(ids(4), QList<int>({3}));
    }

    void levelThreeRunsOnlyTheLaterSteps()
    {
        createBaseTables();
        // These three columns are what a catalogue at level 3 already has. They are added by hand
        // because the level alone is trusted: steps 1 to 3 are skipped, not checked.
        exec(QStringLiteral("alter table SCAN0002 add NomImgDNA varchar(200)"));
        exec(QStringLiteral("alter table SCAN0001 add RUC varchar(12)"));
        exec(QStringLiteral("alter table SCAN0001 add Casilla varchar(4)"));
        exec(QStringLiteral("insert into SCAN0001 (ipserver,port,ult_act) values ('h',21,3)"));
        const QStringList progress = startUp();
        QStringList expected;
        // Two texts per step from 4 onwards. Comparing the whole list also proves that no earlier
        // step ran and that the order is ascending.
        for (int step = 4; step <= kCatalogueLevel; ++step) {
            expected << QStringLiteral("Ejectuando actualización %1 ...").arg(step)
                     << QStringLiteral("Actualizado correctamente %1 ...").arg(step);
        }
        QCOMPARE(progress, expected);
        QCOMPARE(scalar(QStringLiteral("select ult_act from SCAN0001")),
                 QString::number(kCatalogueLevel));
        // Step 6 rebuilt the index with the new column: a second one under that name would fail.
        exec(QStringLiteral(
            "insert into SCAN0005 (id_imagen,dua,ano,carpeta) values (1,2,2024,'C1')"));
        QCOMPARE(scalar(QStringLiteral("select carpeta from SCAN0005")), QStringLiteral("C1"));
    }

    void failedStepRunsAgainAtTheNextStart()
    {
        createBaseTables();
        // Step 2's column exists already: the step fails and the level stays at 1.
        exec(QStringLiteral("alter table SCAN0001 add RUC varchar(12)"));
        exec(QStringLiteral("insert into SCAN0001 (ipserver,port,ult_act) values ('h',21,0)"));
        TImpQuery cons(*db_);
        // Step 1 succeeds and its level is stored before step 2 throws, hence the 1 read below.
        // Were the level written only at the end, it would still be 0 and step 1 would be repeated
        // on a table it had already changed.
        QVERIFY_THROWS_EXCEPTION(std::exception, actualizar_base(cons));
        QCOMPARE(scalar(QStringLiteral("select ult_act from SCAN0001")), QStringLiteral("1"));
    }

    void emptyConfigurationTableGetsItsRow()
    {
        createBaseTables();
        __config config(*db_);
        // With no row to read, cargar() writes one holding the defaults. The select on port below
        // shows that they reached the table and not just the object.
        config.cargar();
        QCOMPARE(config.ip, QStringLiteral("127.0.0.1"));
        QCOMPARE(config.port, 8090);
        QCOMPARE(scalar(QStringLiteral("select port from SCAN0001")), QStringLiteral("8090"));
        // The upgrades then run from level 0.
        TImpQuery cons(*db_);
        probeImageColumns(cons);
        config.cargar();
        actualizar_base(cons);
        QCOMPARE(scalar(QStringLiteral("select ult_act from SCAN0001")),
                 QString::number(kCatalogueLevel));
    }

    // A shared server's catalogue made by the command line, once.
    void initOnADataSource()
    {
        const QString alias = engine_->freshDataSource();
        // The same command runs twice: the first run creates the catalogue, the second finds it
        // and must also exit with 0, so repeating init does no harm.
        for (const char* expected : {"Catálogo: creado en ", "Catálogo: ya existe en "}) {
            const auto run =
                test::runProgram(QStringLiteral(TRAMIDOCCTL_EXE),
                                 {QStringLiteral("init"), QStringLiteral("--alias"), alias,
                                  QStringLiteral("--imagenes"), QStringLiteral("/srv/imagenes")});
            QCOMPARE(run.code, 0);
            QVERIFY2(run.out.startsWith(QString::fromUtf8(expected) + alias), qPrintable(run.out));
        }
        // A connection of its own through the alias sees only what the program really committed.
        // It is declared before q, so q is destroyed first.
        DBConn shared;
        TDBParameters parameters;
        parameters.Alias = alias;
        parameters.Username = QStringLiteral("sysdba");
        parameters.Password = test::EngineDatabases::password();
        QVERIFY(shared.Connect(parameters));
        TImpQuery q(shared);
        q.SQL() << QStringLiteral("select count(*) from SCAN0003 where sistema=1");
        q.Open();
        // Still five system folders after two runs: the second did not insert them again.
        QCOMPARE(q.Fields(0).AsInteger(), 5);
        q.Close();
        // The SQL text accumulates, so without clear() the next select would be appended to the
        // previous one.
        q.SQL().clear();
        q.SQL() << QStringLiteral("select directorio, ult_act from SCAN0001");
        q.Open();
        QCOMPARE(q.Fields(0).AsString(), QStringLiteral("/srv/imagenes"));
        QCOMPARE(q.Fields(1).AsInteger(), kCatalogueLevel);
    }

    void newCatalogueIsCompleteAndRoundTrips()
    {
        createCatalogue(*db_, QStringLiteral("/srv/imagenes"));
        QVERIFY(catalogueExists(*db_));
        // A new catalogue is created at the last level directly, so start-up must find no step to
        // run.
        QVERIFY(startUp().isEmpty());
        QVERIFY(opens(QStringLiteral("select digesto, id_imagen, archivo, fecha from SCAN0009")));

        // salvo_ini() takes no connection, so these settings are separate from the fresh database
        // and have to be set before cargar() for the values checked below.
        salvo_ini({}, QStringLiteral("IMPORTACION"), QStringLiteral("COLOR"), QString());
        salvo_ini({}, QStringLiteral("TIPO_ENVIO"), QStringLiteral("VAN"), QStringLiteral("2"));
        __config config(*db_);
        config.cargar();
        QCOMPARE(config.ult_act, kCatalogueLevel);
        QCOMPARE(config.tipo_store, 1);
        QCOMPARE(config.directorio, QStringLiteral("/srv/imagenes"));
        QCOMPARE(config.tipo_doc, 4);
        QCOMPARE(config.tratamiento_color, 0);
        QCOMPARE(config.rade, 2);

        config.ip = QStringLiteral("ftp.example.test");
        config.port = 2121;
        // The quote checks that salvo() can write a value that would otherwise end an SQL string
        // early.
        config.nro_doc = QStringLiteral("21'0001");
        config.tipo_store = 0;
        config.no_valida_BN = true;
        config.salvo();
        // A second object is loaded so that the values come from storage and not from the memory
        // of config. no_valida_resolucion was left alone and must stay false, which would catch
        // the two flags being mixed up.
        __config reread(*db_);
        reread.cargar();
        QCOMPARE(reread.ip, config.ip);
        QCOMPARE(reread.port, 2121);
        QCOMPARE(reread.nro_doc, QStringLiteral("21'0001"));
        QCOMPARE(reread.tipo_store, 0);
        QVERIFY(reread.no_valida_BN);
        QVERIFY(!reread.no_valida_resolucion);
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCatalogueSchema)
#include "test_catalogue_schema.moc"
