/*
 * Builds the document, customs and signing objects over a catalogue session and then brings the
 * whole up to date. Start-up has two stages: the connections and objects first, then the
 * configuration, the upgrades, the lists and the image server. The objects share the catalogue
 * session's connection and configuration by reference, so it has to outlive them. The areas handed
 * out are bundles of references into the session and are valid only while it lives. The relay's
 * request object is left until something asks for it.
 */
#include "session/program_session.h"

#include "common/error.h"
#include "common/ftp_password.h"
#include "common/notifier.h"
#include "common/settings_store.h"
#include "data/engine_messages.h"
#include "session/database_naming.h"

#include <QDir>

#include <exception>

namespace tramidoc {

namespace {

// The callers pass the status on unchecked, and calling an empty std::function would throw, so the
// test is made here.
void say(const ProgramSession::Status& status, const QString& text)
{
    if (status) {
        status(text);
    }
}

// Records the folder; false, with the reason told once, when the settings cannot be written.
bool recordFolder(const QString& key, const QString& folder)
{
    try {
        salvo_ini({}, QStringLiteral("DIRECTORIOS"), key, folder);
        return true;
    } catch (const Error& e) {
        errorOnce(engine_messages::forPerson(e));
        return false;
    }
}

// Creates `<working folder>/<key>` and records it; true when it was there already (and its
// setting could be recorded).
bool verifico_directorio(const QString& key)
{
    const QString candidate = QDir::currentPath() + QLatin1Char('/') + key;
    if (QDir(candidate).exists()) {
        return recordFolder(key, candidate);
    }
    if (QDir().mkpath(candidate)) {
        recordFolder(key, candidate);
    }
    return false;
}

} // namespace

ProgramSession::ProgramSession(std::unique_ptr<CatalogueSession> core) : core_(std::move(core))
{
}

// The one way to a usable session: the constructor only stores the core, and the objects are
// created right after it. A null core, meaning a failed connection, is passed on as null. If
// creating the objects raises, the session and its connections are released on the way out.
std::unique_ptr<ProgramSession> ProgramSession::around(std::unique_ptr<CatalogueSession> core)
{
    if (!core) {
        return nullptr;
    }
    std::unique_ptr<ProgramSession> session(new ProgramSession(std::move(core)));
    session->crear_objetos();
    return session;
}

std::unique_ptr<ProgramSession> ProgramSession::connect(const QStringList& arguments,
                                                        const Status& status)
{
    return around(CatalogueSession::connect(arguments, status));
}

std::unique_ptr<ProgramSession> ProgramSession::onConnections(std::unique_ptr<DBConn> catalogue,
                                                              std::unique_ptr<DBConn> customs,
                                                              const StartupSwitches& switches)
{
    return around(
        CatalogueSession::onConnections(std::move(catalogue), std::move(customs), switches));
}

std::unique_ptr<ProgramSession> ProgramSession::open(const QStringList& arguments,
                                                     const Status& status, SessionNeeds needs)
{
    // `needs` does not reach this call: the connections are opened with the default needs, customs
    // included, and `needs` only steers the second stage. A null session is returned as it is.
    auto session = connect(arguments, status);
    if (session) {
        session->bringUpToDate(status, needs);
    }
    return session;
}

// Members go in reverse order of declaration, so the objects are destroyed before `core_`, whose
// connection and configuration they refer to. Keep `core_` declared first.
ProgramSession::~ProgramSession() = default;

CatalogueArea ProgramSession::catalogue() const
{
    return core_->catalogue();
}

DocumentArea ProgramSession::document() const
{
    return {*ObjImagen, core_->configuration()};
}

ReferenceLists ProgramSession::references() const
{
    return core_->references();
}

// The relay object is passed as a function, so asking for this area does not build it. The
// function holds `this`, and must not be called once the session is gone.
CustomsArea ProgramSession::customs() const
{
    return {*ObjDeclarantes, *ObjCertificado, *ObjFirmador,
            [this]() -> TSoapDNA& { return soap(); }, core_->configuration()};
}

TSoapDNA& ProgramSession::soap() const
{
    // The lock covers both the test and the construction, so two threads asking at once get the
    // same object. It does not cover what the callers then do with the reference. If the
    // constructor raises, the pointer stays empty and the next call tries again.
    const std::scoped_lock lock(soapMutex_);
    if (!ObjSoapDNA) {
        ObjSoapDNA = std::make_unique<TSoapDNA>();
    }
    return *ObjSoapDNA;
}

SubmissionObjects ProgramSession::submissionObjects() const
{
    // Qualified because the member of the same name hides the free function. That function calls
    // `soap`, so this is where a submitting run builds the relay object.
    return tramidoc::submissionObjects(document(), references(), customs());
}

void ProgramSession::crear_objetos()
{
    // The configuration object reads nothing until loaded, so the record's column probes still
    // come before it.
    DBConn& images = core_->imagesDatabase();
    onDatabase(QStringLiteral("Imagenes"), images, [this, &images] {
        ObjImagen = std::make_unique<TImagen>(images, core_->configuration());
        ObjDeclarantes = std::make_unique<__declarantes_imagen>(images);
    });
    // These two use neither database, so they stay outside the block that names one in its errors.
    ObjCertificado = std::make_unique<TX509Certificate>();
    ObjFirmador = std::make_unique<TX509Signer>();
}

void ProgramSession::bringUpToDate(const Status& status, SessionNeeds needs,
                                   const std::function<void()>& beforeImageServer)
{
    // Out of the plain settings before anything else reads them.
    const QString ftpPassword = ftp_password::current();
    core_->bringUpToDate(status, needs);
    if (beforeImageServer) {
        beforeImageServer();
    }

    // Cleared first, so that a repeated run does not keep the state of an earlier one, and a store
    // that is not FTP ends with an empty text.
    estado_.clear();
    if (needs.imageServer) {
        say(status, QStringLiteral("Conectando al servidor de Imagenes ..."));
    }
    const __config& config = core_->configuration();
    // Read only now because the configuration is loaded by the core's step above.
    if (config.tipo_store != static_cast<int>(ImageStoreKind::Ftp)) {
        return;
    }
    FtpSettings settings = readFtpSettings(config.ip, config.port);
    // A password found at the start takes the place of the one in the settings; an empty one
    // leaves them as read.
    if (!ftpPassword.isEmpty()) {
        settings.password = ftpPassword;
    }
    auto ftp = std::make_unique<FtpClient>(settings);
    // Otherwise the first transfer connects: a server that is down costs only the runs that
    // need it.
    if (needs.imageServer) {
        try {
            ftp->connect();
            estado_ = QStringLiteral("Conectado al Servidor");
        } catch (const Error& e) {
            // A server that is down does not stop the start-up: the reason is kept for the status
            // line, and the client is still handed to the document object below.
            estado_ = QStringLiteral("Sin conexion al Servidor: ") + e.message();
        }
    }
    ObjImagen->setFtpClient(std::move(ftp));
}

void ProgramSession::cargo_directorios()
{
    struct Folder {
        QString key;
        QString message;
    };
    const Folder folders[] = {
        {QStringLiteral("TEMP"), QStringLiteral("No se configuro directorio temporal en INI")},
        {QStringLiteral("IN"), QStringLiteral("No se configuró directorio IN en INI")},
        {QStringLiteral("OUT"), QStringLiteral("No se configuro directorio Out en INI")},
    };
    for (const Folder& folder : folders) {
        // A folder that is set is taken as it is, without looking whether it exists on disk.
        if (!leo_ini({}, QStringLiteral("DIRECTORIOS"), folder.key).isEmpty()) {
            continue;
        }
        if (!verifico_directorio(folder.key)) {
            mensaje_error(folder.message);
        }
    }
}

} // namespace tramidoc
