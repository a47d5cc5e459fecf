#pragma once

#include "customs/dna_numbering.h"
#include "data/imp_query.h"

#include <QString>
#include <QStringList>

namespace tramidoc {

class DBConn;
class TImagen;
class __declarantes_imagen;
class __tipo_doc_scan;

// The customs side of the document record: the two documents an image travels in (DAE-RADE for
// the RADE channel, DAE for the WS DNA channel) and the numbering of its catalogue row.
class CustomsDocuments {
public:
    CustomsDocuments(TImagen& image, __declarantes_imagen& declarants, __tipo_doc_scan& scanTypes);

    // The DAE-RADE of the loaded image as one line; empty (after the error box) when its
    // declarant cannot be loaded. A value that XML cannot carry raises Error naming it.
    QString DAE(const QString& fechahora, const QString& Numero_anterior);
    // The DAE of the loaded image, one element a line; empty or raising the same way.
    QStringList DAE_WS_Dna();

    qint64 NumerarDNA(qint64 idImagen, const QString& NumDNA, const QString& TextResp,
                      const QString& md5);
    // Claims a pending image for one sending, so that no other batch posts it too: its Enviado
    // becomes the current time stamp in one update that only a pending image passes. The
    // stamp, or empty when the image is not pending any more.
    QString claimSending(qint64 idImagen);
    // Gives the claim back, the image pending again, unless its row changed since.
    void releaseClaim(qint64 idImagen, const QString& claim);
    void DesnumerarDNA(qint64 ID_IMG);
    // The last customs note of an image; empty when it has no row.
    QString texto_del_error(qint64 num);

    // The DAE root's namespace: the setting WEBSERVICES/DAE_NAMESPACE, else the authority's.
    static QString daeNamespace();
    static constexpr QLatin1StringView kDefaultDaeNamespace{"http://www.aduanas.gub.uy/LUCIA/DAE"};

private:
    bool loadDeclarant();
    [[nodiscard]] QString pagesBase64() const;
    [[nodiscard]] QString countryCode() const;

    TImagen& image_;
    __declarantes_imagen& declarants_;
    __tipo_doc_scan& scanTypes_;
    TImpQuery cons_;
    DnaNumbering numbering_;
};

// "yyyy-MM-ddTHH:mm:ss" of the process clock, as the documents carry it.
QString documentMoment();

} // namespace tramidoc
