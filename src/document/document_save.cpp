#include "document/document_save.h"

#include "catalogue/configuration.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "document/document_record.h"
#include "document/document_rules.h"
#include "raster/transforms.h"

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

std::optional<SaveRefusal> checkDocument(TImagen& imagen, const __config& config,
                                         const DocumentEntry& entry, const TypeName& typeName,
                                         const std::function<bool(int)>& isKnownCountry,
                                         const ConfirmDuplicate& confirm, const SaveChecks& checks)
{
    using Field = SaveRefusal::Field;
    const QString name = entry.tipo == 0 ? QString() : typeName(entry.tipo);
    if (name.isEmpty() && (entry.tipo == 0 || entry.tipo != checks.unlistedType)) {
        return SaveRefusal{QStringLiteral("Debe seleccionar tipo de Documento"), Field::Tipo};
    }
    const QString number = entry.numero.trimmed();
    // The editor fills and locks the field; only a typed entry can differ.
    if (const std::optional<QString> fixed = fixedNumber(name, config); fixed && number != *fixed) {
        return SaveRefusal{QStringLiteral("El número de un documento de tipo %1 es \"%2\" mientras "
                                          "no se elija el canal de envío")
                               .arg(name, *fixed),
                           Field::Numero};
    }
    if (number.isEmpty()) {
        return SaveRefusal{QStringLiteral("Debe indicar número del Documento"), Field::Numero};
    }
    if (auto refusal = checkNumero(entry.numero)) {
        return SaveRefusal{*refusal, Field::Numero};
    }
    const QDate date = formats::parseShortDate(entry.fecha);
    // The catalogue's empty date is 19000101: an earlier one would read back as none.
    if (!date.isValid() || date.year() < 1900) {
        return SaveRefusal{QStringLiteral("Fecha del Documento invalida"), Field::Fecha};
    }
    if (entry.pais == 0 ? checks.countryRequired : !isKnownCountry(entry.pais)) {
        return SaveRefusal{QStringLiteral("Debe seleccionar Pais del emisor del Documento"),
                           Field::Pais};
    }
    if (auto refusal = checkObservaciones(entry.observaciones)) {
        return SaveRefusal{*refusal, Field::Observaciones};
    }
    if (checks.duplicateQuestion &&
        imagen.ExisteClave(imagen.id, entry.pais, date, number, entry.tipo)) {
        const bool goOn = confirm ? confirm(kDuplicate) : askNotifier(kDuplicate);
        if (!goOn) {
            return SaveRefusal{QString(), Field::Numero};
        }
    }
    if (auto refusal = checkPageCount(imagen.Paginas.count())) {
        return SaveRefusal{*refusal, Field::Paginas};
    }
    if (auto refusal =
            checkPages(imagen.Paginas, config.no_valida_BN, config.no_valida_resolucion)) {
        return SaveRefusal{*refusal, Field::Paginas};
    }
    return std::nullopt;
}

void copyEntry(TImagen& imagen, const DocumentEntry& entry)
{
    imagen.tipo = entry.tipo;
    imagen.numero = entry.numero.trimmed();
    imagen.pais = entry.pais;
    imagen.fecha = formats::parseShortDate(entry.fecha);
    imagen.Enviado.clear();
    imagen.Recibido.clear();
    imagen.observaciones = storedRemarks(entry.observaciones);
    imagen.Importe = 0;
    imagen.declarante = entry.declarante;
}

std::optional<SaveRefusal> saveDocument(TImagen& imagen, const __config& config,
                                        const DocumentEntry& entry, const TypeName& typeName,
                                        const std::function<bool(int)>& isKnownCountry,
                                        const ConfirmDuplicate& confirm)
{
    if (auto refusal = checkDocument(imagen, config, entry, typeName, isKnownCountry, confirm)) {
        return refusal;
    }
    copyEntry(imagen, entry);
    imagen.salvar();
    return std::nullopt;
}

} // namespace tramidoc
