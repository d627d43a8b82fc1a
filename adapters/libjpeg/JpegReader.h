#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Bitmap.h"
#include "core/MemoryRoom.h"
#include "core/PixelBuffer.h"
#include "core/Status.h"

// Reads JPEG files (baseline, extended, progressive, arithmetic-coded; grey, YCbCr or
// RGB) into 24-bit pixel memory through libjpeg-turbo, decoding exactly as its djpeg
// does by default: the accurate integer inverse DCT, fancy upsampling, block smoothing
// of progressive files. Grey is repeated into the three colours. CMYK and YCCK files
// (Adobe's) are refused with a reason rather than converted: a conversion would need
// ink and profile choices that djpeg does not make either. The EXIF orientation is not
// applied. A file that libjpeg decodes only with a warning about its data (cut short,
// a bad Huffman code, a lost restart marker) is refused as damaged, not shown with
// made-up rows; warnings that leave every pixel as coded (extra bytes between markers,
// an unknown JFIF revision, a bad ICC marker) are let pass. The header's size is
// checked and the `fits` question asked before any pixel memory is allocated; the
// coefficients a progressive file holds while it decodes are weighed and bounded too,
// and a file of more than 500 scans is refused, so that a small file cannot take
// minutes.
class JpegReader {
public:
    struct Result {
        std::unique_ptr<Bitmap> bitmap;  // set on success
        Status status;                   // failed: "not a JPEG file", "damaged JPEG file: ...", ...
    };

    // True when this build reads JPEG files (libjpeg-turbo was found).
    static bool Available();

    // True when `size` bytes start as a JPEG file does (FF D8 FF).
    static bool Signature(const std::uint8_t* data, std::size_t size);

    // `fits` is asked once the header gives the picture's size and before its pixels
    // are allocated; a picture it refuses is refused as "picture too large for memory".
    // Without `fits` the pixels alone are weighed.
    static Result LoadFile(const std::string& path, const MemoryRoom::PictureFits& fits = {});
    static Result Decode(const std::uint8_t* data, std::size_t size, const MemoryRoom::PictureFits& fits = {});
    // Decodes into memory the caller holds; a file of another size than `out` fails
    // ("the file holds a picture of another size").
    static Status DecodeInto(const std::uint8_t* data, std::size_t size, const PixelBuffer& out);
};
