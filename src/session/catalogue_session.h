#pragma once

#include "catalogue/configuration.h"
#include "catalogue/folder_contents.h"
#include "catalogue/folders.h"
#include "data/db_conn.h"
#include "data/startup_connections.h"
#include "reference/countries.h"
#include "reference/document_types.h"
#include "session/catalogue_areas.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tramidoc {

// What a run brings up besides the configuration and the upgrades: the window wants all of it,
// a command only what it uses.
struct SessionNeeds {
    bool searchLists = true; // the document types and countries of the search lists
    bool imageServer = true; // the image server connection, tried at once for the status line
    bool customs = true;     // the customs reference database: document types and countries
};

// The part of the program's run every program shares and a command of the catalogue needs
// alone: the two connections, the configuration, the folders and the reference lists, brought
// up in the start-up's order (connections, objects, configuration with its checks, upgrades,
// search lists). It links none of the document, signing and customs libraries.
class CatalogueSession {
public:
    using Status = std::function<void(const QString&)>;

    // Opens the connections and creates the objects; nullptr when a connection failed (its
    // message has been given). Raises Error, naming the database, when the objects cannot be
    // created on it. Without `needs.customs` the customs database is left closed.
    static std::unique_ptr<CatalogueSession>
    connect(const QStringList& arguments, const Status& status = {}, SessionNeeds needs = {});
    // `connect` and `bringUpToDate`, whose failures raise.
    static std::unique_ptr<CatalogueSession>
    open(const QStringList& arguments, const Status& status = {}, SessionNeeds needs = {});
    // The objects on two connections opened elsewhere.
    static std::unique_ptr<CatalogueSession> onConnections(std::unique_ptr<DBConn> catalogue,
                                                           std::unique_ptr<DBConn> customs,
                                                           const StartupSwitches& switches = {});

    ~CatalogueSession();
    Q_DISABLE_COPY_MOVE(CatalogueSession)

    // The image columns' probe, the configuration, the catalogue's upgrades and the search lists;
    // its errors name the database they come from.
    void bringUpToDate(const Status& status, SessionNeeds needs = {});

    [[nodiscard]] CatalogueArea catalogue() const;
    // Raises Error in a session opened without the customs database.
    [[nodiscard]] ReferenceLists references() const;

    [[nodiscard]] const StartupSwitches& switches() const { return switches_; }
    [[nodiscard]] DBConn& imagesDatabase() const { return *BaseImagenes; }
    [[nodiscard]] __config& configuration() const { return *ObjConfig; }

private:
    CatalogueSession() = default;
    void crear_objetos();

    StartupSwitches switches_;
    std::unique_ptr<DBConn> BaseImagenes;
    std::unique_ptr<DBConn> BaseAduana;
    std::unique_ptr<__config> ObjConfig;
    std::unique_ptr<__arbol> ObjArbol;
    std::unique_ptr<TCarpetasScann> ObjCarpetas;
    std::unique_ptr<__tipo_doc_scan> ObjTipoDocScan;
    std::unique_ptr<TPaises> ObjPaises;
    std::unique_ptr<Ttipo_doc> ObjTipoDoc;
    // The search lists, read by the start-up (the windows put their "all" item first): the
    // document types of the channel in use, and the countries.
    QStringList searchTypes_;
    std::vector<CodedName> searchCountries_;
};

} // namespace tramidoc
