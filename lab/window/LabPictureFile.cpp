#include "lab/window/LabPictureFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "adapters/pictures/PictureFile.h"
#include "codec/PictureMemory.h"
#include "core/CodecExecution.h"
#include "core/OutputFile.h"
#include "lab/session/CodedFileInput.h"

namespace LabPictureFile {

namespace {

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
    const std::string name = QFile::encodeName(path).toStdString();
    if (CodedFileInput::IsCodedFile(name)) return LoadCoded(path, session);
    // The command line's reader of every format, so that the window and mozaro-cli
    // see the same pixels.
    PictureFile::Loaded picture = PictureFile::Load(name, PictureMemory::Question(session));
    loaded.bitmap = std::move(picture.bitmap);
    if (!loaded.bitmap) {
        loaded.status = std::move(picture.status);
        return loaded;
    }
    QStringList notes;
    if (picture.alphaDropped)
        notes << QCoreApplication::translate("LabPictureFile", "The alpha channel was dropped.");
    if (picture.sixteenBit)
        notes << QCoreApplication::translate("LabPictureFile", "16-bit samples were rounded to 8 bits.");
    loaded.note = notes.join(' ');
    return loaded;
}

QString OpenFilter() {
    // The names are only the dialog's; a file is read by its first bytes.
    return QCoreApplication::translate("LabPictureFile", "Pictures (%1)")
               .arg(QStringLiteral("*.bmp *.png *.jpg *.jpeg *.jpe *.jfif *.ppm *.pgm *.pnm *.mzc")) +
           ";;" + QCoreApplication::translate("LabPictureFile", "All files (*)");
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
    return PictureFile::Save(QFile::encodeName(path).toStdString(), pixels);
}

}  // namespace LabPictureFile
