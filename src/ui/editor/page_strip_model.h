#pragma once

#include "raster/document_pages.h"

#include <QAbstractListModel>
#include <QImage>
#include <QPixmap>

#include <map>
#include <vector>

namespace tramidoc::ui {

// The editor's page strip over the record's pages: a caption and an 80 x 80 thumbnail per page,
// each thumbnail made the first time the view asks for it, so a long document opens at once.
// A page may hold a copy of its own in the strip ("Ajustar el ancho") that the record does not
// share; rebuilding the strip drops those copies. A page the import rules found blank is shown
// crossed out and named so until the save removes it or the person takes it back.
class PageStripModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int kThumbnail = 80;
    // True for a page the import rules propose to remove as blank.
    static constexpr int kProposedForRemovalRole = Qt::UserRole + 1;

    explicit PageStripModel(TPaginasImagen& pages, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

    // Reads the record's pages again: new captions, no thumbnails, no copies of the strip's own.
    void rebuild();
    // Page `row` as the strip holds it, decoded when the record keeps it packed.
    [[nodiscard]] QImage image(int row) const;
    // Gives page `row` a copy of its own in the strip.
    void setStripCopy(int row, QImage image);
    // Page `row` of the record changed: the strip shows it, dropping its own copy.
    void pageChanged(int row);
    // The record's page `row` was proposed for removal or taken back: the strip says so.
    void markChanged(int row);
    // How many thumbnails have been made since the last rebuild.
    [[nodiscard]] int thumbnailsMade() const { return made_; }

private:
    void refresh(int row);

    TPaginasImagen& pages_;
    std::map<int, QImage> copies_;
    mutable std::vector<QPixmap> thumbnails_;
    mutable QImage scratch_; // the 8-bit copy a 1-bit page's thumbnail is made from
    mutable int made_ = 0;
};

} // namespace tramidoc::ui
