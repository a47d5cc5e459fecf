/*
 * Sets the options of one open SANE device for the acquisition the helper wants, and reports what
 * the device took. requestAcquisition() picks the source, then the mode, then the resolution and
 * area, through setters that fit numbers to the option's own constraint. An absent or refused
 * option is skipped, so the feeder flag and the resolutions come from reading the device back.
 * Descriptors belong to the backend and may change after a set, so each helper looks its option up
 * anew.
 */
#include "scanhelper/sane_device.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace tramidoc::scanhelper {

namespace {

// Dots per inch and millimetres. setNumber() is given the unit too, so an area option counted in
// pixels is left untouched.
constexpr double kDpi = 200.0;
constexpr double kA4Width = 210.0;
constexpr double kA4Height = 297.0;
constexpr SANE_Int kMaxText = 64 * 1024;

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// sane_cancel() comes first so that a page left half read, as when a scan is cancelled, is ended
// before the handle is closed.
SaneDevice::~SaneDevice()
{
    sane_cancel(h_);
    sane_close(h_);
}

// Options are looked up by name each time: setting one may reload the others.
std::optional<std::pair<SANE_Int, const SANE_Option_Descriptor*>>
SaneDevice::option(const char* name)
{
    // Option 0 holds the number of options, so the walk starts at 1; a null descriptor marks the
    // end.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h_, i);
        if (d == nullptr) {
            return std::nullopt;
        }
        if (d->name != nullptr && std::strcmp(d->name, name) == 0) {
            if (!SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap)) {
                return std::nullopt;
            }
            return std::make_pair(i, d);
        }
    }
}

std::vector<std::string> SaneDevice::textValues(const char* name)
{
    std::vector<std::string> values;
    const auto o = option(name);
    if (o && o->second->type == SANE_TYPE_STRING &&
        o->second->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
        for (const SANE_String_Const* v = o->second->constraint.string_list; *v != nullptr; ++v) {
            values.emplace_back(*v);
        }
    }
    return values;
}

bool SaneDevice::setText(const char* name, const std::string& value)
{
    const auto o = option(name);
    if (!o || o->second->type != SANE_TYPE_STRING || o->second->size > kMaxText) {
        return false;
    }
    std::string buffer = value;
    // The backend works on up to `size` bytes, so the buffer is at least that long and has room
    // for the closing NUL: "ADF" with size 32 gives 32 bytes, with size 2 it gives 4.
    buffer.resize(std::max<std::size_t>(buffer.size() + 1,
                                        static_cast<std::size_t>(std::max(o->second->size, 0))),
                  '\0');
    return sane_control_option(h_, o->first, SANE_ACTION_SET_VALUE, buffer.data(), nullptr) ==
           SANE_STATUS_GOOD;
}

// A number within what the option allows (nearest listed value, or clamped to its range).
// `unit`: the unit the value is in; an option in another unit is left alone.
bool SaneDevice::setNumber(const char* name, double value, std::optional<SANE_Unit> unit)
{
    const auto o = option(name);
    if (!o || (o->second->type != SANE_TYPE_INT && o->second->type != SANE_TYPE_FIXED) ||
        o->second->size != static_cast<SANE_Int>(sizeof(SANE_Word)) ||
        (unit && o->second->unit != *unit)) {
        return false;
    }
    const SANE_Option_Descriptor* d = o->second;
    const bool fixed = d->type == SANE_TYPE_FIXED;
    // SANE's fixed type carries 16 fractional bits: 210 mm becomes the word 13762560, while an
    // integer option gets 210.
    auto toWord = [fixed](double v) {
        return fixed ? SANE_FIX(v) : static_cast<SANE_Word>(std::lround(v));
    };
    auto fromWord = [fixed](SANE_Word w) { return fixed ? SANE_UNFIX(w) : static_cast<double>(w); };
    SANE_Word word = toWord(value);
    if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
        // The limits are words of the option's own type, so the clamp is done on words: 297 mm
        // against a maximum of 290 mm becomes 290 mm.
        word = std::clamp(word, d->constraint.range->min, d->constraint.range->max);
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        const SANE_Word* list = d->constraint.word_list;
        double best = -1;
        // list[0] is the count of values. For 200, a list of 75, 150 and 300 gives distances 125,
        // 50 and 100 and picks 150; on a tie the earlier entry stays.
        for (SANE_Word i = 1; i <= list[0]; ++i) {
            const double distance = std::abs(fromWord(list[i]) - value);
            if (best < 0 || distance < best) {
                best = distance;
                word = list[i];
            }
        }
    }
    return sane_control_option(h_, o->first, SANE_ACTION_SET_VALUE, &word, nullptr) ==
           SANE_STATUS_GOOD;
}

// Walks the options itself because option() drops those that cannot be set, and a read-only
// resolution can still be read. An entry that does not fit is passed over and the search goes on.
std::optional<double> SaneDevice::readNumber(const char* name)
{
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h_, i);
        if (d == nullptr) {
            return std::nullopt;
        }
        if (d->name == nullptr || std::strcmp(d->name, name) != 0 ||
            !SANE_OPTION_IS_ACTIVE(d->cap) ||
            (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) ||
            d->size != static_cast<SANE_Int>(sizeof(SANE_Word))) {
            continue;
        }
        SANE_Word w = 0;
        if (sane_control_option(h_, i, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD) {
            return std::nullopt;
        }
        return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : static_cast<double>(w);
    }
}

std::optional<std::string> SaneDevice::readText(const char* name)
{
    const auto o = option(name);
    // The backend writes `size` bytes: a size it cannot mean is not taken as a buffer size.
    if (!o || o->second->type != SANE_TYPE_STRING || o->second->size <= 0 ||
        o->second->size > kMaxText) {
        return std::nullopt;
    }
    // One byte more than the declared size, so strlen() below finds an end even when the backend
    // fills all of it.
    std::string buffer(static_cast<std::size_t>(o->second->size) + 1, '\0');
    if (sane_control_option(h_, o->first, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) !=
        SANE_STATUS_GOOD) {
        return std::nullopt;
    }
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

// The feeder when the scanner has one; answers whether it is selected.
bool SaneDevice::chooseFeeder()
{
    for (const std::string& source : textValues(SANE_NAME_SCAN_SOURCE)) {
        const std::string f = lower(source);
        if (f.find("adf") != std::string::npos || f.find("feeder") != std::string::npos) {
            // Only the first matching source is tried. It is read back because a backend may
            // accept a set and still select something else.
            return setText(SANE_NAME_SCAN_SOURCE, source) &&
                   readText(SANE_NAME_SCAN_SOURCE) == source;
        }
    }
    return false;
}

void SaneDevice::askBlackAndWhite()
{
    const std::vector<std::string> modes = textValues(SANE_NAME_SCAN_MODE);
    for (const std::string& m : modes) {
        if (lower(m) == lower(SANE_VALUE_SCAN_MODE_LINEART)) {
            setText(SANE_NAME_SCAN_MODE, m);
            return;
        }
    }
    // Reached only when no line-art mode is listed. The depth is fitted like other numbers: asking
    // for 1 where the list holds 8 and 16 sets 8.
    for (const std::string& m : modes) {
        if (lower(m) == lower(SANE_VALUE_SCAN_MODE_GRAY)) {
            setText(SANE_NAME_SCAN_MODE, m);
            setNumber(SANE_NAME_BIT_DEPTH, 1);
            return;
        }
    }
}

SaneDevice::Request SaneDevice::requestAcquisition()
{
    Request obtained;
    // The source goes first: setting it may reload the other options, and a feeder can have its
    // own limits for resolution and area.
    obtained.feeder = chooseFeeder();
    askBlackAndWhite();
    // Some scanners take one resolution, others one per axis.
    setNumber(SANE_NAME_SCAN_RESOLUTION, kDpi, SANE_UNIT_DPI);
    setNumber(SANE_NAME_SCAN_X_RESOLUTION, kDpi, SANE_UNIT_DPI);
    setNumber(SANE_NAME_SCAN_Y_RESOLUTION, kDpi, SANE_UNIT_DPI);
    setNumber(SANE_NAME_SCAN_TL_X, 0, SANE_UNIT_MM);
    setNumber(SANE_NAME_SCAN_TL_Y, 0, SANE_UNIT_MM);
    setNumber(SANE_NAME_SCAN_BR_X, kA4Width, SANE_UNIT_MM);
    setNumber(SANE_NAME_SCAN_BR_Y, kA4Height, SANE_UNIT_MM);
    const double common = readNumber(SANE_NAME_SCAN_RESOLUTION).value_or(0);
    // A device with a single resolution option reports it for both axes, so 200 there gives 200 by
    // 200; 0 means that nothing could be read.
    obtained.dpiX = readNumber(SANE_NAME_SCAN_X_RESOLUTION).value_or(common);
    obtained.dpiY = readNumber(SANE_NAME_SCAN_Y_RESOLUTION).value_or(common);
    return obtained;
}

} // namespace tramidoc::scanhelper
