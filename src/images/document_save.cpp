#include "images/document_save.h"

#include "catalogue/configuration.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "images/document_record.h"
#include "images/transforms.h"

namespace tramidoc {

namespace {

const QString kDuplicate = QStringLiteral(
    "Ya existe un documento con ese país, fecha y número, ¿Realmente desea continuar?");

bool askNotifier(const QString& question)
{
    return notifier().question(QStringLiteral("Confirmación"), question,
                               Notifier::Buttons::YesNo) == Notifier::Button::Yes;
}

} // namespace

std::optional<SaveRefusal> guardar_documento(TImagen& imagen, const __config& config,
                                             const DocumentEntry& entrada,
                                             const std::function<bool(int)>& tipoValido,
                                             const std::function<bool(int)>& paisValido,
                                             const ConfirmDuplicate& confirmar)
{
    using Field = SaveRefusal::Field;
    if (entrada.tipo == 0 || !tipoValido(entrada.tipo)) {
        return SaveRefusal{QStringLiteral("Debe seleccionar tipo de Documento"), Field::Tipo};
    }
    const QString numero = entrada.numero.trimmed();
    if (numero.isEmpty()) {
        return SaveRefusal{QStringLiteral("Debe indicar número del Documento"), Field::Numero};
    }
    const QDate fecha = formats::parseShortDate(entrada.fecha);
    if (!fecha.isValid() || fecha == QDate(1899, 12, 30)) {
        return SaveRefusal{QStringLiteral("Fecha del Documento invalida"), Field::Fecha};
    }
    if (entrada.pais == 0 || !paisValido(entrada.pais)) {
        return SaveRefusal{QStringLiteral("Debe seleccionar Pais del emisor del Documento"),
                           Field::Pais};
    }
    if (imagen.ExisteClave(imagen.id, entrada.pais, fecha, numero, entrada.tipo)) {
        const bool goOn = confirmar ? confirmar(kDuplicate) : askNotifier(kDuplicate);
        if (!goOn) {
            return SaveRefusal{QString(), Field::Numero};
        }
    }
    if (auto refusal =
            verifico_paginas(imagen.Paginas, config.no_valida_BN, config.no_valida_resolucion)) {
        return SaveRefusal{*refusal, Field::Paginas};
    }
    imagen.tipo = entrada.tipo;
    imagen.numero = numero;
    imagen.pais = entrada.pais;
    imagen.fecha = fecha;
    imagen.Enviado.clear();
    imagen.Recibido.clear();
    imagen.observaciones = entrada.observaciones;
    imagen.Importe = 0;
    imagen.declarante = entrada.declarante;
    imagen.salvar();
    return std::nullopt;
}

} // namespace tramidoc
