/*
 * Builds the editor window over a document record and its pages, and carries values between the
 * widgets and ImageFormController, which receives the commands and the changes of type, code and
 * declarant. The window must be built before the lists are filled, then seteo_imagen shows the
 * record and takes the snapshot that later tells whether there is unsaved work. Fields filled from
 * the reading of the document are tinted and tied to their place on the page until the person
 * edits them. The strip, the viewer and the form work on the record's own pages, so a change there
 * has to be followed by showPages.
 */
#include "ui/editor/image_form.h"

#include "common/notifier.h"
#include "document/document_record.h"
#include "ui/editor/image_form_controller.h"
#include "ui/editor/page_strip_model.h"
#include "ui/images/image_viewer.h"
#include "ui/shared/connect_command.h"

#include <QAction>
#include <QCollator>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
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

// Longest Numero and Obs. in characters. The line edit enforces it by itself; the plain text edit
// has no such limit and is cut in its textChanged handler.
constexpr int kMaxText = 100;

const QString kProposedHint = QStringLiteral("Propuesto por la lectura del documento");

// Where a proposal was read, for its field's hint and a screen reader.
QString proposalHint(const ProposalEvidence& evidence)
{
    // Built from the parts that are known: label "Fecha" with a box on page 0 gives "Propuesto por
    // la lectura del documento, junto a «Fecha», en la página 1". A blank label or an empty box
    // drops its part.
    QString hint = kProposedHint;
    if (!evidence.label.trimmed().isEmpty()) {
        hint += QStringLiteral(", junto a «%1»").arg(evidence.label.trimmed());
    }
    if (!evidence.box.isEmpty()) {
        hint += QStringLiteral(", en la página %1").arg(evidence.page + 1);
    }
    return hint;
}
// A light amber: a proposed value stands out without looking like an error.
const QColor kProposedTint(255, 243, 196);

// The text may be a bare sign such as ↺, which a screen reader cannot say usefully, so the hint
// doubles as the accessible name. Strong focus lets a click take the focus as well as Tab.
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
    // "&Guardar" is announced as "Guardar": the ampersand just marks the Alt letter.
    button->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    if (!hint.isEmpty()) {
        button->setToolTip(hint);
        button->setAccessibleDescription(hint);
    }
    return button;
}

// The object name matters beyond styling: buildWindow finds the widgets by it to set the tab
// order.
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
    // Shares its field's parent for now; the form layout moves both into the group box.
    auto* label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    return label;
}

void selectText(QComboBox* combo, const QString& text)
{
    // findText gives -1 for a text that is not listed, which leaves the list with no choice
    // instead of the previous one.
    combo->setCurrentIndex(combo->findText(text));
}

} // namespace

Timageform::Timageform(const DocumentArea& document, const ReferenceLists& references,
                       CustomsArea customs, QWidget* parent)
    : QDialog(parent), record_(document.document), pages_(document.document.Paginas),
      strip_(new PageStripModel(document.document.Paginas, this)), imagen_(new ImageViewer(this)),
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
      btnGuardar_(pushButton(this, QStringLiteral("btnGuardar"), QStringLiteral("&Guardar"))),
      soloLecturaAviso_(new QLabel(this)),
      controller_(new ImageFormController(*this, document, references, std::move(customs)))
{
    setObjectName(QStringLiteral("imageform"));
    setWindowTitle(QStringLiteral("Imagen"));
    // The lists are filled last, when the widgets are connected and laid out.
    buildWindow();
    controller_->fillLists();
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
    // setModel creates the selection model, so this connection has to come after it. The current
    // index turns invalid when the strip empties; showPages clears the viewer in that case.
    connect(paginas_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) {
                    showPage(current.row());
                }
            });

    popupPaginas_->setObjectName(QStringLiteral("PopupPaginas"));
    QAction* selectAll = popupPaginas_->addAction(QStringLiteral("Seleccionar Todo"));
    selectAll->setObjectName(QStringLiteral("SeleccionarTodo"));
    QAction* deleteMarked = popupPaginas_->addAction(QStringLiteral("Eliminar Marcadas"));
    deleteMarked->setObjectName(QStringLiteral("EliminarMarcadas"));
    // With a widget shortcut the key works while the page list has the focus, and for that the
    // action must belong to the list as well as to the menu. Delete in a text field goes on
    // erasing text.
    deleteMarked->setShortcut(QKeySequence::Delete);
    deleteMarked->setShortcutContext(Qt::WidgetShortcut);
    paginas_->addAction(deleteMarked);
    QAction* keep = popupPaginas_->addAction(QStringLiteral("Conservar Pagina"));
    keep->setObjectName(QStringLiteral("ConservarPagina"));
    keep->setToolTip(QStringLiteral("Deja las paginas marcadas en blanco"));
    connectCommand(keep, &QAction::triggered, controller_, &ImageFormController::conservarPaginas);
    connect(selectAll, &QAction::triggered, paginas_, &QListView::selectAll);
    connectCommand(deleteMarked, &QAction::triggered, controller_,
                   &ImageFormController::eliminarPaginas);
    pageActions_ << deleteMarked << keep;
    paginas_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(paginas_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A scroll area gives the point in its viewport's coordinates, so the viewport does the
        // mapping.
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
    connectCommand(otraPag, &QPushButton::clicked, controller_,
                   &ImageFormController::agregarPagina);
    connectCommand(eliminar, &QPushButton::clicked, controller_,
                   &ImageFormController::eliminarPaginas);
    // Tools that setSoloLectura turns off. The two fit buttons stay out of the list, so a
    // read-only document can still be zoomed.
    pageTools_ << otraPag << eliminar;

    auto* herramientas = new QGroupBox(QStringLiteral("Herramientas"), this);
    auto* tools = new QHBoxLayout(herramientas);
    ImageFormController* controller = controller_;
    // The action is generic to accept either a member of the controller or a lambda; turning needs
    // a lambda to pass its direction. The lambdas hold a copy of the controller pointer, so they
    // stay valid after this method returns.
    const auto addTool = [this, controller, herramientas, tools](const char* name,
                                                                 const QString& text,
                                                                 const QString& hint, auto action) {
        auto* button = toolButton(herramientas, QString::fromLatin1(name), text, hint);
        connectCommand(button, &QToolButton::clicked, controller, action);
        tools->addWidget(button);
        pageTools_ << button;
    };
    addTool("SpeedButton2", QStringLiteral("↺"), QStringLiteral("Girar 90 a la Izquierda"),
            [controller] { controller->girar(false); });
    addTool("SpeedButton3", QStringLiteral("↻"), QStringLiteral("Girar 90 a la Derecha"),
            [controller] { controller->girar(true); });
    addTool("SpeedButton1", QStringLiteral("⇔"), QStringLiteral("Ajustar el ancho"),
            &ImageFormController::ajustarAncho);
    addTool("SpeedButton6", QStringLiteral("Gris"), QStringLiteral("Colores a Escala de Grises"),
            &ImageFormController::aGrises);
    addTool("SpeedButton8", QStringLiteral("B/N"), QStringLiteral("Colores a Blanco y Negro"),
            &ImageFormController::aBlancoYNegro);
    addTool("enderezar", QStringLiteral("Enderezar"),
            QStringLiteral("Enderezar las paginas seleccionadas"), &ImageFormController::enderezar);
    tools->addStretch();

    auto* propiedades = new QGroupBox(QStringLiteral("Propiedades de Imagen"), this);
    auto* properties = new QHBoxLayout(propiedades);
    resolucion_->setObjectName(QStringLiteral("resolucion"));
    auto* ajustarRes = toolButton(propiedades, QStringLiteral("ajustar_res"), QStringLiteral("..."),
                                  QStringLiteral("Ajustar a 200 dpi"));
    connectCommand(ajustarRes, &QToolButton::clicked, controller_,
                   &ImageFormController::ajustarResolucion);
    pageTools_ << ajustarRes;
    properties->addWidget(new QLabel(QStringLiteral("Resol.:"), propiedades));
    properties->addWidget(resolucion_);
    properties->addWidget(new QLabel(QStringLiteral("dpi"), propiedades));
    properties->addWidget(ajustarRes);
    properties->addStretch();

    // The document's data.
    auto* datos = new QGroupBox(QStringLiteral("Datos del Documento"), this);
    numero_->setMaxLength(kMaxText);
    // Digits are optional in this mask and the slashes always stay, so an untouched date reads
    // "//" and not an empty string.
    fecha_->setInputMask(QStringLiteral("00/00/0000;_"));
    paises_->setInsertPolicy(QComboBox::InsertAlphabetically);
    // Otherwise Tab would type a tab character and hold the keyboard in this field.
    obs_->setTabChangesFocus(true);
    obs_->setFixedHeight(obs_->fontMetrics().lineSpacing() * 4);
    connect(obs_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = obs_->toPlainText();
        // Replacing the text sends textChanged again; that second pass finds exactly the limit and
        // stops. Pasting 130 characters keeps the first 100 and puts the cursor after them.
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
    // Two lists share this row; Alt+T goes to the type, and the customs code is reached with Tab.
    form->addRow(buddyLabel(QStringLiteral("&Tipo"), tipoDoc_), tipo);
    form->addRow(buddyLabel(QStringLiteral("&Numero"), numero_), numero_);
    form->addRow(buddyLabel(QStringLiteral("&Fecha:"), fecha_), fecha_);
    form->addRow(buddyLabel(QStringLiteral("&Pais"), paises_), paises_);
    form->addRow(buddyLabel(QStringLiteral("&Obs."), obs_), obs_);
    form->addRow(buddyLabel(QStringLiteral("&Declarante:"), declarantes_), declarantes_);
    form->addRow(buddyLabel(QStringLiteral("&MD5:"), md5_), md5_);
    // currentIndexChanged is also sent when the program changes a list, so the methods that fill
    // these three block their signals.
    connectCommand(tipoDoc_, &QComboBox::currentIndexChanged, controller_,
                   &ImageFormController::tipo_docChange);
    connectCommand(declarantes_, &QComboBox::currentIndexChanged, controller_,
                   &ImageFormController::tipo_docChange);
    connectCommand(codDoc_, &QComboBox::currentIndexChanged, controller_,
                   &ImageFormController::cod_docChange);
    // Only the person's own edits: the signals a program's change sends are not these.
    connect(tipoDoc_, &QComboBox::activated, this, [this] { editedByPerson(tipoDoc_); });
    // Choosing a customs code counts as an edit of the type: a type proposed later would bring its
    // own consequences and set the code again.
    connect(codDoc_, &QComboBox::activated, this, [this] { editedByPerson(tipoDoc_); });
    connect(numero_, &QLineEdit::textEdited, this, [this] { editedByPerson(numero_); });
    connect(fecha_, &QLineEdit::textEdited, this, [this] { editedByPerson(fecha_); });
    connect(paises_, &QComboBox::activated, this, [this] { editedByPerson(paises_); });
    // A proposed field's focus shows where on the page its value was read.
    for (QWidget* field : {static_cast<QWidget*>(tipoDoc_), static_cast<QWidget*>(numero_),
                           static_cast<QWidget*>(fecha_), static_cast<QWidget*>(paises_)}) {
        // The filter sees FocusIn and looks the field up in evidence_, so a field without a
        // proposal does nothing special.
        field->installEventFilter(this);
    }

    btnGuardar_->setDefault(true);
    auto* cancelar = pushButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancelar"));
    connectCommand(btnGuardar_, &QPushButton::clicked, controller_, &ImageFormController::guardar);
    // The slot is virtual, so this reaches the override below, which asks before dropping unsaved
    // work. Esc and the window's close button take the same way.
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
    soloLecturaAviso_->setObjectName(QStringLiteral("soloLectura"));
    QFont bold = soloLecturaAviso_->font();
    bold.setBold(true);
    soloLecturaAviso_->setFont(bold);
    soloLecturaAviso_->setWordWrap(true);
    // Stays hidden until setSoloLectura says otherwise.
    soloLecturaAviso_->hide();
    auto* side = new QVBoxLayout;
    side->addWidget(herramientas);
    side->addWidget(propiedades);
    side->addWidget(datos);
    side->addStretch();
    side->addWidget(soloLecturaAviso_);
    side->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(paginas_);
    // The stretch gives the spare width to the page, while strip and data keep theirs.
    layout->addLayout(centre, 1);
    layout->addLayout(side);
    resize(1000, 700);

    // The keyboard goes from the pages through the tools to the data and the buttons.
    QWidget* previous = nullptr;
    // Comes last, as the widgets must exist to be found. They are looked up by object name: after
    // renaming one, rename it here too, or it loses its links to both neighbours in the chain.
    for (const char* name :
         {"paginas",      "imagen",       "SpeedButton4", "SpeedButton7", "btnOtraPag",
          "eliminar",     "SpeedButton2", "SpeedButton3", "SpeedButton1", "SpeedButton6",
          "SpeedButton8", "enderezar",    "ajustar_res",  "tipo_doc",     "cod_doc",
          "numero",       "fecha",        "paises",       "obs",          "declarantes",
          "md5",          "btnGuardar",   "BitBtn2"}) {
        QWidget* next = findChild<QWidget*>(QString::fromLatin1(name));
        if (previous != nullptr) {
            setTabOrder(previous, next);
        }
        previous = next;
    }
}

void Timageform::seteo_imagen()
{
    controller_->seteo_imagen();
    // Taken after the controller has shown the record, so what the program filled in does not
    // count as typed. A proposal that arrives later does differ from this snapshot and counts as
    // unsaved work.
    shown_ = typed();
    pagesChanged_ = false;
}

// Call it after seteo_imagen. It can be switched both ways, and turning it off enables the lists
// and tools again.
void Timageform::setSoloLectura(bool soloLectura)
{
    soloLectura_ = soloLectura;
    btnGuardar_->setHidden(soloLectura);
    btnGuardar_->setEnabled(!soloLectura);
    for (QWidget* tool : std::as_const(pageTools_)) {
        tool->setEnabled(!soloLectura);
    }
    for (QAction* action : std::as_const(pageActions_)) {
        action->setEnabled(!soloLectura);
    }
    // Lists cannot be read-only: off. Texts stay readable and can be copied.
    for (QComboBox* list : {tipoDoc_, codDoc_, paises_, declarantes_}) {
        list->setEnabled(!soloLectura);
    }
    // Read-only is kept apart from enabled, which showTypeConsequences uses for a number fixed by
    // the type. Leaving read-only therefore does not open a fixed number for typing.
    numero_->setReadOnly(soloLectura);
    fecha_->setReadOnly(soloLectura);
    obs_->setReadOnly(soloLectura);
    // The wording depends on the number alone: an unnumbered document opened from "Propiedades"
    // gets the first text, a numbered one the second.
    const QString aviso = record_.numero_img.trimmed().isEmpty()
                              ? QStringLiteral("Documento de solo lectura")
                              : QStringLiteral("Documento numerado: solo lectura");
    soloLecturaAviso_->setText(aviso);
    soloLecturaAviso_->setAccessibleName(aviso);
    soloLecturaAviso_->setVisible(soloLectura);
}

bool Timageform::hasUnsavedWork() const
{
    if (soloLectura_) {
        return false;
    }
    // A new document with pages is unsaved even if nobody typed: three scanned pages with id 0 are
    // enough. A new one without pages, as after a file that gave none, closes without a question
    // if nothing else changed.
    const bool newPages = record_.id == 0 && !pages_.empty();
    // The comparison is by value, so typing something and then restoring the old text leaves
    // nothing to save.
    return newPages || pagesChanged_ || typed() != shown_;
}

void Timageform::reject()
{
    if (hasUnsavedWork() &&
        notifier().question(QStringLiteral("Confirmación"),
                            QStringLiteral("¿Descartar el documento sin guardar?"),
                            Notifier::Buttons::YesNo) != Notifier::Button::Yes) {
        // Any answer but Yes keeps the editor open with its contents.
        return;
    }
    QDialog::reject();
}

void Timageform::setLists(const QStringList& types, const QStringList& customsCodes,
                          const std::vector<CodedName>& countries, const QStringList& declarants)
{
    // Filling an empty list selects its first entry by itself. The block keeps that, and the
    // choices made below, from running the controller's handlers. The countries need none, since
    // nothing here listens to their currentIndexChanged.
    const QSignalBlocker typeBlock(tipoDoc_);
    const QSignalBlocker codeBlock(codDoc_);
    const QSignalBlocker declarantBlock(declarantes_);
    tipoDoc_->addItems(types);
    codDoc_->addItems(customsCodes);
    // A single type is chosen outright; with none or several the person has to pick. The explicit
    // -1 undoes the selection made by addItems.
    tipoDoc_->setCurrentIndex(tipoDoc_->count() == 1 ? 0 : -1);
    codDoc_->setCurrentIndex(-1);
    // In Spanish order: an accented name stands where its letters put it, not after "Z".
    std::vector<CodedName> sorted = countries;
    QCollator spanish{QLocale(QLocale::Spanish)};
    // Sorts a copy, so the caller's list keeps its order; equal names stay in the order they came.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&spanish](const CodedName& a, const CodedName& b) {
                         return spanish.compare(a.nombre, b.nombre) < 0;
                     });
    for (const CodedName& country : sorted) {
        // The code travels as item data, while showing, proposing and comparing go by the visible
        // name.
        paises_->addItem(country.nombre, country.codigo);
    }
    paises_->setCurrentIndex(-1);
    declarantes_->addItems(declarants);
    declarantes_->setCurrentIndex(-1);
}

void Timageform::showData(const Shown& shown)
{
    // Type and declarant are set with signals blocked, because tipo_docChange would otherwise run
    // while other fields still hold the previous data. None of these calls sends textEdited or
    // activated, so nothing is taken for the person's edit.
    showType(shown.tipo);
    numero_->setText(shown.numero);
    fecha_->setText(shown.fecha);
    selectText(paises_, shown.pais);
    obs_->setPlainText(shown.observaciones);
    {
        const QSignalBlocker declarantBlock(declarantes_);
        selectText(declarantes_, shown.declarante);
    }
    md5_->setText(shown.md5);
}

Timageform::Typed Timageform::typed() const
{
    // No choice is nullopt and not an empty text, so the two never compare as equal.
    const auto chosen = [](const QComboBox* combo) -> std::optional<QString> {
        if (combo->currentIndex() < 0) {
            return std::nullopt;
        }
        return combo->currentText();
    };
    // The MD5 is left out because nobody can type it.
    return {.tipo = chosen(tipoDoc_),
            .numero = numero_->text(),
            .fecha = fecha_->text(),
            .pais = chosen(paises_),
            .observaciones = obs_->toPlainText(),
            .declarante = chosen(declarantes_)};
}

std::optional<QString> Timageform::typeName() const
{
    if (tipoDoc_->currentIndex() < 0) {
        return std::nullopt;
    }
    return tipoDoc_->currentText();
}

QString Timageform::customsCode() const
{
    // Empty when no code is chosen, the counterpart of the blank code that clears the list in
    // showTypeConsequences.
    return codDoc_->currentText();
}

void Timageform::showType(const QString& name)
{
    // The type's consequences are not triggered from here; they arrive through
    // showTypeConsequences.
    const QSignalBlocker typeBlock(tipoDoc_);
    selectText(tipoDoc_, name);
}

void Timageform::showTypeConsequences(const std::optional<QString>& fixedNumber,
                                      const QString& customsCode)
{
    // A type with a fixed number shows it and closes the field, which also makes propose refuse a
    // number. Without one the field opens and keeps the text it had.
    numero_->setEnabled(!fixedNumber);
    if (fixedNumber) {
        numero_->setText(*fixedNumber);
    }
    {
        // Keeps cod_docChange from answering a code that the program itself sets.
        const QSignalBlocker codeBlock(codDoc_);
        codDoc_->setCurrentIndex(customsCode.trimmed().isEmpty() ? -1
                                                                 : codDoc_->findText(customsCode));
    }
    // A type still proposed keeps the hint about where it was read; otherwise the tooltip is the
    // name of the type. Both maps gain and lose their entries together, so the evidence is there
    // whenever the mark is.
    tipoDoc_->setToolTip(proposed_.contains(tipoDoc_) ? proposalHint(evidence_.value(tipoDoc_))
                                                      : tipoDoc_->currentText());
}

QWidget* Timageform::proposedWidget(Proposed field) const
{
    switch (field) {
    case Proposed::Tipo: return tipoDoc_;
    case Proposed::Numero: return numero_;
    case Proposed::Fecha: return fecha_;
    case Proposed::Pais: return paises_;
    }
    return nullptr;
}

bool Timageform::propose(Proposed field, const QString& shown, const ProposalEvidence& evidence)
{
    QWidget* widget = proposedWidget(field);
    // The person's word comes first: a field once edited takes no further proposal, even if it was
    // emptied again. False tells the caller that nothing changed.
    if (soloLectura_ || editedByPerson_.contains(widget) || !widget->isEnabled()) {
        return false;
    }
    switch (field) {
    case Proposed::Tipo:
    case Proposed::Pais: {
        auto* combo = static_cast<QComboBox*>(widget);
        // A name that is not in the list is refused before anything is touched, so the earlier
        // choice and look remain.
        const int index = combo->findText(shown);
        if (index < 0) {
            return false;
        }
        // As a program's choice: the type's consequences follow from the controller.
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(index);
        break;
    }
    case Proposed::Numero:
        // A number already there is kept, including one from an earlier proposal. Type, country
        // and date do replace the value shown, as long as the person has not edited it.
        if (!numero_->text().trimmed().isEmpty()) {
            return false;
        }
        numero_->setText(shown);
        break;
    case Proposed::Fecha: fecha_->setText(shown); break;
    }
    // The original look is saved on the first proposal alone. Saving it again on a second one
    // would store the amber tint as the look to restore.
    if (!proposed_.contains(widget)) {
        proposed_.insert(widget,
                         {widget->palette(), widget->toolTip(), widget->accessibleDescription()});
    }
    QPalette tinted = widget->palette();
    // Line edits paint their background with Base, while closed lists commonly use Button, so both
    // are tinted.
    tinted.setColor(QPalette::Base, kProposedTint);
    tinted.setColor(QPalette::Button, kProposedTint);
    widget->setPalette(tinted);
    const QString hint = proposalHint(evidence);
    widget->setToolTip(hint);
    widget->setAccessibleDescription(hint);
    evidence_.insert(widget, evidence);
    // A field that already has the focus gets no new FocusIn, so its place is shown now.
    if (widget->hasFocus()) {
        showEvidence(evidence);
    }
    return true;
}

bool Timageform::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // The pointer serves as a key for the lookup, which is why the cast needs no check.
        const auto found = evidence_.constFind(static_cast<QWidget*>(watched));
        if (found != evidence_.cend()) {
            showEvidence(*found);
        }
    }
    // The event is passed on in every case; the field still has to take its focus.
    return QDialog::eventFilter(watched, event);
}

void Timageform::showEvidence(const ProposalEvidence& evidence)
{
    // The page number was noted when the document was read, and pages may have been removed since;
    // a row past the end is ignored.
    if (evidence.box.isEmpty() || evidence.page < 0 || evidence.page >= strip_->rowCount()) {
        return;
    }
    // The page must be on view before its size is taken below, or the scale would come from
    // another page.
    if (currentPage() != evidence.page) {
        selectPage(evidence.page);
    }
    // The words' places are those of the page as read, which the page shown may differ from in
    // size (a page read before its resolution was set).
    QRect area = evidence.box;
    const QSize shown = imagen_->page().size();
    // Each axis has its own factor. Read at 1000 x 2000 and shown at 2000 x 3000, the factors are
    // 2 and 1.5, and a box at (100, 200) of 50 x 20 becomes (200, 300) of 100 x 30. An empty
    // reading size skips this and so avoids a division by zero.
    if (!evidence.pageSize.isEmpty() && shown != evidence.pageSize) {
        const double sx = double(shown.width()) / evidence.pageSize.width();
        const double sy = double(shown.height()) / evidence.pageSize.height();
        area = QRect(qRound(area.x() * sx), qRound(area.y() * sy), qRound(area.width() * sx),
                     qRound(area.height() * sy));
    }
    imagen_->showArea(area);
}

bool Timageform::isProposed(Proposed field) const
{
    return proposed_.contains(proposedWidget(field));
}

void Timageform::editedByPerson(QWidget* field)
{
    // Noted even when the field holds no proposal, so that one arriving later does not overwrite
    // what was typed.
    if (!editedByPerson_.contains(field)) {
        editedByPerson_ << field;
    }
    const auto mark = proposed_.constFind(field);
    if (mark == proposed_.cend()) {
        return;
    }
    // The saved look is put back before the entry is erased, since the iterator is no longer valid
    // afterwards.
    field->setPalette(mark->palette);
    field->setToolTip(mark->toolTip);
    field->setAccessibleDescription(mark->description);
    proposed_.erase(mark);
    evidence_.remove(field);
    // An empty area, as the value no longer comes from a place on the page.
    imagen_->showArea({});
    // The tooltip just restored belongs to the type shown before the proposal, so it is replaced
    // by the name of the present one.
    if (field == tipoDoc_) {
        tipoDoc_->setToolTip(tipoDoc_->currentText());
    }
}

void Timageform::focusOn(SaveRefusal::Field field)
{
    using Field = SaveRefusal::Field;
    // Focus on a field that is still proposed also brings up the place where it was read, through
    // eventFilter.
    switch (field) {
    case Field::Tipo: tipoDoc_->setFocus(); break;
    case Field::Numero: numero_->setFocus(); break;
    case Field::Fecha: fecha_->setFocus(); break;
    case Field::Pais: paises_->setFocus(); break;
    case Field::Observaciones: obs_->setFocus(); break;
    case Field::Paginas: paginas_->setFocus(); break;
    }
}

int Timageform::currentPage() const
{
    const QModelIndex current = paginas_->currentIndex();
    // The -1 for no current page matches no row, so showEvidence then selects the page it needs.
    return current.isValid() ? current.row() : -1;
}

QList<int> Timageform::selectedPages() const
{
    QList<int> rows;
    // Qt returns the selection unsorted, so a caller that removes pages by row must not rely on
    // ascending order.
    for (const QModelIndex& index : paginas_->selectionModel()->selectedIndexes()) {
        rows << index.row();
    }
    return rows;
}

void Timageform::showPages(int shownRow)
{
    // The strip is rebuilt first, because the row count tested and clamped below must be that of
    // the present pages.
    strip_->rebuild();
    // Without pages there is no row to show, and clamping to an upper bound of -1 would be
    // undefined.
    if (strip_->rowCount() == 0) {
        imagen_->setPage(QImage());
        resolucion_->clear();
        return;
    }
    // After removing the last of five pages, row 4 becomes row 3; a request for -1 shows the first
    // page.
    selectPage(std::clamp(shownRow, 0, strip_->rowCount() - 1));
}

void Timageform::selectPage(int row)
{
    const QModelIndex index = strip_->index(row);
    // Asked before the selection changes, as afterwards the row would be current in either case.
    const bool wasCurrent = paginas_->selectionModel()->currentIndex() == index;
    // Drops any multiple selection and leaves this row alone selected.
    paginas_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    paginas_->scrollTo(index);
    // A row that becomes current is shown by the strip's signal; one already current is shown
    // again, as its image may have changed (decoding a page costs: once is enough).
    if (wasCurrent) {
        showPage(row);
    }
}

void Timageform::showPage(int row)
{
    // Out-of-range rows leave the page on view untouched.
    if (row < 0 || row >= strip_->rowCount()) {
        return;
    }
    imagen_->setPage(strip_->image(row));
    // Strip rows and page positions are the same numbers, so the resolution belongs to the image
    // just set. The horizontal value is the one displayed.
    resolucion_->setText(QString::number(pages_.get_item(row).Params.DpiX));
}

} // namespace tramidoc::ui
