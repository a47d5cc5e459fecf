#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tramidoc {

class TImpQuery;

// The steps that added a table of their own, which their suites upgrade from the level before.
inline constexpr int kDocumentTextsLevel = 7;
inline constexpr int kIntakeDigestsLevel = 8;
// The mark of documents filed with nobody looking, a column an older workstation leaves alone.
inline constexpr int kReviewMarkLevel = 9;
inline constexpr int kLearntIssuersLevel = 10;
// The intake's digest kept on the document it became too, so a reused id is told apart.
inline constexpr int kCarriedDigestLevel = 11;
// The level a new catalogue is created at, and the last numbered upgrade.
inline constexpr int kCatalogueLevel = kCarriedDigestLevel;

// Brings an older catalogue's SCAN0002 up to date (declarante, numero_img, md5); run by the
// document record's construction, before the configuration is loaded.
void probeImageColumns(TImpQuery& cons);

// Gives SCAN0002 and SCAN0003 a unique key on id where an older catalogue has none, so that
// reserving a new id by insert-and-retry is safe between workstations. A catalogue that holds
// duplicate ids already keeps going without it.
void ensureUniqueKeys(TImpQuery& cons);

// Widens SCAN0002.numero_img to kImageNumberWidth characters on the engines that hold a text
// to its declared length, so that a long customs number is recorded; nothing where it is wide
// already or the engine does not need it.
void widenImageNumber(TImpQuery& cons);
inline constexpr int kImageNumberWidth = 200;

// SCAN0009, the content digests of the files the intake folder imported, with the document each
// became: a unique key on the digest, so that a file is never imported twice.
const QStringList& intakeDigestStatements();

// The numbered upgrades of the catalogue, from the level recorded in SCAN0001 up to the last.
// `progreso` (may be empty) receives the progress texts.
void actualizar_base(TImpQuery& cons, const std::function<void(const QString&)>& progreso = {});

} // namespace tramidoc
