#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/Bitmap.h"
#include "core/MemoryRoom.h"
#include "core/PixelBuffer.h"
#include "core/Status.h"

// Picture files in and out for every part of the program that reads or writes one
// (the command line's lab modes, the lab window). A file is read by what its first
// bytes say it is, never by its name: BMP ("BM", the BMP reader exactly as the
// plain runner uses it), PNG, JPEG (FF D8 FF) or binary PGM/PPM ("P5", "P6"). Each
// reader checks the file's size first and asks `fits` before it allocates a pixel.
// Pictures are written as BMP, or as PNG when the name ends in ".png" in any case.
class PictureFile {
public:
    enum class Format { Bmp, Png, Jpeg, Pnm };

    struct Loaded {
        std::unique_ptr<Bitmap> bitmap;  // set on success
        Status status;                   // failed: the reader's reason, or "not a picture file ..."
        Format format = Format::Bmp;     // of a file that was recognised
        bool alphaDropped = false;       // a PNG's alpha channel or transparent colour was dropped
        bool sixteenBit = false;         // 16-bit samples were rounded to 8 bits
    };

    // The formats read, for messages and --help.
    static constexpr const char* kFormats = "BMP, PNG, JPEG, PPM/PGM";

    static Loaded Load(const std::string& path, const MemoryRoom::PictureFits& fits = {});
    // The format the file's first bytes name; none when it cannot be opened or read
    // (Load gives the reason) or is of no format here.
    static std::optional<Format> Recognise(const std::string& path);
    // The same for a file's bytes in memory.
    static Loaded Decode(const std::uint8_t* data, std::size_t size, const MemoryRoom::PictureFits& fits = {});

    // True when Save writes `path` as PNG.
    static bool SavesPng(const std::string& path);
    // Writes `pixels` as PNG or BMP by the name (see SavesPng); fails with the reason.
    static Status Save(const std::string& path, const PixelBuffer& pixels);
};
