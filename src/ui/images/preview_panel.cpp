/*
 * Lays out an ImageViewer above a row with the image's id, and fills both from one load in
 * muestro_imagen(). Picture and id change together and only after the load succeeds, so the id
 * shown belongs to the page shown.
 */
#include "ui/images/preview_panel.h"

#include "common/formats.h"
#include "common/notifier.h"
#include "document/document_record.h"
#include "ui/images/image_viewer.h"
#include "ui/shared/busy_cursor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tramidoc::ui {

PreviewPanel::PreviewPanel(const DocumentArea& document, QWidget* parent)
    : QWidget(parent), document_(document), imagen_(new ImageViewer(this)),
      infoIdImagen_(new QLabel(this))
{
    setObjectName(QStringLiteral("Panel5"));
    auto* caption = new QLabel(QStringLiteral("Id Imagen:"), this);
    infoIdImagen_->setObjectName(QStringLiteral("infoIdImagen"));
    // A label's accessible name replaces its text: the value is its name, the caption labels it.
    infoIdImagen_->setAccessibleDescription(QStringLiteral("Id Imagen"));
    caption->setBuddy(infoIdImagen_);
    infoIdImagen_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    infoIdImagen_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* idRow = new QHBoxLayout;
    idRow->setContentsMargins(4, 2, 4, 2);
    idRow->addWidget(caption);
    idRow->addWidget(infoIdImagen_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(imagen_, 1);
    layout->addLayout(idRow);
}

void PreviewPanel::muestro_imagen(qint64 id)
{
    // A reference, so the load fills the document area's record and not a copy local to this call.
    TImagen& record = document_.document;
    {
        // Lives only in this block, so it is gone before the error message below is raised.
        const BusyCursor busy;
        // The store hands the whole document packed; only its first page is decoded.
        if (record.cargar_de_base(id)) {
            // A document without pages counts as loaded: a null image empties the viewer and the
            // id is still shown.
            imagen_->setPage(record.Paginas.empty() ? QImage()
                                                    : record.Paginas.get_item(0).image());
            // Padded on the left to at least ten characters; longer text is not cut.
            infoIdImagen_->setText(formats::integer(id).rightJustified(10, QLatin1Char(' ')));
            return;
        }
    }
    mensaje_error(QStringLiteral("No de pudo obtener imagen"));
}

} // namespace tramidoc::ui
