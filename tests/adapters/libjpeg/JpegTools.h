#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Bitmap.h"

// What the JPEG tests share: a picture with smooth and busy parts, a scratch folder,
// and libjpeg-turbo's own cjpeg and djpeg run over files in it.
namespace JpegTools {

// A width x height picture of gradients and noise, the same every time.
std::unique_ptr<Bitmap> Picture(int width, int height);

// True when cjpeg and djpeg can be run.
bool HaveTools();

// A fresh folder under /tmp, removed with its files by the destructor.
class Folder {
public:
    Folder();
    ~Folder();
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// A binary PPM (P6, maxval 255) of the pixels.
void WritePpm(const std::string& path, const PixelBuffer& pixels);
// Runs a shell command; true when it exits 0.
bool Shell(const std::string& command);
// djpeg -bmp of a JPEG file, read back; null when djpeg fails.
std::unique_ptr<Bitmap> Djpeg(const Folder& folder, const std::vector<std::uint8_t>& jpeg);
// "" when equal, else where they first differ.
std::string Difference(const PixelBuffer& a, const PixelBuffer& b);

}  // namespace JpegTools
