/*
 * Takes a typed entry through validation, into the record and on to storage. checkDocument reads
 * the entry and the record's id and pages and stops at the first refusal, naming the field at
 * fault. copyEntry then overwrites the record, and relies on those checks having passed because it
 * reports nothing itself. saveDocument chains both and finishes with the record's own salvar.
 */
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

// Any answer other than Yes counts as declining.
bool askNotifier(const QString& question)
{
    return notifier().question(QStringLiteral("Confirmación"), question,
                               Notifier::Buttons::YesNo) == Notifier::Button::Yes;
}

tl::unexpected<SaveRefusal> refuseSave(QString text, SaveRefusal::Field field)
{
    SaveRefusal refusal;
    refusal.text = std::move(text);
    refusal.field = field;
    return tl::unexpected<SaveRefusal>(std::move(refusal));
}

} // namespace

SaveCheck checkDocument(TImagen& imagen, const __config& config, const DocumentEntry& entry,
                        const TypeName& typeName, const std::function<bool(int)>& isKnownCountry,
                        const ConfirmDuplicate& confirm, const SaveChecks& checks)
{
    using Field = SaveRefusal::Field;
    const QString name = entry.tipo == 0 ? QString() : typeName(entry.tipo);
    // An unnamed type passes only when it equals unlistedType: with 7 there, 7 passes and 8 is
    // refused. Type 0 is tested apart because unlistedType is 0 by default and would otherwise
    // match it.
    if (name.isEmpty() && (entry.tipo == 0 || entry.tipo != checks.unlistedType)) {
        return refuseSave(QStringLiteral("Debe seleccionar tipo de Documento"), Field::Tipo);
    }
    const QString number = entry.numero.trimmed();
    // The editor fills and locks the field; only a typed entry can differ.
    if (const std::optional<QString> fixed = fixedNumber(name, config); fixed && number != *fixed) {
        // This comes before the empty check, so a blank number under a fixed type is told which
        // number is expected. The comparison is case-sensitive.
        return refuseSave(QStringLiteral("El número de un documento de tipo %1 es \"%2\" mientras "
                                         "no se elija el canal de envío")
                              .arg(name, *fixed),
                          Field::Numero);
    }
    if (number.isEmpty()) {
        return refuseSave(QStringLiteral("Debe indicar número del Documento"), Field::Numero);
    }
    // Gets the number as typed, since trimming would hide a control character at either end.
    if (auto check = checkNumero(entry.numero); !check) {
        return refuseSave(check.error().text, Field::Numero);
    }
    const QDate date = formats::parseShortDate(entry.fecha);
    // The catalogue's empty date is 19000101: an earlier one would read back as none.
    if (!date.isValid() || date.year() < 1900) {
        return refuseSave(QStringLiteral("Fecha del Documento invalida"), Field::Fecha);
    }
    // Code 0 is refused only when a country is required; any other code must be known, whatever
    // the checks say.
    if (entry.pais == 0 ? checks.countryRequired : !isKnownCountry(entry.pais)) {
        return refuseSave(QStringLiteral("Debe seleccionar Pais del emisor del Documento"),
                          Field::Pais);
    }
    if (auto check = checkObservaciones(entry.observaciones); !check) {
        return refuseSave(check.error().text, Field::Observaciones);
    }
    // The record's own id goes along so that saving a document again does not match itself.
    if (checks.duplicateQuestion &&
        imagen.ExisteClave(imagen.id, entry.pais, date, number, entry.tipo)) {
        // Calling an empty std::function throws, hence the fallback to the notifier.
        const bool goOn = confirm ? confirm(kDuplicate) : askNotifier(kDuplicate);
        if (!goOn) {
            // The empty text tells the caller that the person declined, so there is no message to
            // show.
            return refuseSave(QString(), Field::Numero);
        }
    }
    if (auto check = checkPageCount(imagen.Paginas.count()); !check) {
        return refuseSave(check.error().text, Field::Paginas);
    }
    if (auto check = checkPages(imagen.Paginas, config.no_valida_BN, config.no_valida_resolucion);
        !check) {
        return refuseSave(check.error().text, Field::Paginas);
    }
    return {};
}

// The date is parsed afresh from the text, so an entry that skipped checkDocument could put an
// invalid date in the record. Sent, received and amount values are reset because the entry has no
// fields for them.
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
    // Saved from an entry a person made: there is nothing left to review.
    imagen.porRevisar = false;
}

SaveCheck saveDocument(TImagen& imagen, const __config& config, const DocumentEntry& entry,
                       const TypeName& typeName, const std::function<bool(int)>& isKnownCountry,
                       const ConfirmDuplicate& confirm)
{
    SaveCheck check = checkDocument(imagen, config, entry, typeName, isKnownCountry, confirm);
    if (check) {
        copyEntry(imagen, entry);
        // An Error raised here reaches the caller with the record in memory already holding the
        // entry's values.
        imagen.salvar();
    }
    return check;
}

} // namespace tramidoc
