// The document record with its catalogue row and the three stores, once per engine.
#include "catalogue/configuration.h"
#include "catalogue/document_texts.h"
#include "catalogue/new_catalogue.h"
#include "common/error.h"
#include "common/formats.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "document/document_record.h"
#include "document/document_save.h"
#include "imagestore/database_store.h"
#include "imagestore/directory_store.h"
#include "imagestore/ftp_client.h"
#include "imagestore/image_store.h"
#include "support/commit_cutting_relay.h"
#include "support/engine_database.h"
#include "support/fixed_clock.h"
#include "support/ftp_server.h"
#include "support/image_fixtures.h"
#include "support/recording_notifier.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace tramidoc;

// EngineSuite brings the engine, the connection db_ and the helpers exec() and scalar(), which
// look at the tables directly. Most tests save through one TImagen and check through a second one
// or through those helpers, so that values still held in the first record cannot hide a row or an
// image that was not stored.
class TestDocumentRecord : public QObject, public test::EngineSuite {
    Q_OBJECT

    std::unique_ptr<__config> config_;
    // Set by useFtp() alone and null in the tests of the other stores.
    std::unique_ptr<test::FtpServer> ftpServer_;
    int ftpRoots_ = 0;

    // A fresh FTP server as the configured image server; the records' own clients log in
    // anonymously, with every right.
    QString useFtp()
    {
        // A new root for each call, so that the final check for an empty directory is not upset by
        // files of an earlier test.
        const QString root = engine_->environment().path(QStringLiteral("ftp%1").arg(++ftpRoots_));
        QDir().mkpath(root);
        ftpServer_ =
            std::make_unique<test::FtpServer>(root, QStringLiteral("scan"), QStringLiteral("bien"));
        if (!ftpServer_->started()) {
            // The function returns the root, so it cannot use QVERIFY; without a server the run
            // ends here.
            qFatal("no FTP server: %s", qPrintable(ftpServer_->error()));
        }
        // Changes only the configuration in memory, the one the records were given by reference;
        // nothing is written to the catalogue.
        config_->tipo_store = static_cast<int>(ImageStoreKind::Ftp);
        config_->ip = QStringLiteral("127.0.0.1");
        config_->port = ftpServer_->port();
        return root;
    }

    // A client of the running FTP server logged in as one of its accounts.
    std::unique_ptr<FtpClient> ftpClient(const char* user) const
    {
        // The accounts share one password and differ in what the server lets them do. The caller
        // owns the client and hands it on with setFtpClient().
        FtpSettings c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = ftpServer_->port();
        c.user = QString::fromLatin1(user);
        c.password = QStringLiteral("bien");
        return std::make_unique<FtpClient>(c);
    }

    // A missing file and an empty one both give an empty array, so an empty result is used below
    // to mean that no image is stored.
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void fill(TImagen& imagen, const QString& numero, int pages)
    {
        // Comes first because some tests fill a record that was already saved and expect the next
        // save to make a new document.
        imagen.inicializo();
        imagen.numero = numero;
        imagen.pais = 858;
        imagen.tipo = 2;
        imagen.fecha = QDate(2024, 3, 15);
        // The quotes would break a statement built without quoting, and the ñ one that mixes
        // encodings.
        imagen.observaciones = QStringLiteral("Año 'con' comillas");
        for (int i = 0; i < pages; ++i) {
            // The vertical resolution grows by one per page (200, 201, 202), so a page that is
            // lost or out of order is noticed after loading.
            imagen.Paginas.add(test::pageWithBlock(QImage::Format_Mono, 200, 200 + i));
        }
    }

private slots:
    void initTestCase() { QVERIFY2(startEngine(), qPrintable(engine_->error())); }

    void init()
    {
        // Each test and each data row gets a new database, which is why the first document can be
        // expected to have id 1.
        QVERIFY(connectFresh());
        createCatalogue(*db_, engine_->environment().path(QStringLiteral("imagenes")));
        QDir().mkpath(engine_->environment().path(QStringLiteral("imagenes")));
        config_ = std::make_unique<__config>(*db_);
        // Reads what createCatalogue() stored, so the catalogue must exist by now. Tests then
        // change single fields in memory.
        config_->cargar();
    }

    void cleanup()
    {
        ftpServer_.reset();
        // The configuration was built on *db_, so it goes before the connection.
        config_.reset();
        db_.reset();
    }

    void saveLoadAndDelete_data()
    {
        QTest::addColumn<int>("store");
        QTest::newRow("ftp") << static_cast<int>(ImageStoreKind::Ftp);
        QTest::newRow("directory") << static_cast<int>(ImageStoreKind::Directory);
        QTest::newRow("database") << static_cast<int>(ImageStoreKind::Database);
    }

    void saveLoadAndDelete()
    {
        QFETCH(int, store);
        // An empty root marks the stores other than FTP in the rest of the test.
        const QString ftpRoot =
            store == static_cast<int>(ImageStoreKind::Ftp) ? useFtp() : QString();
        config_->tipo_store = store;
        test::FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        TImagen imagen(*db_, *config_);
        // A new record takes its date from the fixed clock; fill() then replaces it with 15 March
        // 2024, the date expected after loading.
        QCOMPARE(imagen.fecha, QDate(2026, 12, 14));
        fill(imagen, QStringLiteral("F-001"), 3);
        // The dash lies outside Latin-1, so a text stored in that encoding would come back
        // changed.
        imagen.texto = QStringLiteral("Factura Nº 0042 — Año 2024, 'Montevideo'");
        imagen.salvar();
        QCOMPARE(imagen.id, 1); // the first document of an empty catalogue
        TImpQuery cons(*db_);
        // The text is kept apart from the document's row, in SCAN0002_TEXTO, and is read by the
        // document's id.
        QCOMPARE(leerTexto(cons, 1), std::optional<QString>(imagen.texto));
        // A document not yet sent has no null here but the date 19000101, which loading turns into
        // an empty text, as checked on the second record.
        QCOMPARE(scalar(QStringLiteral("select Enviado from SCAN0002 where id=1")),
                 QStringLiteral("19000101"));
        QCOMPARE(scalar(QStringLiteral("select DNA from SCAN0002 where id=1")),
                 QStringLiteral("0"));
        QCOMPARE(imagen.Seteo_Paginas(),
                 QStringList({QStringLiteral("Pagina 1"), QStringLiteral("Pagina 2"),
                              QStringLiteral("Pagina 3")}));

        TImagen other(*db_, *config_);
        QVERIFY(other.cargar_de_base(1));
        QCOMPARE(other.numero, QStringLiteral("F-001"));
        QCOMPARE(other.observaciones, QStringLiteral("Año 'con' comillas"));
        QCOMPARE(other.fecha, QDate(2024, 3, 15));
        QCOMPARE(other.Enviado, QString());
        QCOMPARE(other.Recibido, QString());
        QCOMPARE(other.Paginas.count(), 3);
        QCOMPARE(other.texto, QString()); // not read again: a save keeps the stored text
        for (int i = 0; i < 3; ++i) {
            const TPaginaImagen& page = other.Paginas.get_item(i);
            QCOMPARE(page.Params.DpiY, 200 + i);
            // The pages are one bit deep, and they are stored with Group 4 compression, which
            // loses nothing; hence the exact comparison of the images.
            QCOMPARE(page.Params.Compression, compression::kCcittG4);
            QCOMPARE(page.image().format(), QImage::Format_Mono);
            QCOMPARE(page.image(), imagen.Paginas.get_item(i).image());
        }

        // A second save replaces the stored image whole; the text stays the document's under
        // its new number.
        other.Paginas.remove(2);
        other.numero = QStringLiteral("F-002");
        // other.texto is empty at this point. The save must take that as a text that was not read
        // and leave the stored one alone.
        other.salvar();
        TImagen third(*db_, *config_);
        QVERIFY(third.cargar_de_base(1));
        // Two pages and not three: the former image must not remain behind or be added to.
        QCOMPARE(third.Paginas.count(), 2);
        QCOMPARE(leerTexto(cons, 1), std::optional<QString>(imagen.texto));

        third.eliminar(1);
        QVERIFY(!third.cargar_de_base(1));
        // The record held two pages from its last loading; a failed loading clears them rather
        // than leaving the old document in view.
        QCOMPARE(third.Paginas.count(), 0);
        // Checked for the three stores alike: where images are not kept in this table it was empty
        // before.
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0006")), QStringLiteral("0"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0002_TEXTO")),
                 QStringLiteral("0"));
        // Likewise true in the FTP and database runs, where no file was written to the directory.
        QVERIFY(!QFile::exists(DirectoryStore(config_->directorio).path(nombre_archivo_imagen(1))));
        if (!ftpRoot.isEmpty()) {
            QVERIFY(QDir(ftpRoot).isEmpty());
        }
    }

    void failedSaveLeavesRowAndImageAsTheyWere_data()
    {
        QTest::addColumn<int>("store");
        QTest::addColumn<QString>("failure");
        const auto ftp = static_cast<int>(ImageStoreKind::Ftp);
        QTest::newRow("ftp, connection dropped mid-upload") << ftp << "dropped";
        QTest::newRow("ftp, server down") << ftp << "down";
        QTest::newRow("directory gone")
            << static_cast<int>(ImageStoreKind::Directory) << "directory gone";
        QTest::newRow("database image table gone")
            << static_cast<int>(ImageStoreKind::Database) << "table gone";
    }

    void failedSaveLeavesRowAndImageAsTheyWere()
    {
        QFETCH(int, store);
        QFETCH(QString, failure);
        const QString ftpRoot =
            store == static_cast<int>(ImageStoreKind::Ftp) ? useFtp() : QString();
        config_->tipo_store = store;
        const QString directory = config_->directorio;
        // The account the records' FTP clients log in as; the failure may change it.
        const char* account = "scan";
        // Gives the record a new client, logged in as the current account. It does nothing for the
        // other stores, so the steps below can be the same for each one.
        auto giveClient = [&](TImagen& record) {
            if (!ftpRoot.isEmpty()) {
                record.setFtpClient(ftpClient(account));
            }
        };
        TImpQuery cons(*db_);
        // Reads the store itself and not through the record under test. For FTP it reads the
        // server's root on disk, which also works when the server is stopped.
        auto storedImage = [&](qint64 id) {
            switch (static_cast<ImageStoreKind>(store)) {
            case ImageStoreKind::Ftp:
                return fileBytes(ftpRoot + QLatin1Char('/') + nombre_archivo_imagen(id));
            case ImageStoreKind::Directory:
                return fileBytes(DirectoryStore(directory).path(nombre_archivo_imagen(id)));
            case ImageStoreKind::Database: return database_store::storedBytes(cons, id);
            }
            return QByteArray();
        };

        TImagen imagen(*db_, *config_);
        giveClient(imagen);
        fill(imagen, QStringLiteral("F-1"), 2);
        imagen.salvar();
        QCOMPARE(imagen.id, 1);
        const QByteArray former = storedImage(1);
        QVERIFY(!former.isEmpty());

        if (failure == QLatin1String("dropped")) {
            // This account's connection is cut during an upload, so the failure comes after the
            // transfer has begun.
            account = test::FtpServer::kDroppingUser;
        } else if (failure == QLatin1String("down")) {
            ftpServer_->stop();
        } else if (failure == QLatin1String("directory gone")) {
            // Renamed rather than deleted, so the first image can be put back and compared at the
            // end.
            QVERIFY(QDir().rename(directory, directory + QStringLiteral("-fuera")));
        } else {
            exec(QStringLiteral("alter table SCAN0006 rename to SCAN0006X"));
        }
        // The first client was logged in as the former account; with a new one the failure strikes
        // this save.
        giveClient(imagen);

        // An existing document: neither its row nor its image changes.
        imagen.numero = QStringLiteral("F-1 bis");
        imagen.texto = QStringLiteral("texto nuevo");
        imagen.Paginas.remove(1);
        try {
            imagen.salvar();
            QFAIL("the save went through");
        } catch (const Error& e) {
            // For FTP the user must get the message with its prefix. The other stores are only
            // required to throw an Error.
            if (!ftpRoot.isEmpty()) {
                QVERIFY2(e.message().startsWith(QStringLiteral("Error: ")),
                         qPrintable(e.message()));
            }
        }
        // The record still belongs to the document that exists, so a later save would update it
        // and not add another.
        QCOMPARE(imagen.id, 1);
        QCOMPARE(scalar(QStringLiteral("select numero from SCAN0002 where id=1")),
                 QStringLiteral("F-1"));

        // A new document: no row is left without its image, and the record is new again.
        TImagen second(*db_, *config_);
        giveClient(second);
        fill(second, QStringLiteral("F-2"), 1);
        second.texto = QStringLiteral("segundo");
        QVERIFY_THROWS_EXCEPTION(Error, second.salvar());
        // Back to 0, which marks a record without a document. Had it kept an id, a second try
        // would look for a row that was rolled back.
        QCOMPARE(second.id, 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0002")), QStringLiteral("1"));
        // The texts went with the rollback as well.
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0002_TEXTO")),
                 QStringLiteral("0"));

        // The store is put back first, because storedImage() looks for it under its usual name.
        if (failure == QLatin1String("directory gone")) {
            QVERIFY(QDir().rename(directory + QStringLiteral("-fuera"), directory));
        } else if (failure == QLatin1String("table gone")) {
            exec(QStringLiteral("alter table SCAN0006X rename to SCAN0006"));
        }
        QCOMPARE(storedImage(1), former);
        // Id 2 is the one the failed new document would have taken; a partly uploaded file must
        // not stay under its name.
        QVERIFY(storedImage(2).isEmpty());
        // The stopped server is not started again, so the retry is left out for that case.
        if (failure != QLatin1String("down")) {
            // Once the store is back the same record saves as a new document.
            account = "scan";
            giveClient(second);
            second.salvar();
            // The failed attempt used up no number: the document still gets the id after the
            // highest one in the table.
            QCOMPARE(second.id, 2);
            QVERIFY(!storedImage(2).isEmpty());
        }
    }

    // The catalogue refuses the commit itself, after the image went to the directory: the new
    // document leaves neither its row nor its image.
    void refusedCommitLeavesNoImage()
    {
        // InnoDB checks foreign keys as each statement runs, so there a commit cannot be made to
        // fail this way.
        if (test::testEngine() == test::Engine::MariaDb) {
            QSKIP("MariaDB checks no constraint at commit");
        }
        config_->tipo_store = static_cast<int>(ImageStoreKind::Directory);
        // The directory set by init() is shared by the whole run; one of its own lets the listing
        // below be compared exactly.
        config_->directorio = engine_->environment().path(QStringLiteral("rechazo"));
        QVERIFY(QDir().mkpath(config_->directorio));
        // A check the engine makes only at commit: a deferred key to a row that never exists.
        exec(QStringLiteral("create table PADRE (id integer primary key)"));
        exec(QStringLiteral("create table HIJO (id integer references PADRE (id) "
                            "deferrable initially deferred)"));
        if (test::testEngine() == test::Engine::Sqlite) {
            // SQLite leaves foreign keys unchecked by default, and the setting belongs to the
            // connection. Without it the commit would succeed.
            exec(QStringLiteral("PRAGMA foreign_keys = ON"));
            // The trigger waits for an update because a save first inserts the row with its key
            // alone and fills in the number afterwards. Its insert into HIJO points to a row that
            // PADRE does not have, which passes until the commit.
            exec(QStringLiteral("create trigger RECHAZO after update on SCAN0002 "
                                "when new.numero = 'F-rechazado' "
                                "begin insert into HIJO (id) values (new.id); end"));
        } else {
            // PostgreSQL takes the body of a trigger from a function, hence the two statements.
            // The effect is the same: a child row without its parent, found at the commit.
            exec(QStringLiteral("create function rechazo() returns trigger language plpgsql as "
                                "$$ begin insert into HIJO (id) values (new.id); return new; "
                                "end $$"));
            exec(QStringLiteral("create trigger RECHAZO after update on SCAN0002 for each row "
                                "when (new.numero = 'F-rechazado') execute function rechazo()"));
        }
        TImagen imagen(*db_, *config_);
        fill(imagen, QStringLiteral("F-rechazado"), 1);
        QVERIFY_THROWS_EXCEPTION(Error, imagen.salvar());
        QCOMPARE(imagen.id, 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0002")), QStringLiteral("0"));
        QCOMPARE(QDir(config_->directorio).entryList(QDir::Files), QStringList());

        // The same record with a number the trigger ignores: after the refusal both the record and
        // the connection must still work.
        fill(imagen, QStringLiteral("F-aceptado"), 1);
        imagen.salvar();
        QCOMPARE(QDir(config_->directorio).entryList(QDir::Files),
                 QStringList{nombre_archivo_imagen(imagen.id)});
    }

    // The rows go before the image: an image the store will not give up stays as an orphan of
    // a deleted document, never as the missing image of a listed one.
    void deletionRemovesTheRowsBeforeTheImage()
    {
        // FTP is used because its server can refuse a deletion by account while it still accepts
        // uploads.
        const QString ftpRoot = useFtp();
        TImagen imagen(*db_, *config_);
        imagen.setFtpClient(ftpClient("scan"));
        fill(imagen, QStringLiteral("D-1"), 1);
        imagen.salvar();
        // A row in another table that refers to document 1; the deletion has to take it along.
        exec(QStringLiteral("insert into SCAN0004 (id_imagen,id_carpeta) values (1,3)"));
        const QString image = ftpRoot + QLatin1Char('/') + nombre_archivo_imagen(1);
        QVERIFY(QFile::exists(image));

        // An account that may not delete: the document goes, its image stays and is told.
        imagen.setFtpClient(ftpClient(test::FtpServer::kStoreOnlyUser));
        {
            // Lives only in this block, around the one call whose warnings are counted.
            test::RecordingNotifier told;
            imagen.eliminar(1);
            const QStringList warnings =
                told.texts(test::RecordingNotifier::Message::Kind::Warning);
            // The deletion does not throw: the document is gone, so the image left behind is
            // reported as a warning.
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings.first().startsWith(QStringLiteral(
                         "El documento 1 se borró, pero su imagen quedó en el almacén")),
                     qPrintable(warnings.first()));
        }
        QVERIFY(QFile::exists(image));
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0002")), QStringLiteral("0"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0004")), QStringLiteral("0"));
        // An orphan is an image in the store whose id has no row in SCAN0002.
        QCOMPARE(imagen.orphanImages(), QList<qint64>{1});
        // Still the account without the right to delete. A direct request fails with an error,
        // where eliminar() only warned, and the image stays for another try.
        QVERIFY_THROWS_EXCEPTION(Error, imagen.removeOrphanImage(1));
        QVERIFY(QFile::exists(image));

        imagen.setFtpClient(ftpClient("scan"));
        // True tells that an image was removed; in the next test an id that belongs to a document
        // gives false.
        QVERIFY(imagen.removeOrphanImage(1));
        QVERIFY(!QFile::exists(image));
        QCOMPARE(imagen.orphanImages(), QList<qint64>{});
        // The id was held only while the image went.
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0002")), QStringLiteral("0"));
    }

    // An orphan's id that a new document took is that document's: its image is never removed.
    void anOrphansIdTakenByANewDocumentKeepsItsImage_data()
    {
        QTest::addColumn<int>("store");
        QTest::newRow("directory") << static_cast<int>(ImageStoreKind::Directory);
        QTest::newRow("database") << static_cast<int>(ImageStoreKind::Database);
    }

    void anOrphansIdTakenByANewDocumentKeepsItsImage()
    {
        QFETCH(int, store);
        config_->tipo_store = store;
        // orphanImages() lists what the store holds, so images left by other tests in a shared
        // directory would be counted too.
        config_->directorio = engine_->environment().path(QStringLiteral("tomada"));
        QVERIFY(QDir().mkpath(config_->directorio));
        TImagen imagen(*db_, *config_);
        fill(imagen, QStringLiteral("N-1"), 1);
        imagen.salvar();
        const QByteArray first = imagen.storedImage(1);
        // The deletion's process ended between its commit and the image's removal.
        exec(QStringLiteral("delete from SCAN0002 where id=1"));
        QCOMPARE(imagen.orphanImages(), QList<qint64>{1});

        // Two pages against one in the first document, so the two stored images cannot be equal by
        // chance.
        fill(imagen, QStringLiteral("N-2"), 2);
        imagen.salvar();
        // The table was empty after the deletion, so numbering starts again at 1, exactly the
        // orphan's id.
        QCOMPARE(imagen.id, qint64{1});
        const QByteArray second = imagen.storedImage(1);
        QVERIFY(second != first);
        QCOMPARE(imagen.orphanImages(), QList<qint64>{});
        // It checks the catalogue again instead of relying on an earlier list of orphans, in which
        // id 1 still stood.
        QVERIFY(!imagen.removeOrphanImage(1));
        QCOMPARE(imagen.storedImage(1), second);
        QVERIFY(imagen.cargar_de_base(1));
        QCOMPARE(imagen.Paginas.count(), 2);
    }

    // The catalogue refuses the deletion at its commit: the document stays, with its image.
    void refusedDeletionKeepsTheImage_data()
    {
        QTest::addColumn<int>("store");
        QTest::newRow("directory") << static_cast<int>(ImageStoreKind::Directory);
        QTest::newRow("database") << static_cast<int>(ImageStoreKind::Database);
    }

    void refusedDeletionKeepsTheImage()
    {
        // As in refusedCommitLeavesNoImage(), the refusal needs a key that is checked at the
        // commit.
        if (test::testEngine() == test::Engine::MariaDb) {
            QSKIP("MariaDB checks no constraint at commit");
        }
        QFETCH(int, store);
        config_->tipo_store = store;
        TImagen imagen(*db_, *config_);
        fill(imagen, QStringLiteral("B-1"), 1);
        imagen.salvar();
        // Taken before the deletion, to compare byte for byte afterwards.
        const QByteArray stored = imagen.storedImage(1);
        QVERIFY(!stored.isEmpty());
        exec(QStringLiteral("create table PADRE (id integer primary key)"));
        exec(QStringLiteral("create table HIJO (id integer references PADRE (id) "
                            "deferrable initially deferred)"));
        if (test::testEngine() == test::Engine::Sqlite) {
            exec(QStringLiteral("PRAGMA foreign_keys = ON"));
            // The deleted id goes into HIJO without a parent in PADRE, so the delete itself passes
            // and the commit fails.
            exec(QStringLiteral("create trigger RECHAZO after delete on SCAN0002 "
                                "begin insert into HIJO (id) values (old.id); end"));
        } else {
            exec(QStringLiteral("create function rechazo() returns trigger language plpgsql as "
                                "$$ begin insert into HIJO (id) values (old.id); return old; "
                                "end $$"));
            exec(QStringLiteral("create trigger RECHAZO after delete on SCAN0002 for each row "
                                "execute function rechazo()"));
        }
        QVERIFY_THROWS_EXCEPTION(Error, imagen.eliminar(1));
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0002")), QStringLiteral("1"));
        // The image may be removed only once the commit is certain. Removed earlier, it would be
        // missing here while the row is back.
        QCOMPARE(imagen.storedImage(1), stored);
        QVERIFY(imagen.cargar_de_base(1));
        QCOMPARE(imagen.Paginas.count(), 1);
    }

    // The link to PostgreSQL goes at a new document's commit: once the server took the commit
    // the save succeeded, with its image; a commit the server never got fails and leaves nothing.
    void commitCutOnTheLink_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("saved");
        QTest::newRow("after the server took it")
            << static_cast<int>(test::CommitCuttingRelay::Cut::AfterCommit) << true;
        QTest::newRow("before the server got it")
            << static_cast<int>(test::CommitCuttingRelay::Cut::BeforeCommit) << false;
    }

    void commitCutOnTheLink()
    {
        if (test::testEngine() != test::Engine::PostgreSql) {
            QSKIP("a link to a PostgreSQL server");
        }
        QFETCH(int, cut);
        QFETCH(bool, saved);
        config_->tipo_store = static_cast<int>(ImageStoreKind::Directory);
        // Each of the two rows uses a directory of its own, since the listing below has to be
        // exact.
        config_->directorio =
            engine_->environment().path(QStringLiteral("corte-") + QString::number(cut));
        QVERIFY(QDir().mkpath(config_->directorio));
        // Stands between the client and the server and can cut the link when it sees a commit.
        test::CommitCuttingRelay relay(engine_->serverPort());
        QVERIFY(relay.start());
        // A second connection to the same database, through the relay. db_ keeps its direct link,
        // so what the server really holds can be read after the cut.
        auto relayed =
            test::EngineDatabases::connectTo(engine_->dataSourceAt(db_->Alias(), relay.port()));
        QVERIFY(relayed);
        TImagen imagen(*relayed, *config_);
        fill(imagen, QStringLiteral("C-1"), 2);
        // Armed after the connection is open and the record filled, so the commit it cuts is the
        // one of the save.
        relay.cutAtNextCommit(static_cast<test::CommitCuttingRelay::Cut>(cut));
        if (saved) {
            // Must return normally although the answer to the commit was lost. An error here would
            // make the user save the document twice.
            imagen.salvar();
            QCOMPARE(imagen.id, qint64{1});
        } else {
            QVERIFY_THROWS_EXCEPTION(Error, imagen.salvar());
            QCOMPARE(imagen.id, qint64{0});
        }
        // Proves that the cut took place; without it the saved case would pass on an undisturbed
        // link.
        QCOMPARE(relay.cuts(), 1);
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0002")),
                 saved ? QStringLiteral("1") : QStringLiteral("0"));
        // Row and image must agree: one file when the row exists, none when the commit never
        // arrived.
        QCOMPARE(QDir(config_->directorio).entryList(QDir::Files),
                 saved ? QStringList{nombre_archivo_imagen(1)} : QStringList{});
        if (saved) {
            TImagen other(*db_, *config_);
            QVERIFY(other.cargar_de_base(1));
            QCOMPARE(other.numero, QStringLiteral("C-1"));
            QCOMPARE(other.Paginas.count(), 2);
        }
    }

    void storeFollowsTheConfiguration()
    {
        config_->tipo_store = static_cast<int>(ImageStoreKind::Directory);
        TImagen imagen(*db_, *config_);
        fill(imagen, QStringLiteral("S-1"), 1);
        imagen.salvar();
        const QString firstFile =
            DirectoryStore(config_->directorio).path(nombre_archivo_imagen(1));
        QVERIFY(QFile::exists(firstFile));

        // The configuration dialog names another store: the same record's next save goes there.
        config_->tipo_store = static_cast<int>(ImageStoreKind::Database);
        // Saved again without being loaded or built anew, so the record must look at the
        // configuration at each save and not keep the store it first used.
        imagen.salvar();
        TImpQuery cons(*db_);
        QCOMPARE(database_store::storedBytes(cons, 1), imagen.MsImagen());
        // Reading follows the configuration as well, with the same record.
        QCOMPARE(imagen.storedImage(1), imagen.MsImagen());

        // Another directory is another store too.
        config_->tipo_store = static_cast<int>(ImageStoreKind::Directory);
        config_->directorio = engine_->environment().path(QStringLiteral("otras"));
        // The directory is made here, before the save that writes to it.
        QVERIFY(QDir().mkpath(config_->directorio));
        imagen.salvar();
        QVERIFY(QFile::exists(DirectoryStore(config_->directorio).path(nombre_archivo_imagen(1))));
        // A new record finds the image where the configuration points now.
        TImagen loaded(*db_, *config_);
        QVERIFY(loaded.cargar_de_base(1));
        QCOMPARE(loaded.Paginas.count(), 1);
    }

    void grayPagesAreStoredAsOneBit()
    {
        config_->tipo_store = static_cast<int>(ImageStoreKind::Database);
        TImagen imagen(*db_, *config_);
        imagen.inicializo();
        // Eight bits per pixel go in and one comes out, so the stored image differs from the page
        // held in memory.
        imagen.Paginas.add(test::pageWithBlock(QImage::Format_Grayscale8, 200, 200));
        imagen.salvar();
        TImagen loaded(*db_, *config_);
        QVERIFY(loaded.cargar_de_base(imagen.id));
        QCOMPARE(loaded.Paginas.get_item(0).image().format(), QImage::Format_Mono);
    }

    void databaseChunks_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("lastPieceLength");
        // Base64 writes 4 characters for every 3 bytes: 3000 bytes give 4000 characters, which
        // fill two rows of 2000. One byte more gives 4004, so a third row holds the last 4. dato1
        // is the first piece of a row and has 200 characters when the row is full.
        QTest::newRow("two full chunks") << 3000 << 2 << 200; // 4000 characters
        QTest::newRow("one more group") << 3001 << 3 << 4;    // 4004 characters
        QTest::newRow("short") << 10 << 1 << 16;
    }

    void databaseChunks()
    {
        QFETCH(int, bytes);
        QFETCH(int, rows);
        QFETCH(int, lastPieceLength);
        QByteArray data(bytes, '\0');
        for (int i = 0; i < bytes; ++i) {
            // 7 and 256 have no common factor, so the low byte goes through its 256 values before
            // repeating, zero included. An image cut at a zero byte would show.
            data[i] = static_cast<char>(i * 7);
        }
        TImpQuery cons(*db_);
        // Written first so that the second write has something to replace; leftover rows would
        // raise the count.
        database_store::salvo_imagen_a_BD(cons, 7, QByteArray("an older version"));
        database_store::salvo_imagen_a_BD(cons, 7, data);
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0006 where id=7")),
                 QString::number(rows));
        // orden counts from 0, so with three rows the last one is orden 2.
        const QString last = QStringLiteral("select dato1 from SCAN0006 where id=7 and orden=") +
                             QString::number(rows - 1);
        // Trimmed so that blanks added by the column would not count as data.
        QCOMPARE(scalar(last).trimmed().size(), lastPieceLength);
        QCOMPARE(database_store::storedBytes(cons, 7), data);

        // A row of the same id with tipo 1, which is not part of the image written above.
        exec(QStringLiteral("insert into SCAN0006 (id,tipo,orden,dato1) values (7,1,0,'x')"));
        // The rows are chosen by file name: 00000007 gives the id, and the ending gives the kind.
        // With .img the image's rows go and the row of tipo 1 stays; the .imt name then removes
        // that one.
        database_store::borro_de_base(cons, QStringLiteral("00000007.img"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0006 where id=7")),
                 QStringLiteral("1"));
        database_store::borro_de_base(cons, QStringLiteral("00000007.imt"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0006 where id=7")),
                 QStringLiteral("0"));
        QVERIFY(database_store::storedBytes(cons, 7).isEmpty());
    }

    void failedDatabaseWriteKeepsTheFormerImage()
    {
        TImpQuery cons(*db_);
        database_store::salvo_imagen_a_BD(cons, 9, QByteArray("former"));
        // A row that cannot be written: the id column refuses text on every engine but SQLite,
        // so make the write fail the same way everywhere, through a unique key.
        exec(QStringLiteral("create unique index SCAN0006UQ on SCAN0006 (dato1)"));
        // Document 99 already holds the Base64 text of "new", so writing the same bytes for
        // document 9 breaks the unique index.
        exec(QStringLiteral("insert into SCAN0006 (id,tipo,orden,dato1) values (99,0,0,") +
             cons.StrQuoted(QString::fromLatin1(QByteArray("new").toBase64())) + QLatin1Char(')'));
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 database_store::salvo_imagen_a_BD(cons, 9, QByteArray("new")));
        // The former rows must come back with the failure: a replacement that first deleted them
        // for good would leave document 9 without an image.
        QCOMPARE(database_store::storedBytes(cons, 9), QByteArray("former"));
    }

    void entryRules_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<int>("rade");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("refusal"); // empty: saved
        const QString proforma = QStringLiteral("Factura PROFORMA");
        const QString factura = QStringLiteral("Factura comercial");
        // The number is valid here, so the refusal can come only from the missing page.
        QTest::newRow("no page") << 0 << factura << 1 << "F-1"
                                 << "El documento debe tener al menos una pagina";
        QTest::newRow("proforma with no channel takes only its fixed number")
            << 1 << proforma << 0 << "P-7"
            << "El número de un documento de tipo Factura PROFORMA es \"PROFORMA\" mientras no "
               "se elija el canal de envío";
        // Accepted because the type name is compared without regard to case and the blanks around
        // the number are trimmed; it is stored as PROFORMA.
        QTest::newRow("proforma with no channel, its fixed number")
            << 1 << QStringLiteral("factura proforma") << 0 << " PROFORMA " << QString();
        // With a channel chosen (rade 2) the fixed number no longer applies.
        QTest::newRow("proforma via WS DNA, a number of its own")
            << 1 << proforma << 2 << "P-7" << QString();
        QTest::newRow("another type with no channel") << 1 << factura << 0 << "F-1" << QString();
    }

    // The editor's rules, as the command line meets them too: a typed entry, not the editor's
    // locked field, and a record whose pages came from elsewhere.
    void entryRules()
    {
        QFETCH(int, pages);
        QFETCH(QString, typeName);
        QFETCH(int, rade);
        QFETCH(QString, numero);
        QFETCH(QString, refusal);
        config_->tipo_store = static_cast<int>(ImageStoreKind::Database);
        config_->rade = rade;
        TImagen imagen(*db_, *config_);
        // The record's own number is left empty, so the one that is stored must come from the
        // entry.
        fill(imagen, QString(), pages);
        DocumentEntry entry;
        entry.tipo = 2;
        entry.numero = numero;
        entry.fecha = QStringLiteral("15/03/2024");
        entry.pais = 858;
        entry.observaciones = QStringLiteral("primera\nsegunda");
        // Stands in for the list of types: type 2 has the name given by the row and other types
        // have none.
        const auto named = [&typeName](int tipo) { return tipo == 2 ? typeName : QString(); };
        const auto known = [](int pais) { return pais == 858; };
        // The last argument answers yes to whatever it is asked, so a question cannot stop the
        // save.
        const SaveCheck saved = saveDocument(imagen, *config_, entry, named, known,
                                             [](const QString&) { return true; });
        // error() is meant for a refused save, so it is read only when the check is false. An
        // empty expected text means that the save went through.
        QCOMPARE(saved ? QString() : saved.error().text, refusal);
        const QString stored = scalar(QStringLiteral("select count(*) from SCAN0002"));
        QCOMPARE(stored, refusal.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
        if (refusal.isEmpty()) {
            TImagen loaded(*db_, *config_);
            QVERIFY(loaded.cargar_de_base(imagen.id));
            QCOMPARE(loaded.numero, numero.trimmed());
            // Every line ended by a break, as the editor stores what its field shows.
            QCOMPARE(loaded.observaciones, QStringLiteral("primera\nsegunda\n"));
        } else if (pages == 0) {
            // The field tells the editor where the fault lies: the pages here, the number in the
            // other refused row.
            QCOMPARE(saved.error().field, SaveRefusal::Field::Paginas);
        } else {
            QCOMPARE(saved.error().field, SaveRefusal::Field::Numero);
        }
    }

    void fieldValues_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("observaciones");
        QTest::addColumn<QString>("refusal"); // its start; empty: saved
        QTest::addColumn<int>("field");
        const QString control = QStringLiteral("El campo Numero no admite caracteres de control");
        const auto numero = static_cast<int>(SaveRefusal::Field::Numero);
        const QString ok = QStringLiteral("15/03/2024");
        QTest::newRow("tab") << "A\tB" << ok << QString() << control << numero;
        QTest::newRow("line break") << "A\nB" << ok << QString() << control << numero;
        QTest::newRow("escape") << "A\x1b[31mB" << ok << QString() << control << numero;
        // Put together from pieces because a plain literal would end at its zero character,
        // leaving just A.
        QTest::newRow("NUL") << QStringLiteral("A") + QChar(0) + QStringLiteral("B") << ok
                             << QString() << control << numero;
        // U+009B is a control character outside ASCII, so a test for codes below 32 would let it
        // pass.
        QTest::newRow("C1 control")
            << QStringLiteral("A\u009bB") << ok << QString() << control << numero;
        // The limit counts characters and not bytes: these 50 take 100 bytes in UTF-8 and are
        // accepted.
        QTest::newRow("50 characters, accented")
            << QString(50, QChar(0xe9)) << ok << QString() << QString() << 0;
        QTest::newRow("51 characters")
            << QString(51, QLatin1Char('7')) << ok << QString()
            << QStringLiteral("El campo Numero admite hasta 50 caracteres") << numero;
        // Each of these characters takes two UTF-16 units, so the QString is 102 units long. The
        // refusal must speak of the same limit of 50.
        QTest::newRow("51 characters outside the basic plane")
            << QString::fromUcs4(std::u32string(51, U'\U0001F600').c_str(), 51) << ok << QString()
            << QStringLiteral("El campo Numero admite hasta 50 caracteres") << numero;
        // Together with the first day of 1900 below, this marks the exact edge: the earliest date
        // accepted is 01/01/1900.
        QTest::newRow("year 1899")
            << "F-1"
            << "31/12/1899" << QString() << QStringLiteral("Fecha del Documento invalida")
            << static_cast<int>(SaveRefusal::Field::Fecha);
        QTest::newRow("year 0850")
            << "F-1"
            << "01/01/0850" << QString() << QStringLiteral("Fecha del Documento invalida")
            << static_cast<int>(SaveRefusal::Field::Fecha);
        QTest::newRow("first day of 1900") << "F-1"
                                           << "01/01/1900" << QString() << QString() << 0;
        // A backslash is an ordinary character to SQLite, while MariaDB by default reads it as an
        // escape inside a literal. Both texts must come back unchanged on the engine under test.
        QTest::newRow("apostrophes and backslashes")
            << "O'Brien\\'); delete from SCAN0002; --" << ok << "a\\' or '1'='1 :numero ?"
            << QString() << 0;
        // Remarks may hold tabs and line breaks, which the number may not; other control
        // characters are refused in both.
        QTest::newRow("remarks with breaks and tabs")
            << "F-1" << ok << "uno\tdos\r\ntres" << QString() << 0;
        QTest::newRow("remarks with an escape")
            << "F-1" << ok << "uno\x1b[2J"
            << QStringLiteral("El campo Obs. no admite caracteres de control")
            << static_cast<int>(SaveRefusal::Field::Observaciones);
    }

    // The values the editor and the command line may store, on every engine alike.
    void fieldValues()
    {
        QFETCH(QString, numero);
        QFETCH(QString, fecha);
        QFETCH(QString, observaciones);
        QFETCH(QString, refusal);
        QFETCH(int, field);
        config_->tipo_store = static_cast<int>(ImageStoreKind::Database);
        TImagen imagen(*db_, *config_);
        fill(imagen, QString(), 1);
        DocumentEntry entry;
        entry.tipo = 2;
        entry.numero = numero;
        entry.fecha = fecha;
        entry.pais = 858;
        entry.observaciones = observaciones;
        const SaveCheck saved = saveDocument(
            imagen, *config_, entry, [](int) { return QStringLiteral("Factura comercial"); },
            [](int pais) { return pais == 858; }, [](const QString&) { return true; });
        if (refusal.isEmpty()) {
            // The message is built only for a refused save, since error() has nothing to give
            // otherwise.
            QVERIFY2(saved, qPrintable(saved ? QString() : saved.error().text));
            TImagen loaded(*db_, *config_);
            QVERIFY(loaded.cargar_de_base(imagen.id));
            QCOMPARE(loaded.numero, numero);
            QCOMPARE(loaded.fecha, formats::parseShortDate(fecha));
            QVERIFY(loaded.observaciones.startsWith(observaciones)); // kept as lines
            // The lookup for duplicates must find the stored number as well, quotes and
            // backslashes included.
            QVERIFY(loaded.ExisteClave(0, 858, loaded.fecha, numero, 2));
            return;
        }
        QVERIFY(!saved);
        QVERIFY2(saved.error().text.startsWith(refusal), qPrintable(saved.error().text));
        // An enumeration has no text of its own in a failed comparison, so it is compared as a
        // number.
        QCOMPARE(static_cast<int>(saved.error().field), field);
        // A refusal comes before anything is written, so there is not even a row with its key
        // alone.
        QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0002")), QStringLiteral("0"));
    }

    void unreadableDateAndDuplicates()
    {
        config_->tipo_store = static_cast<int>(ImageStoreKind::Database);
        TImagen imagen(*db_, *config_);
        fill(imagen, QStringLiteral("X-1"), 1);
        imagen.salvar();
        const qint64 first = imagen.id;
        TImagen twin(*db_, *config_);
        fill(twin, QStringLiteral("X-1"), 1);
        // The first argument is the id to leave out of the search. With 0, as for a new document,
        // the stored one counts as a duplicate.
        QVERIFY(twin.ExisteClave(0, 858, QDate(2024, 3, 15), QStringLiteral("X-1"), 2));
        // A document is not its own duplicate, so editing it without changing its number remains
        // possible.
        QVERIFY(!twin.ExisteClave(first, 858, QDate(2024, 3, 15), QStringLiteral("X-1"), 2));
        // The apostrophe must be searched for as part of the number, neither breaking the
        // statement nor being dropped.
        QVERIFY(!twin.ExisteClave(0, 858, QDate(2024, 3, 15), QStringLiteral("X-1'"), 2));

        // Month 13 and day 40: eight digits in the right form that are no date.
        exec(QStringLiteral("update SCAN0002 set fecha='20241340' where id=") +
             QString::number(first));
        TImagen loaded(*db_, *config_);
        QVERIFY(loaded.cargar_de_base(first));
        // The document still loads, with an invalid date, so one bad value does not make it
        // unreachable.
        QVERIFY(!loaded.fecha.isValid());
    }

    // Past the 32-bit edge a new document takes the next id where the column holds it (SQLite)
    // and is refused where it does not, leaving neither a row nor an image: never wrapped.
    void idAtTheThirtyTwoBitEdge()
    {
        config_->tipo_store = static_cast<int>(ImageStoreKind::Directory);
        config_->directorio = engine_->environment().path(QStringLiteral("borde"));
        QVERIFY(QDir().mkpath(config_->directorio));
        // The next id is one more than the highest, so this row makes the coming one 2147483647,
        // the last a signed 32-bit column can hold. The row has no image.
        exec(QStringLiteral("insert into SCAN0002 (id) values (2147483646)"));
        TImagen imagen(*db_, *config_);
        fill(imagen, QStringLiteral("ultimo"), 1);
        imagen.salvar();
        QCOMPARE(imagen.id, qint64{2147483647});

        TImagen next(*db_, *config_);
        fill(next, QStringLiteral("siguiente"), 1);
        QStringList files{nombre_archivo_imagen(2147483647)};
        if (test::testEngine() == test::Engine::Sqlite) {
            next.salvar();
            // An INTEGER column in SQLite holds 64 bits. The id must also stay 64 bits wide in the
            // record and in the file name, or it would turn negative.
            QCOMPARE(next.id, qint64{2147483648});
            QCOMPARE(scalar(QStringLiteral("select numero from SCAN0002 where id=2147483648")),
                     QStringLiteral("siguiente"));
            TImagen loaded(*db_, *config_);
            QVERIFY(loaded.cargar_de_base(2147483648));
            QCOMPARE(loaded.id, qint64{2147483648});
            QCOMPARE(loaded.numero, QStringLiteral("siguiente"));
            files.append(nombre_archivo_imagen(2147483648));
        } else {
            try {
                next.salvar();
                QFAIL("an id past the column was given");
            } catch (const Error& e) {
                QCOMPARE(e.message(), QStringLiteral("No quedan códigos libres en SCAN0002: la "
                                                     "columna id admite hasta 2147483647"));
            }
            QCOMPARE(next.id, 0);
            // The planted row and the document "ultimo"; the refused one left none.
            QCOMPARE(scalar(QStringLiteral("select count(*) from SCAN0002")), QStringLiteral("2"));
        }
        // entryList() sorts by name, which for these two names is the order in which they were
        // added to the list.
        QCOMPARE(QDir(config_->directorio).entryList(QDir::Files), files);
    }

    void competingWorkstationTakesTheNextId()
    {
        config_->tipo_store = static_cast<int>(ImageStoreKind::Database);
        TImagen imagen(*db_, *config_);
        fill(imagen, QStringLiteral("A"), 1);
        imagen.salvar();
        QCOMPARE(imagen.id, 1);
        // Another workstation has just taken id 2 (its row holds only the key so far).
        exec(QStringLiteral("insert into SCAN0002 (id) values (2)"));
        TImagen mine(*db_, *config_);
        fill(mine, QStringLiteral("B"), 1);
        mine.salvar();
        // A save fills its own new row and does not take over the bare row of id 2, though that
        // one has no content yet.
        QCOMPARE(mine.id, 3);
        QCOMPARE(scalar(QStringLiteral("select numero from SCAN0002 where id=3")),
                 QStringLiteral("B"));
        // The primary key refuses an id a second time, so two workstations that reach for the same
        // number cannot both get it.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 exec(QStringLiteral("insert into SCAN0002 (id) values (3)")));
    }
};

QTEST_GUILESS_MAIN(TestDocumentRecord)
#include "test_document_record.moc"
