#pragma once

#include <QString>

#include <memory>

#include "core/Bitmap.h"
#include "core/PixelBuffer.h"
#include "core/Status.h"

// A picture from a file shown as the result of the picture opened: any decoder's
// output, or another tool's, compared with the original as `mozaro-cli --compare`
// compares two files. It is read as the window reads pictures (LabPictureFile) and
// must be of the original's size.
struct OutsideResult {
    std::shared_ptr<const Bitmap> picture;  // set on success
    Status status;                          // failed: the reason, as shown to the user
    QString name;                           // the file's name, for the caption
    QString note;                           // e.g. that an alpha channel was dropped

    static OutsideResult Load(const QString& path, const PixelBuffer& original);
};
