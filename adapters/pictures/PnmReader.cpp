/*
 * Decodes a P5 or P6 picture into a 24-bit bitmap. LoadFile and Decode each wrap their input in a
 * ByteSource and share DecodeSource, which has ParseHeader check the header, then checks the
 * raster's length and the memory, and only then allocates and converts the rows chunk by chunk.
 * The order matters: later steps divide, narrow and index by values that earlier ones have
 * bounded. The result receives its bitmap in the last step, so each failure leaves it null with
 * the reason in `status`.
 */
#include "adapters/pictures/PnmReader.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/bitmap/ByteSource.h"

namespace {

// The same limits as the other readers': each side up to 2^20 pixels, the 24-bit
// pixel memory up to 2 GiB.
constexpr std::uint64_t kMaxSide = std::uint64_t{1} << 20;
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{1} << 31;
// The header, comments included, must end within this many bytes.
constexpr std::size_t kHeaderBytes = 4096;
// Pixel data is read about this many bytes at a time.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// A fixed set, independent of the locale, unlike isspace.
bool Space(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The fields are 64 bits wide so that oversized values can be compared with the limits before
// DecodeSource narrows them.
struct Header {
    std::uint64_t width = 0, height = 0, maxval = 0;
    int channels = 0;
    // Offset of the first sample from the start of the source; ParseHeader keeps it at or below
    // the source's size, so subtracting it from the size cannot wrap.
    std::size_t rasterStart = 0;
};

// Reads one decimal field after whitespace and comments; false, with a reason, when it
// is missing, not a number, or larger than `limit`.
bool Field(const std::uint8_t* h, std::size_t size, std::size_t& at, std::uint64_t limit, std::uint64_t& value,
           const char* name, Status& why) {
    while (at < size && (Space(h[at]) || h[at] == '#')) {
        // The comment's line end is left for the outer loop to skip as whitespace. A comment may
        // also touch the number before it: "640#x", a line end and "480" read as 640 and 480.
        if (h[at] == '#') {
            while (at < size && h[at] != '\n' && h[at] != '\r') ++at;
        } else {
            ++at;
        }
    }
    if (at == size) {
        // A full buffer means the header ran past the limit; a shorter one means the source itself
        // ended.
        why = Status::Error(size == kHeaderBytes ? "PPM header too long" : "truncated header");
        return false;
    }
    if (h[at] < '0' || h[at] > '9') {
        why = Status::Error(std::string("bad ") + name + " in the PPM header");
        return false;
    }
    value = 0;
    while (at < size && h[at] >= '0' && h[at] <= '9') {
        value = value * 10 + static_cast<std::uint64_t>(h[at] - '0');
        // Tested after each digit, so the value cannot overflow however long the number is. With
        // limit 65535, "99999999" stops at 99999.
        if (value > limit) {
            why = Status::Error(std::string(name) + " out of range in the PPM header");
            return false;
        }
        ++at;
    }
    // A number that touches the end of the buffer may be cut short, so it is refused. This also
    // guarantees that h[at] is readable after a successful return.
    if (at == size) {
        why = Status::Error(size == kHeaderBytes ? "PPM header too long" : "truncated header");
        return false;
    }
    return true;
}

Status ParseHeader(ByteSource& source, Header& header) {
    std::uint8_t h[kHeaderBytes];
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(source.Size(), kHeaderBytes));
    if (!source.ReadAt(0, h, size)) return Status::Error("cannot read file");
    // Success means at least 3 bytes, so h[1] is valid and the fields can start at index 2.
    if (!PnmReader::Signature(h, size)) return Status::Error("not a PPM or PGM file");
    header.channels = h[1] == '6' ? 3 : 1;
    std::size_t at = 2;
    Status why;
    // The sides' own limit is checked below with its reason; this one only keeps the
    // arithmetic small.
    if (!Field(h, size, at, std::uint64_t{1} << 40, header.width, "width", why) ||
        !Field(h, size, at, std::uint64_t{1} << 40, header.height, "height", why) ||
        !Field(h, size, at, 65535, header.maxval, "maxval", why))
        return why;
    // A '#' is refused here, though it is accepted straight after the width or height.
    if (!Space(h[at])) return Status::Error("bad maxval in the PPM header");
    // Exactly one whitespace byte ends the header; the next may be a pixel's.
    header.rasterStart = at + 1;
    // Field checks only the upper limit. A zero width would make the row size zero, and
    // DecodeSource divides by it.
    if (header.width == 0 || header.height == 0) return Status::Error("empty picture");
    // The scale table divides by maxval.
    if (header.maxval == 0) return Status::Error("maxval out of range in the PPM header");
    // The sides are tested first, so the cast and the product stay in range. Both tests are
    // needed: 30000 x 30000 passes the first, but its rows of 90000 bytes come to 2.7 billion,
    // above 2^31.
    if (header.width > kMaxSide || header.height > kMaxSide ||
        PixelBuffer::StrideFor(static_cast<std::int32_t>(header.width)) * header.height > kMaxPixelBytes)
        return Status::Error("picture too large");
    return {};
}

PnmReader::Result DecodeSource(ByteSource& source, const MemoryRoom::PictureFits& fits) {
    PnmReader::Result result;
    Header header;
    if (result.status = ParseHeader(source, header); !result.status.Ok()) return result;
    const auto w = static_cast<std::int32_t>(header.width);
    const auto h = static_cast<std::int32_t>(header.height);
    const std::size_t sampleBytes = header.maxval > 255 ? 2 : 1;
    // Size of a row in the file, with no padding: 640 colour pixels at maxval 65535 take 640 * 3 *
    // 2 = 3840 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(w) * header.channels * sampleBytes;
    // Every row must be in the file before anything is allocated (a few bytes cannot
    // declare a large picture).
    if ((source.Size() - header.rasterStart) / rowBytes < static_cast<std::uint64_t>(h)) {
        result.status = Status::Error("truncated pixel data");
        return result;
    }
    // A given `fits` replaces the default check; the two are not combined.
    if (fits ? !fits(w, h) : !MemoryRoom::PixelsFit(w, h)) {
        result.status = Status::Error("picture too large for memory");
        return result;
    }
    result.sixteenBit = sampleBytes == 2;
    std::unique_ptr<Bitmap> bitmap = Bitmap::Create(w, h);
    // Each possible sample to its 8-bit value; a sample above maxval is refused.
    std::vector<std::uint8_t> scale;
    std::vector<std::uint8_t> chunk;
    // Whole rows only, so no sample straddles two reads: rows of 3840 bytes give 273 a chunk. A
    // row longer than a chunk would give 0, hence the minimum of 1.
    const std::size_t rowsPerChunk = std::max<std::size_t>(1, kChunkBytes / rowBytes);
    try {
        scale.resize(static_cast<std::size_t>(header.maxval) + 1);
        chunk.resize(rowsPerChunk * rowBytes);
    } catch (const std::bad_alloc&) {
        // Dropping the bitmap lets the one test below report this failure and a failed Create
        // alike.
        bitmap.reset();
    }
    if (!bitmap) {
        result.status = Status::Error("picture too large for memory");
        return result;
    }
    // With maxval 100, sample 50 becomes (12750 + 50) / 100 = 128 and sample 100 becomes 255.
    for (std::uint64_t v = 0; v <= header.maxval; ++v)
        scale[v] = static_cast<std::uint8_t>((v * 255 + header.maxval / 2) / header.maxval);
    const PixelBuffer& px = bitmap->Pixels();
    std::uint64_t offset = header.rasterStart;
    // `y` is advanced by the inner loop, one for each row converted. At 273 rows a chunk, a height
    // of 480 takes reads of 273 and 207 rows.
    for (std::int32_t y = 0; y < h;) {
        const std::int32_t rows = static_cast<std::int32_t>(std::min<std::size_t>(rowsPerChunk, static_cast<std::size_t>(h - y)));
        if (!source.ReadAt(offset, chunk.data(), static_cast<std::size_t>(rows) * rowBytes)) {
            result.status = Status::Error("cannot read file");
            return result;
        }
        offset += static_cast<std::uint64_t>(rows) * rowBytes;
        for (std::int32_t r = 0; r < rows; ++r, ++y) {
            const std::uint8_t* in = chunk.data() + static_cast<std::size_t>(r) * rowBytes;
            std::uint8_t* out = px.Pixel(0, h - 1 - y);  // the file's first row is the top one
            for (std::int32_t x = 0; x < w; ++x, out += 3) {
                std::uint32_t s[3] = {0, 0, 0};
                for (int c = 0; c < header.channels; ++c, in += sampleBytes)
                    s[c] = sampleBytes == 2 ? static_cast<std::uint32_t>(in[0] << 8 | in[1]) : in[0];
                if (header.channels == 1) s[1] = s[2] = s[0];
                // This also guards the table, which has just maxval + 1 entries. One bad sample
                // fails the whole picture, and the rows already converted go with the local
                // bitmap.
                if (s[0] > header.maxval || s[1] > header.maxval || s[2] > header.maxval) {
                    result.status = Status::Error("sample above maxval");
                    return result;
                }
                // `s` holds red, green, blue in file order; the pixel memory takes blue first.
                out[0] = scale[s[2]];
                out[1] = scale[s[1]];
                out[2] = scale[s[0]];
            }
        }
    }
    result.bitmap = std::move(bitmap);
    return result;
}

}  // namespace

// The third byte must be whitespace or the start of a comment, so text such as "P50" does not
// match.
bool PnmReader::Signature(const std::uint8_t* data, std::size_t size) {
    return data != nullptr && size >= 3 && data[0] == 'P' && (data[1] == '5' || data[1] == '6') &&
           (Space(data[2]) || data[2] == '#');
}

PnmReader::Result PnmReader::LoadFile(const std::string& path, const MemoryRoom::PictureFits& fits) {
    ByteSource source;
    if (Status opened = source.OpenFile(path); !opened.Ok()) {
        Result result;
        result.status = std::move(opened);
        return result;
    }
    return DecodeSource(source, fits);
}

PnmReader::Result PnmReader::Decode(const std::uint8_t* data, std::size_t size, const MemoryRoom::PictureFits& fits) {
    // Keeps the source from being given a null pointer with a non-zero length.
    if (data == nullptr) size = 0;
    ByteSource source(data, size);
    return DecodeSource(source, fits);
}
