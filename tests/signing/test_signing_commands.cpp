/*
 * Drives the certificate and signing commands as child processes and judges them by exit code,
 * standard output and standard error. One test walks the whole path: it writes a PKCS#12 file,
 * imports it, finds it in the listing, signs a document by the certificate's common name and has a
 * separate tool verify the result. The other runs a table of bad calls that must end with code 1,
 * a message and no output. An IsolatedEnvironment has to exist before a command runs, because the
 * child inherits its variables and working directory.
 */
#include "common/formats.h"
#include "signing/certificate.h"
#include "support/isolated_environment.h"
#include "support/test_certificates.h"

#include <QProcess>
#include <QTest>

using namespace tramidoc;
using test::TestCertificates;

namespace {

struct Run {
    int exitCode;
    // Kept as bytes because a signed document comes out in ISO-8859-1; the messages in err are
    // decoded from UTF-8.
    QByteArray out;
    QString err;
};

// Runs the real tramidocctl with the test's private folders; no terminal, so nothing is asked.
Run tramidocctl(const QStringList& args)
{
    QProcess process;
    process.setProgram(qEnvironmentVariable("TRAMIDOC_BINARY_DIR") +
                       QStringLiteral("/src/ctl/tramidocctl"));
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    process.waitForFinished(-1);
    // A crash is reported as -1, which matches neither the 0 nor the 1 that the tests expect.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
}

QString moment(const QDateTime& when)
{
    // The test makes its dates in UTC but the listing shows local time, so the expected text needs
    // the same conversion.
    return formats::formatMoment(when.toLocalTime(), QStringLiteral("dd/mm/yyyy hh:nn"));
}

} // namespace

class TestSigningCommands : public QObject {
    Q_OBJECT

private slots:
    void importListAndSign()
    {
        test::IsolatedEnvironment env;
        const QDateTime from = QDateTime::currentDateTimeUtc().addDays(-2);
        // Starting two days ago and ending about 398 days from now keeps the certificate valid
        // while the test runs.
        const QDateTime to = from.addDays(400);
        // Serial 9a0b is listed as 009A0B: its top bit is set, so as a positive DER integer it
        // carries a leading zero byte. The listing's last column is the subject's serialNumber
        // without the RUC prefix.
        auto cert = TestCertificates::make(
            {QStringLiteral("/C=UY/CN=Ana Díaz/serialNumber=RUC211234560018"), QString(),
             QByteArray::fromHex("9a0b"), from, to});
        const QString source = env.writeFile(QStringLiteral("descargas/ana.p12"),
                                             TestCertificates::pkcs12(cert.get(), true));

        const Run imported =
            tramidocctl({QStringLiteral("cert"), QStringLiteral("import"), source});
        QCOMPARE(imported.exitCode, 0);
        QCOMPARE(imported.out.trimmed(),
                 QFile::encodeName(env.path(QStringLiteral("data/Norvalia/certificados/ana.p12"))));

        const Run listed = tramidocctl({QStringLiteral("cert"), QStringLiteral("list")});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(QString::fromUtf8(listed.out), QStringLiteral("Ana Díaz\t") + moment(from) +
                                                    QStringLiteral(" - ") + moment(to) +
                                                    QStringLiteral("\t009A0B\t211234560018\n"));

        // Byte F1 is ñ in ISO-8859-1. The literal is split after it because the following "a"
        // would otherwise be read as part of the hex escape.
        const QString document = env.writeFile(
            QStringLiteral("dae.xml"),
            QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<DAE><Nombre>Pe\xf1"
                       "a</Nombre></DAE>\n"));
        const Run signedRun = tramidocctl({QStringLiteral("sign"), QStringLiteral("--cert"),
                                           QStringLiteral("Ana Díaz"), document});
        QCOMPARE(signedRun.exitCode, 0);
        // The XML declaration is gone, ñ is still the single byte F1, and the signature sits
        // inside the root after the existing content.
        QVERIFY(signedRun.out.startsWith("<DAE><Nombre>Pe\xf1"
                                         "a</Nombre><Signature "));
        QVERIFY(TestCertificates::toolVerifies(signedRun.out.trimmed(), cert.get(), env.root()));
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown certificate")
            << QStringList{QStringLiteral("sign"), QStringLiteral("--cert"),
                           QStringLiteral("Nadie"), QStringLiteral("dae.xml")}
            << QStringLiteral("No hay un certificado vigente \"Nadie\"");
        QTest::newRow("no certificate named")
            << QStringList{QStringLiteral("sign"), QStringLiteral("dae.xml")}
            << QStringLiteral("uso: tramidocctl sign");
        // "Nadie" is unknown here too, so the expected message requires the unreadable document to
        // be reported ahead of the missing certificate.
        QTest::newRow("missing document")
            << QStringList{QStringLiteral("sign"), QStringLiteral("--cert"),
                           QStringLiteral("Nadie"), QStringLiteral("falta.xml")}
            << QStringLiteral("No se pudo leer \"falta.xml\"");
        QTest::newRow("import of a file that is not PKCS#12")
            << QStringList{QStringLiteral("cert"), QStringLiteral("import"),
                           QStringLiteral("dae.xml")}
            << QStringLiteral("no es un certificado PKCS#12");
        QTest::newRow("unknown action")
            << QStringList{QStringLiteral("cert"), QStringLiteral("borrar")}
            << QStringLiteral("uso: tramidocctl cert");
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        test::IsolatedEnvironment env;
        // "work" is the current directory the child inherits, so the relative dae.xml in the rows
        // is found while falta.xml is not.
        env.writeFile(QStringLiteral("work/dae.xml"), QByteArray("<DAE/>"));
        const Run run = tramidocctl(args);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSigningCommands)
#include "test_signing_commands.moc"
