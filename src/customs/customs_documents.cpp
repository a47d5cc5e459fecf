/*
 * Builds the two XML documents an image can travel in and marks its SCAN0002 row while it is being
 * sent. Both documents take their values from the loaded image, the declarant record loaded for it
 * and the document types; a value that XML refuses raises an error naming the field. A sender
 * claims the row with claimSending, which yields a stamp, and gives that same stamp to
 * releaseClaim to undo the claim. Numbering calls are passed on to a DnaNumbering on the same
 * database.
 */
#include "customs/customs_documents.h"

#include "common/clock.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "common/settings_store.h"
#include "common/text_routines.h"
#include "customs/declarants.h"
#include "data/query_reading.h"
#include "document/document_record.h"
#include "raster/tiff_codec.h"
#include "reference/document_types.h"

#include <functional>

namespace tramidoc {

namespace {

// Puts the content in as it stands, so callers must escape free text first; this also lets content
// be markup.
QString element(const QString& name, const QString& content)
{
    return QLatin1Char('<') + name + QLatin1Char('>') + content + QStringLiteral("</") + name +
           QLatin1Char('>');
}

QString element(const char* name, const QString& content)
{
    return element(QString::fromLatin1(name), content);
}

// The Enviado value of a row nobody is sending. Claim stamps start with a later year, so they
// compare greater as text.
const QString kNever = QStringLiteral("19000101");

// A value of the document made by `make`; a refusal says which value could not go.
QString value(const char* field, const std::function<QString()>& make)
{
    // Runs the maker inside the try, so that its error can be raised again with the field's name
    // in front.
    try {
        return make();
    } catch (const Error& error) {
        throw Error(QStringLiteral("No se puede armar el documento: ") + QString::fromUtf8(field) +
                    QLatin1Char(' ') + error.message());
    }
}

QString escaped(const char* field, const QString& text)
{
    return value(field, [&text] { return escapeXml(text); });
}

} // namespace

QString documentMoment()
{
    // In this pattern nn stands for the minutes, mm being the month, and the quoted T is copied as
    // it is.
    return formats::formatMoment(Clock::now(), QStringLiteral("yyyy-mm-dd'T'hh:nn:ss"));
}

// Keeps references to all three arguments, which must outlive this object; the query and the
// numbering use the image's own database.
CustomsDocuments::CustomsDocuments(TImagen& image, __declarantes_imagen& declarants,
                                   __tipo_doc_scan& scanTypes)
    : image_(image), declarants_(declarants), scanTypes_(scanTypes), cons_(image.database()),
      numbering_(image.database())
{
}

QString CustomsDocuments::daeNamespace()
{
    const QString set =
        leo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("DAE_NAMESPACE")).trimmed();
    // A setting that is missing or only blanks gives the default.
    return set.isEmpty() ? QString(kDefaultDaeNamespace) : set;
}

bool CustomsDocuments::loadDeclarant()
{
    // Fills the shared declarants_ record, from which both documents then read the number and its
    // type. It must therefore run before any element is built.
    if (!declarants_.cargo(image_.declarante)) {
        mensaje_error(QStringLiteral("No se pudo cargar datos del Declarante"));
        return false;
    }
    return true;
}

QString CustomsDocuments::pagesBase64() const
{
    // The pages as loaded, each with its own stored parameters, in one multi-page file.
    return QString::fromLatin1(tiff::writeGroup4(image_.Paginas).toBase64());
}

QString CustomsDocuments::countryCode() const
{
    // Pads to three digits, 32 becoming "032"; a longer code is not cut.
    return formats::integer(image_.pais).rightJustified(3, QLatin1Char('0'));
}

QString CustomsDocuments::DAE(const QString& fechahora, const QString& Numero_anterior)
{
    // An empty result means that the message has already been shown; every other refusal in here
    // is raised as an Error.
    if (!loadDeclarant()) {
        return {};
    }
    QString xml = QStringLiteral("<DAE-RADE>");
    xml += element("TipoDocumento", formats::integer(declarants_.tipo_doc));
    xml += element("IdDocumento",
                   escaped("el número de documento del declarante", declarants_.nro_doc));
    // Only a moment given by the caller needs escaping; the one made here holds digits and fixed
    // signs.
    xml += element("FechaHoraDocumentoElectronico",
                   fechahora.isEmpty() ? documentMoment()
                                       : escaped("la fecha del documento", fechahora));
    // The element is left out altogether when there is no previous number, as for an image not yet
    // numbered.
    if (!Numero_anterior.isEmpty()) {
        xml += element("NumeroAnterior", escaped("el número anterior", Numero_anterior));
    }
    xml += element("CodigoIntercambio", QStringLiteral("SubirDocumentoRADE"));
    xml += QStringLiteral("<Objeto>");
    xml += element("PaisEmision", countryCode());
    xml += element("TipoDocumentoAduana", escaped("el código aduanero del tipo de documento",
                                                  scanTypes_.doy_codigo_dna(image_.tipo, true)));
    // The cleaning escapes "&" itself and removes the brackets; only the check is left.
    xml += element("IdOriginal", value("el número del documento", [this] {
                       QString cleaned = texto_limpio(image_.numero, 0);
                       checkXmlText(cleaned);
                       return cleaned;
                   }));
    xml += element("ContenidoBase64", pagesBase64());
    xml += element("TipoArchivo", QStringLiteral("tif"));
    // An invalid date still gives its element, but empty.
    xml += element("FechaEmision", image_.fecha.isValid()
                                       ? formats::formatMoment(image_.fecha.startOfDay(),
                                                               QStringLiteral("yyyy-mm-dd"))
                                       : QString());
    xml += QStringLiteral("</Objeto></DAE-RADE>");
    // Makes the document one line. It also takes out line breaks that came in with a value,
    // joining the text on both sides.
    xml.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return xml;
}

QStringList CustomsDocuments::DAE_WS_Dna()
{
    if (!loadDeclarant()) {
        return {};
    }
    // One string a line, without line ends: the caller chooses the separator. Unlike the other
    // document this one has a namespace on its root, asks for the type's code with false and
    // writes the date in the short form.
    return {
        QStringLiteral("<DAE xmlns=\"") +
            escaped("el espacio de nombres del documento", daeNamespace()) + QStringLiteral("\">"),
        element("TipoDocumento", formats::integer(declarants_.tipo_doc)),
        element("IdDocumento",
                escaped("el número de documento del declarante", declarants_.nro_doc)),
        element("FechaHoraDocumentoElectronico", documentMoment()),
        element("CodigoIntercambio", QStringLiteral("ImagenDNA")),
        QStringLiteral("<Objeto>"),
        QStringLiteral("<Imagen>"),
        element("TipoDocumentoEscaneado", escaped("el código aduanero del tipo de documento",
                                                  scanTypes_.doy_codigo_dna(image_.tipo, false))),
        element("FechaEmision",
                image_.fecha.isValid() ? formats::shortDate(image_.fecha) : QString()),
        element("DocIdOriginal",
                value("el número del documento", [this] { return texto_a_xml(image_.numero); })),
        element("DocPaisEmision", countryCode()),
        element("ContenidoBase64", pagesBase64()),
        element("TipoArchivo", QStringLiteral("TIF")),
        QStringLiteral("</Imagen>"),
        QStringLiteral("</Objeto>"),
        QStringLiteral("</DAE>"),
    };
}

qint64 CustomsDocuments::NumerarDNA(qint64 idImagen, const QString& NumDNA, const QString& TextResp,
                                    const QString& md5)
{
    return numbering_.NumerarDNA(idImagen, NumDNA, TextResp, md5);
}

// The test and the change are one update, so the database lets a single sender through. Once it
// has run, Enviado is above kNever and a second claim on the row matches nothing.
QString CustomsDocuments::claimSending(qint64 idImagen)
{
    const QString claim = formats::yyyymmddhhnnss(Clock::now());
    cons_.Close();
    cons_.SQL() = QStringList{
        QStringLiteral("Update SCAN0002 Set Enviado=:enviado"),
        QStringLiteral("Where id=") + formats::integer(idImagen),
        QStringLiteral("and numero_img=") + cons_.StrQuoted(QString()),
        QStringLiteral("and Enviado<=") + cons_.StrQuoted(kNever),
    };
    cons_.ParamByName(QStringLiteral("enviado"), claim);
    cons_.ExecSQL();
    // A count of 1 means the claim was won, and 0 that the row was already numbered, claimed or
    // missing. A negative count means the driver does not know, and the row is read instead.
    if (cons_.RowsAffected() >= 0) {
        return cons_.RowsAffected() == 1 ? claim : QString();
    }
    // A driver that does not count: the row tells whether the claim is this one.
    bool mine = false;
    sql::firstRow(cons_,
                  {QStringLiteral("select Enviado, numero_img from SCAN0002"),
                   QStringLiteral("where id=") + formats::integer(idImagen)},
                  [&](const TImpQuery& row) {
                      // The claim holds only if the row carries this stamp and still has no
                      // number; with no row at all `mine` stays false.
                      mine = row.Fields(0).AsString().trimmed() == claim &&
                             row.Fields(1).AsString().trimmed().isEmpty();
                  });
    return mine ? claim : QString();
}

// The stamp in the condition ties the release to its own claim: a row that has since been numbered
// or stamped otherwise matches nothing and stays as it is.
void CustomsDocuments::releaseClaim(qint64 idImagen, const QString& claim)
{
    cons_.Close();
    cons_.SQL() = QStringList{
        QStringLiteral("Update SCAN0002 Set Enviado=") + cons_.StrQuoted(kNever),
        QStringLiteral("Where id=") + formats::integer(idImagen),
        QStringLiteral("and Enviado=:enviado"),
        QStringLiteral("and numero_img=") + cons_.StrQuoted(QString()),
    };
    cons_.ParamByName(QStringLiteral("enviado"), claim);
    cons_.ExecSQL();
}

void CustomsDocuments::DesnumerarDNA(qint64 ID_IMG)
{
    numbering_.DesnumerarDNA(ID_IMG);
}

QString CustomsDocuments::texto_del_error(qint64 num)
{
    return numbering_.texto_del_error(num);
}

} // namespace tramidoc
