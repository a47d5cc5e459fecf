#pragma once

#include "loopback_peer.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace tramidoc {
class DBConn;
class __declarantes_imagen;
} // namespace tramidoc

namespace tramidoc::test {

class IsolatedEnvironment;

// The loopback RADE service (HTTPS under a CA of its own) and relay, which verify every
// signature and log each request, with the settings that point the program at them and a
// signing identity in the program's certificate folder.
class CustomsPeers {
public:
    // Starts both peers in the folder "peers" of `env` and stores the identity of `signer`;
    // false, with the reason in failure(), when something could not be made.
    [[nodiscard]] bool start(IsolatedEnvironment& env, const QString& signer);
    // Stops both peers; their logs stay.
    void stop();
    [[nodiscard]] const QString& failure() const { return failure_; }

    [[nodiscard]] const QString& radeLog() const { return radeLog_; }
    [[nodiscard]] const QString& relayLog() const { return relayLog_; }
    [[nodiscard]] QString radeUrl() const;
    [[nodiscard]] QString relayUrl() const;

    // Another RADE service on the same log, under a CA the settings do not name; null, with the
    // reason in failure(), when it did not start.
    [[nodiscard]] std::unique_ptr<LoopbackPeer> untrustedRade();

private:
    QString folder_;
    QString radeLog_;
    QString relayLog_;
    QString failure_;
    std::unique_ptr<LoopbackPeer> rade_;
    std::unique_ptr<LoopbackPeer> relay_;
};

// The requests a peer logged, one object a line, in order.
QList<QJsonObject> peerLog(const QString& log);
// How many requests a peer's log shows for each document number.
QMap<QString, int> requestsPerDocument(const QString& log);

// Whether a status or message reads `expected`; "text*" matches any text that starts with "text".
bool matches(const QString& actual, const QString& expected);

// Saves a new declarant of document type 1 through `declarants`; its code.
int addDeclarant(__declarantes_imagen& declarants, const QString& name, const QString& nroDoc,
                 const QString& certificate);

// Renames document type 1 in the WS DNA channel's table, so that a list tells which channel's
// table it was read from.
void renameWsDnaInvoice(DBConn& reference);

// The columns "channel", "caption" and "type" with a row per channel: the caption the
// submission shows and the name of type 1 after renameWsDnaInvoice.
void captionPerChannel();

} // namespace tramidoc::test
