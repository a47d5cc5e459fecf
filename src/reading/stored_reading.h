#pragma once

#include <QString>

#include <functional>

namespace tramidoc {

class DBConn;
struct Configuracion;

// Told before each document with its place, the count and its id; false stops the reading.
using StoredStep = std::function<bool(int index, int total, qint64 id)>;

struct StoredReading {
    int read = 0;  // documents that got their text
    int total = 0; // documents that had none
};

// Reads the stored documents of `catalogue` that have no text, newest first and at most
// `limite`, and stores each one's text, with a record of its own on that connection over
// `config` (a copy of the configuration where the reading runs aside). A
// document whose image cannot be had or read stays without text (the reason is logged);
// `stopped`, asked within pages too and on every worker, ends the reading (the documents being
// read then keep no text). The pages of a few documents at once are read across `workers` (0:
// one per core), so that one-page documents go across them too. Raises Error when the
// languages' data is missing or the catalogue refuses a statement.
StoredReading readStoredDocuments(DBConn& catalogue, const Configuracion& config,
                                  const QString& languages, int limite, const StoredStep& step = {},
                                  const std::function<bool()>& stopped = {}, int workers = 0);

} // namespace tramidoc
