// Writes a 24-bit BMP test chart (bench/ChartPattern.h) for the round-trip comparison.
//
//   make_chart OUTPUT.bmp [WIDTH HEIGHT]      (default 6000 x 4000)
//
// Standalone on purpose: the benchmark must not depend on the loader it measures.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BmpFileHeader.h"
#include "bench/ChartPattern.h"

int main(int argc, char* argv[]) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: make_chart OUTPUT.bmp [WIDTH HEIGHT]\n");
        return 2;
    }
    const int width = argc == 4 ? std::atoi(argv[2]) : 6000;
    const int height = argc == 4 ? std::atoi(argv[3]) : 4000;
    if (width < 8 || height < 8 || width > 30000 || height > 30000) {
        std::fprintf(stderr, "make_chart: width and height must be 8..30000\n");
        return 2;
    }
    const std::uint32_t stride = BmpFileHeader::Stride(width);
    const std::vector<std::uint8_t> header = BmpFileHeader::Bytes(width, height);

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    std::vector<std::uint8_t> row(stride, 0);
    std::uint32_t noise = 12345;
    // Rows bottom-up, as the format stores them.
    for (int memoryRow = 0; ok && memoryRow < height; ++memoryRow) {
        ChartPattern::FillRow(row.data(), memoryRow, width, height, noise);
        ok = std::fwrite(row.data(), 1, stride, file) == stride;
    }
    if (std::fclose(file) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "make_chart: %s: write failed\n", argv[1]);
        return 1;
    }
    return 0;
}
