/*
 * Chooses a reader from the first bytes of a file or memory block and turns that reader's own
 * result into one PictureFile::Loaded; saving chooses a writer from the name's ending instead.
 * Load and Decode differ only in where the bytes come from: both classify the head with KindOf and
 * pass Read one callable for each reader, of which at most one runs. Load hands the chosen reader
 * the path, not the source Head opened, so the file's start is read twice. Nothing is kept between
 * calls.
 */
#include "adapters/pictures/PictureFile.h"

#include <algorithm>
#include <cctype>

#include "adapters/libjpeg/JpegReader.h"
#include "adapters/libpng/PngReader.h"
#include "adapters/libpng/PngWriter.h"
#include "adapters/pictures/PnmReader.h"
#include "platform/bitmap/BmpReader.h"
#include "platform/bitmap/BmpWriter.h"
#include "platform/bitmap/ByteSource.h"

namespace {

// Enough of a file's start to tell the formats apart.
constexpr std::size_t kMagicBytes = 8;

// Other has no counterpart in PictureFile::Format: Recognise turns it into nullopt and Read into
// an error.
enum class Kind { Bmp, Png, Jpeg, Pnm, Other };

// The size is tested before any byte is read, so a null head with size 0 gives Other.
Kind KindOf(const std::uint8_t* head, std::size_t size) {
    if (size >= 2 && head[0] == 'B' && head[1] == 'M') return Kind::Bmp;
    if (PngReader::Signature(head, size)) return Kind::Png;
    if (JpegReader::Signature(head, size)) return Kind::Jpeg;
    if (PnmReader::Signature(head, size)) return Kind::Pnm;
    return Kind::Other;
}

Status NotAPicture() {
    return Status::Error(std::string("not a picture file this program reads (") + PictureFile::kFormats + ")");
}

// Works for any reader result with `bitmap` and `status`. The format is set even when the reader
// failed; flags are left for Read to copy.
template <class Result>
PictureFile::Loaded From(Result&& r, PictureFile::Format format) {
    PictureFile::Loaded loaded;
    loaded.format = format;
    // `r` has a name and so is an lvalue here; without the explicit move the bitmap's ownership
    // would not pass on.
    loaded.bitmap = std::move(r.bitmap);
    loaded.status = std::move(r.status);
    return loaded;
}

// Whichever reader `kind` names, over a file or over memory.
template <class ReadBmp, class ReadPng, class ReadJpeg, class ReadPnm>
PictureFile::Loaded Read(Kind kind, ReadBmp bmp, ReadPng png, ReadJpeg jpeg, ReadPnm pnm) {
    PictureFile::Loaded loaded;
    switch (kind) {
    case Kind::Bmp: return From(bmp(), PictureFile::Format::Bmp);
    case Kind::Png: {
        PngReader::Result r = png();
        const bool alpha = r.alphaDropped, deep = r.sixteenBit;
        // This replaces the whole of `loaded`, so the flags must be set after it.
        loaded = From(std::move(r), PictureFile::Format::Png);
        loaded.alphaDropped = alpha;
        loaded.sixteenBit = deep;
        return loaded;
    }
    case Kind::Jpeg: return From(jpeg(), PictureFile::Format::Jpeg);
    case Kind::Pnm: {
        PnmReader::Result r = pnm();
        const bool deep = r.sixteenBit;
        loaded = From(std::move(r), PictureFile::Format::Pnm);
        loaded.sixteenBit = deep;
        return loaded;
    }
    case Kind::Other: break;
    }
    // The bitmap stays null and the format keeps its default Bmp, which means nothing here.
    loaded.status = NotAPicture();
    return loaded;
}

}  // namespace

namespace {

// The first bytes of a regular file, opened as the readers open it (a FIFO is not
// waited for); failed with the reason the readers would give.
Status Head(const std::string& path, std::uint8_t (&head)[kMagicBytes], std::size_t* size) {
    ByteSource source;
    if (Status opened = source.OpenFile(path); !opened.Ok()) return opened;
    *size = static_cast<std::size_t>(std::min<std::uint64_t>(source.Size(), kMagicBytes));
    // A 3-byte file gives *size 3 and is no error; the rest of `head` keeps the caller's zeros.
    if (!source.ReadAt(0, head, *size)) return Status::Error("cannot read file");
    return {};
}

}  // namespace

std::optional<PictureFile::Format> PictureFile::Recognise(const std::string& path) {
    std::uint8_t head[kMagicBytes] = {};
    std::size_t size = 0;
    if (!Head(path, head, &size).Ok()) return std::nullopt;
    switch (KindOf(head, size)) {
    case Kind::Bmp: return Format::Bmp;
    case Kind::Png: return Format::Png;
    case Kind::Jpeg: return Format::Jpeg;
    case Kind::Pnm: return Format::Pnm;
    case Kind::Other: break;
    }
    return std::nullopt;
}

PictureFile::Loaded PictureFile::Load(const std::string& path, const MemoryRoom::PictureFits& fits) {
    std::uint8_t head[kMagicBytes] = {};
    std::size_t size = 0;
    if (Status read = Head(path, head, &size); !read.Ok()) {
        Loaded loaded;
        loaded.status = std::move(read);
        return loaded;
    }
    // The lambdas capture by reference, which holds because Read calls them before it returns.
    return Read(
        KindOf(head, size), [&] { return BmpReader::LoadFile(path, fits); },
        [&] { return PngReader::LoadFile(path, fits); }, [&] { return JpegReader::LoadFile(path, fits); },
        [&] { return PnmReader::LoadFile(path, fits); });
}

PictureFile::Loaded PictureFile::Decode(const std::uint8_t* data, std::size_t size,
                                        const MemoryRoom::PictureFits& fits) {
    // A null pointer counts as empty input whatever size came with it, so KindOf does not touch
    // it.
    if (data == nullptr) size = 0;
    return Read(
        KindOf(data, size), [&] { return BmpReader::Decode(data, size, fits); },
        [&] { return PngReader::Decode(data, size, fits); }, [&] { return JpegReader::Decode(data, size, fits); },
        [&] { return PnmReader::Decode(data, size, fits); });
}

bool PictureFile::SavesPng(const std::string& path) {
    // Without this a shorter name would make size() - 4 wrap round and substr throw.
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes.
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".png";
}

// Any ending but .png, even ".jpg", gives a BMP.
Status PictureFile::Save(const std::string& path, const PixelBuffer& pixels) {
    return SavesPng(path) ? PngWriter::SaveFile(path, pixels) : BmpWriter::SaveFile(path, pixels);
}
