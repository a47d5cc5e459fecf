#pragma once

#include "customs/https_client.h"

#include <QString>

#include <functional>
#include <vector>

namespace tramidoc {

class TImagen;
class TPaises;
class TDocumentosDNA;
class TSoapDNA;
class TX509Certificate;
class TX509Signer;
class __config;
class __declarantes_imagen;
class __tipo_doc_scan;

// One row of the submission list: a pending image and what became of it.
struct FilaEnvio {
    qint64 id = 0;
    QString tipoDocumento;
    QString numero;
    QString pais;
    QString status;
    bool marcada = false;
    // Numbered by this batch with the number customs gave.
    bool aceptada = false;
};

// The long-lived objects a batch works with.
struct ObjetosEnvio {
    TImagen& imagen;
    __declarantes_imagen& declarantes;
    TX509Certificate& certificado;
    TX509Signer& firmador;
    TSoapDNA& soap;
    __tipo_doc_scan& tiposScan;
    TPaises& paises;
    const __config& config;
};

// Sends the ticked pending images to customs, one after the other, through the configured
// channel, and leaves each row's outcome in its status.
class Tenvio_imagenes {
public:
    // Called after each change of a row's status, with the row's index.
    using Avance = std::function<void(int fila, const FilaEnvio&)>;
    enum class Resultado { NadaMarcado, Enviado, CanalDesconocido };

    explicit Tenvio_imagenes(ObjetosEnvio objetos);

    // The images with no DNA number that were never sent, and the caption.
    void cargo_form();
    // The batch over the ticked rows.
    Resultado enviarClick(const Avance& avance = {});
    void envio_via_rade(const Avance& avance);
    void envio_via_ws_dna(const Avance& avance);

    static constexpr QLatin1StringView kPathRade{"/ws/rade.exe/soap/IWSRade"};

    std::vector<FilaEnvio> lista;
    QString Caption = QStringLiteral("Envio de Imagenes a DNA");
    bool enviarHabilitado = true;

    // The status of a row whose image another batch claimed first.
    static const QString kReservadaPorOtro;

private:
    // Loads declarant and certificate and signs `documento`; empty when the row is to be
    // skipped (its reason told already).
    QString firmo(const QString& documento);
    void copiaDiagnostico(const char* archivo, const QString& texto) const;
    void informo(int fila, const QString& status, const Avance& avance);
    void envio_rade(int fila, TDocumentosDNA& documentos, const Avance& avance);
    void envio_ws_dna(int fila, TDocumentosDNA& documentos, const Avance& avance);
    // Numbers the row's image; false, with the status saying so, when the catalogue refused.
    bool anoto_numero(int fila, TDocumentosDNA& documentos, const QString& numeroDna,
                      const QString& nota, const QString& md5, const Avance& avance);

    ObjetosEnvio o_;
    THttpsClient pag;
    QString carpetaDiagnostico_; // empty: no copies for this batch
    // The claim of the row being sent: its stamp, and whether its request went out.
    QString marca_;
    bool salio_ = false;
    // A failure that would hit every row (an exchange copy that cannot be written).
    bool detenido_ = false;
};

} // namespace tramidoc
