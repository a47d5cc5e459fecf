/*
 * Frames requests and answers over two file descriptors: next() blocks for one whole request,
 * cancelRequested() polls for one between two steps of a scan, and send() writes one complete
 * answer. cancelled_ ties them together: once set by a Cancel, a closed input or an oversized
 * payload, it is never cleared, so every later next() returns Cancel without reading.
 */
#include "scanhelper/helper_channel.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tramidoc::scanhelper {

bool HelperChannel::readExactly(char* into, std::size_t length) const
{
    while (length > 0) {
        const ssize_t n = ::read(input_, into, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        into += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// The request starts out as Cancel and gets its real kind only after its payload has arrived
// whole, so each early return reads as Cancel.
HelperChannel::Request HelperChannel::next()
{
    Request request;
    if (cancelled_) {
        return request;
    }
    char head[scan_protocol::kHeaderBytes];
    std::uint32_t length = 0;
    if (!readExactly(head, sizeof head)) {
        cancelled_ = true;
        return request;
    }
    std::memcpy(&length, head + 1, sizeof length);
    if (length > scan_protocol::kMaxPayload) {
        cancelled_ = true;
        return request;
    }
    request.payload.resize(length);
    if (!readExactly(request.payload.data(), length)) {
        cancelled_ = true;
        return request;
    }
    request.kind = static_cast<scan_protocol::Kind>(head[0]);
    if (request.kind == scan_protocol::Kind::Cancel) {
        cancelled_ = true;
    }
    return request;
}

bool HelperChannel::cancelRequested()
{
    if (cancelled_) {
        return true;
    }
    pollfd p{.fd = input_, .events = POLLIN, .revents = 0};
    // A zero timeout returns at once; a closed input also counts as ready, and next() then meets
    // its end.
    if (::poll(&p, 1, 0) > 0) {
        // The program sends nothing else while a page is being scanned.
        next();
        cancelled_ = true;
    }
    return cancelled_;
}

void HelperChannel::send(const std::string& message) const
{
    const char* data = message.data();
    std::size_t left = message.size();
    while (left > 0) {
        const ssize_t n = ::write(output_, data, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Nobody reads the answers any more: nothing is left to do.
            std::_Exit(EXIT_FAILURE);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

} // namespace tramidoc::scanhelper
