// A SANE backend the suites build to play a faulty scanner: one device, "tramitest:0", with a
// feeder of black-and-white A4 pages at 200 dpi, each page's number in the first byte of every
// line. Lines of tramitest.conf in SANE_CONFIG_DIR, read at each opening, set its faults, each
// at a page number: "pages N", "jam P" (sane_start answers a jam), "crash-start P",
// "hang-start P", "hang-read P" (midway through the page), "oversize P" (more data than its
// parameters say), "wide-lines P" (lines of 256 KB for the page's 1654 pixels) and "endless P"
// (a page of unknown length whose data never ends). The bytes read so far are kept in
// tramitest.sent there, at every megabyte.

#include <sane/sane.h>
#include <sane/saneopts.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr SANE_Int kWidth = 1654;
constexpr SANE_Int kHeight = 2339;
// One bit per pixel, rounded up to whole bytes: (1654 + 7) / 8 = 207 bytes, the last two bits
// being padding.
constexpr SANE_Int kLineBytes = (kWidth + 7) / 8;
constexpr SANE_Int kExtraBytes = 4096;
constexpr SANE_Int kWideLineBytes = 256 * 1024;
// A tebibyte, far more than a test will read, stands for data without end.
constexpr long kEndlessBytes = 1L << 40;
constexpr long kRecordEvery = 1L << 20;

// Pages are numbered from 1 as they are fed, so a fault left at 0 strikes no fed page.
struct Faults {
    int pages = 20;
    int jam = 0;
    int crashStart = 0;
    int hangStart = 0;
    int hangRead = 0;
    int oversize = 0;
    int wideLines = 0;
    int endless = 0;
};

// The state of one opening: sent and total count the bytes of the current page and start anew with
// each page, while page and sentInAll run on until the next opening.
struct Device {
    Faults faults;
    int page = 0;
    long sent = 0;
    long total = 0;
    long sentInAll = 0; // over every page of the opening
    bool scanning = false;
    char source[64] = "Automatic Document Feeder";
    char mode[32] = SANE_VALUE_SCAN_MODE_LINEART;
    SANE_Word resolution = 200;
};

// Every handle points to this one object and the functions ignore the handle they get, so a second
// opening resets the first.
Device device;

SANE_String_Const kSources[] = {"Flatbed", "Automatic Document Feeder", nullptr};
SANE_String_Const kModes[] = {SANE_VALUE_SCAN_MODE_LINEART, nullptr};
// A SANE word list begins with its length: one entry, 200.
SANE_Word kResolutions[] = {1, 200};

SANE_Option_Descriptor options[4];

void describeOptions()
{
    // By SANE convention option 0 holds the number of options; without SANE_CAP_SOFT_SELECT it is
    // read-only. The index of each descriptor is the number that sane_tramitest_control_option
    // switches on, so the two must change together.
    options[0] = {SANE_NAME_NUM_OPTIONS, SANE_TITLE_NUM_OPTIONS, SANE_DESC_NUM_OPTIONS,
                  SANE_TYPE_INT,         SANE_UNIT_NONE,         sizeof(SANE_Word),
                  SANE_CAP_SOFT_DETECT,  SANE_CONSTRAINT_NONE,   {nullptr}};
    options[1] = {SANE_NAME_SCAN_SOURCE,
                  SANE_TITLE_SCAN_SOURCE,
                  SANE_DESC_SCAN_SOURCE,
                  SANE_TYPE_STRING,
                  SANE_UNIT_NONE,
                  sizeof device.source,
                  SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
                  SANE_CONSTRAINT_STRING_LIST,
                  {nullptr}};
    options[1].constraint.string_list = kSources;
    options[2] = {SANE_NAME_SCAN_MODE,
                  SANE_TITLE_SCAN_MODE,
                  SANE_DESC_SCAN_MODE,
                  SANE_TYPE_STRING,
                  SANE_UNIT_NONE,
                  sizeof device.mode,
                  SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
                  SANE_CONSTRAINT_STRING_LIST,
                  {nullptr}};
    options[2].constraint.string_list = kModes;
    options[3] = {SANE_NAME_SCAN_RESOLUTION,
                  SANE_TITLE_SCAN_RESOLUTION,
                  SANE_DESC_SCAN_RESOLUTION,
                  SANE_TYPE_INT,
                  SANE_UNIT_DPI,
                  sizeof(SANE_Word),
                  SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
                  SANE_CONSTRAINT_WORD_LIST,
                  {nullptr}};
    // Brace initialization reaches only the first member of the constraint union, the string list,
    // so the word list is assigned by name.
    options[3].constraint.word_list = kResolutions;
}

// A missing file gives the defaults, 20 pages and no fault. Unknown keys are skipped, a key
// without a number counts as 0, and the last of repeated lines wins.
Faults readFaults()
{
    Faults f;
    const char* folder = std::getenv("SANE_CONFIG_DIR");
    std::ifstream file(std::string(folder != nullptr ? folder : ".") + "/tramitest.conf");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string key;
        int value = 0;
        words >> key >> value;
        if (key == "pages") {
            f.pages = value;
        } else if (key == "jam") {
            f.jam = value;
        } else if (key == "crash-start") {
            f.crashStart = value;
        } else if (key == "hang-start") {
            f.hangStart = value;
        } else if (key == "hang-read") {
            f.hangRead = value;
        } else if (key == "oversize") {
            f.oversize = value;
        } else if (key == "wide-lines") {
            f.wideLines = value;
        } else if (key == "endless") {
            f.endless = value;
        }
    }
    return f;
}

// The bytes read in the file the suites look at.
void recordSent(long bytes)
{
    const char* folder = std::getenv("SANE_CONFIG_DIR");
    // The stream replaces the old content and closes at the end of the statement, so another
    // process can read the count while the scan goes on.
    std::ofstream(std::string(folder != nullptr ? folder : ".") + "/tramitest.sent") << bytes;
}

SANE_Int lineBytesOf(int page, const Faults& faults)
{
    return page == faults.wideLines ? kWideLineBytes : kLineBytes;
}

[[noreturn]] void hang()
{
    // pause() returns after a handled signal, hence the loop; the process has to be ended from
    // outside.
    for (;;) {
        ::pause();
    }
}

SANE_Device kDevice{"0", "Tramidoc", "faulty feeder", "sheetfed scanner"};
const SANE_Device* kDevices[] = {&kDevice, nullptr};

} // namespace

extern "C" {

// SANE's dll loader looks up each entry point as sane_, the backend's name and the operation, so
// these names must match the name in dll.conf and keep C linkage.
SANE_Status sane_tramitest_init(SANE_Int* version, SANE_Auth_Callback /*authorize*/)
{
    if (version != nullptr) {
        *version = SANE_VERSION_CODE(1, 0, 0);
    }
    describeOptions();
    return SANE_STATUS_GOOD;
}

void sane_tramitest_exit()
{
}

SANE_Status sane_tramitest_get_devices(const SANE_Device*** list, SANE_Bool /*local*/)
{
    *list = kDevices;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_tramitest_open(SANE_String_Const name, SANE_Handle* h)
{
    // An empty name asks for the default device. The loader has already taken off the "tramitest:"
    // prefix, which leaves "0" to compare.
    if (name[0] != '\0' && std::strcmp(name, kDevice.name) != 0) {
        return SANE_STATUS_INVAL;
    }
    // The whole state is reset before the faults are read, so page numbers in the configuration
    // count from this opening.
    device = Device{};
    device.faults = readFaults();
    recordSent(0);
    *h = &device;
    return SANE_STATUS_GOOD;
}

void sane_tramitest_close(SANE_Handle /*h*/)
{
}

const SANE_Option_Descriptor* sane_tramitest_get_option_descriptor(SANE_Handle /*h*/, SANE_Int n)
{
    return n >= 0 && n < 4 ? &options[n] : nullptr;
}

SANE_Status sane_tramitest_control_option(SANE_Handle /*h*/, SANE_Int n, SANE_Action action,
                                          void* value, SANE_Int* info)
{
    if (info != nullptr) {
        *info = 0;
    }
    const bool set = action == SANE_ACTION_SET_VALUE;
    if (action != SANE_ACTION_GET_VALUE && !set) {
        return SANE_STATUS_UNSUPPORTED;
    }
    switch (n) {
    case 0:
        if (set) {
            return SANE_STATUS_INVAL;
        }
        *static_cast<SANE_Word*>(value) = 4;
        return SANE_STATUS_GOOD;
    case 1:
    case 2: {
        char* text = n == 1 ? device.source : device.mode;
        const std::size_t size = n == 1 ? sizeof device.source : sizeof device.mode;
        if (set) {
            // Copying one byte less than the size leaves the terminating zero from Device{} in
            // place. The three settings are only stored and read back; the page data does not
            // depend on them.
            std::strncpy(text, static_cast<const char*>(value), size - 1);
        } else {
            std::strncpy(static_cast<char*>(value), text, size);
        }
        return SANE_STATUS_GOOD;
    }
    case 3:
        if (set) {
            device.resolution = *static_cast<SANE_Word*>(value);
        } else {
            *static_cast<SANE_Word*>(value) = device.resolution;
        }
        return SANE_STATUS_GOOD;
    default: return SANE_STATUS_INVAL;
    }
}

SANE_Status sane_tramitest_get_parameters(SANE_Handle /*h*/, SANE_Parameters* p)
{
    p->format = SANE_FRAME_GRAY;
    p->last_frame = SANE_TRUE;
    p->bytes_per_line = lineBytesOf(device.page, device.faults);
    p->pixels_per_line = kWidth;
    // SANE uses -1 for a page whose length is not known beforehand.
    p->lines = device.page == device.faults.endless ? -1 : kHeight;
    p->depth = 1;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_tramitest_start(SANE_Handle /*h*/)
{
    Device& d = device;
    // Counted before any check, so a jammed sheet uses up its number: with "jam 3" the third start
    // reports the jam and the fourth feeds page 4. Faults beyond the last page never strike, as
    // the feeder is found empty first.
    ++d.page;
    if (d.page > d.faults.pages) {
        return SANE_STATUS_NO_DOCS;
    }
    if (d.page == d.faults.jam) {
        return SANE_STATUS_JAMMED;
    }
    if (d.page == d.faults.crashStart) {
        std::abort();
    }
    if (d.page == d.faults.hangStart) {
        hang();
    }
    d.sent = 0;
    // An ordinary page has 207 * 2339 = 484173 bytes; an oversize one has 4096 more, 488269, while
    // its announced parameters stay the same.
    d.total = d.page == d.faults.endless
                  ? kEndlessBytes
                  : static_cast<long>(lineBytesOf(d.page, d.faults)) * kHeight +
                        (d.page == d.faults.oversize ? kExtraBytes : 0);
    d.scanning = true;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_tramitest_read(SANE_Handle /*h*/, SANE_Byte* data, SANE_Int maximum,
                                SANE_Int* length)
{
    Device& d = device;
    *length = 0;
    if (!d.scanning) {
        return SANE_STATUS_CANCELLED;
    }
    // The end comes in a call of its own without data, after the last bytes went out with a good
    // status; reads after that answer cancelled.
    if (d.sent >= d.total) {
        d.scanning = false;
        return SANE_STATUS_EOF;
    }
    // Checked only between reads, so the read that crosses the middle is still delivered whole and
    // the next one hangs.
    if (d.page == d.faults.hangRead && d.sent >= d.total / 2) {
        hang();
    }
    const long n = std::min<long>(maximum, d.total - d.sent);
    const long lineBytes = lineBytesOf(d.page, d.faults);
    for (long i = 0; i < n; ++i) {
        // The offset counts from the start of the page, so a read may begin inside a line: with
        // 300 bytes sent, the next page number falls at i = 114, byte 414 = 2 * 207.
        const long at = d.sent + i;
        data[i] = at % lineBytes == 0 ? static_cast<SANE_Byte>(d.page) : 0;
    }
    d.sent += n;
    // Writes when the total enters another megabyte, not at each read: going from 1040000 to
    // 1072768 passes 1048576 and records 1072768. The file can therefore lag behind the true
    // count.
    if ((d.sentInAll + n) / kRecordEvery != d.sentInAll / kRecordEvery) {
        recordSent(d.sentInAll + n);
    }
    d.sentInAll += n;
    *length = static_cast<SANE_Int>(n);
    return SANE_STATUS_GOOD;
}

void sane_tramitest_cancel(SANE_Handle /*h*/)
{
    // The page number stays, so the next start feeds the following sheet.
    device.scanning = false;
}

SANE_Status sane_tramitest_set_io_mode(SANE_Handle /*h*/, SANE_Bool blocking)
{
    // Only blocking reads are offered, in keeping with the refusal of a select descriptor below.
    return blocking != SANE_FALSE ? SANE_STATUS_GOOD : SANE_STATUS_UNSUPPORTED;
}

SANE_Status sane_tramitest_get_select_fd(SANE_Handle /*h*/, SANE_Int* /*fd*/)
{
    return SANE_STATUS_UNSUPPORTED;
}

} // extern "C"
