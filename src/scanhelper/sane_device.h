#pragma once

#include <sane/sane.h>

#include <optional>
#include <string>
#include <vector>

namespace tramidoc::scanhelper {

// An open SANE device and its options, closed with the object.
class SaneDevice {
public:
    explicit SaneDevice(SANE_Handle h) : h_(h) {}
    ~SaneDevice();
    SaneDevice(const SaneDevice&) = delete;
    SaneDevice& operator=(const SaneDevice&) = delete;

    [[nodiscard]] SANE_Handle handle() const { return h_; }

    struct Request {
        bool feeder = false;
        double dpiX = 0;
        double dpiY = 0;
    };
    // Asks for the program's acquisition: the feeder when there is one, black and white, 200 dpi
    // and an A4 area; a value the device refuses keeps its own. Answers what was obtained.
    Request requestAcquisition();

private:
    std::optional<std::pair<SANE_Int, const SANE_Option_Descriptor*>> option(const char* name);
    std::vector<std::string> textValues(const char* name);
    bool setText(const char* name, const std::string& value);
    bool setNumber(const char* name, double value, std::optional<SANE_Unit> unit = std::nullopt);
    std::optional<double> readNumber(const char* name);
    std::optional<std::string> readText(const char* name);
    bool chooseFeeder();
    void askBlackAndWhite();

    SANE_Handle h_;
};

} // namespace tramidoc::scanhelper
