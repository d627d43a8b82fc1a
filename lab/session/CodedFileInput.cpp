/*
 * Reads a coded file into memory and decodes it to a picture, with the path put in front of each
 * reason for failure. Read goes from cheap checks to costly ones: the signature, the file's size
 * against memory, the description of the whole file, then the memory that decoding takes. Both
 * forms of Decode work from the bytes and description it fills, so Read must have succeeded first.
 * IsCodedFile stands apart and looks at the first 8 bytes only.
 */
#include "lab/session/CodedFileInput.h"

#include <algorithm>

#include "codec/PictureMemory.h"
#include "core/CodecExecution.h"
#include "core/MemoryRoom.h"
#include "platform/bitmap/ByteSource.h"

namespace {

// Read passes this one value to both Need and Room and takes its thread count for WorkingBytes, so
// the two sides of the comparison describe the same run.
PictureMemory::Codecs DecodingCodecs(const CodedFile::Description& d) {
    return PictureMemory::Codecs{.block = d.codec == CodedFile::Codec::Block,
                                 .threads = CodecExecution::ThreadsFromEnvironment()};
}

}  // namespace

Status CodedFileInput::Read(const std::string& path, std::vector<std::uint8_t>* bytes,
                            CodedFile::Description* description) {
    ByteSource source;
    if (const Status opened = source.OpenFile(path); !opened.Ok()) return Status::Error(path + ": " + opened.Message());
    const std::uint64_t size = source.Size();
    std::uint8_t head[CodedFile::kHeaderBytes] = {};
    // A file shorter than the header gives only the bytes it has, down to 0 for an empty one, and
    // HasSignature is told that length.
    const std::size_t headBytes = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof head));
    if (!source.ReadAt(0, head, headBytes)) return Status::Error(path + ": cannot read file");
    if (!CodedFile::HasSignature(head, headBytes)) return Status::Error(path + ": not a coded file");
    // The file is read whole, so it is weighed first.
    if (size > MemoryRoom::Room(0)) return Status::Error(path + ": file too large for memory");
    bytes->resize(static_cast<std::size_t>(size));
    if (!source.ReadAt(0, bytes->data(), bytes->size())) return Status::Error(path + ": cannot read file");
    if (const Status described = CodedFile::Describe(bytes->data(), bytes->size(), description); !described.Ok())
        return Status::Error(path + ": " + described.Message());
    const PictureMemory::Codecs codecs = DecodingCodecs(*description);
    // The file's size is part of the need because its bytes stay in memory while the picture is
    // decoded from them.
    const std::uint64_t need = PictureMemory::Need(description->width, description->height, codecs) +
                               CodedFile::WorkingBytes(*description, codecs.threads) + size;
    if (need > PictureMemory::Room(codecs)) return Status::Error(path + ": picture too large for memory");
    return {};
}

Status CodedFileInput::Decode(const std::string& path, const std::vector<std::uint8_t>& bytes,
                              const CodedFile::Description& description, std::unique_ptr<Bitmap>* picture) {
    std::unique_ptr<Bitmap> decoded = Bitmap::Create(description.width, description.height);
    if (!decoded) return Status::Error(path + ": picture too large for memory");
    // The caller's pointer is set only after this succeeds; on failure the new bitmap is freed and
    // `picture` keeps what it held.
    if (const Status status = Decode(path, bytes, description, decoded->Pixels(), {}); !status.Ok()) return status;
    *picture = std::move(decoded);
    return {};
}

Status CodedFileInput::Decode(const std::string& path, const std::vector<std::uint8_t>& bytes,
                              const CodedFile::Description& description, const PixelBuffer& pixels, RowSink rows) {
    const Status status =
        CodedFile::Decode(bytes.data(), bytes.size(), description, pixels, CodecExecution::FromEnvironment(), rows);
    if (!status.Ok()) return Status::Error(path + ": " + status.Message());
    return {};
}

bool CodedFileInput::IsCodedFile(const std::string& path) {
    ByteSource source;
    if (!source.OpenFile(path).Ok()) return false;
    std::uint8_t head[8] = {};
    // A file under 8 bytes is turned down before the read, so `head` is compared only when it is
    // full.
    if (source.Size() < sizeof head || !source.ReadAt(0, head, sizeof head)) return false;
    return CodedFile::HasSignature(head, sizeof head);
}
