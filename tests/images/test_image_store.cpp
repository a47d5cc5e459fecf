/*
 * Stores encoded documents under a numeric id, in a directory or on an FTP server, and checks what
 * comes back, what remains on disk and how failures are reported. The FTP tests start a local
 * server over a folder of the isolated environment, so they can look at its files directly instead
 * of asking the client under test. Its special user names make it drop, stall or refuse
 * operations. Writes fail by throwing Error, while a load returns false for a missing, damaged or
 * oversized file and throws when it cannot log in.
 */
#include "common/error.h"
#include "common/program_identity.h"
#include "common/secret_store.h"
#include "common/settings_store.h"
#include "image_fixtures.h"
#include "images/directory_store.h"
#include "images/ftp_client.h"
#include "images/ftp_store.h"
#include "images/image_store.h"
#include "images/tiff_codec.h"
#include "support/ftp_server.h"
#include "support/isolated_environment.h"
#include "support/recording_notifier.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>

using namespace tramidoc;

namespace {

// Three one-strip-sized pages that differ in depth, resolution and, for the last one, size, so
// that pages stored in the wrong order cannot compare equal.
TPaginasImagen documento()
{
    TPaginasImagen paginas;
    paginas.add(test::paginaConBloque(QImage::Format_Mono, 200, 200));
    paginas.add(test::paginaConBloque(QImage::Format_Grayscale8, 300, 150));
    paginas.add(test::paginaConBloque(QImage::Format_Mono, 100, 400));
    // Shrinks the last page from 96 x 64 to 40 x 30 and leaves its stated 100 x 400 resolution
    // alone.
    paginas.get_item(2).Img = paginas.get_item(2).Img.scaled(40, 30);
    return paginas;
}

// Compares a loaded document with the one that was saved. A failing QCOMPARE marks the test as
// failed but returns from this helper alone, so the calling test carries on after it.
void mismasPaginas(const TPaginasImagen& leidas, const TPaginasImagen& guardadas)
{
    QCOMPARE(leidas.count(), guardadas.count());
    for (int i = 0; i < leidas.count(); ++i) {
        const TPaginaImagen& a = leidas.get_item(i);
        const TPaginaImagen& b = guardadas.get_item(i);
        QCOMPARE(bits_por_pixel(a), 1);
        QCOMPARE(a.Img.size(), b.Img.size());
        QCOMPARE(a.Params.DpiX, b.Params.DpiX);
        QCOMPARE(a.Params.DpiY, b.Params.DpiY);
        // Pixels are compared just for pages that had one bit before saving. The gray page was
        // thresholded on the way out, so its image cannot equal the original.
        if (bits_por_pixel(b) == 1) {
            QCOMPARE(a.Img, b.Img);
        }
    }
}

} // namespace

class TestImageStore : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::IsolatedEnvironment> env_;

private slots:
    void init()
    {
        env_ = std::make_unique<test::IsolatedEnvironment>();
        program::setExecutableFileName(QStringLiteral("tramidoc"));
    }
    void cleanup() { env_.reset(); }

    // Ids are padded with zeros to eight digits, and that is a minimum width: 123456789 keeps its
    // nine digits, since cutting one would make two documents share a file.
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
        QTest::newRow("nine digits") << qint64{123456789} << "123456789.img"
                                     << "123456789.imt";
    }

    void fileNames()
    {
        QFETCH(qint64, id);
        QFETCH(QString, image);
        QFETCH(QString, thumbnail);
        QCOMPARE(nombre_archivo_imagen(id), image);
        QCOMPARE(nombre_archivo_miniatura(id), thumbnail);
    }

    void ftpSettings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("passive");
        QTest::addColumn<QList<qint64>>("limits"); // connect s, stall s, download bytes
        // The download limit is stated in megabytes in the settings and held in bytes: 512 << 20
        // is 536,870,912.
        const QList<qint64> defaults{30, 120, 512LL << 20};
        QTest::newRow("defaults") << QByteArray() << ""
                                  << "anonymous"
                                  << "anonymous" << true << defaults;
        // The cap of 2048 MB is 2,147,483,648 bytes, one more than a 32-bit int can hold, so the
        // value has to stay 64 bits wide all the way. TIPO=1 selects active mode.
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
        // An empty column means no INI file at all, which is how the defaults row is tested.
        if (!ini.isEmpty()) {
            env_->writeFile(QStringLiteral("work/tramidoc.ini"), ini);
        }
        if (!secret.isEmpty()) {
            QVERIFY(
                secret_store::store(QStringLiteral("Norvalia"), QStringLiteral("PASSFTP"), secret));
        }
        // The settings are read after the INI file and the secret are in place. Host and port come
        // from the arguments, the rest from those two sources.
        const FtpSettings c = readFtpSettings(QStringLiteral("10.0.0.5"), 2121);
        QCOMPARE(c.host, QStringLiteral("10.0.0.5"));
        QCOMPARE(c.port, 2121);
        QCOMPARE(c.user, user);
        QCOMPARE(c.password, password);
        QCOMPARE(c.passive, passive);
        // The order must match the limits column: connection seconds, idle seconds, bytes.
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
        const QString raiz = env_->path(QStringLiteral("ftp"));
        QVERIFY(QDir().mkpath(raiz));
        // The password holds both kinds of quote, so a login that succeeds shows that they reach
        // the server unaltered.
        test::FtpServer servidor(raiz, QStringLiteral("scan"), QStringLiteral("clave'\"x"));
        QVERIFY2(servidor.started(), qPrintable(servidor.error()));

        FtpSettings c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = servidor.port();
        // For the anonymous row, user and password stay as FtpSettings sets them by default.
        if (!anonymous) {
            c.user = QStringLiteral("scan");
            c.password = QStringLiteral("clave'\"x");
        }
        c.passive = passive;
        FtpClient ftp(c);
        ftp.connect();
        QVERIFY(ftp.connected());

        test::RecordingNotifier notifier;
        const TPaginasImagen guardadas = documento();
        const QByteArray tiff = tiff::escribir_g4(guardadas);
        FtpStore(ftp).write(42, tiff);
        QVERIFY(notifier.errors().isEmpty());
        // Reads the file from the server's folder and not through the client, so an upload and a
        // download that alter bytes in opposite ways cannot hide each other.
        QFile enServidor(raiz + QStringLiteral("/00000042.img"));
        QVERIFY(enServidor.open(QIODevice::ReadOnly));
        QCOMPARE(enServidor.readAll(), tiff); // binary transfer: every byte as it was

        TPaginasImagen leidas;
        QVERIFY(cargar_de_ftp(ftp, 42, leidas));
        mismasPaginas(leidas, guardadas);

        // Saving again replaces the file.
        TPaginasImagen una;
        una.add(guardadas.get_item(0));
        FtpStore(ftp).write(42, tiff::escribir_g4(una));
        // The list still holds the three pages of the previous load, so a count of 1 also shows
        // that loading replaces the contents and does not append.
        QVERIFY(cargar_de_ftp(ftp, 42, leidas));
        QCOMPARE(leidas.count(), 1);
        // A single file in the folder also means that the uploads left no temporary name behind.
        QCOMPARE(QDir(raiz).entryList(QDir::Files), QStringList{QStringLiteral("00000042.img")});

        // The legacy thumbnail goes with the image.
        QVERIFY(QFile(raiz + QStringLiteral("/00000042.imt")).open(QIODevice::WriteOnly));
        FtpStore(ftp).remove(42);
        // An empty folder proves that both the .img and the .imt file were deleted.
        QVERIFY(QDir(raiz).isEmpty());
    }

    void ftpFailures()
    {
        const QString raiz = env_->path(QStringLiteral("ftp"));
        QVERIFY(QDir().mkpath(raiz));
        test::FtpServer servidor(raiz, QStringLiteral("scan"), QStringLiteral("bien"));
        QVERIFY2(servidor.started(), qPrintable(servidor.error()));
        test::RecordingNotifier notifier;

        FtpSettings c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = servidor.port();
        c.user = QStringLiteral("scan");
        c.password = QStringLiteral("bien");
        FtpClient ftp(c);

        // A missing file: false, and the connection is opened again.
        TPaginasImagen leidas;
        // Starts with one page in the list, so that the count of 0 below shows a failed load
        // emptying it.
        leidas.add(documento().get_item(0));
        // Nobody called connect() on this client: the load opens the connection by itself.
        QVERIFY(!cargar_de_ftp(ftp, 9, leidas));
        QCOMPARE(leidas.count(), 0);
        QVERIFY(ftp.connected());

        // A damaged file: false too, with the reason for the person.
        env_->writeFile(QStringLiteral("ftp/00000010.img"), "II*\0garbage");
        QVERIFY(!cargar_de_ftp(ftp, 10, leidas));
        QVERIFY(ftp.connected());

        // A wrong password: the upload fails with "Error: " and the reason (never the
        // password), not through the notifier; the read cannot reconnect, and says so.
        notifier.clear();
        c.password = QStringLiteral("mal");
        FtpClient rechazado(c);
        try {
            FtpStore(rechazado).write(11, tiff::escribir_g4(documento()));
            QFAIL("the upload went through with a wrong password");
        } catch (const Error& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Error: ")), qPrintable(e.message()));
            QVERIFY(!e.message().contains(QStringLiteral("mal")));
        }
        // The refused upload must not leave a file under the final name either.
        QVERIFY(!QFile::exists(raiz + QStringLiteral("/00000011.img")));
        // A missing or damaged file gives false, but a login that fails throws, so the caller can
        // tell "no such image" from "no server to ask".
        QVERIFY_THROWS_EXCEPTION(Error, cargar_de_ftp(rechazado, 11, leidas));
        QVERIFY(notifier.errors().isEmpty());
    }

    // Both rows break the upload at a different point: in the first the server cuts the connection
    // while data is flowing, in the second it is gone before the upload starts.
    void ftpFailedUploadKeepsTheFormerImage_data()
    {
        QTest::addColumn<bool>("serverDown");
        QTest::newRow("connection dropped mid-upload") << false;
        QTest::newRow("server down") << true;
    }

    void ftpFailedUploadKeepsTheFormerImage()
    {
        QFETCH(bool, serverDown);
        const QString raiz = env_->path(QStringLiteral("ftp"));
        QVERIFY(QDir().mkpath(raiz));
        test::FtpServer servidor(raiz, QStringLiteral("scan"), QStringLiteral("bien"));
        QVERIFY2(servidor.started(), qPrintable(servidor.error()));
        const QByteArray anterior = tiff::escribir_g4(documento());
        env_->writeFile(QStringLiteral("ftp/00000005.img"), anterior);

        FtpSettings c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = servidor.port();
        // The server chooses its behaviour by user name, so the dropping row differs from a normal
        // login in nothing but the user.
        c.user = QString::fromLatin1(serverDown ? "scan" : test::FtpServer::kDroppingUser);
        c.password = QStringLiteral("bien");
        FtpClient ftp(c);
        ftp.connect();
        // Stopped after connect(), so that the client begins the upload with a session that has
        // gone dead.
        if (serverDown) {
            servidor.stop();
        }
        // Large enough to take several reads on the server's side.
        QByteArray nueva(4 << 20, '\x5a');
        QVERIFY_THROWS_EXCEPTION(Error, FtpStore(ftp).write(5, nueva));
        QFile enServidor(raiz + QStringLiteral("/00000005.img"));
        QVERIFY(enServidor.open(QIODevice::ReadOnly));
        // The former image must survive byte for byte. An upload written straight over the final
        // name would leave it truncated once the connection drops.
        QCOMPARE(enServidor.readAll(), anterior);
    }

    void ftpAccountThatCannotRename()
    {
        const QString raiz = env_->path(QStringLiteral("ftp"));
        QVERIFY(QDir().mkpath(raiz));
        test::FtpServer servidor(raiz, QStringLiteral("scan"), QStringLiteral("bien"));
        QVERIFY2(servidor.started(), qPrintable(servidor.error()));
        FtpSettings c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = servidor.port();
        c.user = QString::fromLatin1(test::FtpServer::kStoreOnlyUser);
        c.password = QStringLiteral("bien");
        // The first document has three pages and the second one, so the page count after each load
        // tells which of them is on the server.
        const QByteArray primera = tiff::escribir_g4(documento());
        TPaginasImagen una;
        una.add(documento().get_item(0));
        const QByteArray segunda = tiff::escribir_g4(una);

        // The first save finds the rename refused, the next one no longer tries; a new client
        // (the next run) finds out again, over a file that is already there.
        for (int run = 0; run < 2; ++run) {
            // A new client for each run, because what was learned about the refused rename is kept
            // per client. In the second run it meets the one-page file left by the first and must
            // replace it with three pages.
            FtpClient ftp(c);
            FtpStore(ftp).write(8, primera);
            TPaginasImagen leidas;
            QVERIFY(cargar_de_ftp(ftp, 8, leidas));
            QCOMPARE(leidas.count(), 3);
            FtpStore(ftp).write(8, segunda);
            QVERIFY(cargar_de_ftp(ftp, 8, leidas));
            QCOMPARE(leidas.count(), 1);
        }
        // Nor may it delete: the image still there is an error, a missing one is not.
        FtpClient ftp(c);
        QVERIFY_THROWS_EXCEPTION(Error, FtpStore(ftp).remove(8));
        QVERIFY(QFile::exists(raiz + QStringLiteral("/00000008.img")));
        // Id 9 was never stored, so this removal has to end without an exception even for an
        // account that may not delete.
        FtpStore(ftp).remove(9);
    }

    // Removing an image is meant to be repeatable: a missing thumbnail, or a missing image, counts
    // as already deleted. Anything thrown by either call fails the test.
    void ftpDeletionOfWhatIsMissing()
    {
        const QString raiz = env_->path(QStringLiteral("ftp"));
        QVERIFY(QDir().mkpath(raiz));
        test::FtpServer servidor(raiz, QStringLiteral("scan"), QStringLiteral("bien"));
        QVERIFY2(servidor.started(), qPrintable(servidor.error()));
        FtpSettings c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = servidor.port();
        FtpClient ftp(c);
        // No legacy thumbnail beside the image (nothing writes one), then nothing at all.
        env_->writeFile(QStringLiteral("ftp/00000003.img"), "x");
        FtpStore(ftp).remove(3);
        QVERIFY(QDir(raiz).isEmpty());
        FtpStore(ftp).remove(3);
        // Asking again through the same client shows that it still gets answers after deletions
        // that found nothing.
        QVERIFY(!ftp.exists(nombre_archivo_imagen(3)));
    }

    void ftpNeverWaitsForEver()
    {
        // A server that takes the connection and never greets: the connection time is bounded.
        QTcpServer mudo;
        // Nothing ever accepts the connection, but the system completes it from the listen queue,
        // so the client sees an open connection and waits for a greeting.
        QVERIFY(mudo.listen(QHostAddress::LocalHost));
        FtpSettings c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = mudo.serverPort();
        // One second in place of the default 30, to keep the test short.
        c.connectTimeout = 1;
        FtpClient silencioso(c);
        QVERIFY_THROWS_EXCEPTION(Error, silencioso.connect());
        // Writing with a client that is not connected makes it try to connect, so the same time
        // limit must end this call too.
        QVERIFY_THROWS_EXCEPTION(Error, FtpStore(silencioso).write(1, "x"));

        // A server that opens a download and then sends nothing.
        const QString raiz = env_->path(QStringLiteral("ftp"));
        QVERIFY(QDir().mkpath(raiz));
        test::FtpServer servidor(raiz, QStringLiteral("scan"), QStringLiteral("bien"));
        QVERIFY2(servidor.started(), qPrintable(servidor.error()));
        // At 1,048,577 bytes the file is one byte over the cap used further down, where it serves
        // a second time.
        env_->writeFile(QStringLiteral("ftp/00000004.img"), QByteArray((1 << 20) + 1, 'x'));
        FtpSettings lenta;
        lenta.host = QStringLiteral("127.0.0.1");
        lenta.port = servidor.port();
        lenta.user = QString::fromLatin1(test::FtpServer::kStallingUser);
        lenta.password = QStringLiteral("bien");
        // This is the limit on silence during a transfer, 2 seconds here; the connection limit
        // does not help once the server has answered.
        lenta.idleTimeout = 2;
        FtpClient estancado(lenta);
        QVERIFY_THROWS_EXCEPTION(Error, estancado.retrieve(nombre_archivo_imagen(4)));

        // A download beyond the cap is refused; one at the cap is not.
        env_->writeFile(QStringLiteral("ftp/00000006.img"), QByteArray(1 << 20, 'x'));
        FtpSettings limitada;
        limitada.host = QStringLiteral("127.0.0.1");
        limitada.port = servidor.port();
        limitada.maxDownload = 1 << 20;
        FtpClient ftp(limitada);
        try {
            ftp.retrieve(nombre_archivo_imagen(4));
            QFAIL("a download beyond the cap went through");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("1 MB")), qPrintable(e.message()));
        }
        // Exactly 1,048,576 bytes passes, so the cap is inclusive.
        QCOMPARE(ftp.retrieve(nombre_archivo_imagen(6)).size(), 1 << 20);
        TPaginasImagen leidas;
        // Through cargar_de_ftp the oversized file becomes false, whereas retrieve() throws.
        QVERIFY(!cargar_de_ftp(ftp, 4, leidas));
    }

    // The directory store follows the same contract as the FTP one: same file names, false and an
    // emptied list for a missing id, and a deletion that may be repeated.
    void directoryRoundTrip()
    {
        test::RecordingNotifier notifier;
        const QString dir = env_->path(QStringLiteral("imagenes"));
        QVERIFY(QDir().mkpath(dir));
        const TPaginasImagen guardadas = documento();
        DirectoryStore(dir).write(7, tiff::escribir_g4(guardadas));
        QVERIFY(QFile::exists(dir + QStringLiteral("/00000007.img")));

        TPaginasImagen leidas;
        QVERIFY(cargar_de_directorio(dir, 7, leidas));
        mismasPaginas(leidas, guardadas);
        QVERIFY(!cargar_de_directorio(dir, 8, leidas));
        QCOMPARE(leidas.count(), 0);

        // No thumbnail beside it: the deletion is quiet.
        DirectoryStore(dir).remove(7);
        QVERIFY(!QFile::exists(dir + QStringLiteral("/00000007.img")));
        // The second removal finds neither file and must still raise no error and no message.
        DirectoryStore(dir).remove(7);
        QVERIFY(notifier.errors().isEmpty());

        // A missing directory is an error and is not created on the fly, so a wrong path shows at
        // the first save.
        QVERIFY_THROWS_EXCEPTION(
            Error, DirectoryStore(env_->path(QStringLiteral("missing"))).write(7, "x"));
    }
};

QTEST_MAIN(TestImageStore)
#include "test_image_store.moc"
