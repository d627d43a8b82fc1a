/*
 * Reads a picture for a lab mode and hashes a file's bytes, two functions that share no state.
 */
#include "cli/LabInput.h"

#include <fstream>
#include <vector>

#include "core/CodecExecution.h"
#include "lab/Sha256.h"
#include "adapters/pictures/PictureFile.h"

namespace LabInput {

Status Load(const std::string& path, PictureMemory::Codecs codecs, std::unique_ptr<Bitmap>* out) {
    // Set before Question is built, which takes the codecs with their thread count; `codecs` is a
    // by-value copy, so the caller's stays as it was.
    codecs.threads = CodecExecution::ThreadsFromEnvironment();
    PictureFile::Loaded result = PictureFile::Load(path, PictureMemory::Question(codecs));
    if (!result.bitmap) return Status::Error(path + ": " + result.status.Message());
    *out = std::move(result.bitmap);
    return {};
}

std::string FileSha256(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Sha256 hash;
    std::vector<char> chunk(1 << 20);
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // The last read usually comes short and ends the loop, so gcount says how many bytes of
        // the chunk are new.
        hash.Update(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    return hash.HexDigest();
}

}  // namespace LabInput
