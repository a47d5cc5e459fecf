/*
 * One thread, running run(), polls a wake-up pipe, the listening socket and both ends of each
 * link. Client bytes collect in a link's buffer until a whole message is there, and that message
 * is then inspected and forwarded; server bytes go back unread. The test's thread arms a cut
 * through fields guarded by mutex_, which the relay thread reads for each typed message and resets
 * when it cuts. start() sets up the sockets before it launches the thread, and the destructor
 * wakes and joins that thread before closing them.
 */
#include "support/commit_cutting_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace tramidoc::test {

namespace {

// The untyped requests a client may send before its startup message.
constexpr std::uint32_t kSslRequest = 80877103;
constexpr std::uint32_t kGssRequest = 80877104;

// The caller makes sure that four bytes exist from `at`. The cast keeps a byte such as 0xFF from
// being sign-extended over the higher bits; 00 00 01 02 gives 258.
std::uint32_t bigEndian(const std::string& bytes, size_t at)
{
    std::uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value = (value << 8U) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

bool sendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the test process.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// Whether a statement's text is a COMMIT (or its synonym END).
bool isCommit(const std::string& text)
{
    // Only the first word counts, after skipping leading blanks and semicolons: " commit;" and
    // "COMMIT WORK" match, "BEGIN; COMMIT" does not.
    std::string word;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0 || c == ';' || c == '\0') {
            if (!word.empty()) {
                break;
            }
            continue;
        }
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return word == "COMMIT" || word == "END";
}

// One client's connection and the relay's own to the server.
struct Link {
    // Is -1 after a cut has closed it while the server's end is still being drained.
    int client = -1;
    int server = -1;
    std::string pending; // the client's bytes not yet forwarded: an incomplete message
    bool started = false;
    // Compared with arming_, so a new request outdates the mark without touching any link.
    std::uint64_t marked = 0; // the request whose text this link sent
    bool cutAtSync = false;   // an extended-protocol COMMIT was parsed; Sync runs it
    bool draining = false;    // cut after the COMMIT: the server's answers are discarded
};

void closeFd(int& fd)
{
    // Resetting to -1 makes a second call harmless and tells the poll loop to leave the descriptor
    // out.
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace

CommitCuttingRelay::CommitCuttingRelay(int serverPort) : serverPort_(serverPort)
{
}

CommitCuttingRelay::~CommitCuttingRelay()
{
    // Joinable only if start() got as far as launching the thread. The byte ends a poll that has
    // no timeout, and the join comes before the closes because run() still uses these descriptors.
    if (thread_.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t told = ::write(wake_[1], &stop, 1);
        thread_.join();
    }
    closeFd(listener_);
    closeFd(wake_[0]);
    closeFd(wake_[1]);
}

void CommitCuttingRelay::cutAtNextCommit(Cut where, const std::string& after)
{
    // Text, count and mode change under one lock, so the relay thread cannot pair a new mode with
    // an old marker. A link marked for request 1 no longer matches once arming_ is 2.
    const std::lock_guard<std::mutex> lock(mutex_);
    marker_.clear();
    for (const char c : after) {
        marker_ += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    ++arming_;
    armed_ = where;
}

bool CommitCuttingRelay::start()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname() below reads back which one.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return false;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
    return true;
}

void CommitCuttingRelay::run()
{
    std::list<Link> links;
    const auto connectServer = [this]() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(serverPort_));
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            return fd;
        }
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    };
    // Forwards the client's complete messages; answers false once the link is to go.
    const auto forward = [this](Link& link) {
        // One read can bring several messages or part of one, so this goes on until the remainder
        // is incomplete and leaves that in `pending` for the next read.
        while (true) {
            if (!link.started) {
                if (link.pending.size() < 8) {
                    return true;
                }
                // Startup messages have no type byte: a length that counts itself, then a code.
                const size_t size = bigEndian(link.pending, 0);
                if (link.pending.size() < size) {
                    return true;
                }
                const std::uint32_t code = bigEndian(link.pending, 4);
                // After an encryption request the client sends another untyped message, so the
                // link stays in the startup phase.
                link.started = code != kSslRequest && code != kGssRequest;
                if (!sendAll(link.server, link.pending.data(), size)) {
                    return false;
                }
                link.pending.erase(0, size);
                continue;
            }
            if (link.pending.size() < 5) {
                return true;
            }
            // The length counts itself but not the type byte: a Sync carries 4 and takes 5 bytes.
            const size_t size = 1 + static_cast<size_t>(bigEndian(link.pending, 1));
            if (link.pending.size() < size) {
                return true;
            }
            const char type = link.pending[0];
            const std::string body = link.pending.substr(5, size - 5);
            bool commit = false;
            std::string statement;
            if (type == 'Q') {
                statement = body;
            } else if (type == 'P') {
                // A Parse body holds the statement's name, a NUL, then the query text:
                // "s1\0COMMIT\0" yields "COMMIT\0", whose NUL ends the word in isCommit().
                const size_t name = body.find('\0');
                statement = name != std::string::npos ? body.substr(name + 1) : std::string();
            }
            commit = isCommit(statement);
            Cut armed = Cut::None;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                std::string upper;
                for (const char c : statement) {
                    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                }
                // An empty marker matches every typed message. Otherwise the mark, once set, lasts
                // through the connection's later statements until the next arming.
                if (marker_.empty() || upper.find(marker_) != std::string::npos) {
                    link.marked = arming_;
                }
                if (link.marked == arming_) {
                    armed = armed_;
                }
            }
            // Returning before the send keeps the COMMIT from the server, and the caller then
            // closes both sockets. In the extended protocol this already happens at the Parse.
            if (commit && armed == Cut::BeforeCommit) {
                const std::lock_guard<std::mutex> lock(mutex_);
                armed_ = Cut::None;
                ++cuts_;
                return false;
            }
            if (!sendAll(link.server, link.pending.data(), size)) {
                return false;
            }
            link.pending.erase(0, size);
            // A simple query runs on arrival, but a Parse only prepares. For Parse, Bind, Execute,
            // Sync, the flag is set at the first, all four are forwarded, and the cut falls at the
            // Sync.
            const bool runsNow = (commit && type == 'Q') || (type == 'S' && link.cutAtSync);
            if (commit && type == 'P' && armed == Cut::AfterCommit) {
                link.cutAtSync = true;
            } else if (runsNow && (armed == Cut::AfterCommit || link.cutAtSync)) {
                const std::lock_guard<std::mutex> lock(mutex_);
                armed_ = Cut::None;
                ++cuts_;
                // The server reads the COMMIT before the end of the stream and takes it.
                ::shutdown(link.server, SHUT_WR);
                // The client sees its connection end with no answer. The link itself is kept, so
                // the loop goes on reading the server's end until the server closes it.
                closeFd(link.client);
                link.draining = true;
                return true;
            }
        }
    };

    std::array<char, 65536> buffer{};
    while (true) {
        // Rebuilt each round because links come and go; the pipe and the listener keep places 0
        // and 1, which the checks below rely on.
        std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Link& link : links) {
            if (link.client >= 0) {
                watched.push_back({link.client, POLLIN, 0});
            }
            watched.push_back({link.server, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            continue;
        }
        if (watched[0].revents != 0) {
            break;
        }
        if ((watched[1].revents & POLLIN) != 0) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // Each client gets its own server connection; if that fails, the client is closed
                // at once.
                const int server = connectServer();
                if (server >= 0) {
                    links.push_back({client, server, {}, false, 0, false, false});
                } else {
                    ::close(client);
                }
            }
        }
        // A link accepted in this round is not in `watched`, so it counts as not ready until the
        // next poll. Any event counts, hang-ups and errors included, and recv() then reports the
        // end.
        const auto readyOf = [&watched](int fd) {
            const auto found = std::find_if(watched.begin(), watched.end(),
                                            [fd](const pollfd& p) { return p.fd == fd; });
            return found != watched.end() && found->revents != 0;
        };
        for (auto it = links.begin(); it != links.end();) {
            Link& link = *it;
            bool keep = true;
            if (link.client >= 0 && readyOf(link.client)) {
                const ssize_t got = ::recv(link.client, buffer.data(), buffer.size(), 0);
                if (got <= 0) {
                    keep = false;
                } else {
                    link.pending.append(buffer.data(), static_cast<size_t>(got));
                    keep = forward(link);
                }
            }
            // forward() may just have cut this link: then the client's descriptor is -1, and
            // `draining` keeps the answer from being sent to it.
            if (keep && readyOf(link.server)) {
                const ssize_t got = ::recv(link.server, buffer.data(), buffer.size(), 0);
                if (got <= 0) {
                    keep = false;
                } else if (!link.draining) {
                    keep = sendAll(link.client, buffer.data(), static_cast<size_t>(got));
                }
            }
            if (!keep) {
                closeFd(link.client);
                closeFd(link.server);
                it = links.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Links still open when the stop byte arrives belong to this function alone, so it closes them
    // here.
    for (Link& link : links) {
        closeFd(link.client);
        closeFd(link.server);
    }
}

} // namespace tramidoc::test
