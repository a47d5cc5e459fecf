#pragma once

#include "scanhelper/scan_protocol.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tramidoc {

// The scanning helper program (`tramidocscan`), run for one listing or one scan: SANE's drivers
// live there, and no wait on it is without limit. The object ends the helper on its way out: asked
// first, killed a moment later.
class ScanHelper {
public:
    struct Message {
        scan_protocol::Kind kind = scan_protocol::Kind::Status;
        QByteArray payload;
    };

    // Starts the helper; raises Error when it cannot be started. `silence`: how long the helper
    // may send nothing before it is given up.
    explicit ScanHelper(std::chrono::milliseconds silence);
    ~ScanHelper();
    Q_DISABLE_COPY_MOVE(ScanHelper)

    void send(scan_protocol::Kind kind, const QByteArray& payload = {});
    // The next message. `poll` is called at least every tenth of a second meanwhile and may raise
    // to stop. Raises Error when the helper is silent for the limit, ends or sends what is not a
    // message.
    Message receive(const std::function<void()>& poll = {});
    // Lets the helper end by itself once its work is done (it closes the scanner).
    void finish();

    // The helper's path: TRAMIDOC_SCAN_HELPER when set, else beside the running program.
    static QString program();

private:
    // The whole message at the buffer's start, taken off it; nothing while it is still arriving.
    std::optional<Message> takeMessage();
    void end(bool cancel, std::chrono::milliseconds grace);

    QProcess process_;
    QByteArray buffer_;
    std::chrono::milliseconds silence_;
    QElapsedTimer sincePoll_;
};

} // namespace tramidoc
