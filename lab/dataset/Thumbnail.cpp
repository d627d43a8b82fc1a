/*
 * Shrinks a picture by averaging areas and builds a whole BMP file in memory, header first and
 * then row by row, which Base64 turns into text for the URI. The sizes in the header are worked
 * out before any pixel is, so they must agree with the rows appended later.
 */
#include "lab/dataset/Thumbnail.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

void Put32(std::string* s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string* s, std::uint16_t v) {
    for (int i = 0; i < 2; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string Thumbnail::Base64(const std::string& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        // Missing bytes count as zero, so v holds 24 bits even for the last, short group.
        for (std::size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // n bytes need n + 1 digits and the rest is padding: the single byte "M" (0x4D) gives
        // "TQ==".
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

std::string Thumbnail::DataUri(const PixelBuffer& p, int side) {
    const double scale = std::min(1.0, static_cast<double>(side) / std::max(p.width, p.height));
    // 400 x 200 in a side of 100 gives 100 x 50. The lower bound of 1 matters for narrow strips:
    // 1000 x 2 would otherwise shrink to a height of 0.
    const int w = std::max(1, static_cast<int>(p.width * scale));
    const int h = std::max(1, static_cast<int>(p.height * scale));
    const std::size_t stride = PixelBuffer::StrideFor(w);
    std::string bmp;
    bmp += "BM";
    // The pixels start at byte 54, after the 14-byte file header and the 40-byte information
    // header.
    Put32(&bmp, static_cast<std::uint32_t>(54 + stride * h));
    Put32(&bmp, 0);
    Put32(&bmp, 54);
    Put32(&bmp, 40);
    Put32(&bmp, static_cast<std::uint32_t>(w));
    Put32(&bmp, static_cast<std::uint32_t>(h));  // positive: rows bottom-up
    Put16(&bmp, 1);
    Put16(&bmp, 24);
    for (int i = 0; i < 6; ++i) Put32(&bmp, 0);
    // Reused for each row; only the first 3 * w bytes are rewritten, so any padding stays zero.
    std::string row(stride, '\0');
    // Memory rows run bottom-up, as a BMP file's do: thumbnail row ty from the same end.
    for (int ty = 0; ty < h; ++ty) {
        // The source rows and columns [y0, y1) x [x0, x1) this pixel covers (at least one).
        const int y0 = static_cast<int>(std::int64_t{ty} * p.height / h);
        // The end of one band is the start of the next, so no source row is missed: 5 rows into 2
        // give [0, 2) and [2, 5). The 64-bit product keeps large pictures from overflowing.
        const int y1 = std::max(y0 + 1, static_cast<int>(std::int64_t{ty + 1} * p.height / h));
        for (int tx = 0; tx < w; ++tx) {
            const int x0 = static_cast<int>(std::int64_t{tx} * p.width / w);
            const int x1 = std::max(x0 + 1, static_cast<int>(std::int64_t{tx + 1} * p.width / w));
            std::uint64_t sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int k = 0; k < 3; ++k) sum[k] += p.Pixel(x, y)[k];
            // Adding half the count rounds to the nearest: a sum of 10 over 4 pixels gives 3, not
            // 2.
            const std::uint64_t count = static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
            // The buffer's channel order is the BMP file's (B, G, R), as the readers keep it.
            for (int k = 0; k < 3; ++k)
                row[static_cast<std::size_t>(tx) * 3 + k] = static_cast<char>((sum[k] + count / 2) / count);
        }
        bmp += row;
    }
    return "data:image/bmp;base64," + Base64(bmp);
}
