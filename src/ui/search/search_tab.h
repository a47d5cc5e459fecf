#pragma once

#include "session/session_areas.h"

#include <QDate>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tramidoc::ui {

class ImageListCommands;
class ImageListView;

// The "Busqueda" tab: type, number, date, country and words of the text, and the images found,
// with the image list's commands and how many were found.
class SearchTab : public QWidget {
    Q_OBJECT

public:
    // `numberFilter` is the folder tab's number filter, which narrows the results too.
    // `eliminarEnServidor` is the list commands' (ImageListCommands).
    SearchTab(const CatalogueArea& catalogue, const DocumentArea& document,
              const ReferenceLists& references, bool eliminarEnServidor,
              std::function<QString()> numberFilter, QWidget* parent = nullptr);

    // Fills the type and country lists, each with its "all" item first and selected.
    void fillLists();
    // Searches with what the controls hold and shows the images found, newest first.
    void buscar();
    // Loads the images found by the last search again, as a command or the editor left them,
    // keeping the selected rows that are still there.
    void refreshResults();

    // The date field read as dd/MM/yyyy; null when incomplete or not a date.
    [[nodiscard]] QDate searchDate() const;
    [[nodiscard]] ImageListView* results() const { return imagenes_busqueda_; }
    // The results' popup commands; their modifyRequested (a double click, Enter or "Modificar")
    // opens the editor.
    [[nodiscard]] ImageListCommands* imageCommands() const { return listCommands_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the search results' folder under the number filter, and how many it holds.
    void showResults();

    CatalogueArea catalogue_;
    ReferenceLists references_;
    std::function<QString()> numberFilter_;

    QComboBox* tipo_doc_;
    QLineEdit* numero_;
    QLineEdit* fecha_;
    QComboBox* paises_;
    QLineEdit* texto_;
    QPushButton* BitBtn1_;
    QLabel* encontrados_;
    ImageListView* imagenes_busqueda_;
    ImageListCommands* listCommands_;
};

} // namespace tramidoc::ui
