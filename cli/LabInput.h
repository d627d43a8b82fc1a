#pragma once

#include <memory>
#include <string>

#include "codec/PictureMemory.h"
#include "core/Bitmap.h"
#include "core/Status.h"

// How the command line's lab modes read their pictures.
namespace LabInput {

// Loads the picture at `path`, a BMP, PNG, JPEG or PPM/PGM file known by its first
// bytes (adapters/pictures/PictureFile). `codecs`: those the mode builds over it, so that the
// reader refuses a picture whose pixels and codecs cannot fit before allocating it.
// Failed with "path: reason".
Status Load(const std::string& path, PictureMemory::Codecs codecs, std::unique_ptr<Bitmap>* out);

// The SHA-256 of a file's bytes, in hex (only the JSON outputs name it).
std::string FileSha256(const std::string& path);

}  // namespace LabInput
