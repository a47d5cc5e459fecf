/*
 * Opens the image catalogue and, when asked, the customs database, and builds the objects that
 * work on them. open() runs the whole start: connect() makes the connections and objects, then
 * bringUpToDate() runs the catalogue's upgrades, loads the configuration and reads from the
 * customs tables. connect() alone stops before that second step. The customs side is optional:
 * without its connection its objects stay null and its steps are skipped.
 */
#include "session/catalogue_session.h"

#include "catalogue/schema_upgrades.h"
#include "common/error.h"
#include "data/imp_query.h"
#include "session/database_naming.h"

namespace tramidoc {

namespace {

// The status callback is optional; with an empty one the messages are dropped.
void say(const CatalogueSession::Status& status, const QString& text)
{
    if (status) {
        status(text);
    }
}

} // namespace

std::unique_ptr<CatalogueSession>
CatalogueSession::connect(const QStringList& arguments, const Status& status, SessionNeeds needs)
{
    const StartupSwitches switches = readStartSwitches(arguments);
    say(status, QStringLiteral("Conectando a Base de Datos ..."));
    StartupConnections connections = connectDatabases(switches, needs.customs);
    if (!connections.connected()) {
        // Null tells the caller that no session was made; open() hands it on without running the
        // upgrades.
        return nullptr;
    }
    say(status, QStringLiteral("Inicializando Objetos ..."));
    return onConnections(std::move(connections.BaseImagenes), std::move(connections.BaseAduana),
                         switches);
}

std::unique_ptr<CatalogueSession> CatalogueSession::onConnections(std::unique_ptr<DBConn> catalogue,
                                                                  std::unique_ptr<DBConn> customs,
                                                                  const StartupSwitches& switches)
{
    std::unique_ptr<CatalogueSession> session(new CatalogueSession);
    session->switches_ = switches;
    session->BaseImagenes = std::move(catalogue);
    session->BaseAduana = std::move(customs);
    session->crear_objetos();
    return session;
}

std::unique_ptr<CatalogueSession> CatalogueSession::open(const QStringList& arguments,
                                                         const Status& status, SessionNeeds needs)
{
    auto session = connect(arguments, status, needs);
    if (session) {
        session->bringUpToDate(status, needs);
    }
    return session;
}

CatalogueSession::~CatalogueSession() = default;

// Hands out references to objects the session owns, so the area must not be used once the session
// is gone.
CatalogueArea CatalogueSession::catalogue() const
{
    return {*BaseImagenes, *ObjConfig, *ObjCarpetas, *ObjArbol};
}

ReferenceLists CatalogueSession::references() const
{
    // One test covers the three customs objects, as crear_objetos() makes them together. The
    // search lists handed out below stay empty unless bringUpToDate() ran with needs.searchLists.
    if (!ObjTipoDocScan) {
        throw Error(QStringLiteral("La base de datos de Aduana no está abierta"));
    }
    return {*ObjTipoDocScan, *ObjTipoDoc, *ObjPaises, searchTypes_, searchCountries_};
}

// BaseImagenes must be set by now; BaseAduana may be null, which leaves the customs objects null.
void CatalogueSession::crear_objetos()
{
    onDatabase(QStringLiteral("Imagenes"), *BaseImagenes, [this] {
        ObjConfig = std::make_unique<__config>(*BaseImagenes);
        ObjArbol = std::make_unique<__arbol>(*BaseImagenes);
        ObjCarpetas = std::make_unique<TCarpetasScann>(*BaseImagenes);
    });
    if (!BaseAduana) {
        return;
    }
    onDatabase(QStringLiteral("Aduana"), *BaseAduana, [this] {
        ObjTipoDocScan = std::make_unique<__tipo_doc_scan>(*BaseAduana);
        ObjPaises = std::make_unique<TPaises>(*BaseAduana);
        ObjTipoDoc = std::make_unique<Ttipo_doc>(*BaseAduana, false);
    });
}

void CatalogueSession::bringUpToDate(const Status& status, SessionNeeds needs)
{
    onDatabase(QStringLiteral("Imagenes"), *BaseImagenes, [&] {
        TImpQuery upgrades(*BaseImagenes);
        // The document record probes these columns when it is made, but a command of the
        // catalogue alone makes none and would then read columns an old catalogue lacks.
        probeImageColumns(upgrades);
        // Loaded ahead of the customs part below, which passes the configuration's viaRade() to
        // its reads.
        ObjConfig->cargar();
        actualizar_base(upgrades, status);
    });
    if (!BaseAduana) {
        return;
    }
    onDatabase(QStringLiteral("Aduana"), *BaseAduana, [this, needs] {
        if (needs.searchLists) {
            searchTypes_ = ObjTipoDocScan->cargo_combo(ObjConfig->viaRade());
            searchCountries_ = ObjPaises->cargo_combo();
        } else {
            // One read still tells, by name, a reference database that cannot serve the run.
            ObjTipoDocScan->doy_nombre(0, ObjConfig->viaRade());
        }
    });
}

} // namespace tramidoc
