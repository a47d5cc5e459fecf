#pragma once

#include "reading/proposals.h"

namespace tramidoc {

class TImagen;

// Reads a new document's pages, in the languages of the settings, into the record's text and
// gives what the first page proposes; nothing proposed and no text when a page cannot be read
// (its reason is logged: the import goes on without them).
ReadingProposals readNewDocument(TImagen& record);

} // namespace tramidoc
