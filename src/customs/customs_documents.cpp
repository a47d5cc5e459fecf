#include "customs/customs_documents.h"

#include "common/clock.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "common/settings_store.h"
#include "common/text_routines.h"
#include "customs/declarants.h"
#include "images/document_record.h"
#include "images/tiff_codec.h"
#include "reference/document_types.h"

namespace tramidoc {

namespace {

QString element(const QString& name, const QString& content)
{
    return QLatin1Char('<') + name + QLatin1Char('>') + content + QStringLiteral("</") + name +
           QLatin1Char('>');
}

QString element(const char* name, const QString& content)
{
    return element(QString::fromLatin1(name), content);
}

} // namespace

QString fechaHoraDocumento()
{
    return formats::formatMoment(Clock::now(), QStringLiteral("yyyy-mm-dd'T'hh:nn:ss"));
}

TDocumentosDNA::TDocumentosDNA(TImagen& imagen, __declarantes_imagen& declarantes,
                               __tipo_doc_scan& tipos)
    : imagen_(imagen), declarantes_(declarantes), tipos_(tipos),
      cons_(imagen.ConsCarpetas.Database())
{
}

QString TDocumentosDNA::espacioNombresDae()
{
    const QString set =
        leo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("DAE_NAMESPACE")).trimmed();
    return set.isEmpty() ? QString(kEspacioNombresDae) : set;
}

bool TDocumentosDNA::cargoDeclarante()
{
    if (!declarantes_.cargo(imagen_.declarante)) {
        mensaje_error(QStringLiteral("No se pudo cargar datos del Declarante"));
        return false;
    }
    return true;
}

QString TDocumentosDNA::contenidoBase64() const
{
    // The pages as loaded, each with its own stored parameters, in one multi-page file.
    return QString::fromLatin1(tiff::escribir_g4(imagen_.Paginas).toBase64());
}

QString TDocumentosDNA::pais() const
{
    return formats::integer(imagen_.pais).rightJustified(3, QLatin1Char('0'));
}

QString TDocumentosDNA::DAE(const QString& fechahora, const QString& Numero_anterior)
{
    if (!cargoDeclarante()) {
        return {};
    }
    QString xml = QStringLiteral("<DAE-RADE>");
    xml += element("TipoDocumento", formats::integer(declarantes_.tipo_doc));
    xml += element("IdDocumento", declarantes_.nro_doc);
    xml += element("FechaHoraDocumentoElectronico",
                   fechahora.isEmpty() ? fechaHoraDocumento() : fechahora);
    if (!Numero_anterior.isEmpty()) {
        xml += element("NumeroAnterior", Numero_anterior);
    }
    xml += element("CodigoIntercambio", QStringLiteral("SubirDocumentoRADE"));
    xml += QStringLiteral("<Objeto>");
    xml += element("PaisEmision", pais());
    xml += element("TipoDocumentoAduana", tipos_.doy_codigo_dna(imagen_.tipo, true));
    xml += element("IdOriginal", texto_limpio(imagen_.numero, 0));
    xml += element("ContenidoBase64", contenidoBase64());
    xml += element("TipoArchivo", QStringLiteral("tif"));
    xml += element("FechaEmision", imagen_.fecha.isValid()
                                       ? formats::formatMoment(imagen_.fecha.startOfDay(),
                                                               QStringLiteral("yyyy-mm-dd"))
                                       : QString());
    xml += QStringLiteral("</Objeto></DAE-RADE>");
    xml.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return xml;
}

QStringList TDocumentosDNA::DAE_WS_Dna()
{
    if (!cargoDeclarante()) {
        return {};
    }
    return {
        QStringLiteral("<DAE xmlns=\"") + espacioNombresDae() + QStringLiteral("\">"),
        element("TipoDocumento", formats::integer(declarantes_.tipo_doc)),
        element("IdDocumento", declarantes_.nro_doc),
        element("FechaHoraDocumentoElectronico", fechaHoraDocumento()),
        element("CodigoIntercambio", QStringLiteral("ImagenDNA")),
        QStringLiteral("<Objeto>"),
        QStringLiteral("<Imagen>"),
        element("TipoDocumentoEscaneado", tipos_.doy_codigo_dna(imagen_.tipo, false)),
        element("FechaEmision",
                imagen_.fecha.isValid() ? formats::shortDate(imagen_.fecha) : QString()),
        element("DocIdOriginal", texto_a_xml(imagen_.numero)),
        element("DocPaisEmision", pais()),
        element("ContenidoBase64", contenidoBase64()),
        element("TipoArchivo", QStringLiteral("TIF")),
        QStringLiteral("</Imagen>"),
        QStringLiteral("</Objeto>"),
        QStringLiteral("</DAE>"),
    };
}

qint64 TDocumentosDNA::NumerarDNA(qint64 idImagen, const QString& NumDNA, const QString& TextResp,
                                  const QString& md5)
{
    cons_.Close();
    cons_.SQL() = QStringList{
        QStringLiteral("Update SCAN0002 Set numero_img=") + cons_.StrQuoted(NumDNA),
        QStringLiteral(", MSGError=") + cons_.StrQuoted(TextResp),
        QStringLiteral(", MD5=") + cons_.StrQuoted(md5),
        QStringLiteral(", Recibido=") + cons_.StrQuoted(formats::yyyymmddhhnnss(Clock::now())),
        QStringLiteral("Where id=") + formats::integer(idImagen),
    };
    cons_.ExecSQL();
    return idImagen;
}

void TDocumentosDNA::DesnumerarDNA(qint64 ID_IMG)
{
    cons_.Close();
    cons_.SQL() = QStringList{
        QStringLiteral("Update SCAN0002 Set DNA=0,"),
        QStringLiteral("MSGError=") + cons_.StrQuoted(QString()) + QLatin1Char(','),
        QStringLiteral("numero_img=") + cons_.StrQuoted(QString()) + QLatin1Char(','),
        QStringLiteral("Enviado=") + cons_.StrQuoted(QStringLiteral("19000101")) + QLatin1Char(','),
        QStringLiteral("Recibido=") + cons_.StrQuoted(QStringLiteral("19000101")),
        QStringLiteral("Where Id=") + formats::integer(ID_IMG),
    };
    cons_.ExecSQL();
    cons_.SQL() = QStringList{QStringLiteral("Delete From SCAN0004"),
                              QStringLiteral("Where ID_Imagen=") + formats::integer(ID_IMG)};
    cons_.ExecSQL();
}

QString TDocumentosDNA::texto_del_error(qint64 num)
{
    cons_.Close();
    cons_.SQL() = QStringList{QStringLiteral("select MsgError from SCAN0002"),
                              QStringLiteral("where id=") + formats::integer(num)};
    cons_.Open();
    const QString text = cons_.Eof() ? QString() : cons_.Fields(0).AsString();
    cons_.Close();
    return text;
}

} // namespace tramidoc
