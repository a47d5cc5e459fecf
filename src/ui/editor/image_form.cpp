#include "ui/editor/image_form.h"

#include "catalogue/configuration.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "customs/declarants.h"
#include "images/document_record.h"
#include "images/document_rules.h"
#include "images/document_save.h"
#include "images/image_limits.h"
#include "images/page_turns.h"
#include "images/transforms.h"
#include "reference/countries.h"
#include "reference/document_types.h"
#include "ui/editor/add_page_dialog.h"
#include "ui/editor/page_strip_model.h"
#include "ui/images/image_viewer.h"
#include "ui/shared/busy_cursor.h"
#include "ui/shared/command_guard.h"
#include "ui/shared/connect_command.h"
#include "ui/shared/work_aside.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tramidoc::ui {

namespace {

constexpr int kMaxText = 100;
// Day 10 counted from 30 December 1899: earlier dates are the empty date of old rows.
const QDate kFirstShownDate(1900, 1, 9);

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text,
                        const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QPushButton* pushButton(QWidget* parent, const QString& name, const QString& caption,
                        const QString& hint = {})
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    if (!hint.isEmpty()) {
        button->setToolTip(hint);
        button->setAccessibleDescription(hint);
    }
    return button;
}

template <typename Field>
Field* namedField(QWidget* parent, const QString& name, const QString& accessibleName)
{
    auto* field = new Field(parent);
    field->setObjectName(name);
    field->setAccessibleName(accessibleName);
    return field;
}

// A label that moves the focus to its field with Alt and its underlined letter.
QLabel* buddyLabel(const QString& caption, QWidget* field)
{
    auto* label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    return label;
}

void selectText(QComboBox* combo, const QString& text)
{
    combo->setCurrentIndex(combo->findText(text));
}

} // namespace

Timageform::Timageform(const DocumentArea& document, const ReferenceLists& references,
                       CustomsArea customs, QWidget* parent)
    : QDialog(parent), document_(document), references_(references), customs_(std::move(customs)),
      strip_(new PageStripModel(document_.document.Paginas, this)), imagen_(new ImageViewer(this)),
      paginas_(namedField<QListView>(this, QStringLiteral("paginas"), QStringLiteral("Paginas"))),
      popupPaginas_(new QMenu(this)), resolucion_(new QLabel(this)),
      tipoDoc_(namedField<QComboBox>(this, QStringLiteral("tipo_doc"), QStringLiteral("Tipo"))),
      codDoc_(namedField<QComboBox>(this, QStringLiteral("cod_doc"),
                                    QStringLiteral("Código de aduana"))),
      numero_(namedField<QLineEdit>(this, QStringLiteral("numero"), QStringLiteral("Numero"))),
      fecha_(namedField<QLineEdit>(this, QStringLiteral("fecha"), QStringLiteral("Fecha:"))),
      paises_(namedField<QComboBox>(this, QStringLiteral("paises"), QStringLiteral("Pais"))),
      obs_(namedField<QPlainTextEdit>(this, QStringLiteral("obs"), QStringLiteral("Obs."))),
      declarantes_(namedField<QComboBox>(this, QStringLiteral("declarantes"),
                                         QStringLiteral("Declarante:"))),
      md5_(namedField<QLineEdit>(this, QStringLiteral("md5"), QStringLiteral("MD5:"))),
      btnGuardar_(pushButton(this, QStringLiteral("btnGuardar"), QStringLiteral("&Guardar")))
{
    setObjectName(QStringLiteral("imageform"));
    setWindowTitle(QStringLiteral("Imagen"));
    buildWindow();
    fillLists();
}

Timageform::~Timageform() = default;

void Timageform::buildWindow()
{
    paginas_->setModel(strip_);
    paginas_->setViewMode(QListView::IconMode);
    paginas_->setFlow(QListView::TopToBottom);
    paginas_->setWrapping(false);
    paginas_->setMovement(QListView::Static);
    paginas_->setResizeMode(QListView::Adjust);
    // Equal sizes let the view lay out every page without asking for any thumbnail.
    paginas_->setUniformItemSizes(true);
    paginas_->setIconSize(QSize(PageStripModel::kThumbnail, PageStripModel::kThumbnail));
    paginas_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    paginas_->setFixedWidth(PageStripModel::kThumbnail + 48);
    connect(paginas_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) {
                    mostrarPagina(current.row());
                }
            });

    popupPaginas_->setObjectName(QStringLiteral("PopupPaginas"));
    QAction* selectAll = popupPaginas_->addAction(QStringLiteral("Seleccionar Todo"));
    selectAll->setObjectName(QStringLiteral("SeleccionarTodo"));
    QAction* deleteMarked = popupPaginas_->addAction(QStringLiteral("Eliminar Marcadas"));
    deleteMarked->setObjectName(QStringLiteral("EliminarMarcadas"));
    deleteMarked->setShortcut(QKeySequence::Delete);
    deleteMarked->setShortcutContext(Qt::WidgetShortcut);
    paginas_->addAction(deleteMarked);
    connect(selectAll, &QAction::triggered, this, [this] { seleccionarTodo(); });
    connectCommand(deleteMarked, &QAction::triggered, this, &Timageform::eliminarPaginas);
    paginas_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(paginas_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        popupPaginas_->popup(paginas_->viewport()->mapToGlobal(at));
    });

    // View and page tools.
    auto* fitHeight = toolButton(this, QStringLiteral("SpeedButton4"), QStringLiteral("↕"),
                                 QStringLiteral("Ajustar a Pantalla"));
    auto* fitWidth = toolButton(this, QStringLiteral("SpeedButton7"), QStringLiteral("↔"),
                                QStringLiteral("Ajustar al Ancho"));
    auto* otraPag =
        pushButton(this, QStringLiteral("btnOtraPag"), QStringLiteral("&Agregar página"),
                   QStringLiteral("Agregar Nueva Pagina"));
    auto* eliminar =
        pushButton(this, QStringLiteral("eliminar"), QStringLiteral("&Eliminar página"),
                   QStringLiteral("Eliminar Pagina"));
    connect(fitHeight, &QToolButton::clicked, imagen_, &ImageViewer::fitHeight);
    connect(fitWidth, &QToolButton::clicked, imagen_, &ImageViewer::fitWidth);
    connectCommand(otraPag, &QPushButton::clicked, this, &Timageform::agregarPagina);
    connectCommand(eliminar, &QPushButton::clicked, this, &Timageform::eliminarPaginas);

    auto* herramientas = new QGroupBox(QStringLiteral("Herramientas"), this);
    auto* tools = new QHBoxLayout(herramientas);
    const auto addTool = [this, herramientas, tools](const char* name, const QString& text,
                                                     const QString& hint, auto action) {
        auto* button = toolButton(herramientas, QString::fromLatin1(name), text, hint);
        connectCommand(button, &QToolButton::clicked, this, action);
        tools->addWidget(button);
    };
    addTool("SpeedButton2", QStringLiteral("↺"), QStringLiteral("Girar 90 a la Izquierda"),
            [this] { girar(false); });
    addTool("SpeedButton3", QStringLiteral("↻"), QStringLiteral("Girar 90 a la Derecha"),
            [this] { girar(true); });
    addTool("SpeedButton1", QStringLiteral("⇔"), QStringLiteral("Ajustar el ancho"),
            [this] { ajustarAncho(); });
    addTool("SpeedButton6", QStringLiteral("Gris"), QStringLiteral("Colores a Escala de Grises"),
            [this] { aGrises(); });
    addTool("SpeedButton8", QStringLiteral("B/N"), QStringLiteral("Colores a Blanco y Negro"),
            [this] { aBlancoYNegro(); });
    tools->addStretch();

    auto* propiedades = new QGroupBox(QStringLiteral("Propiedades de Imagen"), this);
    auto* properties = new QHBoxLayout(propiedades);
    resolucion_->setObjectName(QStringLiteral("resolucion"));
    auto* ajustarRes = toolButton(propiedades, QStringLiteral("ajustar_res"), QStringLiteral("..."),
                                  QStringLiteral("Ajustar a 200 dpi"));
    connectCommand(ajustarRes, &QToolButton::clicked, this, &Timageform::ajustarResolucion);
    properties->addWidget(new QLabel(QStringLiteral("Resol.:"), propiedades));
    properties->addWidget(resolucion_);
    properties->addWidget(new QLabel(QStringLiteral("dpi"), propiedades));
    properties->addWidget(ajustarRes);
    properties->addStretch();

    // The document's data.
    auto* datos = new QGroupBox(QStringLiteral("Datos del Documento"), this);
    numero_->setMaxLength(kMaxText);
    fecha_->setInputMask(QStringLiteral("00/00/0000;_"));
    paises_->setInsertPolicy(QComboBox::InsertAlphabetically);
    obs_->setTabChangesFocus(true);
    obs_->setFixedHeight(obs_->fontMetrics().lineSpacing() * 4);
    connect(obs_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = obs_->toPlainText();
        if (text.size() > kMaxText) {
            obs_->setPlainText(text.left(kMaxText));
            obs_->moveCursor(QTextCursor::End);
        }
    });
    md5_->setReadOnly(true);
    auto* tipo = new QHBoxLayout;
    tipo->addWidget(tipoDoc_, 1);
    tipo->addWidget(codDoc_);
    auto* form = new QFormLayout(datos);
    form->addRow(buddyLabel(QStringLiteral("&Tipo"), tipoDoc_), tipo);
    form->addRow(buddyLabel(QStringLiteral("&Numero"), numero_), numero_);
    form->addRow(buddyLabel(QStringLiteral("&Fecha:"), fecha_), fecha_);
    form->addRow(buddyLabel(QStringLiteral("&Pais"), paises_), paises_);
    form->addRow(buddyLabel(QStringLiteral("&Obs."), obs_), obs_);
    form->addRow(buddyLabel(QStringLiteral("&Declarante:"), declarantes_), declarantes_);
    form->addRow(buddyLabel(QStringLiteral("&MD5:"), md5_), md5_);
    connect(tipoDoc_, &QComboBox::currentIndexChanged, this, [this] { tipo_docChange(); });
    connect(declarantes_, &QComboBox::currentIndexChanged, this, [this] { tipo_docChange(); });
    connect(codDoc_, &QComboBox::currentIndexChanged, this, [this] { cod_docChange(); });

    btnGuardar_->setDefault(true);
    auto* cancelar = pushButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancelar"));
    connectCommand(btnGuardar_, &QPushButton::clicked, this, &Timageform::guardar);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* viewTools = new QHBoxLayout;
    viewTools->addWidget(fitHeight);
    viewTools->addWidget(fitWidth);
    viewTools->addStretch();
    viewTools->addWidget(otraPag);
    viewTools->addWidget(eliminar);
    auto* centre = new QVBoxLayout;
    centre->addLayout(viewTools);
    centre->addWidget(imagen_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnGuardar_);
    buttons->addWidget(cancelar);
    auto* side = new QVBoxLayout;
    side->addWidget(herramientas);
    side->addWidget(propiedades);
    side->addWidget(datos);
    side->addStretch();
    side->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(paginas_);
    layout->addLayout(centre, 1);
    layout->addLayout(side);
    resize(1000, 700);

    // The keyboard goes from the pages through the tools to the data and the buttons.
    QWidget* previous = nullptr;
    for (const char* name :
         {"paginas",      "imagen",       "SpeedButton4", "SpeedButton7", "btnOtraPag",
          "eliminar",     "SpeedButton2", "SpeedButton3", "SpeedButton1", "SpeedButton6",
          "SpeedButton8", "ajustar_res",  "tipo_doc",     "cod_doc",      "numero",
          "fecha",        "paises",       "obs",          "declarantes",  "md5",
          "btnGuardar",   "BitBtn2"}) {
        QWidget* next = findChild<QWidget*>(QString::fromLatin1(name));
        if (previous != nullptr) {
            setTabOrder(previous, next);
        }
        previous = next;
    }
}

bool Timageform::rade() const
{
    return document_.configuration.viaRade();
}

void Timageform::fillLists()
{
    const QSignalBlocker typeBlock(tipoDoc_);
    const QSignalBlocker codeBlock(codDoc_);
    const QSignalBlocker declarantBlock(declarantes_);
    tipoDoc_->addItems(references_.scanTypes.cargo_combo(rade()));
    codDoc_->addItems(references_.scanTypes.cargo_combo_cod(rade()));
    tipoDoc_->setCurrentIndex(tipoDoc_->count() == 1 ? 0 : -1);
    codDoc_->setCurrentIndex(-1);
    for (const CodedName& country : references_.countries.cargo_combo()) {
        paises_->addItem(country.nombre, country.codigo);
    }
    paises_->model()->sort(0);
    paises_->setCurrentIndex(-1);
    declarantes_->addItems(customs_.declarants.cargo_combo());
    declarantes_->setCurrentIndex(-1);
}

void Timageform::seteo_imagen()
{
    const TImagen& record = document_.document;
    rebuildStrip(0);
    {
        const QSignalBlocker typeBlock(tipoDoc_);
        selectText(tipoDoc_, references_.scanTypes.doy_nombre(record.tipo, rade()));
    }
    numero_->setText(record.numero);
    if (record.fecha.isValid() && record.fecha > kFirstShownDate) {
        fecha_->setText(formats::shortDate(record.fecha));
    } else {
        fecha_->clear();
    }
    selectText(paises_, references_.countries.doy_nombre(record.pais));
    obs_->setPlainText(shownRemarks(record.observaciones));
    tipo_docChange();
    {
        const QSignalBlocker declarantBlock(declarantes_);
        selectText(declarantes_, customs_.declarants.doy_nombre(record.declarante));
    }
    md5_->setText(record.md5);
}

void Timageform::rebuildStrip(int shownRow)
{
    strip_->rebuild();
    if (strip_->rowCount() == 0) {
        imagen_->setPage(QImage());
        resolucion_->clear();
        return;
    }
    selectPage(std::clamp(shownRow, 0, strip_->rowCount() - 1));
}

void Timageform::selectPage(int row)
{
    const QModelIndex index = strip_->index(row);
    paginas_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    paginas_->scrollTo(index);
    // Shown again even when the row was already current: its image may have changed.
    mostrarPagina(row);
}

int Timageform::currentPage() const
{
    const QModelIndex current = paginas_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void Timageform::mostrarPagina(int row)
{
    if (row < 0 || row >= strip_->rowCount()) {
        return;
    }
    imagen_->setPage(strip_->image(row));
    resolucion_->setText(QString::number(document_.document.Paginas.get_item(row).Params.DpiX));
}

void Timageform::girar(bool clockwise)
{
    const int row = currentPage();
    if (row < 0) {
        return;
    }
    document_.document.Paginas.get_item(row).Img = quarterTurn(strip_->image(row), clockwise);
    strip_->pageChanged(row);
    mostrarPagina(row);
}

void Timageform::ajustarAncho()
{
    const int row = currentPage();
    if (row < 0 || strip_->image(row).isNull()) {
        return;
    }
    strip_->setStripCopy(row, stretchedToHeight(strip_->image(row), kStretchHeight));
    mostrarPagina(row);
}

void Timageform::aGrises()
{
    convertPages(false);
}

void Timageform::aBlancoYNegro()
{
    convertPages(true);
}

void Timageform::convertPages(bool blackAndWhite)
{
    TPaginasImagen& pages = document_.document.Paginas;
    checkDocumentLimits(pages);
    const int shown = currentPage();
    // Aside, so the window keeps painting, on a copy: the strip reads the pages as it paints. A
    // half-converted document cannot be undone, so there is nothing to cancel.
    TPaginasImagen converted = pages;
    runAndWait(this,
               WaitBox{.text = blackAndWhite ? QStringLiteral("Pasando a blanco y negro...")
                                             : QStringLiteral("Pasando a escala de grises..."),
                       .showAfterMs = 500,
                       .objectName = QStringLiteral("progresoConversion")},
               [&converted, blackAndWhite](AsideWork& aside) {
                   aside.setMaximum(converted.count());
                   for (int i = 0; i < converted.count(); ++i) {
                       if (blackAndWhite) {
                           transformar_a_bw(converted.get_item(i));
                       } else {
                           transformar_a_grises(converted.get_item(i));
                       }
                       aside.setValue(i + 1);
                   }
               });
    pages = std::move(converted);
    rebuildStrip(shown);
}

void Timageform::ajustarResolucion()
{
    markAs200Dpi(document_.document.Paginas);
    mostrarPagina(currentPage());
}

void Timageform::agregarPagina()
{
    TfrmAgregarPagina dialog(document_, this);
    if (dialog.exec() == QDialog::Accepted) {
        agregarPaginasRecibidas();
    }
}

void Timageform::agregarPaginasRecibidas()
{
    const BusyCursor busy;
    TImagen& record = document_.document;
    for (const TPaginaImagen& page : record.MultiImage) {
        record.Paginas.add(page);
    }
    record.MultiImage.clear();
    applyImportRules(record.Paginas, importRulesOf(document_.configuration));
    rebuildStrip(record.Paginas.count() - 1);
}

void Timageform::eliminarPaginas()
{
    QModelIndexList selected = paginas_->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return;
    }
    if (const auto refusal =
            checkPageRemoval(strip_->rowCount(), static_cast<int>(selected.size()))) {
        notifier().error(*refusal);
        return;
    }
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
    for (const QModelIndex& index : selected) {
        document_.document.Paginas.remove(index.row());
    }
    rebuildStrip(0);
}

void Timageform::seleccionarTodo()
{
    paginas_->selectAll();
}

void Timageform::tipo_docChange()
{
    numero_->setEnabled(true);
    const QString name = tipoDoc_->currentText();
    if (const std::optional<QString> fixed = fixedNumber(name, document_.configuration)) {
        numero_->setText(*fixed);
        numero_->setEnabled(false);
    }
    __tipo_doc_scan& types = references_.scanTypes;
    const QString customsCode = tipoDoc_->currentIndex() < 0
                                    ? QString()
                                    : types.doy_codigo_dna(types.doy_codigo(name, rade()), rade());
    {
        const QSignalBlocker codeBlock(codDoc_);
        codDoc_->setCurrentIndex(customsCode.trimmed().isEmpty() ? -1
                                                                 : codDoc_->findText(customsCode));
    }
    tipoDoc_->setToolTip(name);
}

void Timageform::cod_docChange()
{
    __tipo_doc_scan& types = references_.scanTypes;
    const int code = types.doy_codigo_por_Doc_DNA(codDoc_->currentText(), rade());
    {
        const QSignalBlocker typeBlock(tipoDoc_);
        selectText(tipoDoc_, types.doy_nombre(code, rade()));
    }
    tipo_docChange();
}

DocumentEntry Timageform::entry() const
{
    DocumentEntry entry;
    if (tipoDoc_->currentIndex() >= 0) {
        entry.tipo = references_.scanTypes.doy_codigo(tipoDoc_->currentText(), rade());
    }
    entry.numero = numero_->text();
    entry.fecha = fecha_->text();
    if (paises_->currentIndex() >= 0) {
        entry.pais = references_.countries.doy_codigo(paises_->currentText());
    }
    entry.observaciones = obs_->toPlainText();
    if (declarantes_->currentIndex() >= 0) {
        entry.declarante = customs_.declarants.doy_codigo(declarantes_->currentText());
    }
    return entry;
}

void Timageform::guardar()
{
    const DocumentEntry typed = entry();
    const auto typeName = [this](int code) {
        return references_.scanTypes.doy_nombre(code, rade());
    };
    const auto known = [](int code) { return code != 0; };
    const std::optional<SaveRefusal> refusal =
        checkDocument(document_.document, document_.configuration, typed, typeName, known);
    if (refusal) {
        if (!refusal->message.isEmpty()) {
            notifier().error(refusal->message);
        }
        using Field = SaveRefusal::Field;
        switch (refusal->field) {
        case Field::Tipo: tipoDoc_->setFocus(); break;
        case Field::Numero: numero_->setFocus(); break;
        case Field::Fecha: fecha_->setFocus(); break;
        case Field::Pais: paises_->setFocus(); break;
        case Field::Paginas: paginas_->setFocus(); break;
        }
        return;
    }
    copyEntry(document_.document, typed);
    try {
        storeRecord();
    } catch (const Error& e) {
        // Nothing was stored: the window stays open with everything entered, to try again.
        notifier().error(QStringLiteral("Error: ") + e.message());
        return;
    }
    accept();
}

void Timageform::storeRecord()
{
    // Written aside so the window keeps painting; the box keeps the person from changing the
    // record meanwhile.
    TImagen& record = document_.document;
    runAndWait(this,
               WaitBox{.text = QStringLiteral("Guardando el documento..."),
                       .objectName = QStringLiteral("progresoGuardado")},
               [&record](AsideWork&) { record.salvar(); });
}

} // namespace tramidoc::ui
