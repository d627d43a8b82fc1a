#include "platform/bitmap/BmpReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "platform/bitmap/ByteSource.h"

// The decoder works in two strict phases. ParseHeader reads at most the first 154
// bytes and the palette, checks every field and fills one BmpInfo, in four steps:
// read the information header, choose the coding, read masks and palette, check the
// pixel data. Nothing is allocated before it has agreed. The decoding functions then
// trust BmpInfo and only ever read ranges that ParseHeader proved to lie inside the
// source; they share no code with the header steps.

namespace {

// Size limits. Each side may be up to 2^20 pixels and the 24-bit pixel memory up to
// 2 GiB (about 715 megapixels), which leaves room for panoramas and 200-megapixel
// pictures while keeping every size below comfortably inside 64-bit arithmetic.
constexpr std::int64_t kMaxSide = std::int64_t{1} << 20;
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{1} << 31;

// File header (14) + the largest info header (124) + the 16 bytes of masks that may
// follow a 40-byte header.
constexpr std::size_t kHeaderBytes = 14 + 124 + 16;

// Converted formats are read this many bytes of file rows at a time.
constexpr std::uint64_t kChunkBytes = std::uint64_t{1} << 20;

enum class Coding { Rgb, Bitfields, Rle8, Rle4, Rle24 };

struct BmpInfo {
    std::uint64_t fileSize = 0;
    std::uint64_t pixelOffset = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // positive; topDown tells the row order
    bool topDown = false;
    unsigned bitCount = 0;
    Coding coding = Coding::Rgb;
    std::uint32_t masks[3] = {};        // red, green, blue (16 and 32 bits per pixel)
    std::uint8_t palette[256][3] = {};  // blue, green, red; entries not in the file stay black
    std::uint64_t rowBytes = 0;         // one uncompressed file row, padding included
};

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool ValidHeaderSize(std::uint32_t size)
{
    switch (size) {
    case 12:   // OS/2 1.x BITMAPCOREHEADER
    case 16:   // OS/2 2.x header cut to its first fields
    case 40:   // BITMAPINFOHEADER (or an OS/2 2.x header of the same length)
    case 52:   // V2: with RGB masks
    case 56:   // V3: with RGBA masks
    case 64:   // OS/2 2.x full header
    case 108:  // V4
    case 124:  // V5
        return true;
    default: return false;
    }
}

// A bit-field mask must be one unbroken run of bits inside the pixel.
bool ValidMask(std::uint32_t mask, unsigned bitCount)
{
    if (mask == 0) {
        return true;  // the channel is simply absent (reads as 0)
    }
    if (bitCount == 16 && mask > 0xFFFF) {
        return false;
    }
    const std::uint32_t run = mask >> std::countr_zero(mask);
    return (run & (run + 1)) == 0;  // wraps to 0 for a full 32-bit run, which is fine
}

// ---- header parsing ------------------------------------------------------------------

// The raw fields of the file and information headers, as ReadInfoHeader finds them
// and before the later steps have judged them.
struct HeaderFields {
    std::uint8_t head[kHeaderBytes] = {};
    std::size_t headLength = 0;
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    unsigned planes = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::uint64_t paletteOffset = 0;  // where the masks or the palette start
    unsigned paletteEntrySize = 4;
    unsigned maskBytes = 0;  // masks stored after a 40-byte header
    bool os2 = false;

    const std::uint8_t* Info() const { return head + 14; }
};

// Reads the file header and the information header of whichever of its lengths the
// file has.
Status ReadInfoHeader(ByteSource& source, HeaderFields& f, BmpInfo& info)
{
    info.fileSize = source.Size();
    f.headLength = static_cast<std::size_t>(std::min<std::uint64_t>(info.fileSize, kHeaderBytes));
    if (!source.ReadAt(0, f.head, f.headLength)) {
        return Status::Error("cannot read file");
    }
    if (f.headLength < 2 || f.head[0] != 'B' || f.head[1] != 'M') {
        return Status::Error("not a BMP file");
    }
    if (f.headLength < 18) {
        return Status::Error("bad header");
    }
    info.pixelOffset = U32(f.head + 10);
    f.headerSize = U32(f.head + 14);
    if (!ValidHeaderSize(f.headerSize) || f.headLength < 14 + f.headerSize) {
        return Status::Error("bad header");
    }
    const std::uint8_t* h = f.Info();
    f.paletteOffset = 14 + f.headerSize;
    if (f.headerSize == 12) {
        f.width = U16(h + 4);
        f.height = U16(h + 6);  // unsigned here: OS/2 1.x files are always bottom-up
        f.planes = U16(h + 8);
        info.bitCount = U16(h + 10);
        f.paletteEntrySize = 3;
    } else {
        f.width = static_cast<std::int32_t>(U32(h + 4));
        f.height = static_cast<std::int32_t>(U32(h + 8));
        f.planes = U16(h + 12);
        info.bitCount = U16(h + 14);
        if (f.headerSize >= 40) {
            f.compression = U32(h + 16);
            f.colorsUsed = U32(h + 32);
        }
    }
    // Header sizes 16 and 64 only occur in OS/2 2.x files, where compression codes 3
    // and 4 mean Huffman 1D and RLE24 instead of bit fields and JPEG.
    f.os2 = f.headerSize == 16 || f.headerSize == 64;
    return {};
}

// Chooses the coding from the compression code and checks that it fits the bit
// depth, then checks the picture's size and row order.
Status ChooseCoding(HeaderFields& f, BmpInfo& info)
{
    switch (f.compression) {
    case 0: info.coding = Coding::Rgb; break;
    case 1: info.coding = Coding::Rle8; break;
    case 2: info.coding = Coding::Rle4; break;
    case 3:
        if (f.os2) {
            return Status::Error("unsupported compression");
        }
        info.coding = Coding::Bitfields;
        f.maskBytes = f.headerSize == 40 ? 12 : 0;
        break;
    case 4:
        if (!f.os2) {
            return Status::Error("unsupported compression");  // embedded JPEG
        }
        info.coding = Coding::Rle24;
        break;
    case 6:  // bit fields with an alpha mask, which we ignore
        info.coding = Coding::Bitfields;
        f.maskBytes = f.headerSize == 40 ? 16 : 0;
        break;
    default:  // 5 is embedded PNG
        return Status::Error("unsupported compression");
    }

    switch (info.bitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return Status::Error("unsupported bit depth");
    }
    const bool codingFitsDepth = (info.coding == Coding::Rgb) || (info.coding == Coding::Rle8 && info.bitCount == 8) ||
                                 (info.coding == Coding::Rle4 && info.bitCount == 4) ||
                                 (info.coding == Coding::Rle24 && info.bitCount == 24) ||
                                 (info.coding == Coding::Bitfields && (info.bitCount == 16 || info.bitCount == 32));
    if (!codingFitsDepth || f.planes != 1) {
        return Status::Error("bad header");
    }

    std::int64_t height = f.height;
    if (height < 0) {
        info.topDown = true;
        height = -height;  // int64, so -INT32_MIN is fine
    }
    if (f.width <= 0 || height == 0) {
        return Status::Error("bad picture size");
    }
    if (info.topDown && info.coding != Coding::Rgb && info.coding != Coding::Bitfields) {
        return Status::Error("bad header");  // compressed files are bottom-up by definition
    }
    if (f.width > kMaxSide || height > kMaxSide) {
        return Status::Error("picture too large");
    }
    info.width = static_cast<std::int32_t>(f.width);
    info.height = static_cast<std::int32_t>(height);
    return {};
}

// Reads the channel masks (or takes the default ones of the depth) and the palette
// that lies between the headers and the pixels.
Status ReadMasksAndPalette(ByteSource& source, HeaderFields& f, BmpInfo& info)
{
    if (info.coding == Coding::Bitfields) {
        if (f.headLength < 14 + f.headerSize + f.maskBytes) {
            return Status::Error("bad header");
        }
        // The masks sit at the same place whether they end a 40-byte header or belong
        // to a longer one.
        const std::uint8_t* m = f.Info() + 40;
        for (int c = 0; c < 3; ++c) {
            info.masks[c] = U32(m + 4 * c);
            if (!ValidMask(info.masks[c], info.bitCount)) {
                return Status::Error("bad bit fields");
            }
        }
        f.paletteOffset += f.maskBytes;
    } else if (info.bitCount == 16) {
        info.masks[0] = 0x7C00;  // the default 16-bit layout is 5-5-5
        info.masks[1] = 0x03E0;
        info.masks[2] = 0x001F;
    } else if (info.bitCount == 32) {
        info.masks[0] = 0x00FF0000;
        info.masks[1] = 0x0000FF00;
        info.masks[2] = 0x000000FF;
    }

    if (info.pixelOffset < f.paletteOffset) {
        return Status::Error("bad header");
    }
    if (info.bitCount <= 8) {
        // The palette lies between the headers and the pixels. Without a declared count
        // it holds what fits there (OS/2 1.x files have no count at all); a declared
        // count must fit. Only the first 2^bitCount entries can ever be addressed.
        const std::uint64_t paletteEnd = std::min(info.pixelOffset, info.fileSize);
        const std::uint64_t room = (paletteEnd - std::min(paletteEnd, f.paletteOffset)) / f.paletteEntrySize;
        const std::uint64_t addressable = std::uint64_t{1} << info.bitCount;
        if (f.colorsUsed > room) {
            return Status::Error("bad palette");
        }
        const std::uint64_t entries = std::min(f.colorsUsed != 0 ? f.colorsUsed : room, addressable);
        if (entries == 0) {
            return Status::Error("bad palette");
        }
        std::uint8_t raw[256 * 4];
        if (!source.ReadAt(f.paletteOffset, raw, static_cast<std::size_t>(entries * f.paletteEntrySize))) {
            return Status::Error("cannot read file");
        }
        for (std::uint64_t i = 0; i < entries; ++i) {
            std::memcpy(info.palette[i], raw + i * f.paletteEntrySize, 3);
        }
    }
    return {};
}

// Checks that the pixel data starts inside the file, that uncompressed rows are all
// there, and that the 24-bit pixel memory stays within its limit.
Status CheckPixelData(BmpInfo& info)
{
    // Rows are padded to whole 32-bit words in the file.
    info.rowBytes = (static_cast<std::uint64_t>(info.width) * info.bitCount + 31) / 32 * 4;
    if (info.pixelOffset >= info.fileSize) {
        return Status::Error("truncated pixel data");
    }
    if (info.coding == Coding::Rgb || info.coding == Coding::Bitfields) {
        // Only the last row may lack its padding.
        const std::uint64_t lastRow = (static_cast<std::uint64_t>(info.width) * info.bitCount + 7) / 8;
        const std::uint64_t needed = (static_cast<std::uint64_t>(info.height) - 1) * info.rowBytes + lastRow;
        if (info.fileSize - info.pixelOffset < needed) {
            return Status::Error("truncated pixel data");
        }
    }
    if (PixelBuffer::StrideFor(info.width) * static_cast<std::uint64_t>(info.height) > kMaxPixelBytes) {
        return Status::Error("picture too large");
    }
    return {};
}

// The four steps in order, over one BmpInfo; the first refusal ends the parse.
Status ParseHeader(ByteSource& source, BmpInfo& info)
{
    HeaderFields fields;
    Status status = ReadInfoHeader(source, fields, info);
    if (status.Ok()) {
        status = ChooseCoding(fields, info);
    }
    if (status.Ok()) {
        status = ReadMasksAndPalette(source, fields, info);
    }
    if (status.Ok()) {
        status = CheckPixelData(info);
    }
    return status;
}

// ---- uncompressed rows -------------------------------------------------------------

// Exact scaling of an n-bit channel to 8 bits: value * 255 / (2^n - 1), rounded to
// nearest, so a 5-bit 31 becomes 255 rather than the 248 of a plain shift. The
// denominator is odd and the numerator even, so a tie never occurs.
struct Channel {
    unsigned shift = 0;
    std::uint32_t max = 0;         // 2^n - 1; 0 for an absent channel
    std::uint8_t table[256] = {};  // used when n <= 8

    explicit Channel(std::uint32_t mask)
    {
        if (mask == 0) {
            return;
        }
        shift = static_cast<unsigned>(std::countr_zero(mask));
        max = mask >> shift;
        if (max <= 255) {
            for (std::uint32_t v = 0; v <= max; ++v) {
                table[v] = static_cast<std::uint8_t>((v * 255 + max / 2) / max);
            }
        }
    }

    std::uint8_t operator()(std::uint32_t pixel) const
    {
        const std::uint32_t v = (pixel >> shift) & max;
        if (max <= 255) {
            return table[v];
        }
        const std::uint64_t wide = max;
        return static_cast<std::uint8_t>((v * std::uint64_t{255} + wide / 2) / wide);
    }
};

void PaletteRow(const BmpInfo& info, const std::uint8_t* src, std::uint8_t* dst)
{
    const unsigned bits = info.bitCount;
    if (bits == 8) {
        for (std::int32_t x = 0; x < info.width; ++x, dst += 3) {
            std::memcpy(dst, info.palette[src[x]], 3);
        }
        return;
    }
    // Pixels are packed from the most significant bits of each byte.
    const unsigned mask = (1u << bits) - 1;
    for (std::int32_t x = 0; x < info.width; ++x, dst += 3) {
        const std::uint64_t bit = static_cast<std::uint64_t>(x) * bits;
        const unsigned index = (src[bit >> 3] >> (8 - bits - (bit & 7))) & mask;
        std::memcpy(dst, info.palette[index], 3);
    }
}

struct DirectConverter {
    Channel red, green, blue;
    bool plain32;  // the default 8-8-8 layout of 32 bits: blue, green, red, unused

    explicit DirectConverter(const BmpInfo& info)
        : red(info.masks[0]), green(info.masks[1]), blue(info.masks[2]),
          plain32(info.bitCount == 32 && info.masks[0] == 0x00FF0000 && info.masks[1] == 0x0000FF00 &&
                  info.masks[2] == 0x000000FF)
    {
    }

    void Row(const BmpInfo& info, const std::uint8_t* src, std::uint8_t* dst) const
    {
        if (plain32) {
            for (std::int32_t x = 0; x < info.width; ++x, src += 4, dst += 3) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            }
        } else if (info.bitCount == 32) {
            for (std::int32_t x = 0; x < info.width; ++x, src += 4, dst += 3) {
                const std::uint32_t p = U32(src);
                dst[0] = blue(p);
                dst[1] = green(p);
                dst[2] = red(p);
            }
        } else {
            for (std::int32_t x = 0; x < info.width; ++x, src += 2, dst += 3) {
                const std::uint32_t p = U16(src);
                dst[0] = blue(p);
                dst[1] = green(p);
                dst[2] = red(p);
            }
        }
    }
};

void ZeroRowPadding(const PixelBuffer& pixels)
{
    const std::size_t used = static_cast<std::size_t>(pixels.width) * 3;
    if (used == pixels.stride) {
        return;
    }
    for (std::int32_t y = 0; y < pixels.height; ++y) {
        std::memset(pixels.base + static_cast<std::size_t>(y) * pixels.stride + used, 0, pixels.stride - used);
    }
}

// 24-bit files already have our exact row layout, so the rows are read straight into
// the pixel memory in one go.
Status Decode24(ByteSource& source, const BmpInfo& info, const PixelBuffer& pixels)
{
    const std::uint64_t total = static_cast<std::uint64_t>(pixels.stride) * pixels.height;
    const std::uint64_t present = std::min(total, info.fileSize - info.pixelOffset);
    if (!source.ReadAt(info.pixelOffset, pixels.base, static_cast<std::size_t>(present))) {
        return Status::Error("cannot read file");
    }
    if (info.topDown) {
        std::unique_ptr<std::uint8_t[]> spare(new (std::nothrow) std::uint8_t[pixels.stride]);
        if (!spare) {
            return Status::Error("picture too large for memory");
        }
        for (std::int32_t top = 0, bottom = pixels.height - 1; top < bottom; ++top, --bottom) {
            std::uint8_t* a = pixels.base + static_cast<std::size_t>(top) * pixels.stride;
            std::uint8_t* b = pixels.base + static_cast<std::size_t>(bottom) * pixels.stride;
            std::memcpy(spare.get(), a, pixels.stride);
            std::memcpy(a, b, pixels.stride);
            std::memcpy(b, spare.get(), pixels.stride);
        }
    }
    ZeroRowPadding(pixels);  // a file's padding bytes may hold anything
    return {};
}

Status DecodeConverted(ByteSource& source, const BmpInfo& info, const PixelBuffer& pixels)
{
    const std::uint64_t rows = info.height;
    const std::uint64_t chunkRows = std::clamp<std::uint64_t>(kChunkBytes / info.rowBytes, 1, rows);
    const std::size_t chunkBytes = static_cast<std::size_t>(chunkRows * info.rowBytes);
    std::unique_ptr<std::uint8_t[]> chunk(new (std::nothrow) std::uint8_t[chunkBytes]);
    if (!chunk) {
        return Status::Error("picture too large for memory");
    }
    const DirectConverter direct(info);
    const std::uint64_t available = info.fileSize - info.pixelOffset;
    for (std::uint64_t row = 0; row < rows; row += chunkRows) {
        const std::uint64_t count = std::min(chunkRows, rows - row);
        const std::uint64_t offset = row * info.rowBytes;  // <= available, checked by ParseHeader
        const std::size_t want = static_cast<std::size_t>(count * info.rowBytes);
        const std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(want, available - offset));
        if (!source.ReadAt(info.pixelOffset + offset, chunk.get(), have)) {
            return Status::Error("cannot read file");
        }
        std::memset(chunk.get() + have, 0, want - have);  // the last row's missing padding
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t fileRow = row + i;
            const std::uint64_t memoryRow = info.topDown ? rows - 1 - fileRow : fileRow;
            const std::uint8_t* src = chunk.get() + i * info.rowBytes;
            std::uint8_t* dst = pixels.base + memoryRow * pixels.stride;
            if (info.bitCount <= 8) {
                PaletteRow(info, src, dst);
            } else {
                direct.Row(info, src, dst);
            }
        }
    }
    return {};
}

// ---- run-length encoded pixels -----------------------------------------------------

// Hands out the compressed stream byte by byte from a small buffer.
class StreamReader {
public:
    StreamReader(ByteSource& source, std::uint64_t begin, std::uint64_t end)
        : m_source(source), m_next(begin), m_end(end)
    {
    }

    bool Next(std::uint8_t& byte)
    {
        if (m_at == m_length && !Refill()) {
            return false;
        }
        byte = m_buffer[m_at++];
        return true;
    }

    bool Failed() const { return m_failed; }

private:
    bool Refill()
    {
        if (m_next >= m_end || m_failed) {
            return false;
        }
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof m_buffer, m_end - m_next));
        if (!m_source.ReadAt(m_next, m_buffer, n)) {
            m_failed = true;
            return false;
        }
        m_next += n;
        m_at = 0;
        m_length = n;
        return true;
    }

    ByteSource& m_source;
    std::uint64_t m_next;
    std::uint64_t m_end;
    std::uint8_t m_buffer[16384];
    std::size_t m_at = 0;
    std::size_t m_length = 0;
    bool m_failed = false;
};

// Decodes RLE8, RLE4 and OS/2 RLE24. Pixels that the stream never sets (skipped by a
// delta or an early end of line, or missing because the data ends early) stay black.
// Runs and deltas that would pass the right edge are cut there; a move past the top
// row ends the picture. Every step consumes input, so the loop always ends.
Status DecodeRle(ByteSource& source, const BmpInfo& info, const PixelBuffer& pixels)
{
    StreamReader in(source, info.pixelOffset, info.fileSize);
    const std::uint32_t width = static_cast<std::uint32_t>(info.width);
    const std::uint32_t height = static_cast<std::uint32_t>(info.height);
    std::uint32_t x = 0;  // may stand at width (nothing more fits in this row)
    std::uint32_t y = 0;  // memory row: RLE files are bottom-up

    // One pixel's file value: a palette index, or blue, green, red for RLE24.
    std::uint8_t value[3] = {};
    auto put = [&](const std::uint8_t* bgr) {
        if (x < width) {
            std::memcpy(pixels.base + static_cast<std::size_t>(y) * pixels.stride + x * 3, bgr, 3);
            ++x;
        }
    };
    auto readValue = [&]() {
        return in.Next(value[0]) && (info.coding != Coding::Rle24 || (in.Next(value[1]) && in.Next(value[2])));
    };

    std::uint8_t count = 0;
    std::uint8_t code = 0;
    while (y < height && in.Next(count) && in.Next(code)) {
        if (count > 0) {  // a run of `count` pixels
            value[0] = code;
            if (info.coding == Coding::Rle24 && !(in.Next(value[1]) && in.Next(value[2]))) {
                break;
            }
            if (info.coding == Coding::Rle24) {
                for (unsigned i = 0; i < count && x < width; ++i) {
                    put(value);
                }
            } else if (info.coding == Coding::Rle8) {
                for (unsigned i = 0; i < count && x < width; ++i) {
                    put(info.palette[code]);
                }
            } else {  // RLE4 alternates the high and the low nibble
                for (unsigned i = 0; i < count && x < width; ++i) {
                    put(info.palette[(i & 1) ? (code & 15) : (code >> 4)]);
                }
            }
        } else if (code == 0) {  // end of line
            x = 0;
            ++y;
        } else if (code == 1) {  // end of picture
            break;
        } else if (code == 2) {  // move right and up
            std::uint8_t dx = 0;
            std::uint8_t dy = 0;
            if (!in.Next(dx) || !in.Next(dy)) {
                break;
            }
            x = std::min(x + dx, width);
            y += dy;
        } else {  // `code` literal pixels, padded to a 16-bit boundary
            bool complete = true;
            if (info.coding == Coding::Rle4) {
                const unsigned bytes = (code + 1u) / 2;
                for (unsigned i = 0; i < bytes && complete; ++i) {
                    complete = in.Next(value[0]);
                    if (complete) {
                        put(info.palette[value[0] >> 4]);
                        if (2 * i + 1 < code) {
                            put(info.palette[value[0] & 15]);
                        }
                    }
                }
                if (complete && (bytes & 1)) {
                    complete = in.Next(value[0]);
                }
            } else {
                for (unsigned i = 0; i < code && complete; ++i) {
                    complete = readValue();
                    if (complete) {
                        put(info.coding == Coding::Rle24 ? value : info.palette[value[0]]);
                    }
                }
                const unsigned bytes = info.coding == Coding::Rle24 ? 3u * code : code;
                if (complete && (bytes & 1)) {
                    complete = in.Next(value[0]);
                }
            }
            if (!complete) {
                break;
            }
        }
    }
    if (in.Failed()) {
        return Status::Error("cannot read file");
    }
    return {};
}

// With `deferred` set, a file whose rows are the pixel memory's own is not read:
// *deferred gets the offset of its pixel data instead.
BmpReader::Result DecodeSource(ByteSource& source, const MemoryRoom::PictureFits& fits,
                               const BmpReader::Allocated* allocated = nullptr, std::uint64_t* deferred = nullptr)
{
    BmpReader::Result result;
    // BmpInfo carries a 768-byte palette; it lives on the stack only for this call.
    BmpInfo info;
    result.status = ParseHeader(source, info);
    if (!result.status.Ok()) {
        return result;
    }
    // The declared size is legal but may still be more than this process can hold
    // together with what the caller builds over it.
    if (!(fits ? fits(info.width, info.height) : MemoryRoom::PixelsFit(info.width, info.height))) {
        result.status = Status::Error("picture too large for memory");
        return result;
    }
    std::unique_ptr<Bitmap> bitmap = Bitmap::Create(info.width, info.height);
    if (!bitmap) {
        result.status = Status::Error("picture too large for memory");
        return result;
    }
    if (allocated != nullptr && !allocated->call(allocated->context, bitmap->Pixels())) {
        return result;
    }
    if (deferred != nullptr && info.coding == Coding::Rgb && info.bitCount == 24 && !info.topDown) {
        *deferred = info.pixelOffset;
        result.bitmap = std::move(bitmap);
        return result;
    }
    if (info.coding == Coding::Rle8 || info.coding == Coding::Rle4 || info.coding == Coding::Rle24) {
        result.status = DecodeRle(source, info, bitmap->Pixels());
    } else if (info.bitCount == 24) {
        result.status = Decode24(source, info, bitmap->Pixels());
    } else {
        result.status = DecodeConverted(source, info, bitmap->Pixels());
    }
    if (!result.status.Ok()) {
        return result;
    }
    result.bitmap = std::move(bitmap);
    return result;
}

// Both LoadFile forms: `allocated` may be null.
BmpReader::Result LoadFrom(const std::string& path, const MemoryRoom::PictureFits& fits,
                           const BmpReader::Allocated* allocated, bool deferRows)
{
    auto source = std::make_unique<ByteSource>();
    BmpReader::Result result;
    result.status = source->OpenFile(path);
    if (!result.status.Ok()) {
        return result;
    }
    std::uint64_t offset = 0;
    result = DecodeSource(*source, fits, allocated, deferRows ? &offset : nullptr);
    if (deferRows && result.bitmap && offset != 0) {  // (pixel data never starts at 0: the headers come first)
        result.rows = std::make_unique<BmpRowReader>(std::move(source), offset, result.bitmap->Pixels());
    }
    return result;
}

}  // namespace

BmpReader::Result BmpReader::LoadFile(const std::string& path, const MemoryRoom::PictureFits& fits)
{
    return LoadFrom(path, fits, nullptr, false);
}

BmpReader::Result BmpReader::LoadFile(const std::string& path, const MemoryRoom::PictureFits& fits, Allocated allocated,
                                      bool deferRows)
{
    return LoadFrom(path, fits, &allocated, deferRows);
}

bool BmpReader::ReadSize(const std::string& path, std::int32_t* width, std::int32_t* height)
{
    ByteSource source;
    BmpInfo info;
    if (!source.OpenFile(path).Ok() || !ParseHeader(source, info).Ok()) {
        return false;
    }
    *width = info.width;
    *height = info.height;
    return true;
}

BmpReader::Result BmpReader::Decode(const std::uint8_t* data, std::size_t size, const MemoryRoom::PictureFits& fits)
{
    if (data == nullptr) {
        size = 0;
    }
    ByteSource source(data, size);
    return DecodeSource(source, fits);
}
