#pragma once

#include "session/session_areas.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace tramidoc {
struct DocumentEntry;
}

namespace tramidoc::ui {

class ImageViewer;
class PageStripModel;

// The editor of one document: its pages and its data, over the one document record. The page
// tools change the record at once; "Guardar" checks the data and saves the record.
class Timageform : public QDialog {
    Q_OBJECT

public:
    Timageform(const DocumentArea& document, const ReferenceLists& references, CustomsArea customs,
               QWidget* parent = nullptr);
    ~Timageform() override;
    Q_DISABLE_COPY_MOVE(Timageform)

    // Shows the record: its pages and its data.
    void seteo_imagen();
    // Hidden for a document customs numbered and answered: it can be looked at, not saved.
    [[nodiscard]] QPushButton* btnGuardar() const { return btnGuardar_; }
    [[nodiscard]] const PageStripModel& strip() const { return *strip_; }

    // The page tools and the save, as their buttons run them.
    void girar(bool clockwise);
    void ajustarAncho();
    void aGrises();
    void aBlancoYNegro();
    void ajustarResolucion();
    void agregarPagina();
    void eliminarPaginas();
    void seleccionarTodo();
    void guardar();

private:
    // Appends the pages the add-page dialog left in the record's working container.
    void agregarPaginasRecibidas();
    void buildWindow();
    void fillLists();
    void mostrarPagina(int row);
    void selectPage(int row);
    [[nodiscard]] int currentPage() const;
    void rebuildStrip(int shownRow);
    void convertPages(bool blackAndWhite);
    void tipo_docChange();
    void cod_docChange();
    [[nodiscard]] DocumentEntry entry() const;
    void storeRecord();
    [[nodiscard]] bool rade() const;

    DocumentArea document_;
    ReferenceLists references_;
    CustomsArea customs_;
    PageStripModel* strip_;
    ImageViewer* imagen_;
    QListView* paginas_;
    QMenu* popupPaginas_;
    QLabel* resolucion_;
    QComboBox* tipoDoc_;
    QComboBox* codDoc_;
    QLineEdit* numero_;
    QLineEdit* fecha_;
    QComboBox* paises_;
    QPlainTextEdit* obs_;
    QComboBox* declarantes_;
    QLineEdit* md5_;
    QPushButton* btnGuardar_;
};

} // namespace tramidoc::ui
