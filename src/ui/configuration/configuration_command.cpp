/*
 * Runs the configuration dialog from filling it to storing its entries. configuracion loads the
 * form through FormCreate, ties the form's two signals to probarConexion and aceptar, and waits in
 * the dialog runner until the form closes. A connection test replaces the document's FTP client at
 * once, while the entries reach the record and the settings only in aceptar, which stores first
 * and closes the form last. Connecting and scanner discovery are slow, so both run aside and catch
 * their own exceptions there.
 */
#include "ui/configuration/configuration_command.h"

#include "capture/scanner.h"
#include "catalogue/configuration.h"
#include "catalogue/configuration_settings.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/ftp_password.h"
#include "common/notifier.h"
#include "common/settings_store.h"
#include "document/document_record.h"
#include "imagestore/ftp_client.h"
#include "reference/document_types.h"
#include "ui/configuration/config_dialog.h"
#include "ui/shared/connect_command.h"
#include "ui/shared/work_aside.h"

#include <QDialog>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace tramidoc::ui {

namespace {

const QString kAnonymous = QStringLiteral("anonymous");
// An attempt that ends within these 300 ms shows no progress box, so a quick answer does not make
// one flicker.
const int kRevealAfterMs = 300;

// Applied to the user and the password alike. The form then returns the substitute like any typed
// text, so a test uses it and "&Aceptar" stores it.
QString orAnonymous(const QString& text)
{
    return text.isEmpty() ? kAnonymous : text;
}

// Reaching a host that does not answer can take the whole connect wait: after a moment a
// progress box offers "Cancelar", which gives the attempt up. The form meanwhile keeps painting
// and takes no input.
void testConnection(Tconfig& form, FtpClient& client)
{
    runAndWait(&form,
               WaitBox{.text = QStringLiteral("Probando conexion con ") + client.settings().host,
                       .cancellable = true,
                       .showAfterMs = kRevealAfterMs,
                       .objectName = QStringLiteral("progresoConexion")},
               [&client](AsideWork& aside) {
                   // Lets the client ask, while it connects, whether "Cancelar" was pressed.
                   client.setAbort([&aside] { return aside.cancelled(); });
                   try {
                       client.connect();
                   } catch (const std::exception&) {
                       // A failed test shows only "Conexion Fallida", from the client's state.
                   }
               });
    // The callback refers to `aside`, which belongs to the wait just ended, while the client lives
    // on as the document's. Left in place, it would reach a dead object at a later connect.
    client.setAbort({});
}

// Device discovery can take seconds: the list is filled when it is done, the form meanwhile
// usable; a form closed before then gets nothing.
void listScanners(Tconfig& form)
{
    // Held by both the worker and the callback, because this function returns while discovery is
    // still running and a plain local list would be gone by then.
    auto devices = std::make_shared<std::vector<ScannerDevice>>();
    runThenCallBack(
        &form,
        [devices](AsideWork&) {
            // A failure becomes an empty list here, so the callback can ignore its exception
            // argument and setScanners is still reached, which ends the form's waiting state.
            try {
                *devices = cargo_combo_escaners();
            } catch (const std::exception&) {
                // No scanner to offer; scanning itself tells why.
                devices->clear();
            }
        },
        [&form, devices](const std::exception_ptr&) { form.setScanners(*devices); });
}

// webService reads with this section and these keys and aceptar writes with them; if the two sides
// differed, a stored address would not be found again.
const QString kWebServices = QStringLiteral("WEBSERVICES");
const QString kRadeUrl = QStringLiteral("RADE_URL");
const QString kRelayUrl = QStringLiteral("RELAY_URL");
const QString kCaFile = QStringLiteral("CA_FILE");

// Trimmed on reading, so a value made of blanks alone counts as empty.
QString webService(const QString& key)
{
    return leo_ini({}, kWebServices, key).trimmed();
}

} // namespace

// The default runner is the modal exec. A replacement given to setDialogRunner must likewise
// return the dialog's result code, since configuracion compares it with QDialog::Accepted.
ConfigurationCommand::ConfigurationCommand(const CatalogueArea& catalogue,
                                           const DocumentArea& document,
                                           const ReferenceLists& references, QWidget* window)
    : QObject(window), catalogue_(catalogue), document_(document), references_(references),
      window_(window), run_([](QDialog& dialog) { return dialog.exec(); })
{
}

// Relies on the constructor making the command a direct child of its window. Deeper children are
// not searched, so a command owned by a nested widget is not taken for this window's.
ConfigurationCommand* ConfigurationCommand::of(QWidget* window)
{
    return window == nullptr
               ? nullptr
               : window->findChild<ConfigurationCommand*>(QString(), Qt::FindDirectChildrenOnly);
}

bool ConfigurationCommand::configuracion(const QString& focusField)
{
    QStringList tipos;
    for (const CodedName& type : references_.identityTypes.cargo_combo_sin_interno()) {
        tipos << type.nombre;
    }
    // Lives on the stack for one showing. The handlers below capture it by reference, which holds
    // because their connections end with the form that sends the signals.
    Tconfig form(tipos, window_);
    FormCreate(form);
    connectCommand(&form, &Tconfig::probarConexion, this, [this, &form] { probarConexion(form); });
    connectCommand(&form, &Tconfig::aceptar, this, [this, &form] { aceptar(form); });
    // Must come before run_, which returns only after the dialog has closed.
    form.focusField(focusField);
    const bool accepted = run_(form) == QDialog::Accepted;
    if (accepted) {
        // Emitted after the dialog has closed, so listeners find the new values stored.
        emit configured();
    }
    return accepted;
}

QString ConfigurationCommand::estado() const
{
    // Only an FTP server is connected to; the other stores have no state to tell.
    if (catalogue_.configuration.tipo_store != static_cast<int>(ImageStoreKind::Ftp)) {
        return {};
    }
    // A document that has no client yet reads the same as one whose client is not connected.
    const FtpClient* ftp = document_.document.ftpClient();
    return ftp != nullptr && ftp->connected() ? QStringLiteral("Conectado al Servidor")
                                              : QStringLiteral("Sin conexion al Servidor");
}

void ConfigurationCommand::FormCreate(Tconfig& form)
{
    __config& config = catalogue_.configuration;
    config.cargar();
    const ConfigurationSettings settings = ConfigurationSettings::read();
    ConfigForm values;
    values.ip = config.ip;
    values.puerto = formats::integer(config.port);
    values.nro_doc = config.nro_doc;
    values.tipo_server = config.tipo_store;
    values.directorio = config.directorio;
    values.iconos = settings.iconos;
    // The stored value is one above the list index: 0 gives -1, nothing selected, and 2 gives
    // index 1. aceptar adds the 1 back.
    values.rade = config.rade - 1;
    values.accion_color = config.tratamiento_color;
    values.resolucion = config.resolucion;
    values.tipo_doc = references_.identityTypes.doy_nombre(config.tipo_doc);
    values.user = orAnonymous(settings.usuarioFtp);
    values.pass = orAnonymous(ftp_password::current());
    // These two boxes carry the record's "no_valida" flags without inversion: a ticked box means
    // the check is skipped. aceptar copies them back the same way.
    values.validar_res = config.no_valida_resolucion;
    values.validar_color = config.no_valida_BN;
    values.web_norvalia = settings.webNorvalia;
    values.web_dna = settings.webDna;
    values.rade_url = webService(kRadeUrl);
    values.relay_url = webService(kRelayUrl);
    values.ca_file = webService(kCaFile);
    values.no_leer = settings.noLeer != 0;
    values.idiomas_lectura = settings.idiomasLectura;
    values.enderezar = config.enderezar;
    values.quitar_blancas = config.quitar_blancas;
    values.limpiar = config.limpiar;
    values.carpeta_entrada = settings.carpetaEntrada;
    values.intervalo_entrada = settings.intervaloEntrada;
    form.setValues(values);
    // Shows the stored scanner before discovery starts, so accepting early keeps it.
    form.waitForScanners(settings.escaner);
    listScanners(form);
}

// Tests the entries as they stand in the form, without storing them. A new client is built for
// each test and handed to the document at the end.
void ConfigurationCommand::probarConexion(Tconfig& form)
{
    const ConfigForm values = form.values();
    TImagen& document = document_.document;
    FtpClient* current = document.ftpClient();
    // "21abc" gives 21 and an empty entry gives 0.
    const int port = portNumber(values.puerto);
    // Passive mode and the waits stay as the client has them.
    FtpSettings settings =
        current != nullptr ? current->settings() : readFtpSettings(values.ip, port);
    if (current != nullptr && current->connected()) {
        // The old session ends before the new attempt, so it is lost even when the test fails.
        current->disconnect();
    }
    settings.host = values.ip;
    settings.port = port;
    settings.user = values.user;
    settings.password = values.pass;
    auto tested = std::make_unique<FtpClient>(settings);
    FtpClient& client = *tested;
    testConnection(form, client);
    // Read while `tested` still owns the client; the next step gives it away.
    const bool connected = client.connected();
    // It stays the document's client, connected or not, whatever the dialog's outcome.
    document.setFtpClient(std::move(tested));
    notifier().information(connected ? QStringLiteral("Conexion OK")
                                     : QStringLiteral("Conexion Fallida"));
}

// Stores every entry and then closes the form. An exception on the way skips form.accept(), so the
// dialog stays open with what was typed.
void ConfigurationCommand::aceptar(Tconfig& form)
{
    const ConfigForm values = form.values();
    // First, so that a store that refuses it leaves everything else as it was.
    ftp_password::store(values.pass);
    __config& config = catalogue_.configuration;
    config.port = portNumber(values.puerto);
    config.ip = values.ip;
    config.nro_doc = values.nro_doc;
    // The form holds the type's name, the record its code; FormCreate does the opposite
    // conversion.
    config.tipo_doc = references_.identityTypes.doy_codigo(values.tipo_doc);
    config.tipo_store = values.tipo_server;
    config.directorio = values.directorio;
    config.no_valida_resolucion = values.validar_res;
    config.no_valida_BN = values.validar_color;
    // Starts from the defaults and not from the stored settings: a field left unassigned below
    // would be saved with its default, so a new setting needs a line here as well as in
    // FormCreate.
    ConfigurationSettings settings;
    settings.tratamiento_color = values.accion_color;
    settings.resolucion = values.resolucion;
    settings.rade = values.rade + 1;
    settings.escaner = values.escaner;
    settings.usuarioFtp = values.user;
    settings.iconos = values.iconos;
    settings.webNorvalia = values.web_norvalia;
    settings.webDna = values.web_dna;
    settings.noLeer = values.no_leer ? 1 : 0;
    // An empty entry leaves the default languages in place instead of storing none.
    if (!values.idiomas_lectura.isEmpty()) {
        settings.idiomasLectura = values.idiomas_lectura;
    }
    settings.enderezar = values.enderezar ? 1 : 0;
    settings.quitar_blancas = values.quitar_blancas ? 1 : 0;
    settings.limpiar = values.limpiar ? 1 : 0;
    settings.carpetaEntrada = values.carpeta_entrada;
    settings.intervaloEntrada = values.intervalo_entrada;
    saveConfiguration(config, settings);
    salvo_ini({}, kWebServices, kRadeUrl, values.rade_url);
    salvo_ini({}, kWebServices, kRelayUrl, values.relay_url);
    salvo_ini({}, kWebServices, kCaFile, values.ca_file);
    form.accept();
}

} // namespace tramidoc::ui
