// A batch of stored images signed and sent to the loopback RADE service, per image: the
// submission batch against the xmlsec1 tool signing the same documents and curl posting them.
#include "catalogue/configuration.h"
#include "catalogue/new_catalogue.h"
#include "common/settings_store.h"
#include "customs/customs_documents.h"
#include "customs/declarants.h"
#include "customs/soap_dna.h"
#include "customs/submission_batch.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "images/document_pages.h"
#include "images/document_record.h"
#include "images/image_store.h"
#include "loopback_peer.h"
#include "reference/countries.h"
#include "reference/document_types.h"
#include "reference/reference_database.h"
#include "signing/certificate.h"
#include "signing/xml_signer.h"
#include "support/engine_database.h"
#include "support/recording_notifier.h"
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

constexpr int kImages = 100;
const QString kFirma = QStringLiteral("DECLARANTE PRUEBA");

// An A4 page at 200 dpi, 1 bit, with lines of "words" as a typed invoice has.
TPaginaImagen paginaA4()
{
    QImage gris(1654, 2339, QImage::Format_Grayscale8);
    gris.fill(255);
    for (int linea = 0; linea < 60; ++linea) {
        const int top = 150 + linea * 34;
        for (int palabra = 0; palabra < 14; ++palabra) {
            const int left = 150 + palabra * 96;
            const int width = 40 + (linea * 7 + palabra * 13) % 45;
            for (int y = top; y < top + 18; ++y) {
                for (int x = left; x < left + width; ++x) {
                    gris.setPixel(x, y, 0);
                }
            }
        }
    }
    TPaginaImagen pagina;
    pagina.Img = normalizeRaster(gris.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
    pagina.Params.DpiX = 200;
    pagina.Params.DpiY = 200;
    return pagina;
}

// The template xmlsec1 fills: the signature the batch makes (inclusive C14N, RSA-SHA1, one
// enveloped reference to the whole document, the certificate in KeyInfo).
const QString kPlantilla = QStringLiteral(
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
    "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
    "<Reference URI=\"\"><Transforms>"
    "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
    "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
    "<DigestValue/></Reference></SignedInfo><SignatureValue/>"
    "<KeyInfo><X509Data><X509Certificate/></X509Data></KeyInfo></Signature>");

struct Fixture {
    test::RecordingNotifier notifier;
    std::unique_ptr<test::EngineDatabases> engine;
    std::unique_ptr<test::LoopbackPeer> rade;
    QString caFile;
    QString identity;
    QString work;
    QString url;
    std::vector<QString> documentos;
    std::vector<QString> plantillas;
    std::vector<QByteArray> sobres; // signed, as the batch posts them
    std::vector<QString> archivosSobre;

    std::unique_ptr<DBConn> db;
    std::unique_ptr<DBConn> aduana;
    std::unique_ptr<__config> config;
    std::unique_ptr<TImagen> imagen;
    std::unique_ptr<__declarantes_imagen> declarantes;
    std::unique_ptr<__tipo_doc_scan> tipos;
    std::unique_ptr<TPaises> paises;
    std::unique_ptr<TX509Certificate> certificado;
    std::unique_ptr<TX509Signer> firmador;
    std::unique_ptr<TSoapDNA> soap;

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
        if (rade->port() == 0) {
            throw std::runtime_error(rade->failure().toStdString());
        }
        url = QStringLiteral("https://127.0.0.1:%1").arg(rade->port());
        salvo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("RADE_URL"), url);
        salvo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("CA_FILE"), caFile);
        identity = env.writeFile(QStringLiteral("data/Norvalia/certificados/firma.p12"),
                                 test::TestCertificates::signingIdentity(kFirma));

        db = std::make_unique<DBConn>();
        aduana = std::make_unique<DBConn>();
        if (!engine->connectFresh(*db) || !engine->connectFresh(*aduana)) {
            throw std::runtime_error("no database");
        }
        const QString imagenes = env.path(QStringLiteral("imagenes"));
        QDir().mkpath(imagenes);
        createCatalogue(*db, imagenes);
        createReferenceDatabase(*aduana);
        config = std::make_unique<__config>(*db);
        config->cargar();
        config->tipo_store = static_cast<int>(ImageStoreKind::Directory);
        config->directorio = imagenes;
        config->rade = 1;
        imagen = std::make_unique<TImagen>(*db, *config);
        declarantes = std::make_unique<__declarantes_imagen>(*db);
        tipos = std::make_unique<__tipo_doc_scan>(*aduana);
        paises = std::make_unique<TPaises>(*aduana);
        certificado = std::make_unique<TX509Certificate>();
        firmador = std::make_unique<TX509Signer>();
        soap = std::make_unique<TSoapDNA>();

        declarantes->inicializo();
        declarantes->nombre = QStringLiteral("IMPORTADORA SUR");
        declarantes->tipo_doc = 1;
        declarantes->nro_doc = QStringLiteral("12345678");
        declarantes->certificado = kFirma;
        declarantes->salvo();

        const TPaginaImagen pagina = paginaA4();
        CustomsDocuments dna(*imagen, *declarantes, *tipos);
        for (int i = 0; i < kImages; ++i) {
            imagen->inicializo();
            imagen->numero = QStringLiteral("F-%1").arg(i + 1);
            imagen->tipo = 1;
            imagen->pais = 858;
            imagen->fecha = QDate(2024, 3, 15);
            imagen->declarante = declarantes->codigo;
            imagen->Paginas.add(pagina);
            imagen->salvar();
            // The tool's side gets the very document the batch builds, ready before the clock.
            if (!imagen->cargar_de_base(imagen->id)) {
                throw std::runtime_error("stored image not read back");
            }
            const QString dae = dna.DAE(QString(), QString());
            documentos.push_back(dae);
            const QString plantilla = QDir(work).filePath(QStringLiteral("dae%1.xml").arg(i));
            QFile file(plantilla);
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(QString(dae)
                               .replace(QStringLiteral("</DAE-RADE>"),
                                        kPlantilla + QStringLiteral("</DAE-RADE>"))
                               .toLatin1()) < 0) {
                throw std::runtime_error("template not written");
            }
            plantillas.push_back(plantilla);
        }
        certificado->LoadByCommonName(kFirma);
        firmador->AssignX509Certificate(*certificado, true, false);
        for (const QString& dae : documentos) {
            sobres.push_back(TX509Signer::create_ENV_RADE(firmador->SignXml(dae)).toLatin1() +
                             "\r\n");
            archivosSobre.push_back(
                QDir(work).filePath(QStringLiteral("sobre%1.xml").arg(archivosSobre.size())));
            QFile file(archivosSobre.back());
            if (!file.open(QIODevice::WriteOnly) || file.write(sobres.back()) < 0) {
                throw std::runtime_error("envelope not written");
            }
        }
    }

    [[nodiscard]] SubmissionObjects objetos() const
    {
        return {*imagen, *declarantes, *certificado, *firmador, *soap, *tipos, *paises, *config};
    }

    // Every image pending again, as before its first sending.
    void pendientes() const
    {
        TImpQuery q(*db);
        q.SQL() << QStringLiteral("update SCAN0002 set numero_img='', MSGError='', MD5='', "
                                  "Enviado='19000101', Recibido='19000101'");
        q.ExecSQL();
    }
};

Fixture& fixture()
{
    static Fixture made;
    return made;
}

void perImage(benchmark::State& state)
{
    state.counters[QStringLiteral("per_image").toStdString()] = benchmark::Counter(
        kImages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every run must have all its images accepted, or its time means nothing.
bool allAccepted(benchmark::State& state, int aceptadas)
{
    benchmark::DoNotOptimize(aceptadas);
    if (aceptadas != kImages) {
        state.SkipWithError("not every image was accepted");
        return false;
    }
    return true;
}

bool acceptedByRade(const QString& answer)
{
    return answer.contains(QLatin1String("&lt;ErrorId&gt;0&lt;/ErrorId&gt;"));
}

// The batch as the submission window runs it: load, build, sign, post, number, for each row.
void submissionBatch(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.pendientes();
        Tenvio_imagenes envio(f.objetos());
        envio.cargo_form();
        for (SubmissionRow& fila : envio.lista) {
            fila.ticked = true;
        }
        state.ResumeTiming();
        int aceptadas = 0;
        envio.enviarClick([&aceptadas](int, const SubmissionRow& fila) {
            aceptadas += fila.status.startsWith(QLatin1String("Imagen Aceptada")) ? 1 : 0;
        });
        if (!allAccepted(state, aceptadas)) {
            break;
        }
    }
    perImage(state);
}
BENCHMARK(submissionBatch)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The signing alone, each document as the batch signs it (the signature checked before it is
// given).
void signing(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        qsizetype total = 0;
        for (const QString& documento : f.documentos) {
            total += f.firmador->SignXml(documento).size();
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
    THttpsClient cliente;
    const QString endpoint = f.url + QString(Tenvio_imagenes::kRadePath);
    for (auto _ : state) {
        int aceptadas = 0;
        for (const QByteArray& sobre : f.sobres) {
            aceptadas += acceptedByRade(cliente.Post(endpoint, sobre)) ? 1 : 0;
        }
        if (!allAccepted(state, aceptadas)) {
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
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        const QString failure =
            program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError());
        throw std::runtime_error(failure.toStdString());
    }
    return process.readAllStandardOutput();
}

QByteArray curlPost(const Fixture& f, const QString& sobre)
{
    return tool(QStringLiteral("curl"),
                {QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("--cacert"),
                 f.caFile, QStringLiteral("-H"),
                 QStringLiteral("Content-Type: text/xml;charset=ISO-8859-1"),
                 QStringLiteral("--data-binary"), QLatin1Char('@') + sobre,
                 f.url + QString(Tenvio_imagenes::kRadePath)});
}

// The xmlsec1 tool signing one template into `firmado`.
void xmlsecSign(const Fixture& f, const QString& plantilla, const QString& firmado)
{
    tool(QStringLiteral("xmlsec1"),
         {QStringLiteral("--sign"), QStringLiteral("--pkcs12"), f.identity, QStringLiteral("--pwd"),
          QString(), QStringLiteral("--output"), firmado, plantilla});
}

// The same documents signed by the xmlsec1 tool and posted by curl in the same envelope.
void xmlsecAndCurl(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString firmado = QDir(f.work).filePath(QStringLiteral("firmado.xml"));
    const QString sobre = QDir(f.work).filePath(QStringLiteral("sobre.xml"));
    for (auto _ : state) {
        int aceptadas = 0;
        try {
            for (const QString& plantilla : f.plantillas) {
                xmlsecSign(f, plantilla, firmado);
                QFile signedFile(firmado);
                if (!signedFile.open(QIODevice::ReadOnly)) {
                    throw std::runtime_error("no signed document");
                }
                QByteArray documento = signedFile.readAll().trimmed();
                documento = documento.mid(documento.indexOf("<DAE-RADE"));
                QFile envelope(sobre);
                if (!envelope.open(QIODevice::WriteOnly) ||
                    envelope.write(
                        TX509Signer::create_ENV_RADE(QString::fromLatin1(documento)).toLatin1() +
                        "\r\n") < 0) {
                    throw std::runtime_error("no envelope");
                }
                envelope.close();
                const QByteArray answer = curlPost(f, sobre);
                aceptadas += acceptedByRade(QString::fromLatin1(answer)) ? 1 : 0;
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        if (!allAccepted(state, aceptadas)) {
            break;
        }
    }
    perImage(state);
}
BENCHMARK(xmlsecAndCurl)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// curl posting the same signed envelopes, one process (and connection) each.
void curlPosting(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        int aceptadas = 0;
        try {
            for (const QString& sobre : f.archivosSobre) {
                aceptadas += acceptedByRade(QString::fromLatin1(curlPost(f, sobre))) ? 1 : 0;
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        if (!allAccepted(state, aceptadas)) {
            break;
        }
    }
    perImage(state);
}
BENCHMARK(curlPosting)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The tool's signing alone, on the same documents.
void xmlsecSigning(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString firmado = QDir(f.work).filePath(QStringLiteral("firmado.xml"));
    for (auto _ : state) {
        try {
            for (const QString& plantilla : f.plantillas) {
                xmlsecSign(f, plantilla, firmado);
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    perImage(state);
}
BENCHMARK(xmlsecSigning)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The loopback peers live in the source tree.
    if (qEnvironmentVariableIsEmpty("TRAMIDOC_SOURCE_DIR")) {
        qputenv("TRAMIDOC_SOURCE_DIR", TRAMIDOC_SOURCE_DIR);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
