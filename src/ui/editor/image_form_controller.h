#pragma once

#include "session/session_areas.h"

#include <QObject>

#include <memory>

namespace tramidoc {
struct DocumentEntry;
struct ReadingProposals;
} // namespace tramidoc

namespace tramidoc::ui {

class AsideWork;
class Timageform;

// What the editor's commands do to the one document record: the page tools, the type and its
// customs code kept in step, and "Guardar" with its checks. The form shows; this acts.
class ImageFormController : public QObject {
    Q_OBJECT

public:
    // `form` owns this controller.
    ImageFormController(Timageform& form, const DocumentArea& document,
                        const ReferenceLists& references, CustomsArea customs);
    // Stops a reading still running: its text is no longer wanted.
    ~ImageFormController() override;
    Q_DISABLE_COPY_MOVE(ImageFormController)

    // The form's lists: types and their customs codes for the channel, countries, declarants.
    void fillLists();
    // Shows the record: its pages and its data; a new document's pages start being read.
    void seteo_imagen();
    // Fills the empty fields with what the reading of the first page proposes.
    void showProposals(const ReadingProposals& proposals);

    void girar(bool clockwise);
    void ajustarAncho();
    void aGrises();
    void aBlancoYNegro();
    void ajustarResolucion();
    void agregarPagina();
    void eliminarPaginas();
    // "Enderezar", on the selected pages.
    void enderezar();
    // "Conservar Pagina": the selected pages proposed for removal as blank stay.
    void conservarPaginas();
    void guardar();
    void tipo_docChange();
    void cod_docChange();

private:
    // Appends the pages the add-page dialog left in the record's working container.
    void agregarPaginasRecibidas();
    void convertPages(bool blackAndWhite);
    [[nodiscard]] DocumentEntry entry() const;
    // Teaches the issuer's places from what the person saved, unless the pages changed since
    // they were read.
    void learnFromSave() const;
    // The page tools changed the record's pages.
    void pagesChanged();
    void storeRecord();
    [[nodiscard]] bool rade() const;
    // Reads the pages aside, first page first; the text goes into the record for the save.
    void startReading();

    Timageform& form_;
    DocumentArea document_;
    ReferenceLists references_;
    CustomsArea customs_;
    std::shared_ptr<AsideWork> reading_;
    bool pagesChangedSinceReading_ = false;
};

} // namespace tramidoc::ui
