/*
 * Sends a lab mode to the code that runs it: Run looks the mode up in a table of function pointers
 * and calls the row's function. Every row but --sweep's points straight at one template, which
 * takes a mode class through parsing, running and writing and stops at the first stage that fails.
 * --sweep first picks between two mode classes and then joins the same path.
 */
#include "cli/LabModes.h"

#include <new>

#include "cli/BdRateMode.h"
#include "cli/CodeMode.h"
#include "cli/CompareMode.h"
#include "cli/DatasetMode.h"
#include "cli/DecodeMode.h"
#include "cli/EncodeMode.h"
#include "cli/GenerationsMode.h"
#include "cli/LabOutput.h"
#include "cli/MergeMode.h"
#include "cli/OutputFiles.h"
#include "cli/SweepMode.h"
#include "core/Status.h"
#include "lab/Metrics.h"

namespace {

// The command line as a shell would take it back, for the manifests of a run.
std::string CommandText(const std::vector<std::string>& args) {
    std::string text = "mozaro-cli";
    for (const std::string& a : args) {
        // An empty argument counts as not plain, so it is written as '' and does not vanish from
        // the text.
        const bool plain = !a.empty() && a.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                             "0123456789-_=+/.,:@%") == std::string::npos;
        if (plain) {
            text += " " + a;
            continue;
        }
        text += " '";
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        for (char c : a) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        text += "'";
    }
    return text;
}

// This overload drops out when the mode's Options has no commandLine, which leaves the empty one
// below. Where both fit, the literal 0 passed by RunMode is an int and so prefers this one to the
// `long` one.
template <class O>
auto SetCommand(O* options, const std::vector<std::string>& args, int) -> decltype(options->commandLine, void()) {
    options->commandLine = CommandText(args);
}
template <class O>
void SetCommand(O*, const std::vector<std::string>&, long) {}

// A mode's one way through: its flags, its values, the run, the files.
template <class M>
int RunMode(CommandLine::Mode mode, const char* name, const std::vector<std::string>& args) {
    const CommandLine::Options o = CommandLine::ParseMode(mode, args);
    // Unknown flags and bad values are both refused before Run, so a mistyped command line costs
    // no loading or measuring.
    if (!o.unknown.empty()) return CommandLine::UsageError("unknown option '" + o.unknown + "' for " + name);
    typename M::Options options;
    if (const Status parsed = M::Parse(o, &options); !parsed.Ok()) return CommandLine::UsageError(parsed.Message());
    SetCommand(&options, args, 0);
    typename M::Result result;
    if (const Status ran = M::Run(options, &result); !ran.Ok()) return LabOutput::Fail(ran.Message());
    return OutputFiles::WriteAll(M::Files(options, result)) ? 0 : 1;
}

// --sweep over one picture, or over a set of them.
int RunSweep(CommandLine::Mode mode, const char* name, const std::vector<std::string>& args) {
    // Parsed here only to choose the class; RunMode parses the same arguments again and reports
    // the unknown ones.
    const CommandLine::Options o = CommandLine::ParseMode(mode, args);
    if (DatasetMode::Wanted(o)) return RunMode<DatasetMode>(mode, name, args);
    return RunMode<SweepMode>(mode, name, args);
}

struct Entry {
    CommandLine::Mode mode;
    const char* name;
    int (*run)(CommandLine::Mode, const char*, const std::vector<std::string>&);
};

// The lookup goes by `mode`, so the order of rows does not matter; `name` serves the usage
// message.
const Entry kModes[] = {
    {CommandLine::Mode::Compare, "--compare", &RunMode<CompareMode>},
    {CommandLine::Mode::Sweep, "--sweep", &RunSweep},
    {CommandLine::Mode::Generations, "--generations", &RunMode<GenerationsMode>},
    {CommandLine::Mode::BdRate, "--bdrate", &RunMode<BdRateMode>},
    {CommandLine::Mode::Encode, "--encode", &RunMode<EncodeMode>},
    {CommandLine::Mode::Decode, "--decode", &RunMode<DecodeMode>},
    {CommandLine::Mode::Code, "--code", &RunMode<CodeMode>},
    {CommandLine::Mode::Merge, "--merge", &RunMode<MergeMode>},
};

}  // namespace

int LabModes::Run(CommandLine::Mode mode, const std::vector<std::string>& args) {
    try {
        for (const Entry& entry : kModes)
            if (entry.mode == mode) return entry.run(mode, entry.name, args);
        // Reached only by a mode with no row above; 2 is the usage status.
        return 2;
    } catch (const std::bad_alloc&) {
        return LabOutput::Fail("picture too large for memory");
    } catch (const MetricFailure& failure) {
        return LabOutput::Fail(failure.what());
    }
}
