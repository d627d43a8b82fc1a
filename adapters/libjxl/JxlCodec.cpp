#include "adapters/libjxl/JxlCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "core/MemoryRoom.h"

#ifndef MOZARO_HAVE_LIBJXL
#define MOZARO_HAVE_LIBJXL 0
#endif
#if MOZARO_HAVE_LIBJXL
#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>
#endif

namespace {

// cjxl's default effort ("squirrel"): 1 fastest .. 9 slowest.
constexpr int kEffort = 7;
// The library's range of distances for lossy coding.
constexpr double kMinDistance = 0.1;
constexpr double kMaxDistance = 25.0;

// libjxl 0.7's decoder at its peak, measured with djxl on a 4-megapixel VarDCT file:
// about 20 bytes a pixel with the output (its float planes and group caches), on 1 or
// 8 threads; a round figure above it.
constexpr std::uint64_t kDecoderBytesPerPixel = 32;

#if MOZARO_HAVE_LIBJXL

struct EncoderDeleter {
    void operator()(JxlEncoder* encoder) const { JxlEncoderDestroy(encoder); }
};
struct DecoderDeleter {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
struct RunnerDeleter {
    void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};

std::unique_ptr<void, RunnerDeleter> MakeRunner(int threads) {
    std::unique_ptr<void, RunnerDeleter> runner(JxlThreadParallelRunnerCreate(nullptr, static_cast<std::size_t>(threads)));
    if (runner == nullptr) throw std::bad_alloc();
    return runner;
}

std::string SizeText(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

#endif

}  // namespace

bool JxlCodec::Available() { return MOZARO_HAVE_LIBJXL != 0; }

std::unique_ptr<ReferenceCodec> JxlCodec::Create() { return std::make_unique<JxlCodec>(); }

double JxlCodec::Distance(std::int32_t quality) {
    const double q = std::clamp(quality, 1, 100);
    // cjxl 0.7 (checked against its bytes): from 30 up a straight line, 0.09 of
    // distance per quality step, reaching 0.1 at 100 (where cjxl itself switches to
    // lossless coding; here 100 stays lossy at that end of the line) and 6.4 at 30.
    // Below 30 the part above the same 6.4 grows geometrically, by a factor 2.5 every 5
    // steps: 6.4 + 2.5^((30 - q) / 5) / 6.25, which would be 6.56 at 30 (the curve
    // starts a small step above the line: 6.592 at 29). Below about 4.05 it passes the
    // library's greatest distance, 25, which qualities 1..4 code at.
    const double distance = q >= 30.0 ? 0.1 + (100.0 - q) * 0.09 : 6.4 + std::pow(2.5, (30.0 - q) / 5.0) / 6.25;
    return std::clamp(distance, kMinDistance, kMaxDistance);
}

std::uint64_t JxlCodec::WorkingBytes(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * kDecoderBytesPerPixel;
}

std::string JxlCodec::Library() const {
#if MOZARO_HAVE_LIBJXL
    const std::uint32_t v = JxlEncoderVersion();
    return "libjxl " + std::to_string(v / 1000000) + "." + std::to_string(v / 1000 % 1000) + "." +
           std::to_string(v % 1000);
#else
    return "libjxl (not available in this build)";
#endif
}

std::string JxlCodec::Settings() const {
    return "VarDCT, effort " + std::to_string(kEffort) +
           ", 8-bit sRGB in; distance as cjxl 0.7 -q Q: 0.1 + (100 - Q) * 0.09 from Q 30, "
           "6.4 + 2.5^((30 - Q) / 5) / 6.25 below, at most 25 (Q 1..4); Q 100 at 0.1, not lossless";
}

std::string JxlCodec::Knob(std::int32_t quality) const {
    char text[32];
    std::snprintf(text, sizeof text, "distance %.3f", Distance(quality));
    return text;
}

Status JxlCodec::Encode(const PixelBuffer& picture, std::int32_t quality, int threads,
                        std::vector<std::uint8_t>* file) const {
#if MOZARO_HAVE_LIBJXL
    if (Status refused = CheckEncodeArguments("JPEG XL", picture, quality, threads, file); !refused.Ok())
        return refused;

    const auto width = static_cast<std::uint32_t>(picture.width);
    const auto height = static_cast<std::uint32_t>(picture.height);
    // The library reads rows top first, red, green, blue, packed.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3 * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* source = picture.Pixel(0, picture.height - 1 - static_cast<std::int32_t>(y));
        std::uint8_t* row = rgb.data() + static_cast<std::size_t>(y) * width * 3;
        for (std::uint32_t x = 0; x < width; ++x) {
            row[3 * x] = source[3 * x + 2];
            row[3 * x + 1] = source[3 * x + 1];
            row[3 * x + 2] = source[3 * x];
        }
    }

    std::unique_ptr<JxlEncoder, EncoderDeleter> encoder(JxlEncoderCreate(nullptr));
    if (encoder == nullptr) throw std::bad_alloc();
    const auto runner = MakeRunner(threads);
    if (JxlEncoderSetParallelRunner(encoder.get(), JxlThreadParallelRunner, runner.get()) != JXL_ENC_SUCCESS)
        return Status::Error("JPEG XL: libjxl refused its threads");

    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = width;
    info.ysize = height;
    info.bits_per_sample = 8;
    info.exponent_bits_per_sample = 0;
    info.num_color_channels = 3;
    info.alpha_bits = 0;
    info.uses_original_profile = JXL_FALSE;  // lossy: the library codes in its XYB space
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
    // cjxl's sRGB for a file without colour data says "perceptual" (the library's
    // sRGB says "relative"): a few header bits, taken as cjxl's so the bytes match.
    srgb.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
    if (JxlEncoderSetBasicInfo(encoder.get(), &info) != JXL_ENC_SUCCESS ||
        JxlEncoderSetColorEncoding(encoder.get(), &srgb) != JXL_ENC_SUCCESS)
        return Status::Error("JPEG XL: libjxl refused the picture's description");

    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    if (settings == nullptr) throw std::bad_alloc();
    if (JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, kEffort) != JXL_ENC_SUCCESS ||
        JxlEncoderSetFrameDistance(settings, static_cast<float>(Distance(quality))) != JXL_ENC_SUCCESS)
        return Status::Error("JPEG XL: libjxl refused the settings");
    const JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    if (JxlEncoderAddImageFrame(settings, &format, rgb.data(), rgb.size()) != JXL_ENC_SUCCESS)
        return Status::Error("JPEG XL: libjxl refused the picture");
    JxlEncoderCloseInput(encoder.get());

    file->assign(4096, 0);
    std::size_t written = 0;
    for (;;) {
        std::uint8_t* next = file->data() + written;
        std::size_t room = file->size() - written;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder.get(), &next, &room);
        written = static_cast<std::size_t>(next - file->data());
        if (status == JXL_ENC_SUCCESS) break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT) {
            file->clear();
            if (JxlEncoderGetError(encoder.get()) == JXL_ENC_ERR_OOM) throw std::bad_alloc();
            return Status::Error("JPEG XL: libjxl cannot code the picture");
        }
        file->resize(file->size() * 2);
    }
    file->resize(written);
    return Status();
#else
    return BuiltWithout("JPEG XL", "libjxl", "libjxl-dev", picture, quality, threads, file);
#endif
}

Status JxlCodec::Decode(const std::uint8_t* data, std::size_t size, int threads, const PixelBuffer& out) const {
#if MOZARO_HAVE_LIBJXL
    if (Status refused = CheckDecodeArguments("JPEG XL", data, size, threads, out); !refused.Ok()) return refused;
    switch (JxlSignatureCheck(data, size)) {
    case JXL_SIG_CODESTREAM:
    case JXL_SIG_CONTAINER:
        break;
    case JXL_SIG_NOT_ENOUGH_BYTES:
        return Status::Error("JPEG XL: the file is cut short");
    default:
        return Status::Error("JPEG XL: not a JPEG XL file");
    }
    // libjxl 0.7 takes its working memory with its own allocator, past any memory
    // manager it is given, so the bound is the picture's size: checked here against
    // the room there is, and against the file's header before any frame is read.
    const std::uint64_t stacks = static_cast<std::uint64_t>(threads) * MemoryRoom::StackBytes();
    if (WorkingBytes(out.width, out.height) > MemoryRoom::Room(stacks))
        return Status::Error("JPEG XL: picture too large for memory");

    std::unique_ptr<JxlDecoder, DecoderDeleter> decoder(JxlDecoderCreate(nullptr));
    if (decoder == nullptr) throw std::bad_alloc();
    const auto runner = MakeRunner(threads);
    if (JxlDecoderSetParallelRunner(decoder.get(), JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS ||
        JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS)
        return Status::Error("JPEG XL: libjxl refused the decoder's settings");
    // The samples as stored: a file that asks for a turn or a mirror is refused below
    // rather than turned, so its stored size is the one compared.
    JxlDecoderSetKeepOrientation(decoder.get(), JXL_TRUE);
    if (JxlDecoderSetInput(decoder.get(), data, size) != JXL_DEC_SUCCESS)
        return Status::Error("JPEG XL: libjxl refused the file");
    JxlDecoderCloseInput(decoder.get());

    const JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    const auto width = static_cast<std::uint32_t>(out.width);
    const auto height = static_cast<std::uint32_t>(out.height);
    std::vector<std::uint8_t> rgb;
    bool haveInfo = false;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        if (status == JXL_DEC_BASIC_INFO) {
            JxlBasicInfo info;
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
                return Status::Error("JPEG XL: the file's header is damaged");
            if (info.xsize != width || info.ysize != height)
                return Status::Error("JPEG XL: the picture is " + SizeText(info.xsize, info.ysize) + ", not " +
                                     SizeText(width, height));
            if (info.num_color_channels != 3)
                return Status::Error("JPEG XL: a picture of " + std::to_string(info.num_color_channels) +
                                     " colour channels, not 3");
            // Each further channel (alpha, depth, ...) would be a plane of its own.
            if (info.num_extra_channels > 1)
                return Status::Error("JPEG XL: " + std::to_string(info.num_extra_channels) +
                                     " extra channels, more than the one (alpha) this codec reads past");
            if (info.orientation != JXL_ORIENT_IDENTITY)
                return Status::Error("JPEG XL: the picture is stored turned or mirrored");
            haveInfo = true;
        } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            std::size_t bytes = 0;
            if (!haveInfo || JxlDecoderImageOutBufferSize(decoder.get(), &format, &bytes) != JXL_DEC_SUCCESS ||
                bytes != static_cast<std::size_t>(width) * 3 * height)
                return Status::Error("JPEG XL: the picture's frame does not match its header");
            rgb.resize(bytes);
            if (JxlDecoderSetImageOutBuffer(decoder.get(), &format, rgb.data(), rgb.size()) != JXL_DEC_SUCCESS)
                return Status::Error("JPEG XL: libjxl refused the output");
        } else if (status == JXL_DEC_FULL_IMAGE) {
            break;  // the first frame is the picture
        } else if (status == JXL_DEC_NEED_MORE_INPUT) {
            return Status::Error("JPEG XL: the file is cut short");
        } else if (status == JXL_DEC_SUCCESS) {
            return Status::Error("JPEG XL: the file holds no picture");
        } else if (status == JXL_DEC_ERROR) {
            return Status::Error("JPEG XL: the file is damaged");
        } else {
            return Status::Error("JPEG XL: unexpected decoder event " + std::to_string(status));
        }
    }
    if (rgb.empty()) return Status::Error("JPEG XL: the file holds no picture");
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = rgb.data() + static_cast<std::size_t>(y) * width * 3;
        std::uint8_t* target = out.Pixel(0, out.height - 1 - static_cast<std::int32_t>(y));
        for (std::uint32_t x = 0; x < width; ++x) {
            target[3 * x] = row[3 * x + 2];
            target[3 * x + 1] = row[3 * x + 1];
            target[3 * x + 2] = row[3 * x];
        }
    }
    return Status();
#else
    return BuiltWithout("JPEG XL", "libjxl", "libjxl-dev", data, size, threads, out);
#endif
}
