// The scanning helper: SANE for one listing or one scan of the program, in a process of its own,
// so that a driver that hangs or crashes takes only this process with it.

#include "scanhelper/helper_channel.h"
#include "scanhelper/sane_device.h"
#include "scanhelper/scan_protocol.h"

#include <sane/sane.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>

using namespace tramidoc;
using scan_protocol::Kind;

namespace {

void sendStatus(scanhelper::HelperChannel& channel, SANE_Status status)
{
    channel.send(scan_protocol::numbers(Kind::Status, std::array<std::int32_t, 1>{status}));
}

// Sends a Device for each scanner found and then the status, on success as on failure, so the
// reader knows where the listing ends. SANE_FALSE asks for network scanners as well as local ones.
void listDevices(scanhelper::HelperChannel& channel)
{
    const SANE_Device** list = nullptr;
    const SANE_Status s = sane_get_devices(&list, SANE_FALSE);
    if (s == SANE_STATUS_GOOD && list != nullptr) {
        // The array ends with a null pointer and stays SANE's, so nothing is freed here.
        for (const SANE_Device** d = list; *d != nullptr; ++d) {
            const std::string device =
                scan_protocol::deviceFields((*d)->name != nullptr ? (*d)->name : "",
                                            (*d)->vendor != nullptr ? (*d)->vendor : "",
                                            (*d)->model != nullptr ? (*d)->model : "");
            channel.send(scan_protocol::message(Kind::Device, device.data(), device.size()));
        }
    }
    sendStatus(channel, s);
}

// Answers with one message: Opened on success, or Status on failure, when the result is null and
// main() is left with no device to scan with.
std::unique_ptr<scanhelper::SaneDevice> open(scanhelper::HelperChannel& channel,
                                             const std::string& name)
{
    SANE_Handle h = nullptr;
    if (const SANE_Status s = sane_open(name.c_str(), &h); s != SANE_STATUS_GOOD) {
        sendStatus(channel, s);
        return nullptr;
    }
    // From here the object owns the handle and closes it.
    auto device = std::make_unique<scanhelper::SaneDevice>(h);
    const scanhelper::SaneDevice::Request obtained = device->requestAcquisition();
    channel.send(scan_protocol::numbers(
        Kind::Opened, std::array<double, scan_protocol::kOpenedFields>{
                          obtained.feeder ? 1.0 : 0.0, obtained.dpiX, obtained.dpiY}));
    return device;
}

// One page, every frame of it, each read to its end; stops between two reads when the program
// asks to.
void scanPage(scanhelper::HelperChannel& channel, scanhelper::SaneDevice& device)
{
    const SANE_Handle h = device.handle();
    if (const SANE_Status s = sane_start(h); s != SANE_STATUS_GOOD) {
        sendStatus(channel, s);
        return;
    }
    std::string buffer(scan_protocol::kDataPiece, '\0');
    // One turn per frame. A scanner that makes three colour passes gives last_frame 0, 0, 1: three
    // runs of Parameters, Data and FrameEnd, then one PageEnd, with sane_start() called before
    // each frame.
    for (;;) {
        SANE_Parameters p{};
        if (const SANE_Status s = sane_get_parameters(h, &p); s != SANE_STATUS_GOOD) {
            sendStatus(channel, s);
            return;
        }
        channel.send(scan_protocol::numbers(
            Kind::Parameters,
            std::array<std::int32_t, scan_protocol::kParameterFields>{
                p.format, p.last_frame, p.bytes_per_line, p.pixels_per_line, p.lines, p.depth}));
        for (;;) {
            // Leaves without an answer: the channel stays cancelled, so main() gets Cancel next,
            // ends its loop and destroys the device, which cancels the scan.
            if (channel.cancelRequested()) {
                return;
            }
            SANE_Int bytesRead = 0;
            const SANE_Status s = sane_read(h, reinterpret_cast<SANE_Byte*>(buffer.data()),
                                            static_cast<SANE_Int>(buffer.size()), &bytesRead);
            if (s == SANE_STATUS_EOF) {
                break;
            }
            if (s != SANE_STATUS_GOOD) {
                sendStatus(channel, s);
                return;
            }
            // The count comes from the driver and sets how much of the buffer is sent, so one
            // outside 0 to 65536 ends the page as an I/O error.
            if (bytesRead < 0 || static_cast<std::size_t>(bytesRead) > buffer.size()) {
                sendStatus(channel, SANE_STATUS_IO_ERROR);
                return;
            }
            // A read may succeed with no bytes; no empty Data is sent then, and the loop looks for
            // a cancel again.
            if (bytesRead > 0) {
                channel.send(scan_protocol::message(Kind::Data, buffer.data(),
                                                    static_cast<std::size_t>(bytesRead)));
            }
        }
        channel.send(scan_protocol::message(Kind::FrameEnd));
        if (p.last_frame != 0) {
            channel.send(scan_protocol::message(Kind::PageEnd));
            return;
        }
        if (const SANE_Status s = sane_start(h); s != SANE_STATUS_GOOD) {
            sendStatus(channel, s);
            return;
        }
    }
}

} // namespace

// Serves requests one at a time until one that is not List, Open or Start arrives, which includes
// the Cancel that next() makes of a closed input.
int main()
{
    // A write to a program that went away fails instead of killing the helper mid-call.
    std::signal(SIGPIPE, SIG_IGN);
    // The answers get a descriptor of their own: what a backend prints goes to the error output.
    const int answers = ::dup(STDOUT_FILENO);
    if (answers < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        return 1;
    }
    scanhelper::HelperChannel channel(STDIN_FILENO, answers);
    SANE_Int version = 0;
    // A failure is kept rather than ending the helper: each request is then answered with this
    // status.
    const SANE_Status initialised = sane_init(&version, nullptr);
    std::unique_ptr<scanhelper::SaneDevice> device;
    for (;;) {
        const scanhelper::HelperChannel::Request request = channel.next();
        if (request.kind != Kind::List && request.kind != Kind::Open &&
            request.kind != Kind::Start) {
            break;
        }
        if (initialised != SANE_STATUS_GOOD) {
            sendStatus(channel, initialised);
        } else if (request.kind == Kind::List) {
            listDevices(channel);
        } else if (request.kind == Kind::Open) {
            // Closed before the new one is opened, since opening the same scanner again can fail
            // while a handle still holds it.
            device.reset();
            device = open(channel, request.payload);
        } else if (device == nullptr) {
            sendStatus(channel, SANE_STATUS_INVAL);
        } else {
            scanPage(channel, *device);
        }
    }
    // The destructor calls SANE on its handle, so it must run before sane_exit().
    device.reset();
    if (initialised == SANE_STATUS_GOOD) {
        sane_exit();
    }
    return 0;
}
