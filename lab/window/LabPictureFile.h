#pragma once

#include <QString>

#include <memory>

#include "core/Bitmap.h"
#include "core/PixelBuffer.h"
#include "core/Status.h"

// Pictures in and out of the lab. BMP files go through the program's own reader and
// writer; PNG, JPEG and the other formats Qt reads are converted once to the same
// 24-bit layout (alpha dropped). Either kind is weighed against memory with what the
// lab's session builds over it (PictureMemory) before its pixels are decoded, and
// refused as "picture too large for memory" when that does not fit. Every save goes
// to a temporary beside the target and is renamed over it, so a failure never leaves
// a partial file.
namespace LabPictureFile {

struct Loaded {
    std::unique_ptr<Bitmap> bitmap;  // set on success
    Status status;                   // failed: the reason, as shown to the user
    QString note;                    // e.g. that an alpha channel was dropped
};

Loaded Load(const QString& path);

// The file dialogs' filters for opening and for export.
QString OpenFilter();
QString ExportFilter();

// Saves as BMP or PNG by the name's suffix (anything but .png is BMP); fails with the
// reason.
Status Save(const QString& path, const PixelBuffer& pixels);

}  // namespace LabPictureFile
