/*
 * Reads a picture file and accepts it as a result only when its width and height equal the
 * original's. Each early return leaves the picture null and puts the reason in the status.
 */
#include "lab/window/OutsideResult.h"

#include <QFileInfo>

#include <string>

#include "lab/window/LabPictureFile.h"

OutsideResult OutsideResult::Load(const QString& path, const PixelBuffer& original) {
    OutsideResult out;
    out.name = QFileInfo(path).fileName();
    LabPictureFile::Loaded loaded = LabPictureFile::Load(path);
    if (!loaded.bitmap) {
        out.status = loaded.status;
        return out;
    }
    const PixelBuffer& p = loaded.bitmap->Pixels();
    // Both sides must match exactly: a 640 x 480 file against a 480 x 640 original is refused.
    if (p.width != original.width || p.height != original.height) {
        out.status = Status::Error("pictures differ in size: the original is " + std::to_string(original.width) +
                                   " x " + std::to_string(original.height) + ", " + out.name.toStdString() + " is " +
                                   std::to_string(p.width) + " x " + std::to_string(p.height));
        return out;
    }
    out.note = loaded.note;
    out.picture = std::move(loaded.bitmap);
    return out;
}
