#pragma once

// For the adapters' checks against their libraries' own command-line tools: find a
// tool on PATH, run it in a scratch folder, and pass pictures as binary PPM files
// (P6, 8-bit, top row first), which every tool here reads or writes (through
// ImageMagick's convert for those that take PNG only).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Bitmap.h"

namespace OutsideTool {

// The tool's full path, or empty when it is not installed.
inline std::string Find(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::string();
}

// "q50" for ("q", 50), built in steps (GCC 12 warns wrongly on literal + to_string).
inline std::string Numbered(const char* prefix, int number) {
    std::string name = prefix;
    name += std::to_string(number);
    return name;
}

// Runs a shell command line (its output dropped); true when it exits with 0.
inline bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline void WritePpm(const std::string& path, const PixelBuffer& pixels) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << pixels.width << " " << pixels.height << "\n255\n";
    for (int y = pixels.height - 1; y >= 0; --y)
        for (int x = 0; x < pixels.width; ++x) {
            const std::uint8_t* p = pixels.Pixel(x, y);
            const char rgb[3] = {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
            out.write(rgb, 3);
        }
    ASSERT_TRUE(out.good()) << path;
}

// A P6 file with maxval 255 as the tools write it; nullptr when it is not one.
inline std::unique_ptr<Bitmap> ReadPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The header's four fields, each after white space and any "#" comment lines.
    std::string fields[4];
    for (std::string& field : fields) {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        in >> field;
    }
    const int width = std::atoi(fields[1].c_str());
    const int height = std::atoi(fields[2].c_str());
    if (!in || fields[0] != "P6" || fields[3] != "255" || width <= 0 || height <= 0 || width > 1 << 14 ||
        height > 1 << 14)
        return nullptr;
    in.get();  // the one white-space byte before the samples
    auto picture = std::make_unique<Bitmap>(width, height);
    std::vector<char> row(static_cast<std::size_t>(width) * 3);
    for (int y = height - 1; y >= 0; --y) {
        if (!in.read(row.data(), static_cast<std::streamsize>(row.size()))) return nullptr;
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k) picture->Pixels().Pixel(x, y)[k] = static_cast<std::uint8_t>(row[3 * x + 2 - k]);
    }
    return picture;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// A scratch folder of its own under the test's temporary folder, removed with what is
// in it at the end.
class Folder {
public:
    Folder() {
        std::string pattern = ::testing::TempDir() + "refcodec_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern + "/";
    }
    ~Folder() {
        if (!path_.empty()) (void)std::system(("rm -rf '" + path_ + "'").c_str());
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    bool Ok() const { return !path_.empty(); }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

}  // namespace OutsideTool
