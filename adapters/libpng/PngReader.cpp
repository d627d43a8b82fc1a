#include "adapters/libpng/PngReader.h"

#include <cstring>

#include "platform/bitmap/ByteSource.h"

#ifdef MOZARO_HAVE_LIBPNG
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <new>
#endif

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

#ifdef MOZARO_HAVE_LIBPNG

// The same limits as the BMP reader's: each side up to 2^20 pixels and the 24-bit pixel
// memory up to 2 GiB, so that every size below stays well inside 64-bit arithmetic.
constexpr std::uint32_t kMaxSide = std::uint32_t{1} << 20;
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{1} << 31;
// What libpng may allocate for one ancillary chunk and how many it may keep. Every
// chunk but the header, palette, tRNS and pixels is skipped unread (nothing is
// allocated for it), so these only bound what a future libpng might keep.
constexpr png_alloc_size_t kChunkBytes = png_alloc_size_t{64} << 20;
constexpr png_uint_32 kChunkCount = 16;

// Everything a decode needs across libpng's error jump: the jump unwinds nothing, so
// whatever owns memory lives here and is freed by the destructor, after the jump.
struct Decoder {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ByteSource* source = nullptr;
    std::uint64_t offset = 0;
    std::unique_ptr<png_bytep[]> rows;
    // libpng's message, or ours; a fixed array, since the error handler must not throw.
    char message[200] = {};
    bool own = false;  // the message is ours, not libpng's

    ~Decoder() { png_destroy_read_struct(&png, &info, nullptr); }

    void Fail(const char* text) {
        std::snprintf(message, sizeof message, "%s", text);
        own = true;
    }
};

void OnError(png_structp png, png_const_charp text) {
    auto* d = static_cast<Decoder*>(png_get_error_ptr(png));
    if (!d->own) std::snprintf(d->message, sizeof d->message, "%s", text);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep data, std::size_t count) {
    auto* d = static_cast<Decoder*>(png_get_io_ptr(png));
    if (!d->source->ReadAt(d->offset, data, count)) {
        d->Fail("truncated file");
        png_error(png, "truncated file");
    }
    d->offset += count;
}

// The decode between setjmp and the last libpng call. Nothing declared here has a
// destructor, and nothing set after setjmp is read after the jump but what `d` and
// `out` hold.
bool Run(Decoder& d, const MemoryRoom::PictureFits& fits, PngReader::Result& out) {
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_set_user_limits(d.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);  // checked below, with our reasons
    png_set_chunk_malloc_max(d.png, kChunkBytes);
    png_set_chunk_cache_max(d.png, kChunkCount);
    png_set_keep_unknown_chunks(d.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_fn(d.png, &d, OnRead);
    png_read_info(d.png, d.info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    int interlace = 0;
    png_get_IHDR(d.png, d.info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        PixelBuffer::StrideFor(static_cast<std::int32_t>(width)) * height > kMaxPixelBytes) {
        d.Fail("picture too large");
        return false;
    }
    const auto w = static_cast<std::int32_t>(width);
    const auto h = static_cast<std::int32_t>(height);
    if (fits ? !fits(w, h) : !MemoryRoom::PixelsFit(w, h)) {
        d.Fail("picture too large for memory");
        return false;
    }
    out.alphaDropped = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(d.png, d.info, PNG_INFO_tRNS) != 0;
    out.sixteenBit = depth == 16;

    // To 8-bit blue, green, red: palettes looked up, grey of 1, 2 or 4 bits scaled to
    // 0..255 and repeated, alpha (a tRNS chunk's too) stripped. png_set_scale_16 rounds
    // exactly as (v * 255 + 32767) / 65535 for every 16-bit v (the tests check all of
    // them); png_set_strip_16 would truncate instead.
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(d.png);
    if ((colour & PNG_COLOR_MASK_COLOR) == 0) {
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(d.png);
        png_set_gray_to_rgb(d.png);
    }
    if (depth == 16) png_set_scale_16(d.png);
    png_set_strip_alpha(d.png);
    png_set_bgr(d.png);
    png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);
    if (png_get_rowbytes(d.png, d.info) != static_cast<std::size_t>(width) * 3) {
        d.Fail("unexpected row layout");
        return false;
    }

    out.bitmap = Bitmap::Create(w, h);
    d.rows.reset(new (std::nothrow) png_bytep[height]);
    if (!out.bitmap || !d.rows) {
        d.Fail("picture too large for memory");
        return false;
    }
    // libpng writes the file's rows top first; memory row 0 is the bottom one.
    const PixelBuffer& px = out.bitmap->Pixels();
    for (std::int32_t y = 0; y < h; ++y) d.rows[static_cast<std::size_t>(y)] = px.Pixel(0, h - 1 - y);
    png_read_image(d.png, d.rows.get());
    // The chunks after the pixels (IEND among them) are not read: the picture is whole.
    return true;
}

PngReader::Result DecodeSource(ByteSource& source, const MemoryRoom::PictureFits& fits) {
    PngReader::Result result;
    std::uint8_t head[sizeof kSignature] = {};
    if (!source.ReadAt(0, head, sizeof head) || !PngReader::Signature(head, sizeof head)) {
        result.status = Status::Error("not a PNG file");
        return result;
    }
    Decoder d;
    d.source = &source;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, OnError, OnWarning);
    if (d.png != nullptr) d.info = png_create_info_struct(d.png);
    if (d.png == nullptr || d.info == nullptr) {
        result.status = Status::Error("out of memory");
        return result;
    }
    if (!Run(d, fits, result)) {
        result.bitmap.reset();
        result.status = Status::Error(d.own ? std::string(d.message) : "damaged PNG file: " + std::string(d.message));
    }
    return result;
}

#else

PngReader::Result DecodeSource(ByteSource&, const MemoryRoom::PictureFits&) {
    PngReader::Result result;
    result.status = Status::Error("PNG files are not available in this build (libpng was not found)");
    return result;
}

#endif

}  // namespace

bool PngReader::Available() {
#ifdef MOZARO_HAVE_LIBPNG
    return true;
#else
    return false;
#endif
}

bool PngReader::Signature(const std::uint8_t* data, std::size_t size) {
    return data != nullptr && size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

PngReader::Result PngReader::LoadFile(const std::string& path, const MemoryRoom::PictureFits& fits) {
    ByteSource source;
    if (Status opened = source.OpenFile(path); !opened.Ok()) {
        Result result;
        result.status = std::move(opened);
        return result;
    }
    return DecodeSource(source, fits);
}

PngReader::Result PngReader::Decode(const std::uint8_t* data, std::size_t size, const MemoryRoom::PictureFits& fits) {
    if (data == nullptr) size = 0;
    ByteSource source(data, size);
    return DecodeSource(source, fits);
}
