#pragma once

#include "customs/declarants.h"
#include "customs/soap_dna.h"
#include "customs/submission_batch.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "data/startup_connections.h"
#include "document/document_record.h"
#include "imagestore/ftp_client.h"
#include "session/catalogue_session.h"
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

// The program's run after its command line: the catalogue's session and the document, customs
// and signing objects over it, brought up in the one order the desktop program and the command
// line share (connections, objects with the catalogue's column probes, configuration with its
// checks, upgrades, image server).
class ProgramSession {
public:
    using Status = CatalogueSession::Status;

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
    explicit ProgramSession(std::unique_ptr<CatalogueSession> core);
    static std::unique_ptr<ProgramSession> around(std::unique_ptr<CatalogueSession> core);
    void crear_objetos();
    // The relay's requests open the "WS" connection and read the proxy's password: only a run
    // that submits pays for them, and a dead WS server stalls no other command.
    TSoapDNA& soap() const;

    std::unique_ptr<CatalogueSession> core_;
    std::unique_ptr<TImagen> ObjImagen;
    std::unique_ptr<__declarantes_imagen> ObjDeclarantes;
    std::unique_ptr<TX509Certificate> ObjCertificado;
    std::unique_ptr<TX509Signer> ObjFirmador;
    // Built by `soap()`; batches may run on other threads.
    mutable std::mutex soapMutex_;
    mutable std::unique_ptr<TSoapDNA> ObjSoapDNA;
    QString estado_;
};

} // namespace tramidoc
