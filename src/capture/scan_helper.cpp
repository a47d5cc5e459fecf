/*
 * Runs the scanning program as a child process and exchanges framed messages with it over its
 * standard input and output. Bytes read by `receive` gather in `buffer_`, from which `takeMessage`
 * cuts one whole message at a time. After successful work the caller calls `finish`; otherwise the
 * destructor asks for a cancel, and both paths end in a kill if the grace runs out.
 */
#include "capture/scan_helper.h"

#include "common/error.h"
#include "common/formats.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cstring>

namespace tramidoc {

namespace {

using namespace std::chrono_literals;

constexpr auto kPollEvery = 100ms;
constexpr auto kStartLimit = 5s;
// A helper asked to stop gets this long before it is killed: a cancel ends within a second.
constexpr auto kCancelGrace = 400ms;
// A helper that has done its work closes the scanner meanwhile.
constexpr auto kFinishGrace = 3s;
constexpr auto kKillWait = 500ms;

int ms(std::chrono::milliseconds d)
{
    return static_cast<int>(d.count());
}

} // namespace

QString ScanHelper::program()
{
    const QByteArray given = qgetenv("TRAMIDOC_SCAN_HELPER");
    if (!given.isEmpty()) {
        return QFile::decodeName(given);
    }
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tramidocscan"));
}

ScanHelper::ScanHelper(std::chrono::milliseconds silence) : silence_(silence)
{
    // Standard output carries only messages, so the helper's error output goes to this program's
    // own.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program(), {});
    if (!process_.waitForStarted(ms(kStartLimit))) {
        throw Error(QStringLiteral("no se pudo iniciar el programa de escaneo ") + program() +
                    QStringLiteral(" (") + process_.errorString() + QLatin1Char(')'));
    }
    sincePoll_.start();
}

ScanHelper::~ScanHelper()
{
    end(true, kCancelGrace);
}

void ScanHelper::end(bool cancel, std::chrono::milliseconds grace)
{
    // After `finish` the destructor comes here again and finds nothing left to do.
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    if (cancel) {
        const std::string request = scan_protocol::message(scan_protocol::Kind::Cancel);
        process_.write(request.data(), static_cast<qint64>(request.size()));
    }
    // The closing takes effect once the pending writes, the cancel among them, are out. A cancel
    // takes at most about 400 + 500 ms.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(ms(grace))) {
        process_.kill();
        process_.waitForFinished(ms(kKillWait));
    }
}

void ScanHelper::finish()
{
    end(false, kFinishGrace);
}

void ScanHelper::send(scan_protocol::Kind kind, const QByteArray& payload)
{
    const std::string bytes =
        scan_protocol::message(kind, payload.constData(), static_cast<std::size_t>(payload.size()));
    process_.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::optional<ScanHelper::Message> ScanHelper::takeMessage()
{
    if (buffer_.size() < static_cast<qsizetype>(scan_protocol::kHeaderBytes)) {
        return std::nullopt;
    }
    std::uint32_t length = 0;
    // Byte 0 is the kind and the length follows it unaligned, hence the copy.
    std::memcpy(&length, buffer_.constData() + 1, sizeof length);
    if (length > scan_protocol::kMaxPayload) {
        throw Error(QStringLiteral("el programa de escaneo envió datos que no son suyos"));
    }
    const qsizetype whole =
        static_cast<qsizetype>(scan_protocol::kHeaderBytes) + static_cast<qsizetype>(length);
    // Nothing is removed from the buffer until the payload is complete, so a later call starts
    // again at the same header.
    if (buffer_.size() < whole) {
        return std::nullopt;
    }
    Message message;
    message.kind = static_cast<scan_protocol::Kind>(buffer_.at(0));
    message.payload = buffer_.mid(static_cast<qsizetype>(scan_protocol::kHeaderBytes), length);
    buffer_.remove(0, whole);
    return message;
}

ScanHelper::Message ScanHelper::receive(const std::function<void()>& poll)
{
    QElapsedTimer quiet;
    quiet.start();
    for (;;) {
        if (poll && sincePoll_.hasExpired(kPollEvery.count())) {
            sincePoll_.restart();
            poll();
        }
        // Messages already buffered are handed out before the silence is judged or the process
        // looked at.
        if (std::optional<Message> message = takeMessage()) {
            return std::move(*message);
        }
        if (quiet.hasExpired(silence_.count())) {
            throw Error(QStringLiteral("el escáner no envió datos en ") +
                        formats::integer(silence_.count() / 1000) + QStringLiteral(" segundos"));
        }
        const auto left = std::chrono::milliseconds(silence_.count() - quiet.elapsed());
        // With 50 ms left the wait is 50 ms, with 20 s left it is 100 ms so `poll` stays on time.
        // The lower bound keeps a negative value, which Qt takes as no limit, out of the wait.
        const auto slice = std::clamp(left, 1ms, kPollEvery);
        if (process_.bytesAvailable() > 0 || process_.waitForReadyRead(ms(slice))) {
            buffer_ += process_.readAllStandardOutput();
            // Any bytes, even part of a message, start the silence limit afresh.
            quiet.restart();
        } else if (process_.state() == QProcess::NotRunning) {
            // The last bytes may arrive together with the exit; a whole message among them still
            // counts.
            buffer_ += process_.readAllStandardOutput();
            std::optional<Message> message = takeMessage();
            if (!message) {
                throw Error(QStringLiteral("el programa del escáner terminó de forma inesperada"));
            }
            return std::move(*message);
        }
    }
}

} // namespace tramidoc
