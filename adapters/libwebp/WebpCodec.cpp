/*
 * Codes bottom-up blue-green-red pixel memory as lossy WebP and decodes still WebP files back into
 * such memory through libwebp. An encode passes its argument checks, then imports the pixels into
 * the library's own picture, codes them into a growing memory block and copies that to the
 * caller's vector. A decode first reads the size from the headers and goes on only if it equals
 * the caller's picture, as the library writes straight into that memory. No state is kept between
 * calls. Without libwebp the same methods are built as stubs that report the reason.
 */
#include "adapters/libwebp/WebpCodec.h"

#include <memory>

#ifndef MOZARO_HAVE_LIBWEBP
// Defined as 0 rather than left undefined, since Available() uses the macro as a value in an
// expression, not only in #if.
#define MOZARO_HAVE_LIBWEBP 0
#endif
#if MOZARO_HAVE_LIBWEBP
#include <webp/decode.h>
#include <webp/encode.h>
#endif

namespace {

const char kMissing[] = "libwebp not found when this program was built";

}  // namespace

bool WebpCodec::Available() { return MOZARO_HAVE_LIBWEBP != 0; }

std::string WebpCodec::Missing() { return Available() ? std::string() : std::string(kMissing); }

std::string WebpCodec::Settings() const {
    // Fixed text, not read back from the config: a change to the settings in Encode or Decode
    // needs the same change here.
    return "lossy VP8, WebPConfigInit defaults as cwebp -q Q (method 4, sns 50, filter strength 60, "
           "sharpness 0, 4 segments, 1 pass, no sharp YUV, no metadata); quality Q -> WebP quality Q; "
           "decoded as dwebp decodes (fancy upsampling)";
}

std::string WebpCodec::Knob(std::int32_t quality) const { return "quality " + std::to_string(quality); }

#if MOZARO_HAVE_LIBWEBP

namespace {

// "libwebp 1.2.4" from the library's packed version, 0x010204.
std::string VersionText(int packed) {
    // Each part is one byte: 0x010204 >> 16 gives 1, >> 8 masked gives 2, and the low byte gives
    // 4.
    return "libwebp " + std::to_string((packed >> 16) & 0xff) + "." + std::to_string((packed >> 8) & 0xff) + "." +
           std::to_string(packed & 0xff);
}

// Releases the planes the library allocated, not the struct itself, which lives on Encode's stack;
// hence a deleter of its own instead of delete.
struct PictureFree {
    void operator()(WebPPicture* p) const { WebPPictureFree(p); }
};

struct WriterFree {
    void operator()(WebPMemoryWriter* w) const { WebPMemoryWriterClear(w); }
};

const char* EncodeError(WebPEncodingError error) {
    switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "out of memory";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "the picture is too large for WebP (16383 x 16383 at most)";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "a partition of the file is too large";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "the file would be too large (4 GiB)";
    default: return "the library refused the picture";
    }
}

}  // namespace

std::string WebpCodec::Library() const { return VersionText(WebPGetEncoderVersion()); }

Status WebpCodec::Encode(const PixelBuffer& picture, std::int32_t quality, int threads,
                         std::vector<std::uint8_t>* file) const {
    (void)threads;  // one thread always: see the header
    if (picture.width <= 0 || picture.height <= 0 || picture.base == nullptr)
        return Status::Error("webp: the picture is empty");
    if (quality < 1 || quality > 100) return Status::Error("webp: the quality must be 1..100");
    // Checked ahead of the import, so the stride's cast to int and its negation below stay in
    // range.
    if (picture.width > WEBP_MAX_DIMENSION || picture.height > WEBP_MAX_DIMENSION)
        return Status::Error("webp: the picture is too large for WebP (16383 x 16383 at most)");
    WebPConfig config;
    if (!WebPConfigInit(&config)) return Status::Error("webp: the library's version does not match its headers");
    config.quality = static_cast<float>(quality);
    if (!WebPValidateConfig(&config)) return Status::Error("webp: the library refused the settings");

    WebPPicture pic;
    if (!WebPPictureInit(&pic)) return Status::Error("webp: the library's version does not match its headers");
    pic.width = picture.width;
    pic.height = picture.height;
    pic.use_argb = 0;
    // Set before the import, so a failed import also frees what it had allocated. Declared after
    // pic, the guard is destroyed first.
    std::unique_ptr<WebPPicture, PictureFree> picGuard(&pic);
    // The rows top-down, as the tools' reader hands them over, and converted to YUV
    // 4:2:0 by the same plain (not sharp) conversion: from our top row, stepping back
    // through memory (the library takes a negative stride). Blue-green-red order or
    // red-green-blue, the conversion sees the same samples.
    const int stride = static_cast<int>(picture.stride);  // at most 3 x 16383 + 3
    // With a height of 4 the import starts at memory row 3 and steps down to row 0.
    if (!WebPPictureImportBGR(&pic, picture.Pixel(0, picture.height - 1), -stride))
        return Status::Error("webp: out of memory");

    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    std::unique_ptr<WebPMemoryWriter, WriterFree> writerGuard(&writer);
    pic.writer = WebPMemoryWrite;
    pic.custom_ptr = &writer;
    if (!WebPEncode(&config, &pic)) return Status::Error(std::string("webp: ") + EncodeError(pic.error_code));
    // A copy is needed because writerGuard frees writer.mem on return. Failures return before this
    // line, so they leave the caller's vector as it was.
    file->assign(writer.mem, writer.mem + writer.size);
    return {};
}

bool WebpCodec::Size(const std::uint8_t* data, std::size_t size, std::int32_t* width, std::int32_t* height) {
    if (data == nullptr || size == 0) return false;
    WebPBitstreamFeatures features;
    // Animations are refused here because WebPDecode handles single pictures only. The outputs are
    // written only on success.
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK || features.has_animation) return false;
    if (features.width <= 0 || features.height <= 0) return false;
    *width = features.width;
    *height = features.height;
    return true;
}

Status WebpCodec::Decode(const std::uint8_t* data, std::size_t size, int threads, const PixelBuffer& out) const {
    (void)threads;  // one thread always: see the header
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!Size(data, size, &width, &height)) return Status::Error("webp: not a still WebP file");
    if (width != out.width || height != out.height || out.base == nullptr)
        return Status::Error("webp: the file holds a picture of " + std::to_string(width) + " x " +
                             std::to_string(height) + ", not " + std::to_string(out.width) + " x " +
                             std::to_string(out.height));
    // Both sides checked against the caller's picture: the library writes blue, green,
    // red straight into its rows, flipped into our bottom-up order.
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return Status::Error("webp: the library's version does not match its headers");
    config.options.flip = 1;
    config.output.colorspace = MODE_BGR;
    // The library allocates no output buffer, and WebPFreeDecBuffer below leaves the caller's
    // memory alone.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.base;
    config.output.u.RGBA.stride = static_cast<int>(out.stride);
    // The bytes the library may fill: a stride of 16 and a height of 4 give 64.
    config.output.u.RGBA.size = out.stride * static_cast<std::size_t>(height);
    const VP8StatusCode status = WebPDecode(data, size, &config);
    // Called before the status is looked at, so failed decodes release the library's memory too.
    // After a failure some rows of out may already be overwritten.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        if (status == VP8_STATUS_OUT_OF_MEMORY) return Status::Error("webp: out of memory");
        if (status == VP8_STATUS_NOT_ENOUGH_DATA) return Status::Error("webp: the file is cut short");
        return Status::Error("webp: damaged file");
    }
    return {};
}

#else

namespace {

Status NotAvailable() { return Status::Error(std::string("webp: ") + kMissing); }

}  // namespace

std::string WebpCodec::Library() const { return "libwebp (not in this build)"; }

Status WebpCodec::Encode(const PixelBuffer&, std::int32_t, int, std::vector<std::uint8_t>*) const {
    return NotAvailable();
}

bool WebpCodec::Size(const std::uint8_t*, std::size_t, std::int32_t*, std::int32_t*) { return false; }

Status WebpCodec::Decode(const std::uint8_t*, std::size_t, int, const PixelBuffer&) const { return NotAvailable(); }

#endif
