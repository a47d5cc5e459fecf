#pragma once

#include <QtGlobal>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace tramidoc::test {

// A loopback TCP relay of the suites' own between PostgreSQL clients and a server, which cuts a
// connection at its COMMIT when asked: what a client makes of a link that goes at the worst
// moment. It reads the client's side of the protocol (startup, simple and extended queries)
// without TLS, which the suites' servers do not offer.
class CommitCuttingRelay {
public:
    enum class Cut {
        None,
        // The COMMIT never reaches the server: it rolls the transaction back.
        BeforeCommit,
        // The server gets the COMMIT and its end of the link closes; the answer never reaches
        // the client, whose link is gone.
        AfterCommit,
    };

    explicit CommitCuttingRelay(int serverPort);
    ~CommitCuttingRelay();
    Q_DISABLE_COPY_MOVE(CommitCuttingRelay)

    // Listens on a free loopback port; false when it could not.
    bool start();
    [[nodiscard]] int port() const { return port_; }
    // The next COMMIT of any connection cuts that connection as `where` says; once. With
    // `after`, only a connection that sent a statement holding that text (any case) since.
    void cutAtNextCommit(Cut where, const std::string& after = {});
    // The connections cut so far.
    [[nodiscard]] int cuts() const { return cuts_; }

private:
    void run();

    int serverPort_ = 0;
    int port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::mutex mutex_;
    std::string marker_;       // upper case; empty for any connection
    std::uint64_t arming_ = 0; // counts the requests, so that links see a new one
    std::atomic<Cut> armed_{Cut::None};
    std::atomic<int> cuts_{0};
    std::thread thread_;
};

} // namespace tramidoc::test
