#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliSession.h"
#include "cli/LabModes.h"
#include "core/HugePages.h"
#include "core/LargeBuffers.h"
#include "core/OutputTarget.h"

namespace {

const char kUsage[] =
    "Usage: mozaro-cli INPUT.bmp OUTPUT.bmp STEP...\n"
    "\n"
    "Loads INPUT, runs the steps in order on it as the program's Transform menu does,\n"
    "and saves the result as a 24-bit BMP in OUTPUT.\n"
    "\n"
    "  STEP = dct:Q | wavelet:Q    Q is a whole number (an optional sign and ASCII\n"
    "                              digits, nothing else), clamped to 1..100\n"
    "\n"
    "  dct:Q      the 8 x 8 block cosine-transform codec at quantiser scale\n"
    "             (100 - Q) * 0.02; its losses build up over repeated steps\n"
    "  wavelet:Q  the four-level integer wavelet codec at detail threshold\n"
    "             (100 - Q) * 0.2; it keeps its own copy of the picture as loaded,\n"
    "             so a wavelet step replaces the results of earlier dct steps\n"
    "\n"
    "As in the program, the codecs are built once over the loaded picture, before\n"
    "the first step; only the codecs the steps use are built, so a session of dct\n"
    "steps alone needs no memory for the wavelet codec, and the other way round.\n"
    "BMP files of any common depth are read and converted to 24 bits; INPUT is never\n"
    "modified, and OUTPUT is replaced only when the whole session succeeds. A\n"
    "symbolic link stays a link to the new picture; a device or FIFO (/dev/null,\n"
    "a pipe) and standard output or a descriptor the shell opened (/dev/stdout,\n"
    "/dev/fd/3) are written straight into; a file with other hard links, or one\n"
    "that may not be written, is refused.\n"
    "\n"
    "Exit status: 0 done, 1 a picture could not be read, processed or written,\n"
    "2 usage error.\n"
    "\n"
    "Environment: MOZARO_THREADS sets the number of worker threads (default: all);\n"
    "MOZARO_SIMD = plain | sse2 | avx2 | avx512 picks the codecs' kernels (default:\n"
    "the widest the processor has; every choice gives the same bytes).\n"
    "\n"
    "Example:\n"
    "  mozaro-cli photo.bmp out.bmp dct:75 dct:75 wavelet:40\n";

int UsageError(const char* message) {
    std::fprintf(stderr, "mozaro-cli: %s\nTry 'mozaro-cli --help'.\n", message);
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    LargeBuffers::SetLargeBufferHook(&AdviseHugePages);
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            // A help text that cannot be written (a closed or full output) is a failure.
            if (std::fputs(kUsage, stdout) < 0 || std::fputs("\n", stdout) < 0 ||
                std::fputs(LabModes::Usage(), stdout) < 0 || std::fflush(stdout) != 0) {
                std::string reason = std::strerror(errno);
                if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z')
                    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
                std::fprintf(stderr, "mozaro-cli: cannot write help: %s\n", reason.c_str());
                return 1;
            }
            return 0;
        }
    }
    if (!args.empty() && LabModes::IsMode(args[0])) return LabModes::Run(args);
    // --report[=FILE] anywhere after the session's own arguments.
    bool report = false;
    std::optional<std::string> reportFile;
    for (std::size_t i = 0; i < args.size();) {
        if (args[i] == "--report" || args[i].rfind("--report=", 0) == 0) {
            if (report) return UsageError("--report given twice");
            report = true;
            if (args[i] != "--report") reportFile = args[i].substr(9);
            if (reportFile && reportFile->empty())
                return UsageError("--report= needs a file (or - for standard output)");
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    if (args.size() < 3) return UsageError("expected INPUT, OUTPUT and at least one STEP");
    std::vector<LabStep> steps;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::optional<LabStep> step = LabStep::Parse(args[i]);
        if (!step) {
            const std::string message = "bad step '" + args[i] + "' (expected dct:Q or wavelet:Q)";
            return UsageError(message.c_str());
        }
        steps.push_back(*step);
    }
    // An empty name can never be written; refusing it here spares running the whole session first.
    if (args[1].empty()) return UsageError("OUTPUT is an empty name");
    // Whatever the names, links and folders (./in.bmp, /proc/self/cwd/in.bmp, a link).
    if (OutputTarget::Find(args[1]).Overwrites(OutputTarget::Find(args[0])))
        return UsageError("OUTPUT is the same file as INPUT");
    if (report) return LabModes::Report(args[0], args[1], steps, reportFile);
    return CliSession::Run(args[0], args[1], steps);
}
