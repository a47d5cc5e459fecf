/*
 * Searches documents by type, number, date, country and text, and lists what was found. A search
 * runs in two steps: the catalogue carries it out with the criteria, then showResults loads the
 * rows of the search results' system folder into the list. Commands on the list refresh through
 * that second step alone, so they read the folder again without repeating the search. The two
 * drop-down lists have no entries until fillLists is called.
 */
#include "ui/search/search_tab.h"

#include "catalogue/configuration.h"
#include "catalogue/folder_contents.h"
#include "catalogue/system_folders.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "reference/countries.h"
#include "reference/document_types.h"
#include "ui/images/image_list_commands.h"
#include "ui/images/image_list_view.h"
#include "ui/shared/busy_cursor.h"
#include "ui/shared/command_guard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace tramidoc::ui {

namespace {

// The two "all" texts must stay the first item of their lists: buscar recognises them by index 0,
// not by their wording.
const QString kAllTypes = QStringLiteral("-- Todos los Documentos --");
const QString kAllCountries = QStringLiteral("-- Todos los Paises --");
constexpr int kNumeroMaxLength = 20;

// A labelled control of the search strip, reached by the label's mnemonic; the label's text
// without it is the control's accessible name.
template <typename Control>
Control* addLabelled(QHBoxLayout* strip, const QString& name, const QString& label)
{
    auto* control = new Control;
    control->setObjectName(name);
    // "Te&xto" becomes "Texto", so a screen reader does not meet the mnemonic mark.
    control->setAccessibleName(QString(label).remove(QLatin1Char('&')));
    auto* caption = new QLabel(label);
    caption->setBuddy(control);
    // The control was created without a parent; adding it to the strip hands it to the widget that
    // owns the layout.
    strip->addWidget(caption);
    strip->addWidget(control);
    return control;
}

// How many documents the search found, as the tab says it.
QString foundText(std::size_t count)
{
    // Zero and one have their own sentences because the Spanish verb and noun change with the
    // number.
    if (count == 0) {
        return QStringLiteral("No se encontró ningún documento");
    }
    if (count == 1) {
        return QStringLiteral("Se encontró 1 documento");
    }
    return QStringLiteral("Se encontraron %1 documentos")
        .arg(formats::integer(static_cast<qint64>(count)));
}

} // namespace

SearchTab::SearchTab(const CatalogueArea& catalogue, const DocumentArea& document,
                     const ReferenceLists& references, bool eliminarEnServidor,
                     std::function<QString()> numberFilter, QWidget* parent)
    : QWidget(parent), catalogue_(catalogue), references_(references),
      numberFilter_(std::move(numberFilter))
{
    setObjectName(QStringLiteral("tab_busqueda"));
    setAccessibleName(QStringLiteral("Busqueda"));

    auto* criteria = new QWidget;
    auto* strip = new QHBoxLayout(criteria);
    strip->setContentsMargins(0, 0, 0, 0);
    tipo_doc_ = addLabelled<QComboBox>(strip, QStringLiteral("tipo_doc"), QStringLiteral("&Tipo"));
    tipo_doc_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    numero_ = addLabelled<QLineEdit>(strip, QStringLiteral("numero"), QStringLiteral("&Numero"));
    numero_->setMaxLength(kNumeroMaxLength);
    fecha_ = addLabelled<QLineEdit>(strip, QStringLiteral("fecha"), QStringLiteral("&Fecha:"));
    // The mask's digits are optional, so a partly filled date can be left in the field. The
    // slashes belong to the text: an untouched field reads as "//", not as an empty string.
    fecha_->setInputMask(QStringLiteral("00/00/0000;_"));
    // Measured with one digit more than the ten characters of a date, plus 12 pixels, so the last
    // digit is not cut off.
    fecha_->setMaximumWidth(fecha_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) +
                            12);
    paises_ = addLabelled<QComboBox>(strip, QStringLiteral("paises"), QStringLiteral("&Pais"));
    paises_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    texto_ = addLabelled<QLineEdit>(strip, QStringLiteral("texto"), QStringLiteral("Te&xto"));
    texto_->setToolTip(
        QStringLiteral("Documentos cuyo texto contiene todas estas palabras, sin importar acentos "
                       "ni mayúsculas"));
    BitBtn1_ = new QPushButton(QStringLiteral("&Buscar"));
    BitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1_->setAccessibleName(QStringLiteral("Buscar"));
    BitBtn1_->setDefault(true);
    strip->addWidget(BitBtn1_);
    strip->addSpacing(12);
    encontrados_ = new QLabel;
    encontrados_->setObjectName(QStringLiteral("encontrados"));
    strip->addWidget(encontrados_);
    strip->addStretch();

    imagenes_busqueda_ = new ImageListView(ImageListModel::Kind::Search);
    imagenes_busqueda_->setObjectName(QStringLiteral("imagenes_busqueda"));
    imagenes_busqueda_->setAccessibleName(QStringLiteral("Imagenes encontradas"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(criteria);
    layout->addWidget(imagenes_busqueda_, 1);

    // The results are the search results' system folder, as Carpetas shows it.
    listCommands_ = new ImageListCommands(
        imagenes_busqueda_,
        [] {
            // The commands are always given this same folder, whatever is selected elsewhere in
            // the window.
            return std::optional<TReg_Nodo>(
                {.id = folderId(SystemFolder::Busqueda), .sistema = true, .hint = {}});
        },
        [this] { refreshResults(); }, catalogue, document, eliminarEnServidor);
    // Key presses on the list go through eventFilter below before the list handles them.
    imagenes_busqueda_->installEventFilter(this);

    connect(BitBtn1_, &QPushButton::clicked, this, &SearchTab::buscar);
    // A default button acts on Enter only inside a dialog; the tab is not one. Enter in the
    // criteria searches; on a found row it opens the document.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* enter = new QShortcut(key, criteria);
        // Limits the shortcut to the criteria strip. The results list lies outside it, so Enter
        // there still arrives at eventFilter and opens a document instead of starting a search.
        enter->setContext(Qt::WidgetWithChildrenShortcut);
        connect(enter, &QShortcut::activated, this, &SearchTab::buscar);
    }
}

bool SearchTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imagenes_busqueda_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key and Enter the one on the keypad. Without a current row the key is
        // passed on as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            imagenes_busqueda_->currentIndex().isValid()) {
            listCommands_->modificar();
            // Stops the list from handling the same key press as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SearchTab::fillLists()
{
    // Emptied first, so filling the lists again does not duplicate entries; it does put both
    // choices back to "all".
    tipo_doc_->clear();
    tipo_doc_->addItem(kAllTypes);
    tipo_doc_->addItems(references_.searchTypes);
    tipo_doc_->setCurrentIndex(0);
    paises_->clear();
    paises_->addItem(kAllCountries);
    for (const CodedName& country : references_.searchCountries) {
        paises_->addItem(country.nombre, country.codigo);
    }
    paises_->setCurrentIndex(0);
}

QDate SearchTab::searchDate() const
{
    return formats::parseShortDate(fecha_->text());
}

void SearchTab::buscar()
{
    runCommand([this] {
        BusyCursor busy;
        // The "all" items have no code: 0 searches every type or country.
        const int tipo = tipo_doc_->currentIndex() > 0
                             ? references_.scanTypes.doy_codigo(tipo_doc_->currentText(),
                                                                catalogue_.configuration.viaRade())
                             : 0;
        const int pais = paises_->currentIndex() > 0
                             ? references_.countries.doy_codigo(paises_->currentText())
                             : 0;
        // When the search is refused, its message is shown and the function leaves before
        // showResults, so the rows and the count of the previous search stay on screen.
        if (const Refusable<> searched = catalogue_.folderContents.realizar_busqueda(
                tipo, numero_->text(), pais, searchDate(), texto_->text());
            !searched) {
            notifier().error(searched.error().text);
            return;
        }
        showResults();
    });
}

void SearchTab::refreshResults()
{
    // Read before the reload, because setRows replaces the rows. Selection and current row are
    // then restored by document id, since a row's position may have changed.
    const std::vector<qint64> selected = imagenes_busqueda_->selectedIds();
    const qint64 current = imagenes_busqueda_->currentId();
    const BusyCursor busy;
    showResults();
    imagenes_busqueda_->selectIds(selected, current);
}

void SearchTab::showResults()
{
    // The list is given country codes with a way to name them, so the lookup is passed along as a
    // function. The number filter is optional: calling an empty std::function would throw, hence
    // the test before it is used.
    TPaises& countries = references_.countries;
    // The search results' folder ignores the date.
    imagenes_busqueda_->listModel()->setRows(catalogue_.folderContents.cargo_imagenes_de_carpeta(
        folderId(SystemFolder::Busqueda), {}, numberFilter_ ? numberFilter_() : QString(),
        [&countries](int code) { return countries.doy_nombre(code); }));
    // Counted from the rows just loaded, so the text agrees with the list after a refresh too.
    encontrados_->setText(foundText(imagenes_busqueda_->listModel()->rows().size()));
}

} // namespace tramidoc::ui
