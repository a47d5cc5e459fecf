#pragma once

#include <QString>

#include <functional>

namespace tramidoc {

class TImpQuery;

// The level a new catalogue is created at, and the last numbered upgrade.
inline constexpr int kCatalogueLevel = 6;

// Brings an older catalogue's SCAN0002 up to date (declarante, numero_img, md5); run by the
// document record's construction, before the configuration is loaded.
void probeImageColumns(TImpQuery& cons);

// The numbered upgrades of the catalogue, from the level recorded in SCAN0001 up to the last.
// `progreso` (may be empty) receives the progress texts.
void actualizar_base(TImpQuery& cons, const std::function<void(const QString&)>& progreso = {});

} // namespace tramidoc
