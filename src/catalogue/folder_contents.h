#pragma once

#include "common/refusal.h"
#include "data/imp_query.h"

#include <QDate>
#include <QString>

#include <functional>
#include <string_view>
#include <vector>

namespace tramidoc {

class DBConn;

// The ids of images a search found.
class TImagenesCarpeta {
public:
    void add(qint64 id) { ids_.push_back(id); }
    [[nodiscard]] qint64 getitem(int index) const { return ids_.at(static_cast<size_t>(index)); }
    [[nodiscard]] int count() const { return static_cast<int>(ids_.size()); }
    void clear() { ids_.clear(); }
    [[nodiscard]] const std::vector<qint64>& ids() const { return ids_; }

private:
    std::vector<qint64> ids_;
};

// One row of a folder's image list.
struct ImageListRow {
    qint64 id = 0;
    QString numero;
    QString numero_img;
    QString fecha; // dd/MM/yyyy, empty when the stored date is not one
    QString pais;
    bool porRevisar = false; // filed with nobody looking
};

// One row of a folder's image list as the catalogue holds it: the texts are valid only during
// the call that is given the entry.
struct ImageListEntry {
    qint64 id = 0;
    std::string_view numero;
    std::string_view numero_img;
    std::string_view fecha; // as stored, yyyymmdd
    int pais = 0;
    bool porRevisar = false;
};

// Files images into folders and lists what a folder shows, system folders included.
class __arbol { // NOLINT(bugprone-reserved-identifier): the system's own name
public:
    using CountryName = std::function<QString(int)>;

    explicit __arbol(DBConn& db);

    // Files the image in `destino` and takes it out of `origen`, unless it is in `destino`
    // already, in which case nothing changes.
    void mover_a_carpeta(qint64 imagen, int destino, int origen);
    void desasociar_imagen_de_carpeta(qint64 imagen, int carpeta);
    // Whether the image is filed in that folder.
    bool isFiled(qint64 imagen, int carpeta);
    // Files the image in a folder, once.
    void fileInFolder(qint64 imagen, int carpeta);
    // Whether the catalogue holds that image.
    bool imageExists(qint64 imagen);

    // The folder's images, newest first: from `desde` on (but for the search results), and whose
    // number contains `numero`, as typed, when it is not empty.
    std::vector<ImageListRow> cargo_imagenes_de_carpeta(int carpeta, const QDate& desde,
                                                        const QString& numero,
                                                        const CountryName& countryName);
    // The same rows as they are read, never held whole: for lists written out as they come.
    void eachImageOfFolder(int carpeta, const QDate& desde, const QString& numero,
                           const std::function<void(const ImageListEntry&)>& read);
    // Fills the search results (`SystemFolder::Busqueda`); 0 and empty texts take no part.
    // `texto` keeps the documents whose text holds all its words, accents and case ignored; a
    // text with no word in it (punctuation alone) is refused, the results left as they were.
    Refusable<> realizar_busqueda(int tipo, const QString& numero, int pais,
                                  const QDate& fecha = {}, const QString& texto = {});

    TImagenesCarpeta Imagenes_busqueda;

private:
    [[nodiscard]] QStringList folderStatement(int carpeta) const;

    TImpQuery cons_;
};

} // namespace tramidoc
