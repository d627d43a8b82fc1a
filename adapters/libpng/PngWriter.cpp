#include "adapters/libpng/PngWriter.h"

#include "core/OutputFile.h"

#ifdef MOZARO_HAVE_LIBPNG
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#endif

namespace {

// Where the encoded bytes go, a piece at a time.
struct Sink {
    Status (*write)(void* context, const std::uint8_t* data, std::size_t count);
    void* context;
};

Status CheckPixels(const PixelBuffer& pixels) {
    if (pixels.base == nullptr || pixels.width <= 0 || pixels.height <= 0 ||
        pixels.stride < static_cast<std::size_t>(pixels.width) * 3)
        return Status::Error("no picture to save");
    return {};
}

#ifdef MOZARO_HAVE_LIBPNG

constexpr std::size_t kPieceBytes = std::size_t{1} << 16;

// What an encode needs across libpng's error jump (see PngReader.cpp): owned memory
// lives here and is freed by the destructor, after the jump.
struct Encoder {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Sink sink{};
    std::unique_ptr<std::uint8_t[]> piece;
    std::size_t used = 0;
    Status failure;  // the sink's, when it failed
    char message[200] = {};

    ~Encoder() { png_destroy_write_struct(&png, &info); }

    // Hands the piece to the sink; false after a failure. Never throws: it runs inside
    // libpng's calls.
    bool Flush() noexcept {
        if (used == 0) return true;
        try {
            failure = sink.write(sink.context, piece.get(), used);
        } catch (...) {
            failure = Status::Error("out of memory");
        }
        used = 0;
        return failure.Ok();
    }
};

void OnError(png_structp png, png_const_charp text) {
    auto* e = static_cast<Encoder*>(png_get_error_ptr(png));
    std::snprintf(e->message, sizeof e->message, "%s", text);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, std::size_t count) {
    auto* e = static_cast<Encoder*>(png_get_io_ptr(png));
    while (count > 0) {
        if (e->used == kPieceBytes && !e->Flush()) png_error(png, "write failed");
        const std::size_t n = std::min(count, kPieceBytes - e->used);
        std::memcpy(e->piece.get() + e->used, data, n);
        e->used += n;
        data += n;
        count -= n;
    }
}

void OnFlush(png_structp) {}

// The encode between setjmp and the last libpng call; as in PngReader.cpp nothing
// here has a destructor.
bool Run(Encoder& e, const PixelBuffer& pixels) {
    if (setjmp(png_jmpbuf(e.png))) return false;
    png_set_user_limits(e.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_write_fn(e.png, &e, OnWrite, OnFlush);
    png_set_IHDR(e.png, e.info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 3 rather than zlib's default 6: a few per cent larger files for a
    // fraction of the time on photographs (bench/README.md); named, so that the
    // bytes do not follow libpng's default.
    png_set_compression_level(e.png, 3);
    png_write_info(e.png, e.info);
    png_set_bgr(e.png);
    // The file's first row is the picture's top one, memory row height - 1. libpng
    // copies each row before filtering it, so the pixel memory is only read.
    for (std::int32_t y = pixels.height - 1; y >= 0; --y) png_write_row(e.png, pixels.Pixel(0, y));
    png_write_end(e.png, nullptr);
    return true;
}

Status EncodeTo(const PixelBuffer& pixels, Sink sink) {
    if (Status checked = CheckPixels(pixels); !checked.Ok()) return checked;
    Encoder e;
    e.sink = sink;
    e.piece.reset(new (std::nothrow) std::uint8_t[kPieceBytes]);
    e.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &e, OnError, OnWarning);
    if (e.png != nullptr) e.info = png_create_info_struct(e.png);
    if (!e.piece || e.png == nullptr || e.info == nullptr) return Status::Error("out of memory");
    if (!Run(e, pixels)) return e.failure.Ok() ? Status::Error(std::string("cannot write PNG: ") + e.message) : e.failure;
    if (!e.Flush()) return e.failure;
    return {};
}

#else

Status EncodeTo(const PixelBuffer& pixels, Sink) {
    if (Status checked = CheckPixels(pixels); !checked.Ok()) return checked;
    return Status::Error("PNG files are not available in this build (libpng was not found)");
}

#endif

}  // namespace

bool PngWriter::Available() {
#ifdef MOZARO_HAVE_LIBPNG
    return true;
#else
    return false;
#endif
}

Status PngWriter::Encode(const PixelBuffer& pixels, std::vector<std::uint8_t>* file) {
    file->clear();
    const Sink sink{[](void* context, const std::uint8_t* data, std::size_t count) {
                        auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
                        bytes->insert(bytes->end(), data, data + count);
                        return Status();
                    },
                    file};
    return EncodeTo(pixels, sink);
}

Status PngWriter::SaveFile(const std::string& path, const PixelBuffer& pixels) {
    if (Status checked = CheckPixels(pixels); !checked.Ok()) return checked;
    if (!Available()) return EncodeTo(pixels, Sink{});
    OutputFile file;
    if (Status opened = file.Open(path); !opened.Ok()) return opened;
    const Sink sink{[](void* context, const std::uint8_t* data, std::size_t count) {
                        return static_cast<OutputFile*>(context)->Write(data, count);
                    },
                    &file};
    if (Status encoded = EncodeTo(pixels, sink); !encoded.Ok()) return encoded;
    return file.Commit();
}
