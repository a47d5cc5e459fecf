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
    TImpQuery& cons = o_.imagen.ConsCarpetas;
    const bool rade = o_.config.rade == 1;
    cons.Close();
    cons.SQL() = QStringList{QStringLiteral("select * from SCAN0002 where ((numero_img=") +
                             cons.StrQuoted(QString()) + QStringLiteral(") and (enviado<=") +
                             cons.StrQuoted(QStringLiteral("19000101")) + QStringLiteral("))")};
    cons.Open();
    struct Pendiente {
        qint64 id;
        int tipo;
        QString numero;
        int pais;
    };
    std::vector<Pendiente> pendientes;
    while (!cons.Eof()) {
        pendientes.push_back(
            {cons.FieldByName(QStringLiteral("id")).AsInteger(),
             static_cast<int>(cons.FieldByName(QStringLiteral("tipo")).AsInteger()),
             cons.FieldByName(QStringLiteral("numero")).AsString(),
             static_cast<int>(cons.FieldByName(QStringLiteral("pais")).AsInteger())});
        cons.Next();
    }
    cons.Close();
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

void Tenvio_imagenes::envio_via_rade(const Avance& avance)
{
    TDocumentosDNA documentos(o_.imagen, o_.declarantes, o_.tiposScan);
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const int fila = static_cast<int>(i);
        if (!lista[i].marcada || !o_.imagen.cargar_de_base(lista[i].id)) {
            continue;
        }
        const QString dae = documentos.DAE(QString(), o_.imagen.numero_img);
        if (dae.isEmpty()) {
            continue;
        }
        const QString firmado = firmo(dae);
        if (firmado.isEmpty()) {
            continue;
        }
        copiaDiagnostico("envioRADE.xml", firmado);
        const QString sobre = TX509Signer::create_ENV_RADE(firmado);
        copiaDiagnostico("envioRADESoap2.xml", sobre);
        bool fallo = false;
        QString respuesta;
        try {
            respuesta = pag.Post(webservices::urlRade() + QString(kPathRade),
                                 xmlToLatin1(sobre + QStringLiteral("\r\n")));
        } catch (const Error&) {
            fallo = true;
        }
        const QString texto = extraigo_cuerpo_soap(respuesta);
        if (fallo) {
            mensaje_error(QStringLiteral("No pudo invocar Soap"));
            continue;
        }
        copiaDiagnostico("resprade.xml", texto);

        const RespuestaRade r = leo_respuesta_rade(texto);
        if (!r.esXml()) {
            mensaje_error(r.error);
            informo(fila, r.error, avance);
            continue;
        }
        const std::optional<int> codigo = r.codigoError();
        if (!codigo) {
            informo(fila, QStringLiteral("Respuesta de RADE incompleta: falta ErrorId"), avance);
        } else if (*codigo != 0) {
            informo(fila,
                    r.tieneErrorDsc ? r.ErrorDsc
                                    : QStringLiteral("Imagen rechazada por RADE (ErrorId ") +
                                          QString::number(*codigo) + QLatin1Char(')'),
                    avance);
        } else if (!r.tieneImagen) {
            informo(fila, QStringLiteral("Respuesta de RADE incompleta: falta Imagen"), avance);
        } else {
            documentos.NumerarDNA(lista[i].id, r.Imagen, QStringLiteral("Numerada Rade OK"),
                                  r.Hash);
            informo(fila,
                    QStringLiteral("Imagen Aceptada: ") + r.Imagen +
                        (r.tieneHash ? QString() : QStringLiteral(" (sin Hash)")),
                    avance);
        }
    }
}

void Tenvio_imagenes::envio_via_ws_dna(const Avance& avance)
{
    TDocumentosDNA documentos(o_.imagen, o_.declarantes, o_.tiposScan);
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const int fila = static_cast<int>(i);
        if (!lista[i].marcada || !o_.imagen.cargar_de_base(lista[i].id)) {
            continue;
        }
        const QStringList dae = documentos.DAE_WS_Dna();
        if (dae.isEmpty()) {
            continue;
        }
        const QString firmado = firmo(dae.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        if (firmado.isEmpty()) {
            continue;
        }
        copiaDiagnostico("envioDNA.xml", firmado);
        QString respuesta;
        try {
            respuesta = o_.soap.RequestSoapDna(QStringLiteral("IMAGEN"), QStringList{firmado},
                                               QString(), QString(), false);
        } catch (const Error& e) {
            // A local failure (an exchange copy that cannot be written) would hit every row.
            mensaje_error(e.message());
            informo(fila, e.message(), avance);
            return;
        }
        copiaDiagnostico("resDNA.xml", respuesta);

        const RespuestaDna r = leo_respuesta_dna(respuesta);
        if (!r.esXml()) {
            mensaje_error(r.error);
            informo(fila, r.error, avance);
            continue;
        }
        if (!r.tieneRespuestas) {
            informo(fila, QStringLiteral("Respuesta del WS DNA sin Respuestas"), avance);
            continue;
        }
        if (r.items.empty()) {
            informo(fila, QStringLiteral("Respuesta del WS DNA sin items"), avance);
            continue;
        }
        for (const ItemRespuestaDna& item : r.items) {
            if (!item.aceptada()) {
                informo(fila, item.Descripcion + QStringLiteral(" - ") + item.Ayuda, avance);
            } else if (!item.tieneReferencias) {
                informo(fila, QStringLiteral("Imagen Aceptada sin Referencias: no llego el numero"),
                        avance);
            } else {
                const QString numero = item.numeroDeImagen();
                documentos.NumerarDNA(lista[i].id, numero, QStringLiteral("Numerada DNA OK"),
                                      QString());
                informo(fila, QStringLiteral("Imagen Aceptada: ") + numero, avance);
            }
        }
    }
}

} // namespace tramidoc
