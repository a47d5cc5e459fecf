#pragma once

#include "catalogue/configuration.h"
#include "catalogue/folder_contents.h"
#include "catalogue/folders.h"
#include "customs/declarants.h"
#include "customs/soap_dna.h"
#include "customs/submission_batch.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "data/startup_connections.h"
#include "images/document_record.h"
#include "images/ftp_client.h"
#include "reference/countries.h"
#include "reference/document_types.h"
#include "session/session_areas.h"
#include "signing/certificate.h"
#include "signing/xml_signer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tramidoc {

// What a run brings up besides the configuration and the upgrades: the window wants all of it,
// a command only what it uses.
struct SessionNeeds {
    bool searchLists = true; // the document types and countries of the search lists
    bool imageServer = true; // the image server connection, tried at once for the status line
};

// The program's run after its command line: the two connections and the long-lived objects,
// brought up in the one order the desktop program and the command line share (connections,
// objects with the catalogue's column probes, configuration with its checks, upgrades, image
// server).
class ProgramSession {
public:
    using Status = std::function<void(const QString&)>;

    // Opens the connections and creates the objects; nullptr when a connection failed (its
    // message has been given). Raises Error, naming the database, when the objects cannot be
    // created on it (a catalogue without its tables). `bringUpToDate` is then the rest of
    // start-up.
    static std::unique_ptr<ProgramSession> connect(const QStringList& arguments,
                                                   const Status& status = {});
    // The whole start-up: `connect` and `bringUpToDate`, whose failures raise.
    static std::unique_ptr<ProgramSession> open(const QStringList& arguments,
                                                const Status& status = {}, SessionNeeds needs = {});
    // The objects on two connections opened elsewhere (the tests' own databases), created as
    // `connect` creates them and raising as it does.
    static std::unique_ptr<ProgramSession> onConnections(std::unique_ptr<DBConn> catalogue,
                                                         std::unique_ptr<DBConn> customs,
                                                         const StartupSwitches& switches = {});

    ~ProgramSession();
    Q_DISABLE_COPY_MOVE(ProgramSession)

    // The configuration, the catalogue's upgrades, the search lists and the image server
    // connection; run by `open` after the objects exist, separately so that a failure leaves the
    // objects usable. Its errors name the database they come from. `beforeImageServer` runs
    // once the lists are read, before the server is tried: the window's own steps of that point.
    void bringUpToDate(const Status& status, SessionNeeds needs = {},
                       const std::function<void()>& beforeImageServer = {});

    // The three working folders of the settings (TEMP, IN, OUT), created under the working
    // folder when not set; a folder that could not be made is told through the notifier.
    static void cargo_directorios();

    // What each area of the windows and of the command line receives.
    [[nodiscard]] CatalogueArea catalogue() const;
    [[nodiscard]] DocumentArea document() const;
    [[nodiscard]] ReferenceLists references() const;
    [[nodiscard]] CustomsArea customs() const;
    // The objects a submission batch works with.
    [[nodiscard]] SubmissionObjects submissionObjects() const;

    // "Conectado al Servidor", "Sin conexion al Servidor: ..." or empty when the store is not FTP.
    [[nodiscard]] const QString& estado() const { return estado_; }

private:
    ProgramSession() = default;
    void crear_objetos();
    // The relay's requests open the "WS" connection and read the proxy's password: only a run
    // that submits pays for them, and a dead WS server stalls no other command.
    TSoapDNA& soap() const;

    StartupSwitches switches_;
    std::unique_ptr<DBConn> BaseImagenes;
    std::unique_ptr<DBConn> BaseAduana;
    std::unique_ptr<__config> ObjConfig;
    std::unique_ptr<TImagen> ObjImagen;
    std::unique_ptr<__arbol> ObjArbol;
    std::unique_ptr<TCarpetasScann> ObjCarpetas;
    std::unique_ptr<__declarantes_imagen> ObjDeclarantes;
    std::unique_ptr<__tipo_doc_scan> ObjTipoDocScan;
    std::unique_ptr<TPaises> ObjPaises;
    std::unique_ptr<Ttipo_doc> ObjTipoDoc;
    std::unique_ptr<TX509Certificate> ObjCertificado;
    std::unique_ptr<TX509Signer> ObjFirmador;
    // Built by `soap()`; batches may run on other threads.
    mutable std::mutex soapMutex_;
    mutable std::unique_ptr<TSoapDNA> ObjSoapDNA;
    QString estado_;
    // The search lists, read by the start-up (the windows put their "all" item first): the
    // document types of the channel in use, and the countries.
    QStringList searchTypes_;
    std::vector<CodedName> searchCountries_;
};

} // namespace tramidoc
