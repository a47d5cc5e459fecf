#pragma once

#include "session/session_areas.h"

#include <QDate>
#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tramidoc::ui {

class ImageListView;

// The "Busqueda" tab: type, number, date, country and words of the text, and the images found.
class SearchTab : public QWidget {
    Q_OBJECT

public:
    // `numberFilter` is the folder tab's number filter, which narrows the results too.
    SearchTab(const CatalogueArea& catalogue, const ReferenceLists& references,
              std::function<QString()> numberFilter, QWidget* parent = nullptr);

    // Fills the type and country lists, each with its "all" item first and selected.
    void fillLists();
    // Searches with what the controls hold and shows the images found, newest first.
    void buscar();

    // The date field read as dd/MM/yyyy; null when incomplete or not a date.
    [[nodiscard]] QDate searchDate() const;
    [[nodiscard]] ImageListView* results() const { return imagenes_busqueda_; }

private:
    CatalogueArea catalogue_;
    ReferenceLists references_;
    std::function<QString()> numberFilter_;

    QComboBox* tipo_doc_;
    QLineEdit* numero_;
    QLineEdit* fecha_;
    QComboBox* paises_;
    QLineEdit* texto_;
    QPushButton* BitBtn1_;
    ImageListView* imagenes_busqueda_;
};

} // namespace tramidoc::ui
