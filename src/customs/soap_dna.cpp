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

const QString kGuardarIntercambio = QStringLiteral("SAVEREQUESTWS");

QByteArray lineasIso(const QStringList& lineas)
{
    QString text;
    for (const QString& linea : lineas) {
        text += linea + QStringLiteral("\r\n");
    }
    return xmlToLatin1(text);
}

} // namespace

TSoapDNA::TSoapDNA() : base(std::make_unique<DBConn>()), pag_(std::make_unique<THttpsClient>())
{
    // A copy: the shared record keeps what the program's own connections need.
    TDBParameters parametros = ParametrosBase();
    parametros.Alias = QStringLiteral("WS");
    parametros.Username = database_account::user();
    parametros.Password = database_account::password();
    try {
        if (base->Connect(parametros)) {
            Cons = std::make_unique<TImpQuery>(*base);
        }
    } catch (const std::exception&) {
        // No flow of this program uses the connection.
    }
}

TSoapDNA::~TSoapDNA() = default;

QString TSoapDNA::rutaDeTipo(const QString& tipo)
{
    static const std::array<std::pair<const char*, const char*>, 24> rutas = {{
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
    for (const auto& [nombre, ruta] : rutas) {
        if (tipo == QLatin1String(nombre)) {
            return QString::fromLatin1(ruta);
        }
    }
    return {};
}

QString TSoapDNA::RequestSoapDna(QString tipo, const QStringList& Dae, QString username,
                                 QString password, bool Desa)
{
    enviada_ = false;
    if (!Desa) {
        Desa = es_desarrollo();
    }
    username = username.trimmed();
    password = password.trimmed();
    if (!username.isEmpty() && !password.isEmpty()) {
        // The relay reads the credentials from the user agent; they stay for later requests.
        pag_->UserAgent =
            QStringLiteral("BASIC ") +
            QString::fromLatin1((username + QLatin1Char(':') + password).toLatin1().toBase64());
    }
    tipo = tipo.toUpper();
    salvo_intercambio(QStringLiteral("OU"), tipo, Dae);

    MemoryZip zip;
    zip.agrego(tipo + QStringLiteral(".xml"), lineasIso(Dae));
    const QByteArray archivo = zip.armo(Clock::now());

    QString ruta = rutaDeTipo(tipo);
    QString direccion;
    if (!ruta.isEmpty()) {
        if (Desa) {
            ruta += QStringLiteral("/desa");
        }
        direccion = webservices::urlRelay() + ruta;
    }
    const QString respuesta = pag_->PostFile(direccion, archivo, tipo + QStringLiteral(".xml"));
    enviada_ = pag_->solicitudEnviada();
    salvo_intercambio(QStringLiteral("IN"), tipo, QStringList{respuesta});
    return respuesta;
}

QString TSoapDNA::carpetaIntercambio()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QLatin1Char('/') + program::executableFileName() + QStringLiteral("/Intercambio");
}

void TSoapDNA::salvo_intercambio(const QString& direccion, const QString& tipo,
                                 const QStringList& lista)
{
    if (!guardar_intercambio()) {
        return;
    }
    const QString carpeta = carpetaIntercambio();
    if (!QDir(carpeta).exists()) {
        if (!QDir().mkpath(carpeta)) {
            mensaje_error(QStringLiteral(
                              "Se establecio guardar archivos de Intercambio y no se pudo crear ") +
                          carpeta);
            return;
        }
        // Requests carry the declarants' data: the owner alone reads them.
        QFile::setPermissions(carpeta, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
    }
    const QString nombre =
        carpeta + QLatin1Char('/') + tipo + QLatin1Char('_') + direccion + QStringLiteral(".xml");
    QSaveFile file(nombre);
    if (!file.open(QIODevice::WriteOnly) || file.write(lineasIso(lista)) < 0 || !file.commit()) {
        throw Error(QStringLiteral("No se pudo escribir ") + nombre + QStringLiteral(": ") +
                    file.errorString());
    }
}

bool TSoapDNA::guardar_intercambio()
{
    UserRegistry registro;
    const QString clave = settings::programKey();
    if (!registro.createKey(clave)) {
        return false;
    }
    if (!registro.valueExists(clave, kGuardarIntercambio)) {
        registro.writeInteger(clave, kGuardarIntercambio, 0);
    }
    return registro.readInteger(clave, kGuardarIntercambio).value_or(0) == 1;
}

} // namespace tramidoc
