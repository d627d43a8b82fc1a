#include "lab/window/LabPictureFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSysInfo>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "codec/PictureMemory.h"
#include "core/CodecExecution.h"
#include "core/OutputFile.h"
#include "lab/session/CodedFileInput.h"
#include "platform/bitmap/BmpReader.h"
#include "platform/bitmap/BmpWriter.h"

namespace LabPictureFile {

namespace {

bool LooksLikeBmp(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray magic = file.read(2);
    return magic == "BM";
}

// Reads with Qt's allocation limit (a whole number of MiB, process-wide) set to
// `room` bytes, and the limit as it was afterwards.
QImage ReadWithinRoom(QImageReader& reader, std::uint64_t room) {
    const int saved = QImageReader::allocationLimit();
    const std::uint64_t mib = std::clamp<std::uint64_t>(room >> 20, 1, std::numeric_limits<int>::max());
    QImageReader::setAllocationLimit(static_cast<int>(mib));
    QImage image = reader.read();
    QImageReader::setAllocationLimit(saved);
    return image;
}

// A reason of CodedFileInput without the path it starts with: the window names the
// file itself.
Status WithoutPath(const std::string& path, const Status& status) {
    const std::string& message = status.Message();
    const std::string prefix = path + ": ";
    return Status::Error(message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message);
}

Loaded LoadCoded(const QString& path, const PictureMemory::Codecs& session) {
    Loaded loaded;
    const std::string name = QFile::encodeName(path).toStdString();
    std::vector<std::uint8_t> bytes;
    CodedFile::Description description;
    if (const Status read = CodedFileInput::Read(name, &bytes, &description); !read.Ok()) {
        loaded.status = WithoutPath(name, read);
        return loaded;
    }
    // Decoding was weighed by the reader; the session built over the picture is
    // weighed here, before the pixels are allocated.
    if (!PictureMemory::Fits(description.width, description.height, session)) {
        loaded.status =
            Status::Error(QCoreApplication::translate("LabPictureFile", "picture too large for memory").toStdString());
        return loaded;
    }
    if (const Status decoded = CodedFileInput::Decode(name, bytes, description, &loaded.bitmap); !decoded.Ok()) {
        loaded.bitmap.reset();
        loaded.status = WithoutPath(name, decoded);
        return loaded;
    }
    loaded.step = StepName(description);
    return loaded;
}

}  // namespace

QString CoderName(CodedFile::Coder coder) {
    switch (coder) {
    case CodedFile::Coder::Huffman: return QCoreApplication::translate("LabPictureFile", "Huffman");
    case CodedFile::Coder::Arithmetic: return QCoreApplication::translate("LabPictureFile", "arithmetic");
    case CodedFile::Coder::Context: break;
    }
    return QCoreApplication::translate("LabPictureFile", "context arithmetic");
}

QString StepName(const CodedFile::Description& d) {
    const LabStep step{d.codec == CodedFile::Codec::Block ? LabStep::Codec::Cosine : LabStep::Codec::Wavelet,
                       d.quality};
    return QStringLiteral("%1 (%2)").arg(QString::fromStdString(step.Text()), CoderName(d.coder));
}

Loaded Load(const QString& path) {
    Loaded loaded;
    // Only regular files: opening a FIFO to look at it would wait for a writer.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        loaded.status = Status::Error(QCoreApplication::translate("LabPictureFile", "not a regular file").toStdString());
        return loaded;
    }
    // The session builds both codecs over the picture and keeps two more pictures of
    // its size (the current one and the shown result); a picture they cannot fit with
    // is refused before its pixels are allocated.
    const PictureMemory::Codecs session{
        .block = true, .wavelet = true, .threads = CodecExecution::ThreadsFromEnvironment(), .copies = 2};
    if (CodedFileInput::IsCodedFile(QFile::encodeName(path).toStdString())) return LoadCoded(path, session);
    if (LooksLikeBmp(path)) {
        BmpReader::Result r = BmpReader::LoadFile(QFile::encodeName(path).toStdString(), PictureMemory::Question(session));
        loaded.bitmap = std::move(r.bitmap);
        if (!loaded.bitmap) loaded.status = std::move(r.status);
        return loaded;
    }
    const Status tooLarge =
        Status::Error(QCoreApplication::translate("LabPictureFile", "picture too large for memory").toStdString());
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Other formats are weighed by the same rule, from the size in the file's header,
    // before Qt decodes anything. What the read itself holds at its peak (Qt's decoded
    // image, at most 16 bytes a pixel for floating-point formats and 8 for 16-bit
    // ones, its 24-bit conversion and the bitmap) is gone before the session is built
    // and stays below the session's 33 bytes a pixel, so weighing the session covers
    // the read as well.
    const QSize declared = reader.size();
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    if (declared.isValid() && !(PictureMemory::Fits(declared.width(), declared.height(), session) &&
                                (!turned || PictureMemory::Fits(declared.height(), declared.width(), session)))) {
        loaded.status = tooLarge;
        return loaded;
    }
    // As a second guard, and the only one before decoding where the header gives no
    // size, Qt may allocate no more for the decoded image than the rule allows the
    // whole session now.
    QImage image = ReadWithinRoom(reader, PictureMemory::Room(session));
    if (image.isNull()) {
        loaded.status = Status::Error((reader.error() == QImageReader::FileNotFoundError
                                           ? QCoreApplication::translate("LabPictureFile", "cannot open the file")
                                           : reader.errorString())
                                          .toStdString());
        return loaded;
    }
    // A picture of another size than its header said (or of none) is weighed now,
    // before its conversion, with the decoded image still counted as in use.
    const QSize decoded = image.size();
    if (decoded != declared && decoded != declared.transposed() &&
        !PictureMemory::Fits(decoded.width(), decoded.height(), session)) {
        loaded.status = tooLarge;
        return loaded;
    }
    if (image.hasAlphaChannel())
        loaded.note = QCoreApplication::translate("LabPictureFile", "The alpha channel was dropped.");
    // 32-bit pixels (what Qt's readers give for most colour pictures) are blue, green,
    // red and alpha bytes in memory on this little-endian machine: taking the first
    // three of each, row by row into the bottom-up layout, is the one pass needed. Other
    // formats are converted to blue, green, red bytes first. Alpha is dropped, not blended.
    const QImage::Format format = image.format();
    const bool direct = (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) &&
                        QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if (!direct && format != QImage::Format_BGR888) image = std::move(image).convertToFormat(QImage::Format_BGR888);
    loaded.bitmap = Bitmap::Create(image.width(), image.height());
    if (!loaded.bitmap) {
        loaded.status = tooLarge;
        return loaded;
    }
    const PixelBuffer& px = loaded.bitmap->Pixels();
    const std::size_t bytes = static_cast<std::size_t>(px.width) * 3;
    for (int row = 0; row < px.height; ++row) {
        std::uint8_t* out = px.Pixel(0, px.height - 1 - row);
        const uchar* in = image.constScanLine(row);
        if (!direct) {
            std::memcpy(out, in, bytes);
            continue;
        }
        for (int x = 0; x < px.width; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    return loaded;
}

QString OpenFilter() {
    QStringList patterns;
    for (const QByteArray& suffix : QImageReader::supportedImageFormats())
        patterns << "*." + QString::fromLatin1(suffix);
    if (!patterns.contains("*.bmp")) patterns << "*.bmp";
    patterns << "*.mzc";
    return QCoreApplication::translate("LabPictureFile", "Pictures (%1)").arg(patterns.join(' ')) + ";;" +
           QCoreApplication::translate("LabPictureFile", "All files (*)");
}

QString ExportFilter() {
    return QCoreApplication::translate("LabPictureFile", "PNG picture (*.png)") + ";;" +
           QCoreApplication::translate("LabPictureFile", "BMP picture (*.bmp)") + ";;" +
           CodedFilter(CodedFile::Coder::Huffman) + ";;" + CodedFilter(CodedFile::Coder::Arithmetic);
}

QString CodedFilter(CodedFile::Coder blockCoder) {
    return blockCoder == CodedFile::Coder::Arithmetic
               ? QCoreApplication::translate("LabPictureFile", "Coded file, DCT with arithmetic coder (*.mzc)")
               : QCoreApplication::translate("LabPictureFile", "Coded file (*.mzc)");
}

Status SaveCoded(const QString& path, const PixelBuffer& loaded, const LabStep& step, CodedFile::Coder blockCoder) {
    const bool block = step.codec == LabStep::Codec::Cosine;
    if (block && step.quality == 100)
        return Status::Error(
            QCoreApplication::translate(
                "LabPictureFile", "dct:100 does not quantise, so it has no coded file (dct:99 or wavelet:100 have one)")
                .toStdString());
    std::vector<std::uint8_t> file;
    try {
        file = CodedFile::Encode(loaded, block ? CodedFile::Codec::Block : CodedFile::Codec::Wavelet,
                                 block ? blockCoder : CodedFile::Coder::Context, step.quality,
                                 CodecExecution::FromEnvironment());
    } catch (const std::bad_alloc&) {
        return Status::Error(QCoreApplication::translate("LabPictureFile", "not enough memory").toStdString());
    }
    return OutputFile::WriteWhole(QFile::encodeName(path).toStdString(), file.data(), file.size());
}

Status Save(const QString& path, const PixelBuffer& pixels) {
    if (QFileInfo(path).suffix().compare("png", Qt::CaseInsensitive) != 0)
        return BmpWriter::SaveFile(QFile::encodeName(path).toStdString(), pixels);
    // Memory row 0 is the bottom row: the image is built top row first.
    QImage image(pixels.width, pixels.height, QImage::Format_BGR888);
    if (image.isNull())
        return Status::Error(QCoreApplication::translate("LabPictureFile", "picture too large for memory").toStdString());
    const std::size_t bytes = static_cast<std::size_t>(pixels.width) * 3;
    for (int row = 0; row < pixels.height; ++row)
        std::memcpy(image.scanLine(row), pixels.Pixel(0, pixels.height - 1 - row), bytes);
    // Encoded in memory, then written whole through the program's one writer, so a
    // PNG follows the same rules as a BMP: links stay links, devices and FIFOs are
    // written into, a file with other hard links is refused, nothing partial is left.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, "png");
    if (!writer.write(image)) return Status::Error(writer.errorString().toStdString());
    const QByteArray& png = encoded.data();
    return OutputFile::WriteWhole(QFile::encodeName(path).toStdString(), png.constData(),
                                  static_cast<std::size_t>(png.size()));
}

}  // namespace LabPictureFile
