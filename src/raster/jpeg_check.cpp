/*
 * Runs a JPEG through libjpeg and throws the pixels away, keeping just how the decoding ended.
 * `checkJpeg` installs two callbacks: an error jumps back into `decode`, which turns its code into
 * a result, and a warning about missing data sets a flag read at the end. The decompressor is
 * created and destroyed outside `decode`, so both ways out release it.
 */
#include "raster/jpeg_check.h"

#include <csetjmp>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace tramidoc {

namespace {

// `base` must stay the first member: the callbacks get a pointer to it and cast that to the whole
// struct.
struct ErrorManager {
    jpeg_error_mgr base{};
    std::jmp_buf failed{};
    bool dataMissing = false;
    int failure = 0; // the message code of the error that stopped the decoding
};

// libjpeg does not expect an error handler to return, and its default one ends the process. The
// code is saved first because the jump itself carries just a 1.
[[noreturn]] void leave(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    manager->failure = info->err->msg_code;
    std::longjmp(manager->failed, 1);
}

void noteMessage(j_common_ptr info, int level)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    // Negative levels are warnings about corrupt data, the others trace messages.
    if (level < 0) {
        // The data ended, or a marker came where coded data should be.
        const int code = info->err->msg_code;
        if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) {
            manager->dataMissing = true;
        }
        ++info->err->num_warnings;
    }
}

// Plain C data only between setjmp and longjmp: nothing here has a destructor to skip.
JpegCheck::Result decode(jpeg_decompress_struct& info, ErrorManager& manager,
                         const QByteArray& data)
{
    if (setjmp(manager.failed) != 0) {
        if (manager.failure == JERR_BAD_PRECISION) {
            return JpegCheck::Result::Unsupported;
        }
        return manager.failure == JERR_SOF_UNSUPPORTED ? JpegCheck::Result::UnsupportedProcess
                                                       : JpegCheck::Result::Broken;
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    // Allocated from libjpeg's image pool, so it is released with the decompressor even after a
    // jump.
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height) {
        jpeg_read_scanlines(&info, row, 1);
    }
    // Reads on to the end marker, so a file lacking just that is noticed too; the flag has to be
    // tested afterwards.
    jpeg_finish_decompress(&info);
    return manager.dataMissing ? JpegCheck::Result::Cut : JpegCheck::Result::Whole;
}

} // namespace

JpegCheck checkJpeg(const QByteArray& data)
{
    ErrorManager manager;
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = leave;
    manager.base.emit_message = noteMessage;
    jpeg_create_decompress(&info);
    JpegCheck check;
    check.result = decode(info, manager, data);
    // Stays 0 when decoding stops before the frame header.
    check.precision = info.data_precision;
    jpeg_destroy_decompress(&info);
    return check;
}

} // namespace tramidoc
