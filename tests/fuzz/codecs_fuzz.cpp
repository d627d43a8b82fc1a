// The codecs file of the user's own codecs (adapters/command/CodecsFile) on any bytes:
// refused with a line and a reason, or read into codecs whose command lines expand;
// never out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "adapters/command/CodecsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<CommandCodecDefinition> codecs;
    const Status status = CodecsFile::Parse(text, "f", &codecs);
    if (!status.Ok() && (status.Message().rfind("f:", 0) != 0 || !codecs.empty())) std::abort();
    const std::string values[CommandTemplate::kPlaceholders] = {"in put", "o;ut", "50"};
    for (const CommandCodecDefinition& codec : codecs) {
        if (codec.encode.Expand(values).empty() || codec.decode.Expand(values).empty()) std::abort();
        if (codec.encode.Program().empty()) std::abort();
    }
    return 0;
}
