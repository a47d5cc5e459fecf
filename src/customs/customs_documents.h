#pragma once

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
class TDocumentosDNA {
public:
    TDocumentosDNA(TImagen& imagen, __declarantes_imagen& declarantes, __tipo_doc_scan& tipos);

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
    QString ReservarEnvio(qint64 idImagen);
    // Gives the claim back, the image pending again, unless its row changed since.
    void LiberarEnvio(qint64 idImagen, const QString& marca);
    void DesnumerarDNA(qint64 ID_IMG);
    // The last customs note of an image; empty when it has no row.
    QString texto_del_error(qint64 num);

    // The DAE root's namespace: the setting WEBSERVICES/DAE_NAMESPACE, else the authority's.
    static QString espacioNombresDae();
    static constexpr QLatin1StringView kEspacioNombresDae{"http://www.aduanas.gub.uy/LUCIA/DAE"};

private:
    bool cargoDeclarante();
    [[nodiscard]] QString contenidoBase64() const;
    [[nodiscard]] QString pais() const;

    TImagen& imagen_;
    __declarantes_imagen& declarantes_;
    __tipo_doc_scan& tipos_;
    TImpQuery cons_;
};

// "yyyy-MM-ddTHH:mm:ss" of the process clock, as the documents carry it.
QString fechaHoraDocumento();

} // namespace tramidoc
