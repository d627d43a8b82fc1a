/*
 * Turns a picture in memory into the bytes of a BMP file: a 54-byte header, then the rows in
 * memory order. The header step also works out the file's bytes per row, which the row step needs,
 * so it has to run first. A whole save does both on one output file and commits at the end, while
 * a streaming caller makes the header itself and then passes runs of rows in order.
 */
#include "platform/bitmap/BmpWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "core/OutputFile.h"

namespace {

constexpr std::int32_t kPixelsPerMetre = 2835;  // 72 dots per inch

void Put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v)
{
    // Put16 keeps only the low 16 bits, so the low half lands first: 2835 (0xB13) is stored as 13
    // 0B 00 00.
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

bool PaddingIsZero(const PixelBuffer& pixels, std::size_t used)
{
    for (std::int32_t y = 0; y < pixels.height; ++y) {
        const std::uint8_t* row = pixels.base + static_cast<std::size_t>(y) * pixels.stride;
        // With width 3 and a stride of 12, bytes 9 to 11 are checked; a row without padding has
        // nothing to check and passes.
        for (std::size_t i = used; i < pixels.stride; ++i) {
            if (row[i] != 0) {
                return false;
            }
        }
    }
    return true;
}

// Writes the rows in file layout. Usually the pixel memory already is that layout and
// goes out in one call; otherwise rows are copied through a buffer that carries zeros
// in the padding.
Status WritePixels(OutputFile& file, const PixelBuffer& pixels, std::size_t fileStride)
{
    const std::size_t used = static_cast<std::size_t>(pixels.width) * 3;
    if (pixels.stride == fileStride && PaddingIsZero(pixels, used)) {
        return file.Write(pixels.base, fileStride * static_cast<std::size_t>(pixels.height));
    }
    // About 1 MiB per write: a fileStride of 3000 gives 349 rows. A row longer than 1 MiB still
    // gets a chunk of one row.
    const std::size_t rowsPerChunk = std::max<std::size_t>(1, (std::size_t{1} << 20) / fileStride);
    std::unique_ptr<std::uint8_t[]> chunk(new (std::nothrow) std::uint8_t[rowsPerChunk * fileStride]);
    if (!chunk) {
        return Status::Error("cannot write file: out of memory");
    }
    // Clearing once is enough, since the copies below touch only the first `used` bytes of each
    // row and the padding stays zero from chunk to chunk.
    std::memset(chunk.get(), 0, rowsPerChunk * fileStride);
    const std::size_t height = static_cast<std::size_t>(pixels.height);
    for (std::size_t y = 0; y < height; y += rowsPerChunk) {
        const std::size_t rows = std::min(rowsPerChunk, height - y);
        for (std::size_t i = 0; i < rows; ++i) {
            std::memcpy(chunk.get() + i * fileStride, pixels.base + (y + i) * pixels.stride, used);
        }
        if (Status written = file.Write(chunk.get(), rows * fileStride); !written.Ok()) {
            return written;
        }
    }
    return {};
}

}  // namespace

Status BmpWriter::MakeHeader(const PixelBuffer& pixels, std::uint8_t (&header)[kHeaderBytes], std::size_t* fileStride)
{
    const std::size_t used = static_cast<std::size_t>(pixels.width) * 3;
    if (pixels.base == nullptr || pixels.width <= 0 || pixels.height <= 0 || pixels.stride < used) {
        return Status::Error("no picture to save");
    }
    // The file's sizes are 32-bit fields.
    const std::uint64_t stride = PixelBuffer::StrideFor(pixels.width);
    const std::uint64_t imageBytes = stride * static_cast<std::uint64_t>(pixels.height);
    // The size field counts the header too, so the pixels may take at most 4294967295 - 54 bytes.
    // The product is 64-bit, so it is compared before any narrowing.
    if (imageBytes > 0xFFFFFFFFu - kHeaderBytes) {
        return Status::Error("picture too large for a BMP file");
    }

    std::memset(header, 0, kHeaderBytes);
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, static_cast<std::uint32_t>(kHeaderBytes + imageBytes));
    Put32(header + 10, kHeaderBytes);
    Put32(header + 14, 40);
    Put32(header + 18, static_cast<std::uint32_t>(pixels.width));
    Put32(header + 22, static_cast<std::uint32_t>(pixels.height));  // positive: bottom-up
    Put16(header + 26, 1);                                          // planes
    Put16(header + 28, 24);                                         // bits per pixel; compression 0 (none) stays zero
    Put32(header + 34, static_cast<std::uint32_t>(imageBytes));
    Put32(header + 38, kPixelsPerMetre);
    Put32(header + 42, kPixelsPerMetre);
    *fileStride = static_cast<std::size_t>(stride);
    return {};
}

Status BmpWriter::SaveFile(const std::string& path, const PixelBuffer& pixels)
{
    std::uint8_t header[kHeaderBytes];
    std::size_t fileStride = 0;
    // Made before the output is opened, so a picture that is refused never touches `path`.
    if (Status made = MakeHeader(pixels, header, &fileStride); !made.Ok()) {
        return made;
    }
    OutputFile file;
    Status status = file.Open(path);
    if (status.Ok()) status = file.Write(header, sizeof header);
    if (status.Ok()) status = WritePixels(file, pixels, fileStride);
    // Reached only when header and rows were both written; after a failure the first error is
    // returned and nothing is committed.
    if (status.Ok()) status = file.Commit();
    return status;
}

Status BmpWriter::WriteRows(OutputFile& file, const PixelBuffer& rows, std::size_t fileStride)
{
    return WritePixels(file, rows, fileStride);
}
