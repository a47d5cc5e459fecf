#include "ui/search/search_tab.h"

#include "catalogue/configuration.h"
#include "catalogue/folder_contents.h"
#include "catalogue/system_folders.h"
#include "common/formats.h"
#include "reference/countries.h"
#include "reference/document_types.h"
#include "ui/images/image_list_view.h"
#include "ui/shared/busy_cursor.h"
#include "ui/shared/command_guard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace tramidoc::ui {

namespace {

const QString kAllTypes = QStringLiteral("-- Todos los Documentos --");
const QString kAllCountries = QStringLiteral("-- Todos los Paises --");
constexpr int kNumeroMaxLength = 20;

// A labelled control of the search strip; the label's text is the control's accessible name.
template <typename Control>
Control* addLabelled(QHBoxLayout* strip, const QString& name, const QString& label)
{
    auto* control = new Control;
    control->setObjectName(name);
    control->setAccessibleName(label);
    auto* caption = new QLabel(label);
    caption->setBuddy(control);
    strip->addWidget(caption);
    strip->addWidget(control);
    return control;
}

} // namespace

SearchTab::SearchTab(const CatalogueArea& catalogue, const ReferenceLists& references,
                     std::function<QString()> numberFilter, QWidget* parent)
    : QWidget(parent), catalogue_(catalogue), references_(references),
      numberFilter_(std::move(numberFilter))
{
    setObjectName(QStringLiteral("tab_busqueda"));
    setAccessibleName(QStringLiteral("Busqueda"));

    auto* strip = new QHBoxLayout;
    tipo_doc_ = addLabelled<QComboBox>(strip, QStringLiteral("tipo_doc"), QStringLiteral("Tipo"));
    tipo_doc_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    numero_ = addLabelled<QLineEdit>(strip, QStringLiteral("numero"), QStringLiteral("Numero"));
    numero_->setMaxLength(kNumeroMaxLength);
    fecha_ = addLabelled<QLineEdit>(strip, QStringLiteral("fecha"), QStringLiteral("Fecha:"));
    fecha_->setInputMask(QStringLiteral("00/00/0000;_"));
    fecha_->setMaximumWidth(fecha_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) +
                            12);
    paises_ = addLabelled<QComboBox>(strip, QStringLiteral("paises"), QStringLiteral("Pais"));
    paises_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    texto_ = addLabelled<QLineEdit>(strip, QStringLiteral("texto"), QStringLiteral("Texto"));
    texto_->setToolTip(
        QStringLiteral("Documentos cuyo texto contiene todas estas palabras, sin importar acentos "
                       "ni mayúsculas"));
    BitBtn1_ = new QPushButton(QStringLiteral("Buscar"));
    BitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1_->setAccessibleName(QStringLiteral("Buscar"));
    BitBtn1_->setDefault(true);
    strip->addWidget(BitBtn1_);
    strip->addStretch();

    imagenes_busqueda_ = new ImageListView(ImageListModel::Kind::Search);
    imagenes_busqueda_->setObjectName(QStringLiteral("imagenes_busqueda"));
    imagenes_busqueda_->setAccessibleName(QStringLiteral("Imagenes encontradas"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addWidget(imagenes_busqueda_, 1);

    connect(BitBtn1_, &QPushButton::clicked, this, &SearchTab::buscar);
    // A default button acts on Enter only inside a dialog; the tab is not one.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* enter = new QShortcut(key, this);
        enter->setContext(Qt::WidgetWithChildrenShortcut);
        connect(enter, &QShortcut::activated, this, &SearchTab::buscar);
    }
}

void SearchTab::fillLists()
{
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
        __arbol& contents = catalogue_.folderContents;
        contents.realizar_busqueda(tipo, numero_->text(), pais, searchDate(), texto_->text());
        TPaises& countries = references_.countries;
        // The search results' folder ignores the date.
        imagenes_busqueda_->listModel()->setRows(contents.cargo_imagenes_de_carpeta(
            folderId(SystemFolder::Busqueda), {}, numberFilter_ ? numberFilter_() : QString(),
            [&countries](int code) { return countries.doy_nombre(code); }));
    });
}

} // namespace tramidoc::ui
