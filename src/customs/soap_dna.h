#pragma once

#include "customs/https_client.h"
#include "data/db_conn.h"
#include "data/imp_query.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tramidoc {

// Sends a signed customs document, zipped, to the maker's relay for its kind of exchange and
// gives back the relay's answer; keeps copies of both on demand.
class TSoapDNA {
public:
    // Opens its own "WS" connection from the shared connection parameters; a failure is silent
    // and leaves `Cons` empty.
    TSoapDNA();
    ~TSoapDNA();
    Q_DISABLE_COPY_MOVE(TSoapDNA)

    // The relay's answer text; empty when none arrived. `Desa` false lets the development
    // switch decide the test variant. A log file that cannot be written raises `Error`.
    QString RequestSoapDna(const QString& tipo, const QStringList& Dae, const QString& username,
                           const QString& password, bool Desa);
    // `RequestSoapDna` for a caller that tells why no answer came: a request that got none
    // raises `TransportFailure` (after the empty answer is copied).
    QString send(QString tipo, const QStringList& Dae, QString username, QString password,
                 bool Desa);
    // Writes the list to the exchange copy of that type and direction ("OU" or "IN") while
    // copies are switched on.
    void salvo_intercambio(const QString& direccion, const QString& tipo, const QStringList& lista);
    // Whether "SAVEREQUESTWS" is 1 (written as 0 when missing).
    static bool guardar_intercambio();
    // $XDG_DATA_HOME/<program>/Intercambio
    static QString exchangeFolder();
    // The relay path of a request type (upper case); empty for a type it does not serve.
    static QString pathOfType(const QString& tipo);

    [[nodiscard]] THttpsClient& pag() { return *pag_; }
    // Whether the last RequestSoapDna got its request out to the relay, so that it may have
    // been acted on even without an answer; false when it failed before that.
    [[nodiscard]] bool requestSent() const { return sent_; }
    [[nodiscard]] bool connected() const { return Cons != nullptr; }

    bool notificado = false;

private:
    std::unique_ptr<DBConn> base;
    std::unique_ptr<TImpQuery> Cons;
    std::unique_ptr<THttpsClient> pag_;
    bool sent_ = false;
};

} // namespace tramidoc
