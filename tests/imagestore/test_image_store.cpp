/*
 * Checks how a document's pages are written to an image store and read back, over FTP and in a
 * plain folder. tiff::writeGroup4 encodes the pages, a store's write files the bytes under a name
 * made from the id, and cargar_de_ftp or cargar_de_directorio decodes them into a page list. The
 * FTP tests serve a folder of env_ from a loopback server, so they can plant or inspect files on
 * disk without going through the client. Failures take two forms that the tests keep apart: a
 * loader that answers false and an Error that is thrown.
 */
#include "common/error.h"
#include "common/program_identity.h"
#include "common/secret_store.h"
#include "common/settings_store.h"
#include "imagestore/directory_store.h"
#include "imagestore/ftp_client.h"
#include "imagestore/ftp_store.h"
#include "imagestore/image_store.h"
#include "raster/tiff_codec.h"
#include "support/ftp_server.h"
#include "support/image_fixtures.h"
#include "support/isolated_environment.h"
#include "support/recording_notifier.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>

using namespace tramidoc;

namespace {

// Three pages that differ in size and depth, so that a mixed-up order or a lost page shows: two
// bilevel ones with a grey one between them.
TPaginasImagen document()
{
    TPaginasImagen pages;
    pages.add(test::pageWithBlock(QImage::Format_Mono, 200, 200));
    pages.add(test::pageWithBlock(QImage::Format_Grayscale8, 300, 150));
    pages.add(test::pageWithBlock(QImage::Format_Mono, 100, 400));
    // Replaces the image after the page was added: the store must write the current 40 x 30 image,
    // not the 100 x 400 one the page came with.
    pages.get_item(2).setImage(pages.get_item(2).image().scaled(40, 30));
    return pages;
}

// Compares page by page what a loader gave with what was saved. A failed QCOMPARE returns from
// this helper only: the calling test is marked as failed but runs on.
void samePages(const TPaginasImagen& loaded, const TPaginasImagen& saved)
{
    // Equal counts are needed before the loop, which indexes both lists by the count of one.
    QCOMPARE(loaded.count(), saved.count());
    for (int i = 0; i < loaded.count(); ++i) {
        const TPaginaImagen& a = loaded.get_item(i);
        const TPaginaImagen& b = saved.get_item(i);
        QCOMPARE(bitsPerPixel(a), 1);
        QCOMPARE(a.image().size(), b.image().size());
        QCOMPARE(a.Params.DpiX, b.Params.DpiX);
        QCOMPARE(a.Params.DpiY, b.Params.DpiY);
        // Group 4 holds one bit per pixel, so the grey page comes back bilevel and its pixels
        // cannot match. Its size and resolution, checked above, still must.
        if (bitsPerPixel(b) == 1) {
            QCOMPARE(a.image(), b.image());
        }
    }
}

} // namespace

class TestImageStore : public QObject {
    Q_OBJECT

private:
    // Made anew by init for each test function and each data row, so files, settings and secrets
    // of one row do not reach the next.
    std::unique_ptr<test::IsolatedEnvironment> env_;

    // The folder the loopback FTP server serves.
    [[nodiscard]] QString ftpRoot() const
    {
        const QString root = env_->path(QStringLiteral("ftp"));
        // mkpath also succeeds when the folder exists. Tests plant files here through
        // env_->writeFile with paths that start with "ftp/".
        QDir().mkpath(root);
        return root;
    }

    // Without a user the default login of FtpSettings stays and the password argument is ignored;
    // the anonymous cases rely on that.
    static FtpSettings loopbackFtp(int port, const QString& user = {}, const QString& password = {})
    {
        FtpSettings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = port;
        if (!user.isEmpty()) {
            settings.user = user;
            settings.password = password;
        }
        return settings;
    }

private slots:
    void init()
    {
        env_ = std::make_unique<test::IsolatedEnvironment>();
        // The settings test writes its INI file as work/tramidoc.ini, which goes with this program
        // name.
        program::setExecutableFileName(QStringLiteral("tramidoc"));
    }
    void cleanup() { env_.reset(); }

    void fileNames_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("thumbnail");
        QTest::newRow("one digit") << qint64{7} << "00000007.img"
                                   << "00000007.imt";
        QTest::newRow("two digits") << qint64{42} << "00000042.img"
                                    << "00000042.imt";
        QTest::newRow("eight digits") << qint64{12345678} << "12345678.img"
                                      << "12345678.imt";
        // Eight digits are the least width, not a limit: 7 is padded to 00000007, while a ninth
        // digit is kept rather than cut.
        QTest::newRow("nine digits") << qint64{123456789} << "123456789.img"
                                     << "123456789.imt";
    }

    void fileNames()
    {
        QFETCH(qint64, id);
        QFETCH(QString, image);
        QFETCH(QString, thumbnail);
        QCOMPARE(nombre_archivo_imagen(id), image);
        QCOMPARE(thumbnailFileName(id), thumbnail);
    }

    void ftpSettings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("passive");
        QTest::addColumn<QList<qint64>>("limits"); // connect s, stall s, download bytes
        // 512 MB in bytes, 536870912. The LL matters for the 2048 MB row below: 2048 << 20 is
        // 2147483648, one more than a 32-bit int holds.
        const QList<qint64> defaults{30, 120, 512LL << 20};
        QTest::newRow("defaults") << QByteArray() << ""
                                  << "anonymous"
                                  << "anonymous" << true << defaults;
        // TIPO=1 selects active mode; the INI gives the download limit in megabytes and the
        // settings hold it in bytes.
        QTest::newRow("own user, active, own limits")
            << QByteArray("[CONFIGURACION]\nUSERFTP=scan\nTIPO=1\nFTP_ESPERA_CONEXION=5\n"
                          "FTP_ESPERA_INACTIVA=600\nFTP_MAXIMO_MB=2048\n")
            << "s3creto"
            << "scan"
            << "s3creto" << false << QList<qint64>{5, 600, 2048LL << 20};
        // A password left in an old INI file is not taken into the plain settings; limits that
        // are no positive number keep their defaults (none means "wait for ever").
        QTest::newRow("password only from the secret store, unusable limits")
            << QByteArray("[CONFIGURACION]\nPASSFTP=visible\nTIPO=0\nFTP_ESPERA_CONEXION=0\n"
                          "FTP_ESPERA_INACTIVA=-1\nFTP_MAXIMO_MB=mucho\n")
            << ""
            << "anonymous"
            << "anonymous" << true << defaults;
    }

    void ftpSettings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, secret);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, passive);
        QFETCH(QList<qint64>, limits);
        // An empty column means no INI file at all, not an empty one; likewise no secret is stored
        // when that column is empty. Both must be in place before readFtpSettings runs.
        if (!ini.isEmpty()) {
            env_->writeFile(QStringLiteral("work/tramidoc.ini"), ini);
        }
        if (!secret.isEmpty()) {
            secret_store::store(QStringLiteral("Norvalia"), QStringLiteral("PASSFTP"), secret);
        }
        const FtpSettings c = readFtpSettings(QStringLiteral("10.0.0.5"), 2121);
        QCOMPARE(c.host, QStringLiteral("10.0.0.5"));
        QCOMPARE(c.port, 2121);
        QCOMPARE(c.user, user);
        QCOMPARE(c.password, password);
        QCOMPARE(c.passive, passive);
        // Same order as the limits column: connection seconds, idle seconds, download bytes.
        QCOMPARE(QList<qint64>({c.connectTimeout, c.idleTimeout, c.maxDownload}), limits);
    }

    void ftpRoundTrip_data()
    {
        QTest::addColumn<bool>("passive");
        QTest::addColumn<bool>("anonymous");
        QTest::newRow("passive, named user") << true << false;
        QTest::newRow("active, named user") << false << false;
        QTest::newRow("passive, anonymous") << true << true;
    }

    void ftpRoundTrip()
    {
        QFETCH(bool, passive);
        QFETCH(bool, anonymous);
        const QString root = ftpRoot();
        // The quotes in the password must reach the server unchanged, or the login of the named
        // user fails.
        test::FtpServer server(root, QStringLiteral("scan"), QStringLiteral("clave'\"x"));
        QVERIFY2(server.started(), qPrintable(server.error()));

        FtpSettings c = loopbackFtp(server.port());
        // For the anonymous row the default login stays in place.
        if (!anonymous) {
            c.user = QStringLiteral("scan");
            c.password = QStringLiteral("clave'\"x");
        }
        c.passive = passive;
        FtpClient ftp(c);
        ftp.connect();
        QVERIFY(ftp.connected());

        test::RecordingNotifier notifier;
        const TPaginasImagen saved = document();
        const QByteArray tiff = tiff::writeGroup4(saved);
        FtpStore(ftp).write(42, tiff);
        QVERIFY(notifier.errors().isEmpty());
        QFile onServer(root + QStringLiteral("/00000042.img"));
        QVERIFY(onServer.open(QIODevice::ReadOnly));
        QCOMPARE(onServer.readAll(), tiff); // binary transfer: every byte as it was

        TPaginasImagen loaded;
        QVERIFY(cargar_de_ftp(ftp, 42, loaded));
        samePages(loaded, saved);

        // Saving again replaces the file.
        TPaginasImagen single;
        // One page over the former three: a count of 1 after loading shows that the old content is
        // gone, and the folder listing below that no temporary or second file is left on the
        // server.
        single.add(saved.get_item(0));
        FtpStore(ftp).write(42, tiff::writeGroup4(single));
        QVERIFY(cargar_de_ftp(ftp, 42, loaded));
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(QDir(root).entryList(QDir::Files), QStringList{QStringLiteral("00000042.img")});

        // The legacy thumbnail goes with the image.
        QVERIFY(QFile(root + QStringLiteral("/00000042.imt")).open(QIODevice::WriteOnly));
        FtpStore(ftp).remove(42);
        // Image and thumbnail both existed before the removal, so an empty folder proves that both
        // went.
        QVERIFY(QDir(root).isEmpty());
    }

    void ftpFailures()
    {
        const QString root = ftpRoot();
        test::FtpServer server(root, QStringLiteral("scan"), QStringLiteral("bien"));
        QVERIFY2(server.started(), qPrintable(server.error()));
        test::RecordingNotifier notifier;

        FtpSettings c = loopbackFtp(server.port(), QStringLiteral("scan"), QStringLiteral("bien"));
        FtpClient ftp(c);

        // A missing file: false, and the connection is opened again.
        TPaginasImagen loaded;
        // The list starts with a page in it, so the count of 0 below shows that a failed load
        // empties the list instead of leaving old pages behind.
        loaded.add(document().get_item(0));
        // The client was never connected explicitly: the loader opens the connection itself.
        QVERIFY(!cargar_de_ftp(ftp, 9, loaded));
        QCOMPARE(loaded.count(), 0);
        QVERIFY(ftp.connected());

        // A damaged file: false too, with the reason for the person.
        env_->writeFile(QStringLiteral("ftp/00000010.img"), "II*\0garbage");
        QVERIFY(!cargar_de_ftp(ftp, 10, loaded));
        QVERIFY(ftp.connected());

        // A wrong password: the upload fails with "Error: " and the reason (never the
        // password), not through the notifier; the loaded cannot reconnect, and says so.
        notifier.clear();
        c.password = QStringLiteral("mal");
        FtpClient refused(c);
        try {
            FtpStore(refused).write(11, tiff::writeGroup4(document()));
            QFAIL("the upload went through with a wrong password");
        } catch (const Error& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Error: ")), qPrintable(e.message()));
            // The password is "mal", so the reason must not contain that text anywhere.
            QVERIFY(!e.message().contains(QStringLiteral("mal")));
        }
        QVERIFY(!QFile::exists(root + QStringLiteral("/00000011.img")));
        // Unlike a missing or damaged file, a refused login is not answered with false: the loader
        // throws, so that "no image" and "no server" stay distinct.
        QVERIFY_THROWS_EXCEPTION(Error, cargar_de_ftp(refused, 11, loaded));
        // The notifier was cleared before the wrong password, so this covers the upload and the
        // load: both tell their failure by the exception alone.
        QVERIFY(notifier.errors().isEmpty());
    }

    void ftpFailedUploadKeepsTheFormerImage_data()
    {
        QTest::addColumn<bool>("serverDown");
        QTest::newRow("connection dropped mid-upload") << false;
        QTest::newRow("server down") << true;
    }

    void ftpFailedUploadKeepsTheFormerImage()
    {
        QFETCH(bool, serverDown);
        const QString root = ftpRoot();
        test::FtpServer server(root, QStringLiteral("scan"), QStringLiteral("bien"));
        QVERIFY2(server.started(), qPrintable(server.error()));
        const QByteArray former = tiff::writeGroup4(document());
        // Planted straight on disk, so that the starting state does not depend on the upload under
        // test.
        env_->writeFile(QStringLiteral("ftp/00000005.img"), former);

        // The user name picks the server's behaviour: kDroppingUser has its connection cut during
        // the upload, while "scan" is an ordinary account whose server is stopped below.
        FtpSettings c =
            loopbackFtp(server.port(),
                        QString::fromLatin1(serverDown ? "scan" : test::FtpServer::kDroppingUser),
                        QStringLiteral("bien"));
        FtpClient ftp(c);
        // Connects before the stop, so that the server vanishes under an open session rather than
        // refusing a first connection.
        ftp.connect();
        if (serverDown) {
            server.stop();
        }
        // Large enough to take several reads on the server's side.
        QByteArray fresh(4 << 20, '\x5a');
        // The content is no TIFF, which does not matter here: the store sends the bytes it is
        // given, and the upload has to fail on the connection.
        QVERIFY_THROWS_EXCEPTION(Error, FtpStore(ftp).write(5, fresh));
        QFile onServer(root + QStringLiteral("/00000005.img"));
        QVERIFY(onServer.open(QIODevice::ReadOnly));
        // Comparing all the bytes also catches a former image that was cut short or partly
        // overwritten.
        QCOMPARE(onServer.readAll(), former);
    }

    void ftpAccountThatCannotRename()
    {
        const QString root = ftpRoot();
        test::FtpServer server(root, QStringLiteral("scan"), QStringLiteral("bien"));
        QVERIFY2(server.started(), qPrintable(server.error()));
        FtpSettings c =
            loopbackFtp(server.port(), QString::fromLatin1(test::FtpServer::kStoreOnlyUser),
                        QStringLiteral("bien"));
        const QByteArray first = tiff::writeGroup4(document());
        TPaginasImagen single;
        single.add(document().get_item(0));
        const QByteArray second = tiff::writeGroup4(single);

        // The first save finds the rename refused, the next one no longer tries; a new client
        // (the next run) finds out again, over a file that is already there.
        for (int run = 0; run < 2; ++run) {
            // The client is made inside the loop because what it learned about renaming lasts as
            // long as it does. Run 0 starts with no file 8; run 1 starts over the one-page file
            // that run 0 left.
            FtpClient ftp(c);
            FtpStore(ftp).write(8, first);
            TPaginasImagen loaded;
            QVERIFY(cargar_de_ftp(ftp, 8, loaded));
            // Three pages, then one: the differing counts show that each write really replaced the
            // content, with or without the rename.
            QCOMPARE(loaded.count(), 3);
            FtpStore(ftp).write(8, second);
            QVERIFY(cargar_de_ftp(ftp, 8, loaded));
            QCOMPARE(loaded.count(), 1);
        }
        // Nor may it delete: the image still there is an error, a missing one is not.
        FtpClient ftp(c);
        QVERIFY_THROWS_EXCEPTION(Error, FtpStore(ftp).remove(8));
        QVERIFY(QFile::exists(root + QStringLiteral("/00000008.img")));
        // Nothing was ever stored under 9, so this must return without throwing even for an
        // account that may not delete.
        FtpStore(ftp).remove(9);
    }

    void ftpDeletionOfWhatIsMissing()
    {
        const QString root = ftpRoot();
        test::FtpServer server(root, QStringLiteral("scan"), QStringLiteral("bien"));
        QVERIFY2(server.started(), qPrintable(server.error()));
        FtpSettings c = loopbackFtp(server.port());
        FtpClient ftp(c);
        // No legacy thumbnail beside the image (nothing writes one), then nothing at all.
        env_->writeFile(QStringLiteral("ftp/00000003.img"), "x");
        FtpStore(ftp).remove(3);
        QVERIFY(QDir(root).isEmpty());
        // The second removal finds neither file and must not throw: removing what is already gone
        // counts as done.
        FtpStore(ftp).remove(3);
        QVERIFY(!ftp.exists(nombre_archivo_imagen(3)));
    }

    void ftpNeverWaitsForEver()
    {
        // A server that takes the connection and never greets: the connection time is bounded.
        QTcpServer mute;
        // The system completes the TCP connection for a listening socket even though nothing here
        // accepts it, so the client gets through and then waits for a greeting that does not come.
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        FtpSettings c = loopbackFtp(mute.serverPort());
        // In seconds; the default of 30 would make the test needlessly slow.
        c.connectTimeout = 1;
        FtpClient silent(c);
        QVERIFY_THROWS_EXCEPTION(Error, silent.connect());
        // write on an unconnected client tries to connect too, so the same limit must end it.
        QVERIFY_THROWS_EXCEPTION(Error, FtpStore(silent).write(1, "x"));

        // A server that opens a download and then sends nothing.
        const QString root = ftpRoot();
        test::FtpServer server(root, QStringLiteral("scan"), QStringLiteral("bien"));
        QVERIFY2(server.started(), qPrintable(server.error()));
        // 1048577 bytes, one more than 1 MB. The file serves the stalled download here and the
        // capped one further down.
        env_->writeFile(QStringLiteral("ftp/00000004.img"), QByteArray((1 << 20) + 1, 'x'));
        FtpSettings slow =
            loopbackFtp(server.port(), QString::fromLatin1(test::FtpServer::kStallingUser),
                        QStringLiteral("bien"));
        // Two seconds without data end the transfer, instead of the default 120.
        slow.idleTimeout = 2;
        FtpClient stalled(slow);
        QVERIFY_THROWS_EXCEPTION(Error, stalled.retrieve(nombre_archivo_imagen(4)));

        // A download beyond the cap is refused; one at the cap is not.
        env_->writeFile(QStringLiteral("ftp/00000006.img"), QByteArray(1 << 20, 'x'));
        FtpSettings capped = loopbackFtp(server.port());
        // The cap is 1048576 bytes: image 4, with 1048577, is refused, and image 6, with exactly
        // 1048576, passes.
        capped.maxDownload = 1 << 20;
        FtpClient ftp(capped);
        try {
            ftp.retrieve(nombre_archivo_imagen(4));
            QFAIL("a download beyond the cap went through");
        } catch (const Error& e) {
            // The message has to name the cap, in megabytes.
            QVERIFY2(e.message().contains(QStringLiteral("1 MB")), qPrintable(e.message()));
        }
        // The same client is used after the refusal, so this also shows that an abandoned download
        // does not spoil the next one.
        QCOMPARE(ftp.retrieve(nombre_archivo_imagen(6)).size(), 1 << 20);
        TPaginasImagen loaded;
        // Through the loader the same refusal becomes a plain false, as with a damaged file, and
        // not an exception.
        QVERIFY(!cargar_de_ftp(ftp, 4, loaded));
    }

    void directoryRoundTrip()
    {
        test::RecordingNotifier notifier;
        const QString dir = env_->path(QStringLiteral("imagenes"));
        // The folder must exist before the store writes to it; the last check of this test shows
        // what happens otherwise.
        QVERIFY(QDir().mkpath(dir));
        const TPaginasImagen saved = document();
        DirectoryStore(dir).write(7, tiff::writeGroup4(saved));
        QVERIFY(QFile::exists(dir + QStringLiteral("/00000007.img")));

        TPaginasImagen loaded;
        QVERIFY(cargar_de_directorio(dir, 7, loaded));
        samePages(loaded, saved);
        // loaded still holds the three pages of image 7, so the count of 0 shows that a missing
        // file empties the list here too.
        QVERIFY(!cargar_de_directorio(dir, 8, loaded));
        QCOMPARE(loaded.count(), 0);

        // No thumbnail beside it: the deletion is quiet.
        DirectoryStore(dir).remove(7);
        QVERIFY(!QFile::exists(dir + QStringLiteral("/00000007.img")));
        // Now the image is missing as well, and the removal still neither throws nor tells the
        // person anything.
        DirectoryStore(dir).remove(7);
        QVERIFY(notifier.errors().isEmpty());

        // A missing folder is an error for write, so a mistyped path does not pass as a successful
        // save.
        QVERIFY_THROWS_EXCEPTION(
            Error, DirectoryStore(env_->path(QStringLiteral("missing"))).write(7, "x"));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it; without
// that include the Q_OBJECT parts would have no definition at link time.
QTEST_MAIN(TestImageStore)
#include "test_image_store.moc"
