/*
 * Runs the editor's commands on the one document record and has the form redraw what changed.
 * seteo_imagen shows the record and, for a new document with pages, starts a background reading
 * whose first page yields proposed field values. The page tools edit the record's pages and call
 * pagesChanged, which marks unsaved work and stops the words read from being used for learning.
 * guardar runs in a fixed order: collect the entry, check it, copy it into the record, drop the
 * pages proposed as blank, store, learn, close. Long work runs through runAndWait or
 * runThenCallBack, while the form is touched from the window's side.
 */
#include "ui/editor/image_form_controller.h"

#include "capture/import_rules.h"
#include "catalogue/configuration.h"
#include "catalogue/configuration_settings.h"
#include "cleanup/capture_cleanup.h"
#include "cleanup/proposed_removal.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "customs/declarants.h"
#include "document/document_record.h"
#include "document/document_rules.h"
#include "document/document_save.h"
#include "raster/image_limits.h"
#include "raster/page_turns.h"
#include "raster/transforms.h"
#include "reading/document_reading.h"
#include "reading/issuer_learning.h"
#include "reading/proposals.h"
#include "reference/countries.h"
#include "reference/document_types.h"
#include "ui/editor/add_page_dialog.h"
#include "ui/editor/image_form.h"
#include "ui/editor/page_strip_model.h"
#include "ui/shared/busy_cursor.h"
#include "ui/shared/work_aside.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tramidoc::ui {

namespace {

// Day 10 counted from 30 December 1899: earlier dates are the empty date of old rows.
const QDate kFirstShownDate(1900, 1, 9);

} // namespace

ImageFormController::ImageFormController(Timageform& form, const DocumentArea& document,
                                         const ReferenceLists& references, CustomsArea customs)
    : QObject(&form), form_(form), document_(document), references_(references),
      customs_(std::move(customs))
{
}

// reading_ is null when no reading was started, hence the test. cancel() sets the flag that the
// reading looks at through its stop predicate and after each page.
ImageFormController::~ImageFormController()
{
    if (reading_) {
        reading_->cancel();
    }
}

bool ImageFormController::rade() const
{
    return document_.configuration.viaRade();
}

void ImageFormController::fillLists()
{
    // Type names and customs codes are taken for the same channel, the one rade() gives, because
    // the lookups between them pass rade() too. Lists of different channels would not match each
    // other.
    form_.setLists(references_.scanTypes.cargo_combo(rade()),
                   references_.scanTypes.cargo_combo_cod(rade()),
                   references_.countries.cargo_combo(), customs_.declarants.cargo_combo());
}

void ImageFormController::seteo_imagen()
{
    const TImagen& record = document_.document;
    form_.showPages(0);
    // The record holds codes and the form shows names, so type, country and declarant are looked
    // up here; entry() does the reverse. The date comparison is strict: 9 January 1900 leaves the
    // field empty, 10 January 1900 is shown. An invalid date also leaves it empty.
    form_.showData({.tipo = references_.scanTypes.doy_nombre(record.tipo, rade()),
                    .numero = record.numero,
                    .fecha = record.fecha.isValid() && record.fecha > kFirstShownDate
                                 ? formats::shortDate(record.fecha)
                                 : QString(),
                    .pais = references_.countries.doy_nombre(record.pais),
                    .observaciones = shownRemarks(record.observaciones),
                    .declarante = customs_.declarants.doy_nombre(record.declarante),
                    .md5 = record.md5});
    // Must follow showData, because it reads the type back from the form to work out the customs
    // code and any fixed number.
    tipo_docChange();
    // A record already stored, or one without pages, is not read, so it gets no proposals here.
    if (record.id == 0 && record.es_alta && !record.Paginas.empty()) {
        startReading();
    }
}

void ImageFormController::startReading()
{
    // Cleared before the pages are copied, so a page tool used at any time after this point sets
    // it again and the words read are known to be out of date.
    pagesChangedSinceReading_ = false;
    const ConfigurationSettings settings = ConfigurationSettings::read();
    if (settings.noLeer != 0) {
        return;
    }
    // A copy: the page tools change the record's pages while they are read.
    auto pages = std::make_shared<const TPaginasImagen>(document_.document.Paginas);
    // Shared by the work and its callback, which both outlive this function. It starts in the
    // stopped state, so a reading that is cut short has no text to hand over.
    auto text = std::make_shared<Stoppable<QString>>(stop());
    const QString languages = settings.idiomasLectura;
    // Read here, on the window's connection: the reading aside only looks at it.
    auto learnt =
        std::make_shared<const IssuerMemory>(IssuerMemory::load(document_.document.database()));
    // The handle is kept so that the destructor can cancel the work.
    reading_ = runThenCallBack(
        &form_,
        [this, pages, text, languages, learnt](AsideWork& aside) {
            const auto stopped = [&aside] { return aside.cancelled(); };
            *text = readDocumentText(
                languages, *pages,
                [this, &aside, &learnt](int page, const PageWords& read) {
                    // Proposals come from the first page alone; the later pages are read for their
                    // text. What was learnt about issuers is applied over the general proposals
                    // before anything is shown.
                    if (page == 0) {
                        const ReadingProposals proposals = learnt->apply(read, proposalsFrom(read));
                        // The record's words and the form's fields are changed on the window's
                        // side, not in the reading. The lambda borrows proposals and read by
                        // reference, so it has to have run before this block ends.
                        aside.onWindow([this, &proposals, &read] {
                            document_.document.palabras = read;
                            showProposals(proposals);
                        });
                    }
                    // False ends the reading after this page; the predicate passed below lets it
                    // stop at other moments as well.
                    return !aside.cancelled();
                },
                stopped);
        },
        [this, text](const std::exception_ptr& failure) {
            // A reading that fails with an Error is logged without a message box, since the person
            // can fill in the data by hand. The record's texto stays as it was.
            if (failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const Error& e) {
                    logReadingFailure(QStringLiteral("el documento"), e.message());
                }
                return;
            }
            // Tests whether there is a text at all, not whether it is empty: a stopped reading
            // leaves texto alone, while a finished one stores its text even if blank.
            if (*text) {
                document_.document.texto = **text;
            }
        });
}

void ImageFormController::showProposals(const ReadingProposals& proposals)
{
    using Proposed = Timageform::Proposed;
    // The type goes first because tipo_docChange may bring a fixed number with it, and the form
    // accepts a proposed number only while that field is empty. The consequences are shown only if
    // the form took the proposal. A code whose name is blank is not proposed.
    if (proposals.tipo) {
        const QString name = references_.scanTypes.doy_nombre(*proposals.tipo, rade());
        if (!name.trimmed().isEmpty() &&
            form_.propose(Proposed::Tipo, name, proposals.tipoEvidence)) {
            tipo_docChange();
        }
    }
    if (proposals.numero) {
        form_.propose(Proposed::Numero, *proposals.numero, proposals.numeroEvidence);
    }
    if (proposals.fecha) {
        form_.propose(Proposed::Fecha, formats::shortDate(*proposals.fecha),
                      proposals.fechaEvidence);
    }
    if (proposals.pais) {
        const QString name = references_.countries.doy_nombre(*proposals.pais);
        if (!name.trimmed().isEmpty()) {
            form_.propose(Proposed::Pais, name, proposals.paisEvidence);
        }
    }
}

void ImageFormController::girar(bool clockwise)
{
    const int row = form_.currentPage();
    if (row < 0) {
        return;
    }
    PageStripModel& strip = form_.strip();
    TPaginaImagen& page = document_.document.Paginas.get_item(row);
    // Turns the image the strip gives for this row and makes it the page's own. Packing comes
    // after the new image is set, and the strip is told before the page is shown again.
    page.setImage(quarterTurn(strip.image(row), clockwise));
    // The person's way up: the rules that run again when pages are added keep it.
    page.orientation = PageOrientation::Chosen;
    page.pack();
    strip.pageChanged(row);
    pagesChanged();
    form_.showPage(row);
}

void ImageFormController::ajustarAncho()
{
    const int row = form_.currentPage();
    PageStripModel& strip = form_.strip();
    // A null image stands for both cases that have nothing to stretch: no current page, and a page
    // without an image.
    const QImage image = row < 0 ? QImage() : strip.image(row);
    if (image.isNull()) {
        return;
    }
    // The stretched image is handed to the strip instead of being set on the page here, as girar
    // does with its turned one.
    strip.setStripCopy(row, stretchedToHeight(image, kStretchHeight));
    pagesChanged();
    form_.showPage(row);
}

void ImageFormController::aGrises()
{
    convertPages(false);
}

void ImageFormController::aBlancoYNegro()
{
    convertPages(true);
}

void ImageFormController::convertPages(bool blackAndWhite)
{
    TPaginasImagen& pages = document_.document.Paginas;
    // Comes before the copy and the conversion, so an exception thrown here leaves the record's
    // pages untouched.
    checkDocumentLimits(pages);
    const int shown = form_.currentPage();
    // Aside, so the window keeps painting, on a copy: the strip reads the pages as it paints. A
    // half-converted document cannot be undone, so there is nothing to cancel.
    TPaginasImagen converted = pages;
    runAndWait(&form_,
               WaitBox{.text = blackAndWhite ? QStringLiteral("Pasando a blanco y negro...")
                                             : QStringLiteral("Pasando a escala de grises..."),
                       .showAfterMs = 500,
                       .objectName = QStringLiteral("progresoConversion")},
               [&converted, blackAndWhite](AsideWork& aside) {
                   // Progress counts finished pages: with three pages the maximum is 3 and the
                   // value goes 1, 2, 3.
                   aside.setMaximum(converted.count());
                   for (int i = 0; i < converted.count(); ++i) {
                       TPaginaImagen& page = converted.get_item(i);
                       if (blackAndWhite) {
                           transformar_a_bw(page);
                       } else {
                           transformar_a_grises(page);
                       }
                       page.pack();
                       aside.setValue(i + 1);
                   }
               });
    // The pages are replaced in one step, once the work is over. If the conversion throws, this
    // line is not reached and the record keeps its former pages.
    pages = std::move(converted);
    pagesChanged();
    form_.showPages(shown);
}

void ImageFormController::ajustarResolucion()
{
    // Works on the whole document, whatever is selected in the strip.
    markAs200Dpi(document_.document.Paginas);
    pagesChanged();
    form_.showPage(form_.currentPage());
}

void ImageFormController::agregarPagina()
{
    TfrmAgregarPagina dialog(document_, &form_);
    // The accepted dialog leaves its pages in MultiImage; they join the document in the call
    // below.
    if (dialog.exec() == QDialog::Accepted) {
        agregarPaginasRecibidas();
    }
}

void ImageFormController::agregarPaginasRecibidas()
{
    const BusyCursor busy;
    TImagen& record = document_.document;
    for (const TPaginaImagen& page : record.MultiImage) {
        record.Paginas.add(page);
    }
    // Emptied once copied, or the next pages added would bring these in again. The import rules
    // then run over the whole document, old pages included, which is why girar marks a turned page
    // as Chosen.
    record.MultiImage.clear();
    applyImportRules(record.Paginas, importRulesOf(document_.configuration));
    pagesChanged();
    form_.showPages(record.Paginas.count() - 1);
}

void ImageFormController::eliminarPaginas()
{
    QList<int> selected = form_.selectedPages();
    if (selected.isEmpty()) {
        return;
    }
    // Checked with the document's page count and the number selected, before anything is removed,
    // so a refusal leaves every page in place.
    if (const Refusable<> removal =
            checkPageRemoval(form_.strip().rowCount(), static_cast<int>(selected.size()));
        !removal) {
        notifier().error(removal.error().text);
        return;
    }
    // Highest row first, because removing a page shifts those after it. With rows 1 and 3
    // selected, 3 goes and then 1; the other way round, old row 3 would already have become row 2.
    std::sort(selected.begin(), selected.end(), std::greater<>());
    for (const int row : selected) {
        document_.document.Paginas.remove(row);
    }
    pagesChanged();
    form_.showPages(0);
}

void ImageFormController::enderezar()
{
    PageStripModel& strip = form_.strip();
    for (const int row : form_.selectedPages()) {
        // A page that straightenPage reports as unchanged is not packed again and does not count
        // as a change. No page is added or removed, so the selected rows stay valid through the
        // loop.
        if (TPaginaImagen& page = document_.document.Paginas.get_item(row); straightenPage(page)) {
            page.pack();
            strip.pageChanged(row);
            pagesChanged();
        }
    }
    form_.showPage(form_.currentPage());
}

void ImageFormController::conservarPaginas()
{
    for (const int row : form_.selectedPages()) {
        TPaginaImagen& page = document_.document.Paginas.get_item(row);
        // Selected pages without a pending proposal are passed over. One taken back here is no
        // longer among those guardar drops before storing.
        if (page.blank == BlankPage::Proposed) {
            takeBack(page);
            form_.strip().markChanged(row);
            pagesChanged();
        }
    }
}

void ImageFormController::tipo_docChange()
{
    const std::optional<QString> name = form_.typeName();
    __tipo_doc_scan& types = references_.scanTypes;
    // Goes from name to type code to customs code, within one channel. With no type chosen the
    // customs code is empty, and so is the name given to fixedNumber.
    const QString customsCode =
        name ? types.doy_codigo_dna(types.doy_codigo(*name, rade()), rade()) : QString();
    form_.showTypeConsequences(fixedNumber(name.value_or(QString()), document_.configuration),
                               customsCode);
}

void ImageFormController::cod_docChange()
{
    __tipo_doc_scan& types = references_.scanTypes;
    const int code = types.doy_codigo_por_Doc_DNA(form_.customsCode(), rade());
    // showType does not count as a choice of the person, so tipo_docChange has to be called by
    // hand to bring the fixed number and customs code into step.
    form_.showType(types.doy_nombre(code, rade()));
    tipo_docChange();
}

DocumentEntry ImageFormController::entry() const
{
    const Timageform::Typed typed = form_.typed();
    DocumentEntry entry;
    // A list with nothing chosen leaves the entry's default code in place. Number and date go
    // through as typed text, to be judged by checkDocument.
    if (typed.tipo) {
        entry.tipo = references_.scanTypes.doy_codigo(*typed.tipo, rade());
    }
    entry.numero = typed.numero;
    entry.fecha = typed.fecha;
    if (typed.pais) {
        entry.pais = references_.countries.doy_codigo(*typed.pais);
    }
    entry.observaciones = typed.observaciones;
    if (typed.declarante) {
        entry.declarante = customs_.declarants.doy_codigo(*typed.declarante);
    }
    return entry;
}

void ImageFormController::guardar()
{
    const DocumentEntry typed = entry();
    const auto typeName = [this](int code) {
        return references_.scanTypes.doy_nombre(code, rade());
    };
    // Any code other than 0 counts as known.
    const auto known = [](int code) { return code != 0; };
    const SaveCheck check =
        checkDocument(document_.document, document_.configuration, typed, typeName, known);
    // A refusal may come without text; then the focus simply moves to the field. Nothing has been
    // written to the record yet.
    if (!check) {
        if (!check.error().text.isEmpty()) {
            notifier().error(check.error().text);
        }
        form_.focusOn(check.error().field);
        return;
    }
    // The data stays in the record even if storing fails; only the pages are put back.
    copyEntry(document_.document, typed);
    // The pages proposed for removal as blank go now, and come back if nothing was stored.
    TPaginasImagen& pages = document_.document.Paginas;
    const TPaginasImagen shown = pages;
    const bool removed = !removeProposedPages(pages).isEmpty();
    try {
        storeRecord();
    } catch (const Error& e) {
        // Nothing was stored: the window stays open with everything entered, to try again.
        if (removed) {
            // Needed only when pages were dropped; otherwise the strip still matches the record.
            // The current row is read before the strip is rebuilt, so the person stays at the same
            // place.
            pages = shown;
            form_.showPages(form_.currentPage());
        }
        notifier().error(QStringLiteral("Error: ") + e.message());
        return;
    }
    // Comes after the store, so only data that was really saved is learnt from.
    learnFromSave();
    form_.accept();
}

void ImageFormController::pagesChanged()
{
    form_.notePagesChanged();
    // The words read stand where they were on the pages as read.
    pagesChangedSinceReading_ = true;
}

void ImageFormController::learnFromSave() const
{
    const TImagen& record = document_.document;
    // Words are missing when the document was not read in this window or the first page was never
    // reached. After a page change their positions may no longer match the pages, so nothing is
    // learnt.
    if (record.palabras.empty() || pagesChangedSinceReading_) {
        return;
    }
    // What the person saved is right by their word: the next document of the issuer is looked
    // for there. Learning is a help: its failure never undoes the save.
    try {
        rememberIssuer(record.database(), record.palabras,
                       {.numero = record.numero, .fecha = record.fecha, .pais = record.pais});
    } catch (const std::exception& e) {
        logReadingFailure(QStringLiteral("lo aprendido del emisor"), QString::fromUtf8(e.what()));
    }
}

void ImageFormController::storeRecord()
{
    // Written aside so the window keeps painting; the box keeps the person from changing the
    // record meanwhile.
    TImagen& record = document_.document;
    // The work uses the record itself, not a copy as convertPages does. An Error from salvar has
    // to come back out of this call, since guardar relies on catching it to restore the pages.
    runAndWait(&form_,
               WaitBox{.text = QStringLiteral("Guardando el documento..."),
                       .objectName = QStringLiteral("progresoGuardado")},
               [&record](AsideWork&) { record.salvar(); });
}

} // namespace tramidoc::ui
