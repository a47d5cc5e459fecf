#pragma once

#include <QString>
#include <QStringList>

namespace tramidoc {

// The folder Tesseract reads its language data from: TESSDATA_PREFIX when set, else the folder
// it was built with; ends in "/".
QString readingDataFolder();

// The languages of `languages` (Tesseract's names joined by "+", "spa+eng") whose data is not in
// that folder, told by the files' presence without loading them.
QStringList missingReadingLanguages(const QString& languages);

// What the person is told when some of `languages` cannot be read, with the packages that bring
// their data; empty when every one can.
QString missingReadingDataText(const QString& languages);

} // namespace tramidoc
