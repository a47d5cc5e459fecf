// The customs commands of tramidocctl over the embedded default, end to end: a declarant with
// a certificate, images sent through the loopback RADE service and relay, numbering by hand.
#include "common/program_identity.h"
#include "common/settings_store.h"
#include "customs_fixture.h"
#include "document/document_record.h"
#include "session/program_session.h"
#include "support/image_fixtures.h"
#include "support/isolated_environment.h"
#include "support/test_certificates.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using tramidoc::test::IsolatedEnvironment;

namespace {

// The defaults describe a command that never finished: ctl() returns them untouched after a
// time-out. No test expects the code -1, so a hang shows up as a failed comparison and not as a
// success.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

} // namespace

// The slots run in the order they are declared and share one environment, one catalogue and one
// pair of peers. Declarant 1, made by the first test, also owns the image of the second, so moving
// or removing a slot changes the ids and the settings the later ones meet.
class TestCtlCustoms : public QObject {
    Q_OBJECT

    std::unique_ptr<IsolatedEnvironment> env_;
    // Declared after env_, so that without cleanupTestCase() the peers would still be destroyed
    // before the environment whose folder they work in.
    tramidoc::test::CustomsPeers peers_;

    // Runs one command to its end, with the environment this process has at that moment; whatever
    // initTestCase() sets there reaches the command by inheritance. The two outputs are kept apart
    // because the tests compare results on one and messages on the other.
    Run ctl(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral(TRAMIDOCCTL_EXE), arguments);
        Run run;
        if (!process.waitForFinished(120000)) {
            // The killed process leaves no usable exit code or output, so the untouched Run goes
            // back.
            process.kill();
            return run;
        }
        run.code = process.exitCode();
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        // Several tests expect a code other than 0, so this warning also appears in a run that
        // passes.
        if (run.code != 0) {
            qWarning().noquote() << arguments.join(QLatin1Char(' ')) << "->" << run.code << run.err;
        }
        return run;
    }

    // A one-page PDF of 4 x 3 inches with a black block placed by `offset`, made by Ghostscript.
    QString writePdf(const QString& name, int offset)
    {
        // `offset` moves the block's left edge: 0 puts it at 20 points and 60 at 80. With a width
        // of 140 points it then ends at 160 or 220, inside the page width of 288. Files are named
        // after `name`, so each row of the import test has its own pair.
        const QString ps = env_->path(name + QStringLiteral(".ps"));
        QString pdf = env_->path(name + QStringLiteral(".pdf"));
        QFile source(ps);
        // A failed write returns -1, hence the comparison with 0. Each failure in this helper ends
        // in a null path, which the caller has to test before using it.
        if (!source.open(QIODevice::WriteOnly) ||
            source.write(QStringLiteral("%!PS\n<< /PageSize [288 216] >> setpagedevice\n"
                                        "0 setgray %1 120 140 40 rectfill\nshowpage\n")
                             .arg(20 + offset)
                             .toLatin1()) < 0) {
            return {};
        }
        // Closing flushes the buffered text to disk; Ghostscript, a separate process, could
        // otherwise read an empty or cut file.
        source.close();
        QProcess gs;
        gs.start(QStringLiteral("gs"),
                 {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                  QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=pdfwrite"),
                  QStringLiteral("-sOutputFile=") + pdf, ps});
        if (!gs.waitForFinished(120000) || gs.exitCode() != 0) {
            qWarning() << "gs:" << gs.readAllStandardError();
            return {};
        }
        return pdf;
    }

    // Whether `id` is among the rows `tramidocctl list` shows for a folder.
    bool listed(int folder, const QString& id)
    {
        // The start date lies before 15/03/2024, the date the import test gives its image.
        const Run run =
            ctl({QStringLiteral("list"), QStringLiteral("--carpeta"), QString::number(folder),
                 QStringLiteral("--desde"), QStringLiteral("01/01/2024")});
        // The anchor and the tab make the id match as the whole first column: 1 finds neither the
        // row of 11 nor a 1 further along a row. Requiring exactly one match also turns down an id
        // listed twice.
        return run.out.split(QLatin1Char('\n'))
                   .filter(QRegularExpression(QLatin1Char('^') + id + QLatin1Char('\t')))
                   .size() == 1;
    }

    // Images come in through the core: the catalogue the command line made, as any program sees
    // it; the last one's id. `porRevisar` files them as the intake folder does.
    qint64 addImages(const QStringList& numbers, int declarant, bool porRevisar = false)
    {
        // The session belongs to this process and closes when the function returns, before the
        // next command is started. Without a session the result is 0, which the saved images of
        // these tests do not have as an id.
        const auto session = tramidoc::ProgramSession::open({});
        if (!session) {
            return 0;
        }
        // One record object serves all the numbers, so inicializo() has to come before the fields
        // on each pass; otherwise an image would start from the state of the one just saved. In
        // the new catalogue the first test's three saves come out as ids 1, 2 and 3.
        tramidoc::TImagen& image = session->document().document;
        for (const QString& number : numbers) {
            image.inicializo();
            image.numero = number;
            image.tipo = 1;
            image.pais = 858;
            image.declarante = declarant;
            image.porRevisar = porRevisar;
            image.Paginas.add(tramidoc::test::pageWithBlock(QImage::Format_Mono, 200, 200));
            image.salvar();
        }
        // Only the id of the last save is returned; a caller adding several images has to know the
        // others by their order.
        return image.id;
    }

private slots:
    // The order matters: the environment comes first, then the variables and the executable name
    // that decide where settings go, then the peers, which write settings and a signing identity
    // there. The command `init` comes last and makes the catalogue that all the tests use.
    void initTestCase()
    {
        env_ = std::make_unique<IsolatedEnvironment>();
        // The settings written here are the command line's own.
        tramidoc::program::setExecutableFileName(QStringLiteral("tramidoc"));
        // unixODBC takes the user's data sources from the file this variable names, so those of
        // the account running the test are left alone.
        env_->setVariable("ODBCINI", QFile::encodeName(env_->path(QStringLiteral("odbc.ini"))));
        // With no session bus address the commands cannot reach a desktop keyring through it.
        env_->setVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        QVERIFY2(peers_.start(*env_, QStringLiteral("DECLARANTE PRUEBA")),
                 qPrintable(peers_.failure()));
        QCOMPARE(ctl({QStringLiteral("init")}).code, 0);
    }

    void cleanupTestCase()
    {
        // The peers keep their files in a folder of the environment, so they stop before it goes.
        peers_.stop();
        env_.reset();
    }

    // Walks one set of three images through both channels and then by hand; each step relies on
    // which images the step before left pending.
    void declarantsSendingAndNumbering()
    {
        const Run added =
            ctl({QStringLiteral("declarant"), QStringLiteral("add"), QStringLiteral("--nombre"),
                 QStringLiteral("importadora sur"), QStringLiteral("--tipo-doc"),
                 QStringLiteral("1"), QStringLiteral("--nro-doc"), QStringLiteral("12345678"),
                 QStringLiteral("--cert"), QStringLiteral("DECLARANTE PRUEBA")});
        QCOMPARE(added.code, 0);
        // `add` prints only the new code, so that a script can take it as it is; the import test
        // does so.
        QCOMPARE(added.out, QStringLiteral("1\n"));
        const Run listed = ctl({QStringLiteral("declarant"), QStringLiteral("list")});
        // The name was given in small letters and is stored in capitals, and the document type is
        // shown by its name.
        QCOMPARE(listed.out, QStringLiteral("1\tIMPORTADORA SUR\tCédula de Identidad\t12345678\t"
                                            "DECLARANTE PRUEBA\n"));
        // Document type 0 is refused with code 1; no declarant comes of it, so the codes of later
        // ones are not asserted here.
        QCOMPARE(ctl({QStringLiteral("declarant"), QStringLiteral("add"),
                      QStringLiteral("--nombre"), QStringLiteral("X"), QStringLiteral("--tipo-doc"),
                      QStringLiteral("0"), QStringLiteral("--nro-doc"), QStringLiteral("1")})
                     .code,
                 1);

        // The number decides the peers' answer: both refuse RECHAZO-2 and accept the other two.
        addImages({QStringLiteral("F-1"), QStringLiteral("RECHAZO-2"), QStringLiteral("F-3")}, 1);
        const Run dae = ctl({QStringLiteral("dae"), QStringLiteral("1"), QStringLiteral("--canal"),
                             QStringLiteral("rade")});
        // Printing the document leaves the image pending: image 1 can still be sent below.
        QCOMPARE(dae.code, 0);
        QVERIFY(dae.out.startsWith(QLatin1String("<DAE-RADE><TipoDocumento>1</TipoDocumento>")));
        QVERIFY(dae.out.contains(QLatin1String("<IdOriginal>F-1</IdOriginal>")));

        // Through RADE: the accepted image is numbered with the service's digest, the refused
        // one stays pending.
        tramidoc::salvo_ini({}, QStringLiteral("TIPO_ENVIO"), QStringLiteral("VAN"),
                            QStringLiteral("1"));
        // A script tells that not every image was numbered, and which.
        const Run rade = ctl({QStringLiteral("send"), QStringLiteral("1"), QStringLiteral("2")});
        // Code 3 means that the command ran but some images were refused, unlike 1 for a command
        // that was turned down. The 2 in the error text is the id of the refused image and not a
        // count, since just one was refused. Image 3 is not named here and stays pending for the
        // relay.
        QCOMPARE(rade.code, 3);
        QVERIFY2(rade.err.endsWith(QLatin1String("No aceptadas: 2\n")), qPrintable(rade.err));
        QCOMPARE(rade.out, QStringLiteral("1\tImagen Aceptada: RADE-F-1\n"
                                          "2\tDocumento rechazado por RADE\n"));
        QCOMPARE(ctl({QStringLiteral("note"), QStringLiteral("1")}).out,
                 QStringLiteral("Numerada Rade OK\n"));
        const Run again = ctl({QStringLiteral("send"), QStringLiteral("1")});
        // Image 1 already has its number, so a second send is turned down before any image is
        // accepted, with code 1 and not 3.
        QCOMPARE(again.code, 1);
        QVERIFY(again.err.contains(QStringLiteral("no está pendiente")));

        // Through the relay, everything still pending.
        tramidoc::salvo_ini({}, QStringLiteral("TIPO_ENVIO"), QStringLiteral("VAN"),
                            QStringLiteral("2"));
        const Run ws = ctl({QStringLiteral("send"), QStringLiteral("--todas")});
        QCOMPARE(ws.code, 3);
        QVERIFY2(ws.err.endsWith(QLatin1String("No aceptadas: 2\n")), qPrintable(ws.err));
        // Image 1 is missing because RADE numbered it. Image 2 appears again: a refusal in one
        // channel does not keep it from being sent through the other.
        QCOMPARE(ws.out,
                 QStringLiteral("2\tDocumento rechazado: imagen ilegible - Escanee a 200 dpi\n"
                                "3\tImagen Aceptada: DNA-F-3\n"));
        QCOMPARE(ctl({QStringLiteral("note"), QStringLiteral("3")}).out,
                 QStringLiteral("Numerada DNA OK\n"));

        // Taking the number away also clears the note, which is then printed as an empty line. The
        // image has to be pending again before a number can be given by hand.
        QCOMPARE(ctl({QStringLiteral("unnumber"), QStringLiteral("3")}).code, 0);
        QCOMPARE(ctl({QStringLiteral("note"), QStringLiteral("3")}).out, QStringLiteral("\n"));
        QCOMPARE(ctl({QStringLiteral("number"), QStringLiteral("3"), QStringLiteral("777")}).code,
                 0);
        QCOMPARE(ctl({QStringLiteral("note"), QStringLiteral("3")}).out,
                 QStringLiteral("Numerada Manualmente\n"));
        // A number given by hand takes the image out of the pending ones just as an accepted send
        // does.
        QCOMPARE(ctl({QStringLiteral("send"), QStringLiteral("3")}).code, 1);
    }

    // --todas leaves what nobody looked at, saying so, unless told; an id named is sent.
    void unreviewedWaitForAPerson()
    {
        // The relay is still the channel set by the test before. A send with --todas may also take
        // images that earlier tests left pending, so the checks look for the row of this id and
        // leave the exit codes alone.
        const QString id = QString::number(addImages({QStringLiteral("F-8")}, 1, true));
        // 0 is what addImages() returns when no session opened.
        QVERIFY(id != QLatin1String("0"));
        const Run skipped = ctl({QStringLiteral("send"), QStringLiteral("--todas")});
        QVERIFY2(skipped.err.contains(QStringLiteral("Documento ") + id +
                                      QStringLiteral(" por revisar: no se envía")),
                 qPrintable(skipped.err));
        // Result rows start with the id and a tab, while the message on the error output names the
        // id in another form; this check is about the row.
        QVERIFY(!skipped.out.contains(id + QLatin1Char('\t')));
        const Run sent = ctl(
            {QStringLiteral("send"), QStringLiteral("--todas"), QStringLiteral("--por-revisar")});
        QVERIFY2(sent.out.contains(id + QStringLiteral("\tImagen Aceptada")), qPrintable(sent.out));
    }

    // The peers form the customs number from a prefix and the image's own number, so PDF-RADE
    // becomes RADE-PDF-RADE. `offset` keeps the rows apart twice: it moves the block on the page
    // and is added to the declarant's document number, giving 44556600 and 44556660.
    void importedPdfIsSentAndNumbered_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("customsNumber");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("withDigest");
        QTest::addColumn<int>("offset");
        QTest::newRow("rade") << QStringLiteral("1") << QStringLiteral("PDF-RADE")
                              << QStringLiteral("RADE-PDF-RADE")
                              << QStringLiteral("Numerada Rade OK") << true << 0;
        // The relay's answer carries no digest.
        QTest::newRow("ws dna") << QStringLiteral("2") << QStringLiteral("PDF-DNA")
                                << QStringLiteral("DNA-PDF-DNA")
                                << QStringLiteral("Numerada DNA OK") << false << 60;
    }

    // Everything through the command line: settings, declarant, a PDF imported by the import
    // rules, the send, and the image out of the pending folder into the numbered one.
    void importedPdfIsSentAndNumbered()
    {
        QFETCH(QString, channel);
        QFETCH(QString, number);
        QFETCH(QString, customsNumber);
        QFETCH(QString, note);
        QFETCH(bool, withDigest);
        QFETCH(int, offset);

        // Keys and values alternate. The page checks at the end, one bit per pixel and 200 dpi, go
        // with the two import settings; the third picks the row's channel.
        const QStringList settings{QStringLiteral("IMPORTACION/COLOR"),      QStringLiteral("2"),
                                   QStringLiteral("IMPORTACION/RESOLUCION"), QStringLiteral("1"),
                                   QStringLiteral("TIPO_ENVIO/VAN"),         channel};
        // Steps over pairs, so the list has to keep an even length.
        for (int i = 0; i < settings.size(); i += 2) {
            QCOMPARE(ctl({QStringLiteral("config"), QStringLiteral("set"), settings.at(i),
                          settings.at(i + 1)})
                         .code,
                     0);
        }
        // The declarant's own certificate, taken into the personal store by the command line.
        const QString signature = QStringLiteral("DESPACHANTE ") + number;
        // The subject contains the row's number, so finding it in the certificate list proves that
        // this row's file was imported and not the one of a row before.
        const QString p12 =
            env_->writeFile(number + QStringLiteral(".p12"),
                            tramidoc::test::TestCertificates::signingIdentity(signature));
        QCOMPARE(ctl({QStringLiteral("cert"), QStringLiteral("import"), p12}).code, 0);
        QVERIFY(ctl({QStringLiteral("cert"), QStringLiteral("list")}).out.contains(signature));
        const Run declarant =
            ctl({QStringLiteral("declarant"), QStringLiteral("add"), QStringLiteral("--nombre"),
                 QStringLiteral("despachante ") + number, QStringLiteral("--tipo-doc"),
                 QStringLiteral("1"), QStringLiteral("--nro-doc"),
                 QString::number(44556600 + offset), QStringLiteral("--cert"), signature});
        QCOMPARE(declarant.code, 0);

        const QString pdf = writePdf(number, offset);
        QVERIFY(!pdf.isEmpty());
        const Run imported =
            ctl({QStringLiteral("import"), pdf, QStringLiteral("--tipo"), QStringLiteral("1"),
                 QStringLiteral("--numero"), number, QStringLiteral("--fecha"),
                 QStringLiteral("15/03/2024"), QStringLiteral("--pais"), QStringLiteral("858"),
                 QStringLiteral("--declarante"), declarant.out.trimmed()});
        // The command prints the new image's id, which the rest of the test uses to follow it.
        QCOMPARE(imported.code, 0);
        const QString id = imported.out.trimmed();
        // Folder 1 holds the pending images and folder 4 the numbered ones; the same two checks
        // are repeated the other way round after the send.
        QVERIFY(listed(1, id));
        QVERIFY(!listed(4, id));

        // What the RADE service digests: the image as the document carries it.
        const Run dae =
            ctl({QStringLiteral("dae"), id, QStringLiteral("--canal"), QStringLiteral("rade")});
        const auto content =
            QRegularExpression(QStringLiteral("<ContenidoBase64>([^<]*)<")).match(dae.out);
        // Without this check a missing element would go on as an empty text, whose digest is a
        // well-formed value too.
        QVERIFY(content.hasMatch());
        // The digest is taken over the decoded bytes and not over the Base64 text, and written in
        // lower-case hexadecimal, the form the catalogue stores. It is computed here, apart from
        // the program, so that the stored value is compared with something independent.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::fromBase64(content.captured(1).toLatin1()),
                                     QCryptographicHash::Md5)
                .toHex());

        const Run sent = ctl({QStringLiteral("send"), id});
        QCOMPARE(sent.code, 0);
        QCOMPARE(sent.out,
                 id + QStringLiteral("\tImagen Aceptada: ") + customsNumber + QLatin1Char('\n'));
        QCOMPARE(ctl({QStringLiteral("note"), id}).out, note + QLatin1Char('\n'));
        QVERIFY(!listed(1, id));
        QVERIFY(listed(4, id));

        // The catalogue row, as any program reads it.
        const auto session = tramidoc::ProgramSession::open({});
        // Opened after the commands have ended, so it reads what they stored and not a state kept
        // in this process.
        QVERIFY(session);
        tramidoc::TImagen& image = session->document().document;
        QVERIFY(image.cargar_de_base(id.toLongLong()));
        QCOMPARE(image.numero_img, customsNumber);
        // For the relay the expected value is an empty text: a digest left there would be wrong as
        // well.
        QCOMPARE(image.md5, withDigest ? digest : QString());
        QCOMPARE(image.Paginas.count(), 1);
        const tramidoc::TPaginaImagen& page = image.Paginas.get_item(0);
        // One bit per pixel: the page was turned to black and white on import.
        QCOMPARE(page.image().depth(), 1);
        QCOMPARE(page.Params.DpiX, 200);
        QCOMPARE(page.Params.DpiY, 200);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed; QImage works without one.
QTEST_GUILESS_MAIN(TestCtlCustoms)
#include "test_ctl_customs.moc"
