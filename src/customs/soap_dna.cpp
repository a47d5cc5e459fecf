/*
 * Zips a document's lines, uploads them to the relay path of their type and returns the answer
 * text. `send` does the work and lets a `TransportFailure` through; `RequestSoapDna` wraps it for
 * callers that do not want that exception. Around the upload, copies of the request and the answer
 * go to disk while a registry switch is on. The user agent set on `pag_` outlasts a call, and
 * `sent_` tells whether the last request left.
 */
#include "customs/soap_dna.h"

#include "common/clock.h"
#include "common/error.h"
#include "common/notifier.h"
#include "common/program_identity.h"
#include "common/settings_store.h"
#include "common/user_registry.h"
#include "customs/memory_zip.h"
#include "data/database_account.h"
#include "data/startup_connections.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <array>
#include <utility>

namespace tramidoc {

namespace {

const QString kSaveExchange = QStringLiteral("SAVEREQUESTWS");

QByteArray latin1Lines(const QStringList& lines)
{
    // Each line gets its own CR LF, the last one included, so "a" and "b" become six characters;
    // an empty list gives an empty text.
    QString text;
    for (const QString& line : lines) {
        text += line + QStringLiteral("\r\n");
    }
    return xmlToLatin1(text);
}

} // namespace

TSoapDNA::TSoapDNA() : base(std::make_unique<DBConn>()), pag_(std::make_unique<THttpsClient>())
{
    // A copy: the shared record keeps what the program's own connections need.
    TDBParameters parameters = ParametrosBase();
    parameters.Alias = QStringLiteral("WS");
    parameters.Username = database_account::user();
    parameters.Password = database_account::password();
    try {
        // `Cons` exists only after a successful connection, and `connected` tests just that; a
        // failed one does not stop the construction.
        if (base->Connect(parameters)) {
            Cons = std::make_unique<TImpQuery>(*base);
        }
    } catch (const std::exception&) {
        // No flow of this program uses the connection.
    }
}

TSoapDNA::~TSoapDNA() = default;

QString TSoapDNA::pathOfType(const QString& tipo)
{
    static const std::array<std::pair<const char*, const char*>, 24> paths = {{
        {"VIAJES", "/soap/asviajes.exe"},
        {"STOCK", "/soap/asStock.exe"},
        {"FACTURAS", "/soap/asDoc.exe"},
        {"SOBRE", "/soap/asSobre.exe"},
        {"RELIQUIDACION", "/soap/asReliquidacion.exe"},
        {"ORIGEN", "/soap/asOrigen.exe"},
        {"MS", "/soap/asMS.exe"},
        {"MANIF", "/soap/asManif.exe"},
        {"IMAGEN", "/soap/asImagen.exe"},
        {"CONSOLIDA", "/soap/asConsolida.exe"},
        {"CONVALIDADA", "/soap/asconvalida.exe"},
        {"DECRETO", "/soap/asdecreto.exe"},
        {"COURIER", "/soap/ascourier.exe"},
        {"AMPARO", "/soap/asamparo.exe"},
        {"DERIVADO", "/soap/asDerivado.exe"},
        {"TELEDESP", "/soap/asteledesp.exe"},
        {"DAS", "/soap/asdas.exe"},
        {"NOTIFICA", "/soap/asnotifica.exe"},
        {"TRAMITE", "/soap/astramite.exe"},
        {"CORREL", "/soap/asCorrel.exe"},
        {"FORMDUA", "/soap/asFormDua.exe"},
        {"CEDULA", "/soap/asDocIdent.exe"},
        {"DEX", "/soap/asDex.exe"},
        {"ASODUACERT", "/soap/AsAsoDuaCert.exe"},
    }};
    // The comparison is exact, so "imagen" finds nothing here; `send` upper-cases the type first.
    for (const auto& [name, path] : paths) {
        if (tipo == QLatin1String(name)) {
            return QString::fromLatin1(path);
        }
    }
    return {};
}

QString TSoapDNA::RequestSoapDna(const QString& tipo, const QStringList& Dae,
                                 const QString& username, const QString& password, bool Desa)
{
    try {
        return send(tipo, Dae, username, password, Desa);
    } catch (const TransportFailure&) { // the caller reads an empty answer
        // Callers that look at the client's status find 404 in place of whatever the failed
        // request left there.
        pag_->httpRes = 404;
        return pag_->Ss();
    }
}

QString TSoapDNA::send(QString tipo, const QStringList& Dae, QString username, QString password,
                       bool Desa)
{
    // Cleared first, so that a failure before the upload, in the copy or in the zip, reads as not
    // sent.
    sent_ = false;
    // True forces the test variant; false hands the choice to `es_desarrollo`.
    if (!Desa) {
        Desa = es_desarrollo();
    }
    username = username.trimmed();
    password = password.trimmed();
    // With either one blank the user agent stays as an earlier call left it. For "u" and "p" it
    // becomes BASIC dTpw.
    if (!username.isEmpty() && !password.isEmpty()) {
        // The relay reads the credentials from the user agent; they stay for later requests.
        pag_->UserAgent =
            QStringLiteral("BASIC ") +
            QString::fromLatin1((username + QLatin1Char(':') + password).toLatin1().toBase64());
    }
    // Done before the type is used: "imagen" gives IMAGEN_OU.xml, the entry IMAGEN.xml and the
    // path /soap/asImagen.exe, with /desa added for the test variant.
    tipo = tipo.toUpper();
    salvo_intercambio(QStringLiteral("OU"), tipo, Dae);

    MemoryZip zip;
    zip.add(tipo + QStringLiteral(".xml"), latin1Lines(Dae));
    const QByteArray archive = zip.build(Clock::now());

    QString path = pathOfType(tipo);
    QString url;
    if (!path.isEmpty()) {
        if (Desa) {
            path += QStringLiteral("/desa");
        }
        url = webservices::relayUrl() + path;
    }
    QString answer;
    try {
        answer = pag_->Upload(url, archive, tipo + QStringLiteral(".xml"));
    } catch (const TransportFailure&) {
        // Taken before the copy is written, because that write can raise `Error` and the caller
        // must still learn whether the request left.
        sent_ = pag_->requestSent();
        salvo_intercambio(QStringLiteral("IN"), tipo, QStringList{pag_->Ss()});
        throw;
    }
    sent_ = pag_->requestSent();
    salvo_intercambio(QStringLiteral("IN"), tipo, QStringList{answer});
    return answer;
}

QString TSoapDNA::exchangeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QLatin1Char('/') + program::executableFileName() + QStringLiteral("/Intercambio");
}

void TSoapDNA::salvo_intercambio(const QString& direccion, const QString& tipo,
                                 const QStringList& lista)
{
    // Read from the registry for each copy, so switching it takes effect without a restart.
    if (!guardar_intercambio()) {
        return;
    }
    const QString folder = exchangeFolder();
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder)) {
            // A folder that cannot be made is told and the exchange goes on, whereas a file that
            // cannot be written further down raises `Error` and ends it.
            mensaje_error(QStringLiteral(
                              "Se establecio guardar archivos de Intercambio y no se pudo crear ") +
                          folder);
            return;
        }
        // Requests carry the declarants' data: the owner alone reads them.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }
    // The name has no date or number, so each exchange of a type replaces the copy of the one
    // before.
    const QString fileName =
        folder + QLatin1Char('/') + tipo + QLatin1Char('_') + direccion + QStringLiteral(".xml");
    // The earlier copy stays until commit succeeds, so a failed write leaves no half file.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(latin1Lines(lista)) < 0 || !file.commit()) {
        throw Error(QStringLiteral("No se pudo escribir ") + fileName + QStringLiteral(": ") +
                    file.errorString());
    }
}

bool TSoapDNA::guardar_intercambio()
{
    UserRegistry registry;
    const QString key = settings::programKey();
    // A store that cannot be written saves nothing: the exchange is not kept.
    try {
        registry.createKey(key);
        if (!registry.valueExists(key, kSaveExchange)) {
            registry.writeInteger(key, kSaveExchange, 0);
        }
    } catch (const Error&) {
        return false;
    }
    return registry.readInteger(key, kSaveExchange).value_or(0) == 1;
}

} // namespace tramidoc
