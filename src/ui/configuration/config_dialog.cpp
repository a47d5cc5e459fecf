/*
 * Builds the settings dialog in code, carries a `ConfigForm` into and out of its widgets, and
 * checks the service addresses and the CA file before it signals acceptance. The constructor
 * creates and connects everything; `setValues` then fills the fields and `values` reads them back.
 * The scanner list travels apart from that: `waitForScanners` remembers the saved choice and locks
 * the list, `setScanners` fills and unlocks it, and `setValues` leaves it alone. Accepting emits
 * `aceptar` and leaves the dialog open, while cancelling rejects it. A focus request made while
 * the scanner list is locked is held until the list is ready.
 */
#include "ui/configuration/config_dialog.h"

#include "catalogue/configuration_settings.h"
#include "reading/reading_data.h"
#include "ui/declarants/form_parts.h"
#include "ui/shared/file_chooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <limits>
#include <utility>

namespace tramidoc::ui {

namespace {

// `QLineEdit` cuts text set by code to this length as well as typed text, so it also bounds what
// `setValues` can put into the field.
constexpr int kRucMaxLength = 12;

// For the lists with fixed items the position is the value that `setValues` and `values` exchange,
// so reordering or inserting items changes what an existing setting means. Document types are
// matched by text and scanners by item data instead. The box has no parent until a layout adopts
// it.
QComboBox* list(const QStringList& items)
{
    auto* box = new QComboBox;
    box->addItems(items);
    return box;
}

// Setting the layout also makes the widgets already placed in it children of the box, which is how
// the parentless fields get an owner.
QGroupBox* group(const QString& title, QLayout* content)
{
    auto* box = new QGroupBox(title);
    box->setAccessibleName(title);
    box->setLayout(content);
    return box;
}

QPushButton* button(const QString& caption, const QString& name, const QString& accessible)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAccessibleName(accessible);
    // Push buttons in a `QDialog` are auto-default: with the focus on one of these, Enter would
    // press it instead of the accept button.
    b->setAutoDefault(false);
    return b;
}

// A path field with its "..." button that opens the chooser; the button is given back to
// connect.
QPushButton* addBrowsedRow(QFormLayout* form, const QString& caption, QLineEdit* field,
                           const QString& name, const QString& buttonName,
                           const QString& buttonAccessible)
{
    auto* browse = button(QStringLiteral("..."), buttonName, buttonAccessible);
    auto* row = new QHBoxLayout;
    row->addWidget(field);
    row->addWidget(browse);
    field->setObjectName(name);
    field->setAccessibleName(withoutMnemonic(caption));
    auto* label = new QLabel(caption);
    // The field sits in a nested row layout, and `QFormLayout` pairs a label by itself only with a
    // plain widget. Without the buddy the caption's mnemonic would not reach the field.
    label->setBuddy(field);
    form->addRow(label, row);
    return browse;
}

// A caption may end in a space, as "NO Validar Resolucion " does; the spoken name drops it along
// with the mnemonic mark.
QCheckBox* check(const QString& caption, const QString& name)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    box->setAccessibleName(withoutMnemonic(caption).trimmed());
    return box;
}

} // namespace

// Reads the leading digits of the trimmed text and ignores what follows: " 21 ftp" gives 21, while
// "", "abc" and "-5" give 0. Zero therefore means both a typed 0 and no number at all. The upper
// bound is that of `int`, not that of a TCP port.
int portNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype digits = 0;
    // `isDigit` also accepts decimal digits of other scripts; the comparison with 128 keeps only 0
    // to 9.
    while (digits < trimmed.size() && trimmed.at(digits).isDigit() &&
           trimmed.at(digits).unicode() < 128) {
        ++digits;
    }
    bool ok = false;
    const qlonglong value = trimmed.left(digits).toLongLong(&ok);
    // `ok` is false for no digits and for a number beyond 64 bits. The comparison catches those in
    // between: 4294967317 fits in `qlonglong` but would typically wrap to 21 in the cast, and
    // gives 0 here.
    return ok && value <= std::numeric_limits<int>::max() ? static_cast<int>(value) : 0;
}

Tconfig::Tconfig(const QStringList& tiposDoc, QWidget* parent)
    : QDialog(parent),
      tipo_server_(list({QStringLiteral("Servidor FTP"), QStringLiteral("Directorio"),
                         QStringLiteral("Base de Datos")})),
      config_ftp_(new QWidget), ip_(new QLineEdit), puerto_(new QLineEdit), user_(new QLineEdit),
      pass_(new QLineEdit), config_directorio_(new QWidget), directorio_(new QLineEdit),
      SpeedButton1_(button(QStringLiteral("Probar Cone&xion"), QStringLiteral("SpeedButton1"),
                           QStringLiteral("Probar Conexion"))),
      tipo_doc_(list(tiposDoc)), edtRUC_(new QLineEdit),
      iconos_(list({QStringLiteral("Medianos"), QStringLiteral("Pequeños")})),
      rade_(list({QStringLiteral("Via Rade"), QStringLiteral("Via WS DNA")})),
      validar_res_(check(QStringLiteral("NO Validar Resolucion "), QStringLiteral("validar_res"))),
      validar_color_(
          check(QStringLiteral("NO Validar Blanco y Ne&gro"), QStringLiteral("validar_color"))),
      web_norvalia_(new QLineEdit), web_dna_(new QLineEdit), rade_url_(new QLineEdit),
      relay_url_(new QLineEdit), ca_file_(new QLineEdit),
      accion_color_(list({QStringLiteral("Mantener Color Original"),
                          QStringLiteral("Transformar a escala de Grises"),
                          QStringLiteral("Transformar a Blanco y Negro")})),
      resolucion_(list(
          {QStringLiteral("Mantener Resolucion Original"), QStringLiteral("Pasar a 200 dpi")})),
      escaner_(new QComboBox),
      enderezar_(check(QStringLiteral("Endere&zar paginas"), QStringLiteral("enderezar"))),
      quitar_blancas_(
          check(QStringLiteral("&Quitar paginas en blanco"), QStringLiteral("quitar_blancas"))),
      limpiar_(check(QStringLiteral("Limpiar bordes &y manchas"), QStringLiteral("limpiar"))),
      no_leer_(check(QStringLiteral("NO Leer los documentos"), QStringLiteral("no_leer"))),
      idiomas_lectura_(new QLineEdit), carpeta_entrada_(new QLineEdit),
      intervalo_entrada_(new QSpinBox)
{
    // The object names given here and below are more than labels: `focusField` finds its widget by
    // them, so renaming one breaks the callers that ask for it.
    setObjectName(QStringLiteral("config"));
    setWindowTitle(QStringLiteral("Configuracion"));
    setAccessibleName(windowTitle());

    // Only the display is masked; `values` still returns the password as typed.
    pass_->setEchoMode(QLineEdit::Password);
    edtRUC_->setMaxLength(kRucMaxLength);

    // The FTP rows live in a widget of their own so that `tipo_serverChange` can show or hide them
    // together. The folder panel below is built the same way.
    auto* ftp = new QFormLayout(config_ftp_);
    ftp->setContentsMargins({});
    addRow(ftp, QStringLiteral("&IP"), ip_, QStringLiteral("ip"));
    addRow(ftp, QStringLiteral("&Puerto"), puerto_, QStringLiteral("puerto"));
    addRow(ftp, QStringLiteral("&Usuario"), user_, QStringLiteral("user"));
    addRow(ftp, QStringLiteral("Pass&word"), pass_, QStringLiteral("pass"));
    config_ftp_->setObjectName(QStringLiteral("config_ftp"));
    config_ftp_->setAccessibleName(QStringLiteral("Servidor FTP"));

    auto* folder = new QFormLayout(config_directorio_);
    folder->setContentsMargins({});
    auto* browse = button(QStringLiteral("..."), QStringLiteral("SpeedButton2"),
                          QStringLiteral("Seleccione Directorio de Envios"));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(directorio_);
    folderRow->addWidget(browse);
    directorio_->setObjectName(QStringLiteral("directorio"));
    directorio_->setAccessibleName(QStringLiteral("Directorio:"));
    auto* folderLabel = new QLabel(QStringLiteral("&Directorio:"));
    folderLabel->setBuddy(directorio_);
    folder->addRow(folderLabel, folderRow);
    config_directorio_->setObjectName(QStringLiteral("config_directorio"));
    config_directorio_->setAccessibleName(QStringLiteral("Directorio"));

    auto* servidor = new QVBoxLayout;
    auto* kind = new QFormLayout;
    addRow(kind, QStringLiteral("&Tipo de Servidor:"), tipo_server_, QStringLiteral("tipo_server"));
    servidor->addLayout(kind);
    servidor->addWidget(config_ftp_);
    servidor->addWidget(config_directorio_);
    servidor->addWidget(SpeedButton1_, 0, Qt::AlignRight);

    auto* declaracion = new QFormLayout;
    addRow(declaracion, QStringLiteral("Tipo D&oc:"), tipo_doc_, QStringLiteral("tipo_doc"));
    addRow(declaracion, QStringLiteral("&Nro Doc:: "), edtRUC_, QStringLiteral("edtRUC"));
    // Set after `addRow`, so this is the name that stays whatever the helper assigns.
    edtRUC_->setAccessibleName(QStringLiteral("Nro Doc::"));
    addRow(declaracion, QStringLiteral("Iconos"), iconos_, QStringLiteral("iconos"));
    addRow(declaracion, QStringLiteral("En&vio:"), rade_, QStringLiteral("rade"));
    // Where each channel sends, and whom to trust beyond the system's authorities.
    addRow(declaracion, QStringLiteral("Servicio &RADE:"), rade_url_, QStringLiteral("rade_url"));
    addRow(declaracion, QStringLiteral("&Servicio WS DNA:"), relay_url_,
           QStringLiteral("relay_url"));
    for (QLineEdit* address : {rade_url_, relay_url_}) {
        address->setPlaceholderText(QStringLiteral("https://servidor:puerto"));
        address->setAccessibleDescription(
            QStringLiteral("dirección https del servicio, como https://servidor:puerto"));
    }
    auto* caBrowse = addBrowsedRow(declaracion, QStringLiteral("Arc&hivo CA:"), ca_file_,
                                   QStringLiteral("ca_file"), QStringLiteral("SpeedButton4"),
                                   QStringLiteral("Seleccione Archivo CA"));
    ca_file_->setPlaceholderText(QStringLiteral("ninguno: solo las autoridades del sistema"));
    connect(caBrowse, &QPushButton::clicked, this, &Tconfig::seleccionarArchivoCa);
    declaracion->addRow(validar_res_);
    declaracion->addRow(validar_color_);
    // A new installation has neither host: without them "Norvalia" and "Web DNA" cannot open.
    addRow(declaracion, QStringLiteral("Servidor Norvalia:"), web_norvalia_,
           QStringLiteral("web_norvalia"));
    addRow(declaracion, QStringLiteral("Servidor We&b DNA:"), web_dna_, QStringLiteral("web_dna"));
    for (QLineEdit* host : {web_norvalia_, web_dna_}) {
        host->setPlaceholderText(QStringLiteral("nombre del servidor, sin https://"));
        host->setAccessibleDescription(host->placeholderText());
    }

    auto* importacion = new QFormLayout;
    addRow(importacion, QStringLiteral("Co&lor:"), accion_color_, QStringLiteral("accion_color"));
    addRow(importacion, QStringLiteral("Resolucion:"), resolucion_, QStringLiteral("resolucion"));
    addRow(importacion, QStringLiteral("&Escaner:"), escaner_, QStringLiteral("escaner"));
    escaner_->setPlaceholderText(QStringLiteral("Buscando escáneres ..."));
    importacion->addRow(enderezar_);
    importacion->addRow(quitar_blancas_);
    importacion->addRow(limpiar_);
    importacion->addRow(no_leer_);
    addRow(importacion, QStringLiteral("Idio&mas de lectura:"), idiomas_lectura_,
           QStringLiteral("idiomas_lectura"));
    idiomas_lectura_->setPlaceholderText(QStringLiteral("spa+eng"));
    idiomas_lectura_->setAccessibleDescription(
        QStringLiteral("idiomas de Tesseract unidos por +, como spa+eng"));
    // Without their data every document goes unread, and only a log line would say so.
    auto* datosLectura = new QLabel;
    datosLectura->setObjectName(QStringLiteral("datos_lectura"));
    datosLectura->setWordWrap(true);
    importacion->addRow(datosLectura);
    // A blank field is judged by the default languages, so clearing it still reports whether their
    // data is present. The label is hidden when nothing is missing and so takes no room in the
    // form.
    const auto showReadingData = [datosLectura](const QString& typed) {
        const QString languages = typed.trimmed();
        const QString missing =
            missingReadingDataText(languages.isEmpty() ? kDefaultReadingLanguages : languages);
        datosLectura->setText(missing);
        datosLectura->setVisible(!missing.isEmpty());
    };
    // `textChanged` comes only with a real change. If `setValues` puts an empty text into the
    // empty field no signal follows, so the first check is made by hand.
    showReadingData({});
    // The label is the context object, so the connection ends with it and the captured pointer is
    // not used after its deletion.
    connect(idiomas_lectura_, &QLineEdit::textChanged, datosLectura, showReadingData);
    // Files a network scanner or the mail leaves there become pending documents by themselves.
    auto* intakeBrowse =
        addBrowsedRow(importacion, QStringLiteral("Carpeta de entrada:"), carpeta_entrada_,
                      QStringLiteral("carpeta_entrada"), QStringLiteral("SpeedButton3"),
                      QStringLiteral("Seleccione Carpeta de Entrada"));
    carpeta_entrada_->setPlaceholderText(QStringLiteral("ninguna"));
    // The spin box clamps to this range, so `values` never returns an interval below 1.
    intervalo_entrada_->setRange(1, kMaximumIntakeInterval);
    intervalo_entrada_->setSuffix(QStringLiteral(" s"));
    addRow(importacion, QStringLiteral("Revisar cada:"), intervalo_entrada_,
           QStringLiteral("intervalo_entrada"));
    connect(intakeBrowse, &QPushButton::clicked, this, &Tconfig::seleccionarCarpetaEntrada);

    auto* buttons = new QDialogButtonBox;
    auto* accept = buttons->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    accept->setObjectName(QStringLiteral("BitBtn1"));
    accept->setAccessibleName(QStringLiteral("Aceptar"));
    accept->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    cancel->setAccessibleName(QStringLiteral("Cancelar"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group(QStringLiteral("Servidor de Imagenes"), servidor));
    layout->addWidget(group(QStringLiteral("Declaración"), declaracion));
    layout->addWidget(group(QStringLiteral("Importacion de Imagenes"), importacion));
    layout->addWidget(buttons);
    // A dialog border: the form keeps the size its contents ask for, panels shown or not.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(tipo_server_, &QComboBox::currentIndexChanged, this, &Tconfig::tipo_serverChange);
    connect(browse, &QPushButton::clicked, this, &Tconfig::seleccionarDirectorio);
    // `tipo_serverChange` already disables the button for the other kinds; the index is checked
    // again here, so the signal goes out only for the FTP entry.
    connect(SpeedButton1_, &QPushButton::clicked, this, [this] {
        if (tipo_server_->currentIndex() == 0) {
            emit probarConexion();
        }
    });
    // The click goes to `acceptEntries` rather than to `QDialog::accept`, so a refused entry
    // leaves the dialog open with what was typed. Closing after `aceptar` is left to whoever
    // receives it.
    connect(accept, &QPushButton::clicked, this, &Tconfig::acceptEntries);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The list chose its first item while it was being filled, before the connection above
    // existed, so the panels are brought into line once by hand.
    tipo_serverChange();
}

// An index outside its list leaves that list with nothing chosen, and `values` then returns -1 for
// it. The scanner is not set here: it goes through `waitForScanners`.
void Tconfig::setValues(const ConfigForm& values)
{
    tipo_server_->setCurrentIndex(values.tipo_server);
    ip_->setText(values.ip);
    puerto_->setText(values.puerto);
    user_->setText(values.user);
    pass_->setText(values.pass);
    directorio_->setText(values.directorio);
    // `findText` gives -1 for a type that is not in the list. Nothing is then chosen, and `values`
    // returns an empty type rather than the first one.
    tipo_doc_->setCurrentIndex(tipo_doc_->findText(values.tipo_doc));
    edtRUC_->setText(values.nro_doc);
    iconos_->setCurrentIndex(values.iconos);
    rade_->setCurrentIndex(values.rade);
    validar_res_->setChecked(values.validar_res);
    validar_color_->setChecked(values.validar_color);
    accion_color_->setCurrentIndex(values.accion_color);
    resolucion_->setCurrentIndex(values.resolucion);
    web_norvalia_->setText(values.web_norvalia);
    web_dna_->setText(values.web_dna);
    rade_url_->setText(values.rade_url);
    relay_url_->setText(values.relay_url);
    ca_file_->setText(values.ca_file);
    enderezar_->setChecked(values.enderezar);
    quitar_blancas_->setChecked(values.quitar_blancas);
    limpiar_->setChecked(values.limpiar);
    no_leer_->setChecked(values.no_leer);
    idiomas_lectura_->setText(values.idiomas_lectura);
    carpeta_entrada_->setText(values.carpeta_entrada);
    // Zero or a negative number stands for no interval and becomes the default; passed straight to
    // the spin box it would be clamped to 1, the shortest interval.
    intervalo_entrada_->setValue(values.intervalo_entrada > 0 ? values.intervalo_entrada
                                                              : kDefaultIntakeInterval);
    tipo_serverChange();
}

// Service addresses, host names, reading languages, the CA file and the intake folder are trimmed.
// The FTP fields, the send folder and the document number are returned exactly as typed, so spaces
// in a password survive.
ConfigForm Tconfig::values() const
{
    ConfigForm v;
    v.tipo_server = tipo_server_->currentIndex();
    v.ip = ip_->text();
    v.puerto = puerto_->text();
    v.user = user_->text();
    v.pass = pass_->text();
    v.directorio = directorio_->text();
    v.tipo_doc = tipo_doc_->currentIndex() < 0 ? QString() : tipo_doc_->currentText();
    v.nro_doc = edtRUC_->text();
    v.iconos = iconos_->currentIndex();
    v.rade = rade_->currentIndex();
    v.validar_res = validar_res_->isChecked();
    v.validar_color = validar_color_->isChecked();
    v.accion_color = accion_color_->currentIndex();
    v.resolucion = resolucion_->currentIndex();
    // The item data is the device name, whereas the visible text is its label. While the list is
    // being awaited, the single item put there by `waitForScanners` holds the saved name, so
    // reading the form early does not lose the choice.
    v.escaner = escaner_->currentIndex() < 0 ? QString() : escaner_->currentData().toString();
    v.web_norvalia = web_norvalia_->text().trimmed();
    v.web_dna = web_dna_->text().trimmed();
    v.rade_url = rade_url_->text().trimmed();
    v.relay_url = relay_url_->text().trimmed();
    v.ca_file = ca_file_->text().trimmed();
    v.enderezar = enderezar_->isChecked();
    v.quitar_blancas = quitar_blancas_->isChecked();
    v.limpiar = limpiar_->isChecked();
    v.no_leer = no_leer_->isChecked();
    v.idiomas_lectura = idiomas_lectura_->text().trimmed();
    v.carpeta_entrada = carpeta_entrada_->text().trimmed();
    v.intervalo_entrada = intervalo_entrada_->value();
    return v;
}

// Expects to be followed by `setScanners`, which is what enables the list again. Until then the
// saved scanner, if there is one, is the only item, shown by its name because its label is not
// known yet.
void Tconfig::waitForScanners(const QString& chosen)
{
    chosenScanner_ = chosen;
    scannersListed_ = false;
    escaner_->clear();
    // With no saved scanner the list stays empty, and the placeholder tells the person that the
    // search is running.
    if (!chosen.isEmpty()) {
        escaner_->addItem(chosen, chosen);
        escaner_->setCurrentIndex(0);
    }
    escaner_->setEnabled(false);
    escaner_->setCursor(Qt::BusyCursor);
    escaner_->setAccessibleDescription(escaner_->placeholderText());
}

void Tconfig::setScanners(const std::vector<ScannerDevice>& devices)
{
    escaner_->clear();
    // Before the items: on a list with items and nothing chosen, dropping the placeholder chooses
    // the first.
    escaner_->setPlaceholderText({});
    for (const ScannerDevice& device : devices) {
        escaner_->addItem(device.label(), device.name);
    }
    // A saved scanner that is not among the devices gives -1: nothing is chosen, and `values`
    // returns an empty name instead of silently taking another device.
    escaner_->setCurrentIndex(escaner_->findData(chosenScanner_));
    escaner_->setAccessibleDescription({});
    // Must come before `applyFocus`, which passes over a disabled widget and would leave a request
    // for this list waiting.
    escaner_->setEnabled(true);
    escaner_->unsetCursor();
    scannersListed_ = true;
    applyFocus();
    // Emitted last, so a receiver finds the list filled, enabled and marked as listed.
    emit scannersArrived();
}

// Holds one request at a time: a later name replaces one still waiting, and an empty name cancels
// it.
void Tconfig::focusField(const QString& field)
{
    focusField_ = field;
    applyFocus();
}

// Called both when a field is asked for and when the scanners arrive, so it may find nothing to
// do. A request that cannot be met yet stays in `focusField_` for the next call.
void Tconfig::applyFocus()
{
    if (focusField_.isEmpty()) {
        return;
    }
    auto* target = findChild<QWidget*>(focusField_);
    // A list still being filled takes no focus: it comes when the list is ready.
    if (target == nullptr || !target->isEnabled()) {
        return;
    }
    // The request is used up once. If it stayed, the arrival of the scanners would pull the focus
    // back from wherever the person had moved.
    focusField_.clear();
    target->setFocus(Qt::OtherFocusReason);
}

Refusable<> checkServiceAddress(const QString& address, const QString& caption)
{
    const QString typed = address.trimmed();
    if (typed.isEmpty()) {
        return {};
    }
    // Strict mode makes a malformed address invalid, where the default tolerant mode would quietly
    // repair some mistakes and accept something other than what was typed.
    const QUrl url(typed, QUrl::StrictMode);
    const QString path = url.path();
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
        !(path.isEmpty() || path == QLatin1String("/")) || url.hasQuery() || url.hasFragment() ||
        !url.userInfo().isEmpty()) {
        return tramidoc::refuse(
            QStringLiteral("La dirección de \"%1\" debe ser https:// seguido del servidor "
                           "y, si hace falta, su puerto (como https://servidor:8443): "
                           "\"%2\" no lo es")
                .arg(caption, typed));
    }
    return {};
}

// Stops at the first entry that fails, so the person sees one message at a time and `aceptar` goes
// out only when every check has passed. The texts are checked trimmed, just as `values` returns
// them, so a space at either end makes no difference between the two.
void Tconfig::acceptEntries()
{
    const std::pair<QLineEdit*, QString> addresses[] = {
        {rade_url_, QStringLiteral("Servicio RADE:")},
        {relay_url_, QStringLiteral("Servicio WS DNA:")}};
    for (const auto& [field, caption] : addresses) {
        if (const Refusable<> address = checkServiceAddress(field->text(), caption); !address) {
            refuse(field, address.error().text);
            return;
        }
    }
    const QString ca = ca_file_->text().trimmed();
    // An empty field is valid and means no extra authority. `isFile` is also false for a
    // directory, so a folder path gets this message too.
    if (!ca.isEmpty() && !QFileInfo(ca).isFile()) {
        refuse(ca_file_, QStringLiteral("No se encuentra el archivo de \"Archivo CA:\": ") + ca);
        return;
    }
    // Asked only once the file is known to exist, so that a permission problem gets its own
    // message instead of looking like a wrong path.
    if (!ca.isEmpty() && !QFileInfo(ca).isReadable()) {
        refuse(ca_file_, QStringLiteral("No se puede leer el archivo de \"Archivo CA:\": ") + ca);
        return;
    }
    emit aceptar();
}

// Index 0 shows the FTP panel and 1 the folder panel; 2, or nothing chosen, shows neither. Hidden
// fields keep their text and `values` still returns it, so switching the kind back and forth loses
// nothing.
void Tconfig::tipo_serverChange()
{
    const int kind = tipo_server_->currentIndex();
    config_ftp_->setVisible(kind == 0);
    config_directorio_->setVisible(kind == 1);
    // The test means something only for an FTP server.
    SpeedButton1_->setEnabled(kind == 0);
}

void Tconfig::seleccionarDirectorio()
{
    // The present text is passed along with the request. The field is written only when a folder
    // comes back, so a dismissed chooser leaves it untouched.
    if (const auto chosen = fileChooser().directory(
            this, QStringLiteral("Seleccione Directorio de Envios"), directorio_->text())) {
        directorio_->setText(*chosen);
    }
}

void Tconfig::seleccionarArchivoCa()
{
    // Index into the filters below, so the certificate patterns come first. The chooser takes the
    // variable as an argument, but its value is not read afterwards.
    int filter = 0;
    if (const auto chosen =
            fileChooser().openFile(this, QStringLiteral("Seleccione Archivo CA"),
                                   {QStringLiteral("Certificados de autoridad (*.pem *.crt *.cer)"),
                                    QStringLiteral("Todos los archivos (*)")},
                                   filter)) {
        ca_file_->setText(*chosen);
    }
}

void Tconfig::seleccionarCarpetaEntrada()
{
    // Setting the text only changes the form; the new folder leaves the dialog through `values`.
    if (const auto chosen = fileChooser().directory(
            this, QStringLiteral("Seleccione Carpeta de Entrada"), carpeta_entrada_->text())) {
        carpeta_entrada_->setText(*chosen);
    }
}

} // namespace tramidoc::ui
