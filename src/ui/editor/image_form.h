#pragma once

#include "document/document_save.h"
#include "raster/document_pages.h"
#include "reading/proposals.h"
#include "reference/table_snapshot.h"
#include "session/session_areas.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPalette>
#include <QStringList>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace tramidoc::ui {

class ImageFormController;
class ImageViewer;
class PageStripModel;

// The editor of one document: its pages and its data, over the one document record. It shows
// and takes what is typed; its controller acts on the record (the page tools change it at once,
// "Guardar" checks the data and saves it).
class Timageform : public QDialog {
    Q_OBJECT

public:
    // The data as the person chose it: names as the lists show them, none when nothing chosen.
    struct Typed {
        std::optional<QString> tipo;
        QString numero;
        QString fecha;
        std::optional<QString> pais;
        QString observaciones;
        std::optional<QString> declarante;
        bool operator==(const Typed&) const = default;
    };
    // The data as the form shows it.
    struct Shown {
        QString tipo;
        QString numero;
        QString fecha;
        QString pais;
        QString observaciones;
        QString declarante;
        QString md5;
    };

    Timageform(const DocumentArea& document, const ReferenceLists& references, CustomsArea customs,
               QWidget* parent = nullptr);
    ~Timageform() override;
    Q_DISABLE_COPY_MOVE(Timageform)

    // Shows the record: its pages and its data.
    void seteo_imagen();
    // A document to look at, not to change: "Guardar" goes, the page tools and the data fields
    // are off, and the window says so. For a document customs numbered and answered, and for
    // the list's "Propiedades".
    void setSoloLectura(bool soloLectura);
    [[nodiscard]] bool soloLectura() const { return soloLectura_; }
    [[nodiscard]] QPushButton* btnGuardar() const { return btnGuardar_; }
    // The page tools changed the record's pages.
    void notePagesChanged() { pagesChanged_ = true; }
    // Captured pages or data typed that no save has stored.
    [[nodiscard]] bool hasUnsavedWork() const;
    // "Cancelar", Escape and the title bar's close: asks before unsaved work is dropped.
    void reject() override;
    [[nodiscard]] PageStripModel& strip() const { return *strip_; }

    // What the controller reads and shows.
    void setLists(const QStringList& types, const QStringList& customsCodes,
                  const std::vector<CodedName>& countries, const QStringList& declarants);
    void showData(const Shown& shown);
    [[nodiscard]] Typed typed() const;
    [[nodiscard]] std::optional<QString> typeName() const;
    [[nodiscard]] QString customsCode() const;
    // Shows the type chosen without reacting to it as to a choice of the person.
    void showType(const QString& name);
    // What the type brings with it: a number it fixes, its customs code.
    void showTypeConsequences(const std::optional<QString>& fixedNumber,
                              const QString& customsCode);
    void focusOn(SaveRefusal::Field field);
    // The fields the reading of the document proposes values for.
    enum class Proposed { Tipo, Numero, Fecha, Pais };
    // Shows a value the reading proposes, marked as proposed, in a field the person has not
    // edited (what a new document shows by itself, its first type and today's date, is not the
    // person's; a number must still be empty); the person's edit of the field takes the mark
    // away. False when the field keeps its value. `evidence` names where it was read: its hint
    // says so, and the field's focus shows that place on the page.
    bool propose(Proposed field, const QString& shown, const ProposalEvidence& evidence = {});
    [[nodiscard]] bool isProposed(Proposed field) const;
    // The shown page (-1 without pages) and the rows marked in the strip.
    [[nodiscard]] int currentPage() const;
    [[nodiscard]] QList<int> selectedPages() const;
    // The strip rebuilt from the record, `shownRow` shown (clamped to the pages there are).
    void showPages(int shownRow);
    void showPage(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    // Shows the page a proposal was read on, its words marked.
    void showEvidence(const ProposalEvidence& evidence);
    void selectPage(int row);
    [[nodiscard]] QWidget* proposedWidget(Proposed field) const;
    // The person edited the field: it is theirs, with its own look.
    void editedByPerson(QWidget* field);

    const TImagen& record_;
    const TPaginasImagen& pages_;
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
    QLabel* soloLecturaAviso_;
    // What read-only mode turns off.
    QList<QWidget*> pageTools_;
    QList<QAction*> pageActions_;
    ImageFormController* controller_;
    bool soloLectura_ = false;
    bool pagesChanged_ = false;
    // The data as seteo_imagen showed them, to tell what the person typed since.
    Typed shown_;
    // Fields showing a proposal, with the look and hint they had before it.
    struct Mark {
        QPalette palette;
        QString toolTip;
        QString description;
    };
    QHash<QWidget*, Mark> proposed_;
    QHash<QWidget*, ProposalEvidence> evidence_;
    QList<QWidget*> editedByPerson_;
};

} // namespace tramidoc::ui
