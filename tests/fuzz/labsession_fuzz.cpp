// The lab's session file reader (lab/session/LabSessionFile) on any bytes: refused
// with a reason, or read into a session whose own file reads back as the same session
// and the same text; never out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lab/session/LabSessionFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    LabSessionFile session;
    std::vector<std::string> unknown;
    if (const auto problem = LabSessionFile::Read(text, &session, &unknown)) {
        if (problem->Message().empty() || !unknown.empty() || !(session == LabSessionFile{})) std::abort();
        return 0;
    }
    if (session.position > session.steps.size() || session.steps.size() > LabSessionFile::kMaxSteps) std::abort();
    const std::string written = session.Write();
    LabSessionFile back;
    if (LabSessionFile::Read(written, &back) || !(back == session) || back.Write() != written) std::abort();
    return 0;
}
