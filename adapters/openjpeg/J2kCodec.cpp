#include "adapters/openjpeg/J2kCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/MemoryRoom.h"

#ifndef MOZARO_HAVE_OPENJPEG
#define MOZARO_HAVE_OPENJPEG 0
#endif
#if MOZARO_HAVE_OPENJPEG
#include <openjpeg.h>
#endif

namespace {

// The bit rates at qualities 1 and 100: from far below what any photograph survives
// to near-transparent 8 bits a pixel (a third of the 24 uncompressed). In between the
// rate is spaced evenly in its logarithm, as a bit rate is felt: each quality step
// multiplies it by (8 / 0.05)^(1/99), about 1.053, and any ten steps by 1.67.
constexpr double kLowestBits = 0.05;
constexpr double kHighestBits = 8.0;

#if MOZARO_HAVE_OPENJPEG

// OpenJPEG's default wavelet levels (6 resolutions), fewer for a picture whose
// shorter side is too short for them: each level halves it, and the library refuses
// levels it would halve below one sample.
constexpr int kResolutions = 6;
// Tiles a file may cut its picture into: at most as many as tiles of 64 x 64 pixels
// from its corner would be. The library keeps a record of each tile from the header
// on, before any sample is read.
constexpr std::uint64_t kTileSide = 64;
// OpenJPEG's decoder at its peak: about 13 bytes a pixel (opj_decompress on a
// 4-megapixel file, 1 or 8 threads: its 32-bit samples and the tile's working copy);
// with our copy, a round figure above.
constexpr std::uint64_t kDecoderBytesPerPixel = 32;

std::uint32_t Big16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }
std::uint32_t Big32(const std::uint8_t* p) { return Big16(p) << 16 | Big16(p + 2); }

std::string SizeText(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// The codestream's first marker segments, start (SOC) and size (SIZ), read here before
// OpenJPEG sees the bytes, so that a file for another picture, or one that would make
// the library allocate for more than the expected picture, is refused first.
Status CheckHeader(const std::uint8_t* data, std::size_t size, std::uint32_t width, std::uint32_t height) {
    if (size >= 12 && Big32(data) == 0x0000000C && Big32(data + 4) == 0x6A502020)
        return Status::Error("JPEG 2000: a JP2 file, not a raw codestream");
    if (size < 4 || Big16(data) != 0xFF4F || Big16(data + 2) != 0xFF51)
        return Status::Error("JPEG 2000: not a JPEG 2000 codestream");
    constexpr std::size_t kFixed = 4 + 2 + 2 + 8 * 4 + 2;  // up to and with Csiz
    if (size < kFixed) return Status::Error("JPEG 2000: the file is cut short");
    const std::uint8_t* siz = data + 4;
    const std::uint32_t length = Big16(siz);
    const std::uint32_t imageRight = Big32(siz + 4);
    const std::uint32_t imageBottom = Big32(siz + 8);
    const std::uint32_t imageLeft = Big32(siz + 12);
    const std::uint32_t imageTop = Big32(siz + 16);
    const std::uint32_t tileWidth = Big32(siz + 20);
    const std::uint32_t tileHeight = Big32(siz + 24);
    const std::uint32_t tileLeft = Big32(siz + 28);
    const std::uint32_t tileTop = Big32(siz + 32);
    const std::uint32_t components = Big16(siz + 36);
    if (components != 3)
        return Status::Error("JPEG 2000: " + std::to_string(components) + " components, not 3 (red, green, blue)");
    if (length != 38 + 3 * components) return Status::Error("JPEG 2000: the size marker is damaged");
    if (size < 4 + length) return Status::Error("JPEG 2000: the file is cut short");
    if (imageLeft >= imageRight || imageTop >= imageBottom || tileWidth == 0 || tileHeight == 0 ||
        tileLeft > imageLeft || tileTop > imageTop)
        return Status::Error("JPEG 2000: the size marker is damaged");
    if (imageRight - imageLeft != width || imageBottom - imageTop != height)
        return Status::Error("JPEG 2000: the picture is " + SizeText(imageRight - imageLeft, imageBottom - imageTop) +
                             ", not " + SizeText(width, height));
    const std::uint64_t across = (static_cast<std::uint64_t>(imageRight) - tileLeft + tileWidth - 1) / tileWidth;
    const std::uint64_t down = (static_cast<std::uint64_t>(imageBottom) - tileTop + tileHeight - 1) / tileHeight;
    const std::uint64_t most = ((width + kTileSide - 1) / kTileSide) * ((height + kTileSide - 1) / kTileSide);
    if (across * down > most)
        return Status::Error("JPEG 2000: the picture is cut into " + std::to_string(across * down) +
                             " tiles, more than this codec reads");
    for (std::uint32_t c = 0; c < components; ++c) {
        const std::uint8_t* component = siz + 38 + 3 * c;
        if (component[0] != 7)
            return Status::Error("JPEG 2000: component " + std::to_string(c) + " has " +
                                 std::to_string((component[0] & 0x7F) + 1) + "-bit " +
                                 (component[0] & 0x80 ? "signed" : "unsigned") + " samples, not 8-bit unsigned");
        if (component[1] != 1 || component[2] != 1)
            return Status::Error("JPEG 2000: component " + std::to_string(c) + " is subsampled");
    }
    return Status();
}

// The first message the library reports, for the Status.
struct Messages {
    std::string error;
};
void OnError(const char* message, void* opaque) {
    auto& messages = *static_cast<Messages*>(opaque);
    if (!messages.error.empty()) return;
    messages.error = message;
    while (!messages.error.empty() && (messages.error.back() == '\n' || messages.error.back() == ' '))
        messages.error.pop_back();
}
void Ignore(const char*, void*) {}

Status LibraryFailed(const char* what, const Messages& messages) {
    return Status::Error(std::string("JPEG 2000: ") + what + (messages.error.empty() ? "" : ": " + messages.error));
}

// A stream over our memory: the coded file grows in a vector, a file to decode is read
// from the caller's bytes.
struct Memory {
    std::vector<std::uint8_t>* sink = nullptr;
    const std::uint8_t* source = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
};

OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T bytes, void* opaque) {
    auto& memory = *static_cast<Memory*>(opaque);
    if (memory.position >= memory.size) return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t n = std::min<std::size_t>(bytes, memory.size - memory.position);
    std::memcpy(buffer, memory.source + memory.position, n);
    memory.position += n;
    return n;
}

OPJ_SIZE_T WriteBytes(void* buffer, OPJ_SIZE_T bytes, void* opaque) {
    auto& memory = *static_cast<Memory*>(opaque);
    std::vector<std::uint8_t>& sink = *memory.sink;
    if (memory.position + bytes > sink.size()) sink.resize(memory.position + bytes);
    std::memcpy(sink.data() + memory.position, buffer, bytes);
    memory.position += bytes;
    return bytes;
}

std::size_t Limit(const Memory& memory) { return memory.sink != nullptr ? memory.sink->size() : memory.size; }

OPJ_OFF_T SkipBytes(OPJ_OFF_T bytes, void* opaque) {
    auto& memory = *static_cast<Memory*>(opaque);
    if (bytes < 0) {
        const auto back = static_cast<std::size_t>(-bytes);
        if (back > memory.position) return -1;
        memory.position -= back;
        return bytes;
    }
    // Writing may skip past the end (the gap is filled later); reading may not.
    const std::size_t limit = memory.sink != nullptr ? SIZE_MAX : memory.size;
    if (static_cast<std::uint64_t>(bytes) > limit - memory.position) return -1;
    memory.position += static_cast<std::size_t>(bytes);
    if (memory.sink != nullptr && memory.position > memory.sink->size()) memory.sink->resize(memory.position);
    return bytes;
}

OPJ_BOOL SeekBytes(OPJ_OFF_T position, void* opaque) {
    auto& memory = *static_cast<Memory*>(opaque);
    if (position < 0 || static_cast<std::uint64_t>(position) > Limit(memory)) return OPJ_FALSE;
    memory.position = static_cast<std::size_t>(position);
    return OPJ_TRUE;
}

struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

std::unique_ptr<opj_stream_t, StreamDeleter> MakeStream(Memory* memory, bool input) {
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(
        opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE));
    if (stream == nullptr) throw std::bad_alloc();
    opj_stream_set_user_data(stream.get(), memory, nullptr);
    if (input) {
        opj_stream_set_user_data_length(stream.get(), memory->size);
        opj_stream_set_read_function(stream.get(), ReadBytes);
    } else {
        opj_stream_set_write_function(stream.get(), WriteBytes);
    }
    opj_stream_set_skip_function(stream.get(), SkipBytes);
    opj_stream_set_seek_function(stream.get(), SeekBytes);
    return stream;
}

void Listen(opj_codec_t* codec, Messages* messages) {
    opj_set_error_handler(codec, OnError, messages);
    opj_set_warning_handler(codec, Ignore, nullptr);
    opj_set_info_handler(codec, Ignore, nullptr);
}

int Resolutions(std::int32_t width, std::int32_t height) {
    int resolutions = 1;
    while (resolutions < kResolutions && (std::min(width, height) >> resolutions) > 0) ++resolutions;
    return resolutions;
}

#endif

}  // namespace

bool J2kCodec::Available() { return MOZARO_HAVE_OPENJPEG != 0; }

std::unique_ptr<ReferenceCodec> J2kCodec::Create() { return std::make_unique<J2kCodec>(); }

double J2kCodec::BitsPerPixel(std::int32_t quality) {
    const double q = std::clamp(quality, 1, 100);
    return kLowestBits * std::pow(kHighestBits / kLowestBits, (q - 1.0) / 99.0);
}

double J2kCodec::Ratio(std::int32_t quality) { return 24.0 / BitsPerPixel(quality); }

std::string J2kCodec::Library() const {
#if MOZARO_HAVE_OPENJPEG
    return std::string("OpenJPEG ") + opj_version();
#else
    return "OpenJPEG (not available in this build)";
#endif
}

std::string J2kCodec::Settings() const {
    return "raw codestream, irreversible 9/7, colour transform, one layer, one tile, 64x64 code blocks, up to 6 "
           "resolutions; rate 0.05 * 160^((Q - 1) / 99) bits a pixel (0.05..8), ratio 24 / rate";
}

std::string J2kCodec::Knob(std::int32_t quality) const {
    char text[48];
    std::snprintf(text, sizeof text, "ratio %.2f (%.3f bpp)", Ratio(quality), BitsPerPixel(quality));
    return text;
}

Status J2kCodec::Encode(const PixelBuffer& picture, std::int32_t quality, int threads,
                        std::vector<std::uint8_t>* file) const {
#if MOZARO_HAVE_OPENJPEG
    if (Status refused = CheckEncodeArguments("JPEG 2000", picture, quality, threads, file); !refused.Ok())
        return refused;

    const auto width = static_cast<std::uint32_t>(picture.width);
    const auto height = static_cast<std::uint32_t>(picture.height);
    opj_image_cmptparm_t components[3];
    std::memset(components, 0, sizeof components);
    for (opj_image_cmptparm_t& c : components) {
        c.dx = c.dy = 1;
        c.w = width;
        c.h = height;
        c.prec = 8;
        c.sgnd = 0;
    }
    std::unique_ptr<opj_image_t, ImageDeleter> image(opj_image_create(3, components, OPJ_CLRSPC_SRGB));
    if (image == nullptr) throw std::bad_alloc();
    image->x0 = image->y0 = 0;
    image->x1 = width;
    image->y1 = height;
    // Components red, green, blue, each top row first.
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = picture.Pixel(0, picture.height - 1 - static_cast<std::int32_t>(y));
        for (std::uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image->comps[c].data[static_cast<std::size_t>(y) * width + x] = row[3 * x + 2 - c];
    }

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.irreversible = 1;
    parameters.tcp_mct = 1;
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = static_cast<float>(Ratio(quality));
    parameters.cp_disto_alloc = 1;
    parameters.numresolution = Resolutions(picture.width, picture.height);

    Messages messages;
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_compress(OPJ_CODEC_J2K));
    if (codec == nullptr) throw std::bad_alloc();
    Listen(codec.get(), &messages);
    if (!opj_setup_encoder(codec.get(), &parameters, image.get()))
        return LibraryFailed("OpenJPEG refused the settings", messages);
    // Measured: the same bytes for 1, 2 and 8 threads (the threads share the code
    // blocks, each coded alone); the thread test checks it.
    if (!opj_codec_set_threads(codec.get(), threads)) return LibraryFailed("OpenJPEG refused its threads", messages);
    file->clear();
    Memory memory;
    memory.sink = file;
    const auto stream = MakeStream(&memory, false);
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
        !opj_end_compress(codec.get(), stream.get())) {
        file->clear();
        return LibraryFailed("OpenJPEG cannot code the picture", messages);
    }
    return Status();
#else
    return BuiltWithout("JPEG 2000", "OpenJPEG", "libopenjp2-7-dev", picture, quality, threads, file);
#endif
}

Status J2kCodec::Decode(const std::uint8_t* data, std::size_t size, int threads, const PixelBuffer& out) const {
#if MOZARO_HAVE_OPENJPEG
    if (Status refused = CheckDecodeArguments("JPEG 2000", data, size, threads, out); !refused.Ok()) return refused;
    const auto width = static_cast<std::uint32_t>(out.width);
    const auto height = static_cast<std::uint32_t>(out.height);
    if (Status header = CheckHeader(data, size, width, height); !header.Ok()) return header;
    const std::uint64_t stacks = static_cast<std::uint64_t>(threads) * MemoryRoom::StackBytes();
    if (static_cast<std::uint64_t>(width) * height * kDecoderBytesPerPixel > MemoryRoom::Room(stacks))
        return Status::Error("JPEG 2000: picture too large for memory");

    Messages messages;
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(OPJ_CODEC_J2K));
    if (codec == nullptr) throw std::bad_alloc();
    Listen(codec.get(), &messages);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters)) return LibraryFailed("OpenJPEG refused the settings", messages);
    // A cut-short or damaged stream fails instead of giving the samples it reached.
    opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE);
    if (!opj_codec_set_threads(codec.get(), threads)) return LibraryFailed("OpenJPEG refused its threads", messages);

    Memory memory;
    memory.source = data;
    memory.size = size;
    const auto stream = MakeStream(&memory, true);
    opj_image_t* read = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &read)) {
        opj_image_destroy(read);
        return LibraryFailed("the header is damaged", messages);
    }
    std::unique_ptr<opj_image_t, ImageDeleter> image(read);
    // The library's reading of the header, as checked above.
    if (image->numcomps != 3 || image->x1 - image->x0 != width || image->y1 - image->y0 != height)
        return Status::Error("JPEG 2000: the header is damaged");
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return LibraryFailed("the file is damaged", messages);
    for (std::uint32_t c = 0; c < 3; ++c) {
        const opj_image_comp_t& component = image->comps[c];
        if (component.w != width || component.h != height || component.dx != 1 || component.dy != 1 ||
            component.prec != 8 || component.sgnd != 0 || component.factor != 0 || component.data == nullptr)
            return Status::Error("JPEG 2000: the decoded component " + std::to_string(c) + " differs from the header");
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = out.Pixel(0, out.height - 1 - static_cast<std::int32_t>(y));
        for (std::uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                // The library clips the inverse wavelet's output to the samples' range;
                // clamped again here, as the bytes are outside input.
                const OPJ_INT32 v = image->comps[c].data[static_cast<std::size_t>(y) * width + x];
                row[3 * x + 2 - c] = static_cast<std::uint8_t>(std::clamp<OPJ_INT32>(v, 0, 255));
            }
    }
    return Status();
#else
    return BuiltWithout("JPEG 2000", "OpenJPEG", "libopenjp2-7-dev", data, size, threads, out);
#endif
}
