#include "screensaver/loaders/DecodeJpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "screensaver/loaders/Orientation.h"
#include "screensaver/loaders/ShrinkPicture.h"

namespace screensaver {

namespace {

constexpr size_t kChunk = 4096;
constexpr long kWorkingMemory = 512L * 1024 * 1024;
constexpr uint64_t kPixelsPerByteAtMost = 4096;  // one bit per 8 blocks of 8 x 8 pixels
constexpr uint32_t kShownAtLeast = 4;            // a cut picture shows when its data reach 1/4 of its rows

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf back;
    bool dataEnded;  // a warning that the entropy data stopped short
    char message[JMSG_LENGTH_MAX];
};

// Warnings are not printed (the show reports a picture it skips in one line of its own);
// the two that say the data stopped short are remembered, so the decoder can give up
// instead of filling a claimed size with nothing.
void noteWarning(j_common_ptr cinfo, int level) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0 && (errors->base.msg_code == JWRN_HIT_MARKER || errors->base.msg_code == JWRN_JPEG_EOF))
        errors->dataEnded = true;
}

[[noreturn]] void returnToDecoder(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->back, 1);
}

// libjpeg's file source manager, over memory: chunks of 4096 bytes; past the end a warning
// and a fake end-of-image marker; empty input is fatal.
struct MemorySource {
    jpeg_source_mgr base;
    const uint8_t* data;
    size_t size;
    size_t served;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    if (src->served >= src->size) {
        if (src->size == 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->base.next_input_byte = kEndOfImage;
        src->base.bytes_in_buffer = 2;
        return TRUE;
    }
    const size_t chunk = std::min(kChunk, src->size - src->served);
    src->base.next_input_byte = src->data + src->served;
    src->base.bytes_in_buffer = chunk;
    src->served += chunk;
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    if (count <= 0) return;
    while (count > static_cast<long>(src->base.bytes_in_buffer)) {
        count -= static_cast<long>(src->base.bytes_in_buffer);
        fillInput(cinfo);
    }
    src->base.next_input_byte += count;
    src->base.bytes_in_buffer -= static_cast<size_t>(count);
}

void termSource(j_decompress_ptr) {}

int orientationOf(j_decompress_ptr cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m != nullptr; m = m->next)
        if (m->marker == JPEG_APP0 + 1) {
            const int o = exifOrientation({m->data, m->data_length});
            if (o != 1) return o;
        }
    return 1;
}

// Adobe's inverted CMYK to RGB.
void cmykRowToRgb(const uint8_t* in, uint8_t* out, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
        const unsigned k = in[3];
        out[0] = static_cast<uint8_t>(in[0] * k / 255);
        out[1] = static_cast<uint8_t>(in[1] * k / 255);
        out[2] = static_cast<uint8_t>(in[2] * k / 255);
    }
}

struct Decode {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    MemorySource source{};
    Picture picture;
    std::vector<uint8_t> row;
    int orientation = 1;
    uint32_t fitWidth = 0, fitHeight = 0;
    std::string problem;
};

// The smallest scale M/8 whose output still covers the picture's size fitted to
// fitWidth x fitHeight (turned as its orientation turns it), and the output size at that scale.
void chooseScale(jpeg_decompress_struct& cinfo, uint32_t fitWidth, uint32_t fitHeight, int orientation) {
    if (fitWidth == 0 || fitHeight == 0) {
        jpeg_calc_output_dimensions(&cinfo);
        return;
    }
    if (orientation >= 5) std::swap(fitWidth, fitHeight);  // stored on its side
    const FittedSize fit = fittedSize(cinfo.image_width, cinfo.image_height, fitWidth, fitHeight);
    cinfo.scale_denom = 8;
    for (cinfo.scale_num = 1; cinfo.scale_num < 8; ++cinfo.scale_num) {
        jpeg_calc_output_dimensions(&cinfo);
        if (cinfo.output_width >= fit.width && cinfo.output_height >= fit.height) return;
    }
    jpeg_calc_output_dimensions(&cinfo);
}

bool tooLarge(Decode& d, uint32_t width, uint32_t height) {
    d.problem = "is too large (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)";
    return false;
}

bool cutShort(Decode& d) {
    d.problem = "is cut short";
    return false;
}

// All state lives in `d`, which outlives the jump back.
bool run(Decode& d) {
    jpeg_decompress_struct& cinfo = d.cinfo;
    jpeg_read_header(&cinfo, TRUE);
    // Even the most compressible picture spends some bits on every 8 x 8 block; data far
    // too short for the size it claims is refused before libjpeg sets up buffers for that
    // size (a progressive picture's coefficients are held whole).
    if (static_cast<uint64_t>(d.source.size) * kPixelsPerByteAtMost <
        static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height)
        return cutShort(d);
    d.orientation = orientationOf(&cinfo);
    chooseScale(cinfo, d.fitWidth, d.fitHeight, d.orientation);
    if (!pictureSizeAllowed(cinfo.output_width, cinfo.output_height))
        return tooLarge(d, cinfo.output_width, cinfo.output_height);
    jpeg_start_decompress(&cinfo);
    const uint32_t width = cinfo.output_width, height = cinfo.output_height;
    const int components = cinfo.output_components;
    if (components != 1 && components != 3 && components != 4) {
        d.problem = "has a colour space the show cannot draw";
        return false;
    }
    d.picture.width = width;
    d.picture.height = height;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    d.row.resize(static_cast<size_t>(width) * components);
    // Room for what data of this size plausibly decodes to; a header that claims more grows
    // the buffer only as rows really arrive.
    d.picture.rgb.reserve(std::min(rowBytes * height, d.source.size * 32));
    while (cinfo.output_scanline < height) {
        JSAMPROW line = d.row.data();
        if (jpeg_read_scanlines(&cinfo, &line, 1) != 1) return cutShort(d);
        // Data that ends early is shown as far as it goes, the rest grey as libjpeg fills
        // it, unless it ends too soon for the size it claims to be a picture at all.
        if (d.errors.dataEnded && cinfo.output_scanline < height / kShownAtLeast) return cutShort(d);
        const size_t at = d.picture.rgb.size();
        d.picture.rgb.resize(at + rowBytes);
        uint8_t* out = d.picture.rgb.data() + at;
        if (components == 3) {
            std::copy(d.row.begin(), d.row.end(), out);
        } else if (components == 1) {
            for (uint32_t x = 0; x < width; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = d.row[x];
        } else {
            cmykRowToRgb(d.row.data(), out, width);
        }
    }
    jpeg_finish_decompress(&cinfo);  // without an end marker: a warning and a supplied one
    return true;
}

}  // namespace

PictureResult decodeJpeg(std::span<const uint8_t> bytes, uint32_t fitWidth, uint32_t fitHeight) {
    auto d = std::make_unique<Decode>();
    d->fitWidth = fitWidth;
    d->fitHeight = fitHeight;
    d->cinfo.err = jpeg_std_error(&d->errors.base);
    d->errors.base.error_exit = returnToDecoder;
    d->errors.base.emit_message = noteWarning;
    if (setjmp(d->errors.back)) {
        jpeg_destroy_decompress(&d->cinfo);
        // Whatever libjpeg then stumbled on, data that ran out is the cause.
        if (d->errors.dataEnded) return PictureResult::failure("is cut short");
        // A progressive picture's coefficients are held whole, at full size whatever the scale.
        const int code = d->errors.base.msg_code;
        if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY)
            return PictureResult::failure("needs more memory to decode than the show allows (" +
                                          std::to_string(d->cinfo.image_width) + " x " +
                                          std::to_string(d->cinfo.image_height) + " pixels, progressive)");
        return PictureResult::failure(std::string("is not a JPEG picture the show can read (") + d->errors.message +
                                      ")");
    }
    jpeg_create_decompress(&d->cinfo);
    d->cinfo.mem->max_memory_to_use = kWorkingMemory;
    d->source.base.init_source = initSource;
    d->source.base.fill_input_buffer = fillInput;
    d->source.base.skip_input_data = skipInput;
    d->source.base.resync_to_restart = jpeg_resync_to_restart;
    d->source.base.term_source = termSource;
    d->source.data = bytes.data();
    d->source.size = bytes.size();
    d->cinfo.src = &d->source.base;
    jpeg_save_markers(&d->cinfo, JPEG_APP0 + 1, 0xFFFF);
    const bool ok = run(*d);
    jpeg_destroy_decompress(&d->cinfo);
    if (!ok) return PictureResult::failure(std::move(d->problem));
    applyOrientation(d->picture, d->orientation);
    return std::move(d->picture);
}

}  // namespace screensaver
