#pragma once

#include "scanhelper/scan_protocol.h"

#include <string>

namespace tramidoc::scanhelper {

// The helper's end of the pipes to the program: requests read from one descriptor, answers
// written to another. The program going away ends the helper at once.
class HelperChannel {
public:
    HelperChannel(int input, int output) : input_(input), output_(output) {}

    struct Request {
        scan_protocol::Kind kind = scan_protocol::Kind::Cancel;
        std::string payload;
    };

    // The next request, waiting for it; a closed or broken input reads as Cancel.
    Request next();
    // Whether the program asked to stop since the last request, without waiting; any request
    // that arrives during a scan other than Start ends it the same way.
    bool cancelRequested();

    void send(const std::string& message) const;

private:
    bool readExactly(char* into, std::size_t length) const;

    int input_;
    int output_;
    bool cancelled_ = false;
};

} // namespace tramidoc::scanhelper
