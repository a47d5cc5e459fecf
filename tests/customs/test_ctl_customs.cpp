// The customs commands of tramidocctl over the embedded default, end to end: a declarant with
// a certificate, images sent through the loopback RADE service and relay, numbering by hand.
#include "catalogue/configuration.h"
#include "common/program_identity.h"
#include "common/settings_store.h"
#include "data/database_account.h"
#include "data/db_conn.h"
#include "image_fixtures.h"
#include "images/document_record.h"
#include "loopback_peer.h"
#include "signing_identity.h"
#include "support/isolated_environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

using tramidoc::test::IsolatedEnvironment;

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

} // namespace

class TestCtlCustoms : public QObject {
    Q_OBJECT

    std::unique_ptr<IsolatedEnvironment> env_;
    std::unique_ptr<tramidoc::test::LoopbackPeer> rade_;
    std::unique_ptr<tramidoc::test::LoopbackPeer> relay_;

    Run ctl(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral(TRAMIDOCCTL_EXE), arguments);
        Run run;
        if (!process.waitForFinished(120000)) {
            process.kill();
            return run;
        }
        run.code = process.exitCode();
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        if (run.code != 0) {
            qWarning().noquote() << arguments.join(QLatin1Char(' ')) << "->" << run.code << run.err;
        }
        return run;
    }

    // Images come in through the core: the catalogue the command line made, as any program sees it.
    void addImages(const QStringList& numeros, int declarante)
    {
        tramidoc::DBConn db;
        tramidoc::TDBParameters parameters;
        parameters.Alias = QStringLiteral("DBSCAN");
        parameters.Username = tramidoc::database_account::user();
        parameters.Password = tramidoc::database_account::password();
        QVERIFY(db.Connect(parameters));
        tramidoc::__config config(db);
        config.cargar();
        tramidoc::TImagen imagen(db, config);
        for (const QString& numero : numeros) {
            imagen.inicializo();
            imagen.numero = numero;
            imagen.tipo = 1;
            imagen.pais = 858;
            imagen.declarante = declarante;
            imagen.Paginas.add(tramidoc::test::paginaConBloque(QImage::Format_Mono, 200, 200));
            imagen.salvar();
        }
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<IsolatedEnvironment>();
        // The settings written here are the command line's own.
        tramidoc::program::setExecutableFileName(QStringLiteral("tramidoc"));
        env_->setVariable("ODBCINI", QFile::encodeName(env_->path(QStringLiteral("odbc.ini"))));
        env_->setVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        const QString peers = env_->path(QStringLiteral("peers"));
        QDir().mkpath(peers);
        const auto certificates = tramidoc::test::TestCertificates::make(peers);
        QVERIFY2(certificates.failure.isEmpty(), qPrintable(certificates.failure));
        rade_ = std::make_unique<tramidoc::test::LoopbackPeer>(
            QStringLiteral("loopback_web.py"),
            QStringList{QStringLiteral("rade"), certificates.serverCertificate,
                        certificates.serverKey, peers + QStringLiteral("/rade.log")});
        QVERIFY2(rade_->port() != 0, qPrintable(rade_->failure()));
        relay_ = std::make_unique<tramidoc::test::LoopbackPeer>(
            QStringLiteral("loopback_web.py"),
            QStringList{QStringLiteral("relay"), peers + QStringLiteral("/relay.log")});
        QVERIFY2(relay_->port() != 0, qPrintable(relay_->failure()));

        const QString section = QStringLiteral("WEBSERVICES");
        tramidoc::salvo_ini({}, section, QStringLiteral("RADE_URL"),
                            QStringLiteral("https://127.0.0.1:%1").arg(rade_->port()));
        tramidoc::salvo_ini({}, section, QStringLiteral("RELAY_URL"),
                            QStringLiteral("http://127.0.0.1:%1").arg(relay_->port()));
        tramidoc::salvo_ini({}, section, QStringLiteral("CA_FILE"), certificates.caFile);
        env_->writeFile(QStringLiteral("data/Norvalia/certificados/firma.p12"),
                        tramidoc::test::signingIdentity(QStringLiteral("DECLARANTE PRUEBA")));
        QCOMPARE(ctl({QStringLiteral("init")}).code, 0);
    }

    void cleanupTestCase()
    {
        relay_.reset();
        rade_.reset();
        env_.reset();
    }

    void declarantsSendingAndNumbering()
    {
        const Run added =
            ctl({QStringLiteral("declarant"), QStringLiteral("add"), QStringLiteral("--nombre"),
                 QStringLiteral("importadora sur"), QStringLiteral("--tipo-doc"),
                 QStringLiteral("1"), QStringLiteral("--nro-doc"), QStringLiteral("12345678"),
                 QStringLiteral("--cert"), QStringLiteral("DECLARANTE PRUEBA")});
        QCOMPARE(added.code, 0);
        QCOMPARE(added.out, QStringLiteral("1\n"));
        const Run listed = ctl({QStringLiteral("declarant"), QStringLiteral("list")});
        QCOMPARE(listed.out, QStringLiteral("1\tIMPORTADORA SUR\tCédula de Identidad\t12345678\t"
                                            "DECLARANTE PRUEBA\n"));
        QCOMPARE(ctl({QStringLiteral("declarant"), QStringLiteral("add"),
                      QStringLiteral("--nombre"), QStringLiteral("X"), QStringLiteral("--tipo-doc"),
                      QStringLiteral("0"), QStringLiteral("--nro-doc"), QStringLiteral("1")})
                     .code,
                 1);

        addImages({QStringLiteral("F-1"), QStringLiteral("RECHAZO-2"), QStringLiteral("F-3")}, 1);
        const Run dae = ctl({QStringLiteral("dae"), QStringLiteral("1"), QStringLiteral("--canal"),
                             QStringLiteral("rade")});
        QCOMPARE(dae.code, 0);
        QVERIFY(dae.out.startsWith(QLatin1String("<DAE-RADE><TipoDocumento>1</TipoDocumento>")));
        QVERIFY(dae.out.contains(QLatin1String("<IdOriginal>F-1</IdOriginal>")));

        // Through RADE: the accepted image is numbered with the service's digest, the refused
        // one stays pending.
        tramidoc::salvo_ini({}, QStringLiteral("TIPO_ENVIO"), QStringLiteral("VAN"),
                            QStringLiteral("1"));
        const Run rade = ctl({QStringLiteral("send"), QStringLiteral("1"), QStringLiteral("2")});
        QCOMPARE(rade.code, 0);
        QCOMPARE(rade.out, QStringLiteral("1\tImagen Aceptada: RADE-F-1\n"
                                          "2\tDocumento rechazado por RADE\n"));
        QCOMPARE(ctl({QStringLiteral("note"), QStringLiteral("1")}).out,
                 QStringLiteral("Numerada Rade OK\n"));
        const Run again = ctl({QStringLiteral("send"), QStringLiteral("1")});
        QCOMPARE(again.code, 1);
        QVERIFY(again.err.contains(QStringLiteral("no está pendiente")));

        // Through the relay, everything still pending.
        tramidoc::salvo_ini({}, QStringLiteral("TIPO_ENVIO"), QStringLiteral("VAN"),
                            QStringLiteral("2"));
        const Run ws = ctl({QStringLiteral("send"), QStringLiteral("--all")});
        QCOMPARE(ws.code, 0);
        QCOMPARE(ws.out,
                 QStringLiteral("2\tDocumento rechazado: imagen ilegible - Escanee a 200 dpi\n"
                                "3\tImagen Aceptada: DNA-F-3\n"));
        QCOMPARE(ctl({QStringLiteral("note"), QStringLiteral("3")}).out,
                 QStringLiteral("Numerada DNA OK\n"));

        QCOMPARE(ctl({QStringLiteral("unnumber"), QStringLiteral("3")}).code, 0);
        QCOMPARE(ctl({QStringLiteral("note"), QStringLiteral("3")}).out, QStringLiteral("\n"));
        QCOMPARE(ctl({QStringLiteral("number"), QStringLiteral("3"), QStringLiteral("777")}).code,
                 0);
        QCOMPARE(ctl({QStringLiteral("note"), QStringLiteral("3")}).out,
                 QStringLiteral("Numerada Manualmente\n"));
        QCOMPARE(ctl({QStringLiteral("send"), QStringLiteral("3")}).code, 1);
    }
};

QTEST_GUILESS_MAIN(TestCtlCustoms)
#include "test_ctl_customs.moc"
