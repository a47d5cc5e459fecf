#include "customs/submission_batch.h"

#include "catalogue/configuration.h"
#include "common/error.h"
#include "common/notifier.h"
#include "common/settings_store.h"
#include "customs/customs_documents.h"
#include "customs/declarants.h"
#include "customs/dna_answer.h"
#include "customs/rade_answer.h"
#include "customs/soap_dna.h"
#include "data/query_reading.h"
#include "images/document_record.h"
#include "reference/countries.h"
#include "reference/document_types.h"
#include "signing/certificate.h"
#include "signing/xml_signer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

namespace tramidoc {

namespace {

// The diagnostic copies go only to a folder the user owns and nobody else may write.
bool carpetaPropia(const QString& carpeta)
{
    const QFileInfo info(carpeta);
    return info.isDir() && info.ownerId() == ::getuid() &&
           !(info.permissions() & (QFileDevice::WriteOther | QFileDevice::WriteGroup));
}

} // namespace

Tenvio_imagenes::Tenvio_imagenes(ObjetosEnvio objetos) : o_(objetos)
{
}

void Tenvio_imagenes::cargo_form()
{
    TImpQuery cons(o_.imagen.database());
    const bool rade = o_.config.rade == 1;
    struct Pendiente {
        qint64 id;
        int tipo;
        QString numero;
        int pais;
    };
    std::vector<Pendiente> pendientes;
    sql::eachRow(cons,
                 {QStringLiteral("select * from SCAN0002 where ((numero_img=") +
                  cons.StrQuoted(QString()) + QStringLiteral(") and (enviado<=") +
                  cons.StrQuoted(QStringLiteral("19000101")) + QStringLiteral("))")},
                 [&pendientes](const TImpQuery& row) {
                     pendientes.push_back(
                         {row.FieldByName(QStringLiteral("id")).AsInteger(),
                          static_cast<int>(row.FieldByName(QStringLiteral("tipo")).AsInteger()),
                          row.FieldByName(QStringLiteral("numero")).AsString(),
                          static_cast<int>(row.FieldByName(QStringLiteral("pais")).AsInteger())});
                 });
    lista.clear();
    for (const Pendiente& p : pendientes) {
        FilaEnvio fila;
        fila.id = p.id;
        fila.tipoDocumento = o_.tiposScan.doy_nombre(p.tipo, rade);
        fila.numero = p.numero;
        fila.pais = o_.paises.doy_nombre(p.pais);
        lista.push_back(fila);
    }
    if (o_.config.rade == 1) {
        Caption += QStringLiteral(" - Via RADE");
    } else if (o_.config.rade == 2) {
        Caption += QStringLiteral(" - Via WS DNA");
    }
}

Tenvio_imagenes::Resultado Tenvio_imagenes::enviarClick(const Avance& avance)
{
    bool alguna = false;
    for (const FilaEnvio& fila : lista) {
        alguna = alguna || fila.marcada;
    }
    if (!alguna) {
        mensaje_error(QStringLiteral("No se han seleccionado Imagenes a Enviar"));
        return Resultado::NadaMarcado;
    }
    if (o_.config.rade != 1 && o_.config.rade != 2) {
        return Resultado::CanalDesconocido;
    }
    carpetaDiagnostico_.clear();
    const QString temp = leo_ini({}, QStringLiteral("DIRECTORIOS"), QStringLiteral("TEMP"));
    if (!temp.isEmpty() && QFileInfo::exists(QDir(temp).filePath(QStringLiteral("ws.dat"))) &&
        carpetaPropia(temp)) {
        carpetaDiagnostico_ = temp;
    }
    enviarHabilitado = false;
    if (o_.config.rade == 1) {
        envio_via_rade(avance);
    } else {
        envio_via_ws_dna(avance);
    }
    return Resultado::Enviado;
}

void Tenvio_imagenes::copiaDiagnostico(const char* archivo, const QString& texto) const
{
    if (carpetaDiagnostico_.isEmpty()) {
        return;
    }
    // A copy that cannot be written costs only the diagnosis.
    QSaveFile file(QDir(carpetaDiagnostico_).filePath(QString::fromLatin1(archivo)));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(xmlToLatin1(texto + QStringLiteral("\r\n")));
        file.commit();
    }
}

void Tenvio_imagenes::informo(int fila, const QString& status, const Avance& avance)
{
    lista[static_cast<std::size_t>(fila)].status = status;
    if (avance) {
        avance(fila, lista[static_cast<std::size_t>(fila)]);
    }
}

QString Tenvio_imagenes::firmo(const QString& documento)
{
    if (!o_.declarantes.cargo(o_.imagen.declarante)) {
        mensaje_error(QStringLiteral("No se pudo cargar Declarante de la Imagen"));
        return {};
    }
    if (!o_.certificado.LoadByCommonName(o_.declarantes.certificado)) {
        mensaje_error(QStringLiteral("No se pudo cargar Certificado de ") +
                      o_.declarantes.certificado);
        return {};
    }
    o_.firmador.AssignX509Certificate(o_.certificado, true, false);
    o_.firmador.setAddX509Certificate(true);
    return o_.firmador.SignXml(documento);
}

namespace {

// What a request that left without a readable outcome leaves behind: the claim stays.
QString sinConfirmar(const QString& motivo)
{
    return motivo + QStringLiteral(". La imagen queda en Enviadas: numérela a mano cuando "
                                   "sepa el número, o guárdela de nuevo para reenviarla");
}

} // namespace

const QString Tenvio_imagenes::kReservadaPorOtro =
    QStringLiteral("Ya la está enviando otro puesto o ya no está pendiente: no se envía de nuevo");

bool Tenvio_imagenes::anoto_numero(int fila, TDocumentosDNA& documentos, const QString& numeroDna,
                                   const QString& nota, const QString& md5, const Avance& avance)
{
    FilaEnvio& row = lista[static_cast<std::size_t>(fila)];
    try {
        documentos.NumerarDNA(row.id, numeroDna, nota, md5);
    } catch (const Error& e) {
        informo(fila,
                sinConfirmar(QStringLiteral("Imagen Aceptada: ") + numeroDna +
                             QStringLiteral(", pero no se pudo anotar el número (") + e.message() +
                             QLatin1Char(')')),
                avance);
        return false;
    }
    row.aceptada = !numeroDna.trimmed().isEmpty();
    return true;
}

void Tenvio_imagenes::envio_via_rade(const Avance& avance)
{
    TDocumentosDNA documentos(o_.imagen, o_.declarantes, o_.tiposScan);
    for (std::size_t i = 0; i < lista.size(); ++i) {
        if (lista[i].marcada) {
            envio_rade(static_cast<int>(i), documentos, avance);
        }
    }
}

void Tenvio_imagenes::envio_via_ws_dna(const Avance& avance)
{
    TDocumentosDNA documentos(o_.imagen, o_.declarantes, o_.tiposScan);
    detenido_ = false;
    for (std::size_t i = 0; i < lista.size() && !detenido_; ++i) {
        if (lista[i].marcada) {
            envio_ws_dna(static_cast<int>(i), documentos, avance);
        }
    }
}

void Tenvio_imagenes::envio_rade(int fila, TDocumentosDNA& documentos, const Avance& avance)
{
    const qint64 id = lista[static_cast<std::size_t>(fila)].id;
    marca_.clear();
    salio_ = false;
    try {
        if (!o_.imagen.cargar_de_base(id)) {
            return;
        }
        const QString dae = documentos.DAE(QString(), o_.imagen.numero_img);
        if (dae.isEmpty()) {
            return;
        }
        const QString firmado = firmo(dae);
        if (firmado.isEmpty()) {
            return;
        }
        copiaDiagnostico("envioRADE.xml", firmado);
        const QString sobre = TX509Signer::create_ENV_RADE(firmado);
        copiaDiagnostico("envioRADESoap2.xml", sobre);

        marca_ = documentos.ReservarEnvio(id);
        if (marca_.isEmpty()) {
            informo(fila, kReservadaPorOtro, avance);
            return;
        }
        bool fallo = false;
        QString respuesta;
        try {
            respuesta = pag.Post(webservices::urlRade() + QString(kPathRade),
                                 xmlToLatin1(sobre + QStringLiteral("\r\n")));
        } catch (const Error&) {
            fallo = true;
        }
        salio_ = pag.solicitudEnviada();
        if (fallo) {
            mensaje_error(QStringLiteral("No pudo invocar Soap"));
            const QString motivo = QStringLiteral("No pudo invocar Soap: ") + pag.ultimoError();
            if (salio_) {
                informo(fila, sinConfirmar(motivo), avance);
            } else {
                documentos.LiberarEnvio(id, marca_);
                informo(fila, motivo, avance);
            }
            return;
        }
        QString motivo;
        const QString texto = extraigo_cuerpo_soap(respuesta, &motivo);
        copiaDiagnostico("resprade.xml", texto);

        RespuestaRade r = leo_respuesta_rade(texto);
        if (texto == QLatin1String("error")) {
            // The envelope's own reason, not that of the word "error".
            r.error = QStringLiteral("La respuesta de RADE no es un documento XML: ") + motivo;
        }
        if (!r.esXml()) {
            mensaje_error(r.error);
            informo(fila, sinConfirmar(r.error), avance);
            return;
        }
        const std::optional<int> codigo = r.codigoError();
        if (!codigo) {
            informo(fila,
                    sinConfirmar(QStringLiteral("Respuesta de RADE incompleta: falta ErrorId")),
                    avance);
        } else if (*codigo != 0) {
            documentos.LiberarEnvio(id, marca_);
            informo(fila,
                    r.tieneErrorDsc ? r.ErrorDsc
                                    : QStringLiteral("Imagen rechazada por RADE (ErrorId ") +
                                          QString::number(*codigo) + QLatin1Char(')'),
                    avance);
        } else if (!r.tieneImagen) {
            informo(fila,
                    sinConfirmar(QStringLiteral("Respuesta de RADE incompleta: falta Imagen")),
                    avance);
        } else if (anoto_numero(fila, documentos, r.Imagen, QStringLiteral("Numerada Rade OK"),
                                r.Hash, avance)) {
            informo(fila,
                    QStringLiteral("Imagen Aceptada: ") + r.Imagen +
                        (r.tieneHash ? QString() : QStringLiteral(" (sin Hash)")),
                    avance);
        }
    } catch (const Error& e) {
        // One row that cannot be built, signed or recorded never stops the batch.
        if (!marca_.isEmpty() && !salio_) {
            documentos.LiberarEnvio(id, marca_);
        }
        informo(fila, salio_ ? sinConfirmar(e.message()) : e.message(), avance);
    }
}

void Tenvio_imagenes::envio_ws_dna(int fila, TDocumentosDNA& documentos, const Avance& avance)
{
    const qint64 id = lista[static_cast<std::size_t>(fila)].id;
    marca_.clear();
    salio_ = false;
    try {
        if (!o_.imagen.cargar_de_base(id)) {
            return;
        }
        const QStringList dae = documentos.DAE_WS_Dna();
        if (dae.isEmpty()) {
            return;
        }
        const QString firmado = firmo(dae.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        if (firmado.isEmpty()) {
            return;
        }
        copiaDiagnostico("envioDNA.xml", firmado);

        marca_ = documentos.ReservarEnvio(id);
        if (marca_.isEmpty()) {
            informo(fila, kReservadaPorOtro, avance);
            return;
        }
        QString respuesta;
        try {
            respuesta = o_.soap.RequestSoapDna(QStringLiteral("IMAGEN"), QStringList{firmado},
                                               QString(), QString(), false);
        } catch (const Error& e) {
            // A local failure (an exchange copy that cannot be written) would hit every row.
            salio_ = o_.soap.solicitudEnviada();
            detenido_ = true;
            mensaje_error(e.message());
            throw;
        }
        salio_ = o_.soap.solicitudEnviada();
        const QString fallo = o_.soap.pag().ultimoError();
        if (!fallo.isEmpty()) {
            const QString motivo = QStringLiteral("No se pudo enviar al WS DNA: ") + fallo;
            mensaje_error(motivo);
            if (salio_) {
                informo(fila, sinConfirmar(motivo), avance);
            } else {
                documentos.LiberarEnvio(id, marca_);
                informo(fila, motivo, avance);
            }
            return;
        }
        copiaDiagnostico("resDNA.xml", respuesta);

        const RespuestaDna r = leo_respuesta_dna(respuesta);
        if (!r.esXml()) {
            mensaje_error(r.error);
            informo(fila, sinConfirmar(r.error), avance);
            return;
        }
        if (!r.tieneRespuestas || r.items.empty()) {
            informo(fila,
                    sinConfirmar(r.tieneRespuestas
                                     ? QStringLiteral("Respuesta del WS DNA sin items")
                                     : QStringLiteral("Respuesta del WS DNA sin Respuestas")),
                    avance);
            return;
        }
        bool aceptada = false;
        for (const ItemRespuestaDna& item : r.items) {
            if (!item.aceptada()) {
                informo(fila, item.Descripcion + QStringLiteral(" - ") + item.Ayuda, avance);
            } else if (!item.tieneReferencias) {
                aceptada = true;
                informo(fila,
                        sinConfirmar(
                            QStringLiteral("Imagen Aceptada sin Referencias: no llego el numero")),
                        avance);
            } else {
                aceptada = true;
                const QString numeroDna = item.numeroDeImagen();
                if (anoto_numero(fila, documentos, numeroDna, QStringLiteral("Numerada DNA OK"),
                                 QString(), avance)) {
                    informo(fila, QStringLiteral("Imagen Aceptada: ") + numeroDna, avance);
                }
            }
        }
        if (!aceptada) {
            documentos.LiberarEnvio(id, marca_);
        }
    } catch (const Error& e) {
        if (!marca_.isEmpty() && !salio_) {
            documentos.LiberarEnvio(id, marca_);
        }
        informo(fila, salio_ ? sinConfirmar(e.message()) : e.message(), avance);
    }
}

} // namespace tramidoc
