#include "adapters/libavif/AvifCodec.h"

#include <algorithm>
#include <new>

#include "core/MemoryRoom.h"

#ifndef MOZARO_HAVE_LIBAVIF
#define MOZARO_HAVE_LIBAVIF 0
#endif
#if MOZARO_HAVE_LIBAVIF
#include <avif/avif.h>
#endif

namespace {

// libaom's speed: 6 is a common middle setting (0 slowest .. 10 fastest); a fixed value
// so that the sizes of two runs can be compared.
constexpr int kSpeed = 6;

#if MOZARO_HAVE_LIBAVIF

// libavif and dav1d decoding at their peak: about 8 bytes a pixel (avifdec on a
// 4-megapixel 4:4:4 file, 1 or 8 threads); with our copies, a round figure above.
constexpr std::uint64_t kDecoderBytesPerPixel = 32;

bool HasCodecs() {
    return avifCodecName(AVIF_CODEC_CHOICE_AOM, AVIF_CODEC_FLAG_CAN_ENCODE) != nullptr &&
           avifCodecName(AVIF_CODEC_CHOICE_DAV1D, AVIF_CODEC_FLAG_CAN_DECODE) != nullptr;
}

// The result's name, and libavif's own words where it left some ("Item ID [1]
// dimensions are too large [40x24]"), for the user.
Status Failed(const char* what, avifResult result, const avifDiagnostics* diagnostics = nullptr) {
    std::string message = std::string("AVIF: ") + what + ": " + avifResultToString(result);
    if (diagnostics != nullptr && diagnostics->error[0] != '\0') {
        const std::size_t length = std::find(diagnostics->error, diagnostics->error + AVIF_DIAGNOSTICS_ERROR_BUFFER_SIZE,
                                             '\0') - diagnostics->error;
        message += " (" + std::string(diagnostics->error, length) + ")";
    }
    return Status::Error(message);
}

struct ImageDeleter {
    void operator()(avifImage* image) const { avifImageDestroy(image); }
};
struct EncoderDeleter {
    void operator()(avifEncoder* encoder) const { avifEncoderDestroy(encoder); }
};
struct DecoderDeleter {
    void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};
struct RwDataFree {
    void operator()(avifRWData* data) const { avifRWDataFree(data); }
};

#endif

}  // namespace

bool AvifCodec::Available() {
#if MOZARO_HAVE_LIBAVIF
    return HasCodecs();
#else
    return false;
#endif
}

std::unique_ptr<ReferenceCodec> AvifCodec::Create() { return std::make_unique<AvifCodec>(); }

int AvifCodec::Quantizer(std::int32_t quality) {
    const int q = std::clamp(quality, 1, 100);
    // Linear over libaom's quantizer range, rounded to nearest: 100 -> 0, 75 -> 16,
    // 50 -> 32, 1 -> 62. The same line later libavif releases take for their own
    // quality setting, so a quality here names what it names there.
    return ((100 - q) * 63 + 50) / 100;
}

std::string AvifCodec::Library() const {
#if MOZARO_HAVE_LIBAVIF
    // libavif lists every codec it has, "dav1d [dec]:1.0.0, aom [enc/dec]:v3.6.0, ...":
    // the two used here are named.
    char text[256] = {};
    avifCodecVersions(text);
    const std::string codecs = text;
    const auto version = [&codecs](const std::string& name) {
        const std::size_t at = codecs.find(name + " [");
        const std::size_t colon = at == std::string::npos ? at : codecs.find(':', at);
        if (colon == std::string::npos) return std::string("?");
        const std::size_t end = codecs.find(',', colon);
        return codecs.substr(colon + 1, end == std::string::npos ? end : end - colon - 1);
    };
    return std::string("libavif ") + avifVersion() + ", libaom " + version("aom") + ", dav1d " + version("dav1d");
#else
    return "libavif (not available in this build)";
#endif
}

std::string AvifCodec::Settings() const {
    return "libaom speed " + std::to_string(kSpeed) +
           " on one thread, 8-bit YCbCr 4:4:4, full range, BT.601 matrix, sRGB; min and max quantizer both "
           "round((100 - Q) * 63 / 100); decoded by dav1d";
}

std::string AvifCodec::Knob(std::int32_t quality) const { return "quantizer " + std::to_string(Quantizer(quality)); }

Status AvifCodec::Encode(const PixelBuffer& picture, std::int32_t quality, int threads,
                         std::vector<std::uint8_t>* file) const {
#if MOZARO_HAVE_LIBAVIF
    if (!HasCodecs()) return Status::Error("AVIF: this libavif lacks libaom or dav1d");
    if (Status refused = CheckEncodeArguments("AVIF", picture, quality, threads, file); !refused.Ok()) return refused;

    const auto width = static_cast<std::uint32_t>(picture.width);
    const auto height = static_cast<std::uint32_t>(picture.height);
    std::unique_ptr<avifImage, ImageDeleter> image(avifImageCreate(width, height, 8, AVIF_PIXEL_FORMAT_YUV444));
    if (image == nullptr) throw std::bad_alloc();
    image->yuvRange = AVIF_RANGE_FULL;
    image->colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
    image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
    image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;

    // Our rows are bottom-up: libavif reads them top row first from a packed copy.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3 * height);
    for (std::uint32_t y = 0; y < height; ++y)
        std::copy_n(picture.Pixel(0, picture.height - 1 - static_cast<std::int32_t>(y)), width * 3,
                    rgb.data() + static_cast<std::size_t>(y) * width * 3);
    avifRGBImage source;
    avifRGBImageSetDefaults(&source, image.get());
    source.format = AVIF_RGB_FORMAT_BGR;
    source.depth = 8;
    // libavif's own conversion, plain C: libyuv's vector paths need not agree with it
    // to the bit on every processor.
    source.avoidLibYUV = AVIF_TRUE;
    source.pixels = rgb.data();
    source.rowBytes = width * 3;
    if (const avifResult r = avifImageRGBToYUV(image.get(), &source); r != AVIF_RESULT_OK)
        return Failed("cannot convert the picture", r);

    std::unique_ptr<avifEncoder, EncoderDeleter> encoder(avifEncoderCreate());
    if (encoder == nullptr) throw std::bad_alloc();
    encoder->codecChoice = AVIF_CODEC_CHOICE_AOM;
    encoder->speed = kSpeed;
    encoder->minQuantizer = encoder->maxQuantizer = Quantizer(quality);
    // libaom's bytes depend on its thread count (avifenc -j 1 and -j 2 on a 512 x 512
    // photograph: 35044 and 35121 bytes), so it always codes on one.
    encoder->maxThreads = 1;
    avifRWData output = AVIF_DATA_EMPTY;
    std::unique_ptr<avifRWData, RwDataFree> freeOutput(&output);
    if (const avifResult r = avifEncoderWrite(encoder.get(), image.get(), &output); r != AVIF_RESULT_OK) {
        if (r == AVIF_RESULT_OUT_OF_MEMORY) throw std::bad_alloc();
        return Failed("libaom cannot code the picture", r, &encoder->diag);
    }
    file->assign(output.data, output.data + output.size);
    return Status();
#else
    return BuiltWithout("AVIF", "libavif", "libavif-dev", picture, quality, threads, file);
#endif
}

Status AvifCodec::Decode(const std::uint8_t* data, std::size_t size, int threads, const PixelBuffer& out) const {
#if MOZARO_HAVE_LIBAVIF
    if (!HasCodecs()) return Status::Error("AVIF: this libavif lacks libaom or dav1d");
    if (Status refused = CheckDecodeArguments("AVIF", data, size, threads, out); !refused.Ok()) return refused;

    std::unique_ptr<avifDecoder, DecoderDeleter> decoder(avifDecoderCreate());
    if (decoder == nullptr) throw std::bad_alloc();
    decoder->codecChoice = AVIF_CODEC_CHOICE_DAV1D;
    // dav1d's output is defined to the bit by AV1 itself, whatever its threads.
    decoder->maxThreads = threads;
    // The library refuses a larger picture before it allocates: no more pixels than
    // the picture we expect, no side longer than its longer one.
    decoder->imageSizeLimit = static_cast<std::uint32_t>(out.width) * static_cast<std::uint32_t>(out.height);
    decoder->imageDimensionLimit = static_cast<std::uint32_t>(std::max(out.width, out.height));
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    if (const avifResult r = avifDecoderSetIOMemory(decoder.get(), data, size); r != AVIF_RESULT_OK)
        return Failed("cannot read the file", r);
    if (const avifResult r = avifDecoderParse(decoder.get()); r != AVIF_RESULT_OK) {
        if (r == AVIF_RESULT_OUT_OF_MEMORY) throw std::bad_alloc();
        return Failed("not a readable AVIF file", r, &decoder->diag);
    }
    const avifImage* header = decoder->image;
    if (header->width != static_cast<std::uint32_t>(out.width) || header->height != static_cast<std::uint32_t>(out.height))
        return Status::Error("AVIF: the picture is " + std::to_string(header->width) + " x " +
                             std::to_string(header->height) + ", not " + std::to_string(out.width) + " x " +
                             std::to_string(out.height));
    if (header->depth != 8) return Status::Error("AVIF: " + std::to_string(header->depth) + "-bit samples, not 8-bit");
    const std::uint64_t stacks = static_cast<std::uint64_t>(threads) * MemoryRoom::StackBytes();
    if (static_cast<std::uint64_t>(out.width) * static_cast<std::uint64_t>(out.height) * kDecoderBytesPerPixel >
        MemoryRoom::Room(stacks))
        return Status::Error("AVIF: picture too large for memory");
    if (const avifResult r = avifDecoderNextImage(decoder.get()); r != AVIF_RESULT_OK) {
        if (r == AVIF_RESULT_OUT_OF_MEMORY) throw std::bad_alloc();
        return Failed("cannot decode the picture", r, &decoder->diag);
    }
    const avifImage* image = decoder->image;
    if (image->width != header->width || image->height != header->height || image->depth != 8)
        return Status::Error("AVIF: the decoded picture differs from its header");

    const auto width = static_cast<std::uint32_t>(out.width);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3 * static_cast<std::uint32_t>(out.height));
    avifRGBImage target;
    avifRGBImageSetDefaults(&target, image);
    target.format = AVIF_RGB_FORMAT_BGR;
    target.depth = 8;
    target.avoidLibYUV = AVIF_TRUE;
    target.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_BILINEAR;  // for subsampled files not made here
    target.pixels = rgb.data();
    target.rowBytes = width * 3;
    if (const avifResult r = avifImageYUVToRGB(image, &target); r != AVIF_RESULT_OK)
        return Failed("cannot convert the decoded picture", r);
    for (std::int32_t y = 0; y < out.height; ++y)
        std::copy_n(rgb.data() + static_cast<std::size_t>(y) * width * 3, width * 3, out.Pixel(0, out.height - 1 - y));
    return Status();
#else
    return BuiltWithout("AVIF", "libavif", "libavif-dev", data, size, threads, out);
#endif
}
