#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

// The messages between the program and its scanning helper, over the helper's standard input and
// output. Each is its kind (one byte), its payload's length (four bytes) and its payload; numbers
// are in host order, since both ends are built together and run on one machine.
namespace tramidoc::scan_protocol {

enum class Kind : std::uint8_t {
    // Program to helper.
    List = 'l',   // no payload: the helper answers a Device per scanner, then Status
    Open = 'o',   // the scanner's name: answered by Opened, or Status when it cannot be opened
    Start = 's',  // scan the next page: Parameters, Data..., FrameEnd per frame, then PageEnd;
                  // or Status (the feeder is empty, a jam...)
    Cancel = 'c', // stop at once and end; closing the helper's input means the same
    // Helper to program.
    Device = 'd',     // one scanner: its name, vendor and model, each ended by a NUL
    Opened = 'k',     // Numbers: whether the feeder is used (0, 1), dots per inch across, down
    Parameters = 'p', // Numbers: a frame's SANE parameters, in the order of kParameterFields
    Data = 'b',       // bytes of the current frame
    FrameEnd = 'f',   // the current frame is complete
    PageEnd = 'g',    // the page's last frame is complete
    Status = 'e',     // Numbers: a SANE status; ends a listing, an opening or the batch
};

constexpr std::size_t kHeaderBytes = 5;
// Data comes in pieces of kDataPiece bytes; a longer message is not one of ours.
constexpr std::uint32_t kDataPiece = 64 * 1024;
constexpr std::uint32_t kMaxPayload = 2 * kDataPiece;

// SANE_Parameters as sent: format, last_frame, bytes_per_line, pixels_per_line, lines, depth.
constexpr std::size_t kParameterFields = 6;
constexpr std::size_t kOpenedFields = 3;

inline std::string header(Kind kind, std::uint32_t length)
{
    std::string bytes(kHeaderBytes, '\0');
    bytes[0] = static_cast<char>(kind);
    std::memcpy(bytes.data() + 1, &length, sizeof length);
    return bytes;
}

inline std::string message(Kind kind, const char* payload = nullptr, std::size_t length = 0)
{
    std::string bytes = header(kind, static_cast<std::uint32_t>(length));
    if (length > 0) {
        bytes.append(payload, length);
    }
    return bytes;
}

// The payload of a Device message; SANE's texts hold no NUL.
inline std::string deviceFields(const std::string& name, const std::string& vendor,
                                const std::string& model)
{
    std::string payload;
    for (const std::string* field : {&name, &vendor, &model}) {
        payload.append(*field).push_back('\0');
    }
    return payload;
}

// A message whose payload is a row of numbers of one type.
template <typename Number, std::size_t N>
std::string numbers(Kind kind, const std::array<Number, N>& values)
{
    return message(kind, reinterpret_cast<const char*>(values.data()), sizeof(Number) * N);
}

// The numbers of a payload; none when its length is not that of N of them.
template <typename Number, std::size_t N>
std::optional<std::array<Number, N>> readNumbers(const char* payload, std::size_t length)
{
    if (length != sizeof(Number) * N) {
        return std::nullopt;
    }
    std::array<Number, N> values{};
    std::memcpy(values.data(), payload, length);
    return values;
}

} // namespace tramidoc::scan_protocol
