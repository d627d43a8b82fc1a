/*
 * Makes repeatable test pictures, compares pixel buffers and runs the command-line program on a
 * picture, so that a test can hold the lab's pixels against the program's. Both functions that
 * start the program save the picture in a fresh temporary directory, run one shell command built
 * from the step texts, read the output back and then delete the directory. A null bitmap or an
 * empty vector means the run gave nothing, so callers check for that before comparing.
 */
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/Bitmap.h"
#include "lab/LabStep.h"
#include "platform/bitmap/BmpReader.h"
#include "platform/bitmap/BmpWriter.h"

// Pictures and mozaro-cli runs for the tests of the lab's session and window.
namespace LabPictures {

// Gradients, hard edges and noise, so every coefficient and band has work.
inline std::unique_ptr<Bitmap> Pattern(int w, int h, unsigned seed = 1) {
    auto bitmap = Bitmap::Create(w, h);
    const PixelBuffer& px = bitmap->Pixels();
    unsigned state = seed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps by definition, so one seed gives the same picture on every
            // run. The noise is taken from bit 16 up because the low bits of such a generator
            // repeat quickly.
            state = state * 1103515245u + 12345u;
            const int noise = static_cast<int>((state >> 16) % 41) - 20;
            const int edge = ((x / 5 + y / 3) % 2) * 90;
            std::uint8_t* p = px.Pixel(x, y);
            for (int k = 0; k < 3; ++k) {
                // The gradient gives 0..127, the 5 by 3 checkerboard 0 or 90 and the noise
                // -20..20, so v lies in -20..237. At (10, 3) with k = 0 it is 115 / 2 = 57 plus
                // 90, so 147 before noise.
                const int v = (x * (k + 1) * 7 + y * (3 - k) * 5) % 256 / 2 + edge + noise;
                p[k] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
    return bitmap;
}

inline std::unique_ptr<Bitmap> Copy(const PixelBuffer& from) {
    auto bitmap = Bitmap::Create(from.width, from.height);
    // Going through Pixel for each row lets the two buffers differ in the distance between rows.
    for (int y = 0; y < from.height; ++y)
        std::memcpy(bitmap->Pixels().Pixel(0, y), from.Pixel(0, y), static_cast<std::size_t>(from.width) * 3);
    return bitmap;
}

// First differing pixel as "x,y", or "" when the rectangle x0..x1, y0..y1 (memory rows)
// is the same in both.
inline std::string FirstDifference(const PixelBuffer& a, const PixelBuffer& b, int x0, int y0, int x1, int y1) {
    // x1 and y1 are exclusive, and an empty rectangle counts as equal. Nothing is clipped here, so
    // the rectangle must lie inside both buffers.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (std::memcmp(a.Pixel(x, y), b.Pixel(x, y), 3) != 0)
                return std::to_string(x).append(",").append(std::to_string(y));
    return "";
}

inline std::string FirstDifference(const PixelBuffer& a, const PixelBuffer& b) {
    // Checked first, since the scan below uses a's size for both buffers.
    if (a.width != b.width || a.height != b.height) return "size";
    return FirstDifference(a, b, 0, 0, a.width, a.height);
}

// What mozaro-cli makes of `picture` with `steps`: the picture it saves.
inline std::unique_ptr<Bitmap> CliResult(const PixelBuffer& picture, const std::vector<LabStep>& steps) {
    // mkdtemp writes the directory's name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/mozaro-labwin-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return nullptr;
    const std::filesystem::path dir = pattern;
    const std::string in = (dir / "in.bmp").string();
    const std::string out = (dir / "out.bmp").string();
    std::unique_ptr<Bitmap> result;
    if (BmpWriter::SaveFile(in, picture).Ok()) {
        std::string command = MOZARO_CLI_PATH;
        for (const std::string& word : {in, out}) command.append(" ").append(word);
        for (const LabStep& s : steps) command.append(" ").append(s.Text());
        const int raw = std::system(command.c_str());
        // std::system returns a wait status, not the exit code itself. The picture has to be
        // loaded before the directory goes.
        if (WIFEXITED(raw) && WEXITSTATUS(raw) == 0) result = BmpReader::LoadFile(out).bitmap;
    }
    // With an error_code a failed clean-up does not throw, and the result still reaches the
    // caller.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return result;
}

// The coded file's bytes of each step as `mozaro-cli IN OUT STEPS... --report=FILE`
// gives them (-1 where it says null); empty when the run fails.
inline std::vector<long long> CliReportBytes(const PixelBuffer& picture, const std::vector<LabStep>& steps) {
    char pattern[] = "/tmp/mozaro-labwin-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return {};
    const std::filesystem::path dir = pattern;
    const std::string in = (dir / "in.bmp").string();
    const std::string json = (dir / "report.json").string();
    std::vector<long long> bytes;
    if (BmpWriter::SaveFile(in, picture).Ok()) {
        std::string command = MOZARO_CLI_PATH;
        command.append(" ").append(in).append(" ").append((dir / "out.bmp").string());
        for (const LabStep& s : steps) command.append(" ").append(s.Text());
        command.append(" --report=").append(json);
        const int raw = std::system(command.c_str());
        if (WIFEXITED(raw) && WEXITSTATUS(raw) == 0) {
            std::ifstream file(json);
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            // The report is searched as plain text, so the key must match to the space after the
            // colon. Values come out in the order they stand in the file.
            const std::string key = "\"bytes\": ";
            for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
                const char* value = text.c_str() + at + key.size();
                // atoll stops at the first character that is no digit, so "1234," gives 1234.
                bytes.push_back(std::strncmp(value, "null", 4) == 0 ? -1 : std::atoll(value));
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return bytes;
}

}  // namespace LabPictures
