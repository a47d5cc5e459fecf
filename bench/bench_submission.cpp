// A batch of stored images signed and sent to the loopback RADE service, per image: the
// submission batch against the xmlsec1 tool signing the same documents and curl posting them.
#include "catalogue/configuration.h"
#include "common/settings_store.h"
#include "customs/customs_documents.h"
#include "customs/declarants.h"
#include "customs/soap_dna.h"
#include "customs/submission_batch.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "document/document_record.h"
#include "loopback_peer.h"
#include "raster/document_pages.h"
#include "run_benchmarks.h"
#include "signing/certificate.h"
#include "signing/xml_signer.h"
#include "support/engine_database.h"
#include "support/recording_notifier.h"
#include "support/session_factory.h"
#include "support/test_certificates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace tramidoc;

namespace {

// The fixture stores this many images, so each list it prepares holds as many entries, and
// allAccepted compares a whole pass against the same number.
constexpr int kImages = 100;
// One name ties three things together: the identity file made for the test, the declarant's
// certificado and the LoadByCommonName lookup. They must match for the signing key to be found.
const QString kSignerName = QStringLiteral("DECLARANTE PRUEBA");

// An A4 page at 200 dpi, 1 bit, with lines of "words" as a typed invoice has.
TPaginaImagen a4Page()
{
    // A4 in pixels: 210 mm / 25.4 x 200 = 1654 and 297 mm / 25.4 x 200 = 2339, rounded.
    QImage gray(1654, 2339, QImage::Format_Grayscale8);
    gray.fill(255);
    for (int line = 0; line < 60; ++line) {
        // The last line starts at 150 + 59 x 34 = 2156 and its words end by 2174, inside the 2339
        // rows.
        const int top = 150 + line * 34;
        for (int word = 0; word < 14; ++word) {
            const int left = 150 + word * 96;
            // Widths vary from 40 to 84, below the 96-pixel step, so at least 12 white pixels part
            // the words. The last word starts at 150 + 13 x 96 = 1398 and ends by 1482, inside the
            // 1654 columns that setPixel may touch.
            const int width = 40 + (line * 7 + word * 13) % 45;
            for (int y = top; y < top + 18; ++y) {
                for (int x = left; x < left + width; ++x) {
                    gray.setPixel(x, y, 0);
                }
            }
        }
    }
    TPaginaImagen page;
    // The drawing holds nothing but 0 and 255, so the threshold conversion to 1 bit keeps the word
    // blocks exact and adds no dither pattern.
    page.setImage(normalizeRaster(gray.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)));
    page.Params.DpiX = 200;
    page.Params.DpiY = 200;
    return page;
}

// The template xmlsec1 fills: the signature the batch makes (inclusive C14N, RSA-SHA1, one
// enveloped reference to the whole document, the certificate in KeyInfo).
const QString kSignatureTemplate = QStringLiteral(
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
    "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
    "<Reference URI=\"\"><Transforms>"
    "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
    "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
    "<DigestValue/></Reference></SignedInfo><SignatureValue/>"
    "<KeyInfo><X509Data><X509Certificate/></X509Data></KeyInfo></Signature>");

// What the benchmarks share, built once through fixture(). The constructor does the slow
// preparation outside the timed loops. The batch works on the database rows, the others on the
// prepared lists, so no benchmark depends on another having run first.
struct Fixture {
    test::RecordingNotifier notifier;
    std::unique_ptr<test::EngineDatabases> engine;
    std::unique_ptr<test::LoopbackPeer> rade;
    QString caFile;
    // Path of the PKCS#12 file, which the xmlsec1 tool is given directly.
    QString identity;
    QString work;
    QString url;
    // Unsigned documents, in the order the images were stored; templates holds the paths of the
    // same documents with an empty signature added.
    std::vector<QString> documents;
    std::vector<QString> templates;
    std::vector<QByteArray> envelopes; // signed, as the batch posts them
    std::vector<QString> envelopeFiles;

    // Declared last and therefore destroyed first, while the peer and the database engine it was
    // set up with still exist.
    std::unique_ptr<ProgramSession> session;

    // The steps depend on one another: the engine gives the environment, the environment the
    // folders, the certificates the peer, and the peer's port the address in the settings. Any
    // failure throws, since no time measured on a half-built fixture would mean anything.
    Fixture()
    {
        engine = std::make_unique<test::EngineDatabases>();
        if (!engine->start()) {
            throw std::runtime_error(engine->error().toStdString());
        }
        test::IsolatedEnvironment& env = engine->environment();
        const QString peers = env.path(QStringLiteral("peers"));
        work = env.path(QStringLiteral("tool"));
        QDir().mkpath(peers);
        QDir().mkpath(work);
        const auto certificates = test::ServerCertificates::make(peers);
        if (!certificates.failure.isEmpty()) {
            throw std::runtime_error(certificates.failure.toStdString());
        }
        caFile = certificates.caFile;
        rade = std::make_unique<test::LoopbackPeer>(
            QStringLiteral("loopback_web.py"),
            QStringList{QStringLiteral("rade"), certificates.serverCertificate,
                        certificates.serverKey, peers + QStringLiteral("/rade.log")});
        // Port 0 means the peer did not come up; its own failure text goes into the exception.
        if (rade->port() == 0) {
            throw std::runtime_error(rade->failure().toStdString());
        }
        // The port is known once the peer is running, so the address cannot be a constant.
        url = QStringLiteral("https://127.0.0.1:%1").arg(rade->port());
        // The batch is handed no address by the benchmark, so the service and its authority file
        // go into the settings before the session and any batch are made.
        salvo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("RADE_URL"), url);
        salvo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("CA_FILE"), caFile);
        identity = env.writeFile(QStringLiteral("data/Norvalia/certificados/firma.p12"),
                                 test::TestCertificates::signingIdentity(kSignerName));

        // Two separate connections, both moved into the session, which owns them from then on.
        auto db = std::make_unique<DBConn>();
        auto reference = std::make_unique<DBConn>();
        if (!engine->connectFresh(*db) || !engine->connectFresh(*reference)) {
            throw std::runtime_error("no database");
        }
        session = test::sessionOn(std::move(db), std::move(reference),
                                  env.path(QStringLiteral("imagenes")));
        session->catalogue().configuration.rade = 1;
        TImagen& image = session->document().document;
        __declarantes_imagen& declarants = session->customs().declarants;
        declarants.inicializo();
        declarants.nombre = QStringLiteral("IMPORTADORA SUR");
        declarants.tipo_doc = 1;
        declarants.nro_doc = QStringLiteral("12345678");
        declarants.certificado = kSignerName;
        // Stored before the images, because each of them refers to the declarant through its
        // codigo.
        declarants.salvo();

        const TPaginaImagen page = a4Page();
        // DAE() below is given no image: it works from the one handed over here. That is why the
        // loop refills this same object instead of making a new one for each pass.
        CustomsDocuments customsDocuments(image, declarants, session->references().scanTypes);
        for (int i = 0; i < kImages; ++i) {
            image.inicializo();
            image.numero = QStringLiteral("F-%1").arg(i + 1);
            image.tipo = 1;
            image.pais = 858;
            image.fecha = QDate(2024, 3, 15);
            image.declarante = declarants.codigo;
            image.Paginas.add(page);
            image.salvar();
            // The tool's side gets the very document the batch builds, ready before the clock.
            if (!image.cargar_de_base(image.id)) {
                throw std::runtime_error("stored image not read back");
            }
            const QString dae = customsDocuments.DAE(QString(), QString());
            documents.push_back(dae);
            const QString templateFile = QDir(work).filePath(QStringLiteral("dae%1.xml").arg(i));
            QFile file(templateFile);
            // The replacement works on a copy, so the entry in documents stays unsigned. The
            // signature goes just before the closing root tag, inside the element it signs, as the
            // enveloped transform requires. A failed write returns -1, hence the test below zero.
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(QString(dae)
                               .replace(QStringLiteral("</DAE-RADE>"),
                                        kSignatureTemplate + QStringLiteral("</DAE-RADE>"))
                               .toLatin1()) < 0) {
                throw std::runtime_error("template not written");
            }
            templates.push_back(templateFile);
        }
        const CustomsArea customs = session->customs();
        // The certificate must be loaded before the signer takes it. The signing benchmark calls
        // the session's signer without assigning one again, so it relies on this step.
        customs.certificate.LoadByCommonName(kSignerName);
        customs.signer.AssignX509Certificate(customs.certificate, true, false);
        for (const QString& dae : documents) {
            // The same bytes, final line break included, are kept in memory for the program's
            // client and written to a file for curl.
            envelopes.push_back(
                TX509Signer::create_ENV_RADE(customs.signer.SignXml(dae)).toLatin1() + "\r\n");
            // Numbered by the files already listed, so from sobre0.xml to sobre99.xml. The
            // unnumbered sobre.xml that xmlsecAndCurl rewrites does not touch them.
            envelopeFiles.push_back(
                QDir(work).filePath(QStringLiteral("sobre%1.xml").arg(envelopeFiles.size())));
            QFile file(envelopeFiles.back());
            if (!file.open(QIODevice::WriteOnly) || file.write(envelopes.back()) < 0) {
                throw std::runtime_error("envelope not written");
            }
        }
    }

    [[nodiscard]] SubmissionObjects objects() const { return session->submissionObjects(); }

    // Every image pending again, as before its first sending.
    void makePending() const
    {
        TImpQuery q(session->catalogue().connection);
        // There is no where clause: the table holds just the fixture's images, and every one must
        // lose its number, error, digest and dates. Otherwise a second iteration would start from
        // rows the first had already sent.
        q.SQL() << QStringLiteral("update SCAN0002 set numero_img='', MSGError='', MD5='', "
                                  "Enviado='19000101', Recibido='19000101'");
        q.ExecSQL();
    }
};

Fixture& fixture()
{
    // Built on the first call, which each benchmark makes before its timing loop. If the
    // constructor throws, the static stays unbuilt and the next call tries again.
    static Fixture made;
    return made;
}

// The rate flag multiplies 100 by the iterations and divides by the elapsed time; the invert flag
// turns that into seconds per image. Three iterations taking 1.5 s in all give 1.5 / 300 = 0.005,
// that is 5 ms an image.
void perImage(benchmark::State& state)
{
    state.counters[QStringLiteral("per_image").toStdString()] = benchmark::Counter(
        kImages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every run must have all its images accepted, or its time means nothing.
bool allAccepted(benchmark::State& state, int accepted)
{
    benchmark::DoNotOptimize(accepted);
    if (accepted != kImages) {
        // SkipWithError records the failure but does not leave the caller's loop; the false result
        // tells the caller to break.
        state.SkipWithError("not every image was accepted");
        return false;
    }
    return true;
}

// The service's result travels as escaped XML inside the answer, so the search is for the entities
// as text, not for tags. An empty answer counts as not accepted.
bool acceptedByRade(const QString& answer)
{
    return answer.contains(QLatin1String("&lt;ErrorId&gt;0&lt;/ErrorId&gt;"));
}

// The batch as the submission window runs it: load, build, sign, post, number, for each row.
void submissionBatch(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // Resetting the rows, listing them and ticking them stay off the clock. The reset comes
        // before cargo_form so that the list is read from pending rows.
        state.PauseTiming();
        f.makePending();
        SubmissionBatch batch(f.objects());
        batch.cargo_form();
        for (SubmissionRow& row : batch.lista) {
            row.ticked = true;
        }
        state.ResumeTiming();
        int accepted = 0;
        // Called with a row as its status changes hands; the count goes by how the status begins,
        // so whatever follows those words does not matter. The total is read as soon as
        // enviarClick returns.
        batch.enviarClick([&accepted](int, const SubmissionRow& row) {
            accepted += row.status.startsWith(QLatin1String("Imagen Aceptada")) ? 1 : 0;
        });
        if (!allAccepted(state, accepted)) {
            break;
        }
    }
    perImage(state);
}
// Wall time is used because much of the work happens in other processes, whose processor time
// would not show in this one's.
BENCHMARK(submissionBatch)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The signing alone, each document as the batch signs it (the signature checked before it is
// given).
void signing(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // The sizes are added up and handed to DoNotOptimize so that the signing cannot be dropped
        // as unused work.
        qsizetype total = 0;
        for (const QString& document : f.documents) {
            total += f.session->customs().signer.SignXml(document).size();
        }
        benchmark::DoNotOptimize(total);
    }
    perImage(state);
}
BENCHMARK(signing)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The posting alone: the signed envelopes through the batch's client, one connection kept.
void posting(benchmark::State& state)
{
    Fixture& f = fixture();
    THttpsClient client;
    // The same address and path that curlPost uses, so both clients reach the same service.
    const QString endpoint = f.url + QString(SubmissionBatch::kRadePath);
    for (auto _ : state) {
        int accepted = 0;
        for (const QByteArray& envelope : f.envelopes) {
            accepted += acceptedByRade(client.Post(endpoint, envelope)) ? 1 : 0;
        }
        if (!allAccepted(state, accepted)) {
            break;
        }
    }
    perImage(state);
}
BENCHMARK(posting)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Runs a tool; its standard output, or an exception with its error.
QByteArray tool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // False also when the program cannot start or runs past two minutes; the exit code is looked
    // at after a normal wait. Arguments go as a list without a shell, so paths need no quoting.
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        const QString failure =
            program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError());
        throw std::runtime_error(failure.toStdString());
    }
    return process.readAllStandardOutput();
}

QByteArray curlPost(const Fixture& f, const QString& envelope)
{
    // With --fail an HTTP error status gives a non-zero exit, which tool() turns into an
    // exception; -sS hides the progress meter but keeps the error text for it. The @ makes curl
    // read the body from the file, and --data-binary sends its line breaks unchanged.
    return tool(QStringLiteral("curl"),
                {QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("--cacert"),
                 f.caFile, QStringLiteral("-H"),
                 QStringLiteral("Content-Type: text/xml;charset=ISO-8859-1"),
                 QStringLiteral("--data-binary"), QLatin1Char('@') + envelope,
                 f.url + QString(SubmissionBatch::kRadePath)});
}

// The xmlsec1 tool signing one template into `signedFile`.
void xmlsecSign(const Fixture& f, const QString& templateFile, const QString& signedFile)
{
    // The signed document goes to signedFile, so the returned output is ignored; a failed signing
    // leaves through tool()'s exception.
    tool(QStringLiteral("xmlsec1"),
         {QStringLiteral("--sign"), QStringLiteral("--pkcs12"), f.identity, QStringLiteral("--pwd"),
          QString(), QStringLiteral("--output"), signedFile, templateFile});
}

// Runs `each` over `items` in every iteration, counting what customs accepted; a tool that
// fails ends the benchmark with its error.
template <typename Item, typename Each>
void overEach(benchmark::State& state, const std::vector<Item>& items, const Each& each)
{
    for (auto _ : state) {
        int accepted = 0;
        try {
            for (const Item& item : items) {
                accepted += each(item) ? 1 : 0;
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            // Leaves before the acceptance check, so the tool's own message is the one reported,
            // not a short count.
            break;
        }
        if (!allAccepted(state, accepted)) {
            break;
        }
    }
    perImage(state);
}

// The same documents signed by the xmlsec1 tool and posted by curl in the same envelope.
void xmlsecAndCurl(benchmark::State& state)
{
    Fixture& f = fixture();
    // Both files are rewritten for each document, which works because the documents are handled
    // one after another.
    const QString signedPath = QDir(f.work).filePath(QStringLiteral("firmado.xml"));
    const QString envelopePath = QDir(f.work).filePath(QStringLiteral("sobre.xml"));
    overEach(state, f.templates, [&](const QString& templateFile) {
        xmlsecSign(f, templateFile, signedPath);
        QFile signedFile(signedPath);
        if (!signedFile.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("no signed document");
        }
        QByteArray document = signedFile.readAll().trimmed();
        // The tool's output may open with an XML declaration, which is allowed only at the start
        // of a document; cutting to the root element leaves what the envelope should hold.
        document = document.mid(document.indexOf("<DAE-RADE"));
        QFile envelope(envelopePath);
        if (!envelope.open(QIODevice::WriteOnly) ||
            envelope.write(TX509Signer::create_ENV_RADE(QString::fromLatin1(document)).toLatin1() +
                           "\r\n") < 0) {
            throw std::runtime_error("no envelope");
        }
        // Closing flushes the buffered bytes. curl opens the file by name from another process and
        // could otherwise read it empty or cut short.
        envelope.close();
        return acceptedByRade(QString::fromLatin1(curlPost(f, envelopePath)));
    });
}
BENCHMARK(xmlsecAndCurl)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// curl posting the same signed envelopes, one process (and connection) each.
void curlPosting(benchmark::State& state)
{
    Fixture& f = fixture();
    overEach(state, f.envelopeFiles, [&](const QString& envelope) {
        return acceptedByRade(QString::fromLatin1(curlPost(f, envelope)));
    });
}
BENCHMARK(curlPosting)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The tool's signing alone, on the same documents.
void xmlsecSigning(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString signedPath = QDir(f.work).filePath(QStringLiteral("firmado.xml"));
    // Nothing is posted: each signing counts.
    overEach(state, f.templates, [&](const QString& templateFile) {
        // Throws when the tool fails, so the true below is reached after a successful signing and
        // a full pass counts 100.
        xmlsecSign(f, templateFile, signedPath);
        return true;
    });
}
BENCHMARK(xmlsecSigning)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The loopback peers live in the source tree.
    if (qEnvironmentVariableIsEmpty("TRAMIDOC_SOURCE_DIR")) {
        // A value already in the environment wins over the path fixed at build time. It has to be
        // set before the benchmarks run, since the fixture starts its peer during the first one.
        qputenv("TRAMIDOC_SOURCE_DIR", TRAMIDOC_SOURCE_DIR);
    }
    return tramidoc::bench::runBenchmarks(argc, argv);
}
