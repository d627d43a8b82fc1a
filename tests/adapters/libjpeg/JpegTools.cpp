/*
 * Helpers for the JPEG tests: they make a repeatable picture, pass it through command-line tools
 * and compare pixels. A picture goes out through WritePpm, Shell runs a tool on it, and Djpeg
 * turns a JPEG file into a bitmap that Difference can hold against our own. Folder owns the
 * scratch files and deletes them when it goes out of scope, so its paths must not be used after
 * that.
 */
#include "JpegTools.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/bitmap/BmpReader.h"

namespace JpegTools {

std::unique_ptr<Bitmap> Picture(int width, int height) {
    auto bitmap = std::make_unique<Bitmap>(width, height);
    const PixelBuffer& p = bitmap->Pixels();
    // A xorshift generator with a fixed seed, so every run gets the same picture. The seed must
    // not be zero, since the state would then stay zero.
    std::uint32_t state = 2463534242u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            // Only columns past the middle are noisy, by -32 to 31. At width 1 there are none.
            const int noise = x > width / 2 ? static_cast<int>(state % 64) - 32 : 0;
            std::uint8_t* px = p.Pixel(x, y);
            px[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / width + noise, 0, 255));
            px[1] = static_cast<std::uint8_t>(std::clamp(y * 255 / height + noise, 0, 255));
            // Climbs by 4 a pixel and falls from 252 to 0 after 64 steps, which puts hard diagonal
            // edges in red.
            px[2] = static_cast<std::uint8_t>(std::clamp((x + y) * 4 % 256 + noise / 2, 0, 255));
        }
    }
    return bitmap;
}

bool HaveTools() {
    return std::system("command -v cjpeg >/dev/null 2>&1 && command -v djpeg >/dev/null 2>&1") == 0;
}

Folder::Folder() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char name[] = "/tmp/mozaro-jpeg-XXXXXX";
    if (::mkdtemp(name) == nullptr) ADD_FAILURE() << "cannot make a scratch folder";
    m_path = name;
}

Folder::~Folder() {
    std::error_code ignored;
    // The error_code form reports a filesystem error instead of throwing it out of the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WritePpm(const std::string& path, const PixelBuffer& p) {
    std::string text = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // Memory row 0 is the bottom row and a PPM starts at the top, so rows go out last to first.
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* px = p.Pixel(x, y);
            bytes.insert(bytes.end(), {px[2], px[1], px[0]});
        }
    }
    WriteBytes(path, bytes);
}

bool Shell(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

// The file names are fixed, so each call overwrites the previous one's files in the folder. Null
// when djpeg fails.
std::unique_ptr<Bitmap> Djpeg(const Folder& folder, const std::vector<std::uint8_t>& jpeg) {
    WriteBytes(folder.Path("djpeg-in.jpg"), jpeg);
    if (!Shell("djpeg -bmp -outfile " + folder.Path("djpeg-out.bmp") + " " + folder.Path("djpeg-in.jpg")))
        return nullptr;
    BmpReader::Result r = BmpReader::LoadFile(folder.Path("djpeg-out.bmp"));
    return std::move(r.bitmap);
}

std::string Difference(const PixelBuffer& a, const PixelBuffer& b) {
    if (a.width != b.width || a.height != b.height) return "sizes differ";
    // Three bytes a pixel are compared, so row padding does not count. The first difference is
    // named, with y counted from the bottom.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (std::memcmp(a.Pixel(x, y), b.Pixel(x, y), 3) != 0)
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

}  // namespace JpegTools
