#pragma once

#include "common/refusal.h"

#include <QString>

#include <functional>

namespace tramidoc {

class TImagen;
class __config;

// What the person entered for a document, as the editor's fields hold it.
struct DocumentEntry {
    int tipo = 0; // 0: no type chosen
    QString numero;
    QString fecha;         // dd/MM/yyyy as typed
    int pais = 0;          // 0: no country chosen
    QString observaciones; // as typed; stored by `storedRemarks`
    int declarante = 0;
};

// A refused save: its reason for the person (empty when the person declined to save a
// duplicate) and the field the cursor goes to.
struct SaveRefusal : Refusal {
    enum class Field { Tipo, Numero, Fecha, Pais, Observaciones, Paginas };
    Field field = Field::Tipo;
};

// A save that may go on, or the refusal that stops it.
using SaveCheck = tl::expected<void, SaveRefusal>;

// Asked when another document has the same country, date, number and type; true to go on.
using ConfirmDuplicate = std::function<bool(const QString& question)>;
// The name of a type code in the editor's list; empty when the list does not hold it.
using TypeName = std::function<QString(int tipo)>;

// Where a save nobody watches checks otherwise than the editor: the intake's documents wait
// among the pending ones for the person to complete them before they are sent.
struct SaveChecks {
    // Off: a document may be stored with no country (one that is given is still checked).
    bool countryRequired = true;
    // Off: another document with the same country, date, number and type neither stops the
    // save nor asks.
    bool duplicateQuestion = true;
    // A type code that stands though the list does not name it; 0 for none.
    int unlistedType = 0;
};

// The editor's save checks in their order (type, the number a type fixes, number, date, country,
// remarks, duplicate question, at least one page, the pages' black-and-white and resolution
// checks), refusing at the first that fails. The record is not changed.
[[nodiscard]] SaveCheck checkDocument(TImagen& imagen, const __config& config,
                                      const DocumentEntry& entry, const TypeName& typeName,
                                      const std::function<bool(int)>& isKnownCountry,
                                      const ConfirmDuplicate& confirm = {},
                                      const SaveChecks& checks = {});
// Copies an entry that passed the checks into the record, ready for `salvar`.
void copyEntry(TImagen& imagen, const DocumentEntry& entry);

// The editor's save: the checks in their order (type, number, date, country, duplicate question,
// the pages' black-and-white and resolution checks), then the entry copied into the record and
// saved. A refusal leaves the record untouched; a save that cannot store the image raises Error
// and leaves the catalogue and the store as they were. `isKnownCountry` says whether a code is
// one of the list's entries. The default confirmation asks through the notifier.
[[nodiscard]] SaveCheck saveDocument(TImagen& imagen, const __config& config,
                                     const DocumentEntry& entry, const TypeName& typeName,
                                     const std::function<bool(int)>& isKnownCountry,
                                     const ConfirmDuplicate& confirm = {});

} // namespace tramidoc
