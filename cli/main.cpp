/*
 * Picks what the process does from its arguments: help comes first, then any mode other than
 * Runner goes to LabModes, and the rest is parsed as a runner command that ends in a report or a
 * codec session. The value returned by the chosen branch is the exit status.
 */
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliSession.h"
#include "cli/CommandLine.h"
#include "cli/LabModes.h"
#include "cli/ReportMode.h"
#include "core/ErrorText.h"
#include "core/HugePages.h"
#include "core/LargeBuffers.h"
#include "core/Status.h"

int main(int argc, char* argv[]) {
    // Set before the dispatch, so that the hook is in place whichever branch runs.
    LargeBuffers::SetLargeBufferHook(&AdviseHugePages);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (CommandLine::WantsHelp(args)) {
        // A help text that cannot be written (a closed or full output) is a failure.
        if (std::fputs(CommandLine::HelpText().c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "mozaro-cli: cannot write help: %s\n", ErrorText::For(errno).c_str());
            return 1;
        }
        return 0;
    }
    const CommandLine::Mode mode = CommandLine::ModeOf(args);
    if (mode != CommandLine::Mode::Runner) return LabModes::Run(mode, args);
    CommandLine::Runner runner;
    if (const Status parsed = CommandLine::ParseRunner(args, &runner); !parsed.Ok())
        return CommandLine::UsageError(parsed.Message());
    if (runner.report) return ReportMode::Main(runner);
    return CliSession::Run(runner.input, runner.output, runner.steps);
}
