#pragma once

#include <QString>

#include <memory>

#include "core/Bitmap.h"
#include "core/PixelBuffer.h"
#include "core/Status.h"
#include "lab/LabStep.h"
#include "lab/coding/CodedFile.h"

// Pictures in and out of the lab, through the command line's own reader and writers
// (adapters/pictures/PictureFile), so that the window and mozaro-cli see the same
// pixels: BMP, PNG, JPEG and PPM/PGM files known by their first bytes, 16-bit samples
// rounded and alpha dropped (with a note), weighed against memory with what the
// lab's session builds over them (PictureMemory) before their pixels are allocated,
// and refused as "picture too large for memory" when that does not fit. Every save
// goes to a temporary beside the target and is renamed over it, so a failure never
// leaves a partial file. Coded files (.mzc, known by their first bytes) open as the
// picture they decode to, read and weighed by CodedFileInput.
namespace LabPictureFile {

struct Loaded {
    std::unique_ptr<Bitmap> bitmap;  // set on success
    Status status;                   // failed: the reason, as shown to the user
    QString note;                    // e.g. that an alpha channel was dropped
    QString step;                    // of a coded file: its step and coder, "dct:50 (Huffman)"
};

Loaded Load(const QString& path);

// The file dialogs' filters for opening and for export; a coded file is exported
// with one of the two coded filters (the block codec's Huffman or arithmetic coder).
QString OpenFilter();
QString ExportFilter();
QString CodedFilter(CodedFile::Coder blockCoder);

// The coder's name as the window shows it.
QString CoderName(CodedFile::Coder coder);
// A coded file's step and coder, "dct:50 (Huffman)".
QString StepName(const CodedFile::Description& description);

// Writes `step` on `loaded` (the picture as loaded) as a coded file, the bytes
// `mozaro-cli --encode` writes: `blockCoder` for a block step, the wavelet codec's
// own coder for a wavelet step. Fails with the reason; dct:100 has no file.
Status SaveCoded(const QString& path, const PixelBuffer& loaded, const LabStep& step, CodedFile::Coder blockCoder);

// Saves as BMP or PNG by the name's suffix (anything but .png is BMP); fails with the
// reason.
Status Save(const QString& path, const PixelBuffer& pixels);

}  // namespace LabPictureFile
