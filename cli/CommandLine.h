#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Status.h"
#include "lab/LabStep.h"

// The command line's one front door: which mode the arguments ask for, the flags
// each mode takes (one table, beside the help text that describes them), and the
// usage errors. The modes check their values themselves.
class CommandLine {
public:
    enum class Mode { Runner, Compare, Sweep, Generations, BdRate, Encode, Decode, Code, Merge };

    // One flag of the table: --name, taking a value as `value` shows ("[=FILE]" for
    // an optional one, "=..." for a required one), in the modes of `modes` (bits of
    // 1 << Mode).
    struct Flag {
        const char* name;
        const char* value;
        unsigned modes;
    };
    static const std::vector<Flag>& Flags();
    // The names that start a mode of their own: --compare, --sweep, --generations,
    // --bdrate, --encode, --decode, --code, --merge.
    static const std::vector<const char*>& ModeNames();
    // All of --help, byte for byte: the fixed text, then the reference codecs of this
    // build (ReferenceCodecs), each with its library and settings or why it is missing.
    static const std::string& HelpText();

    // True when `args` asks for help: --help or -h anywhere.
    static bool WantsHelp(const std::vector<std::string>& args);
    // The mode the first argument starts; Runner for anything else.
    static Mode ModeOf(const std::vector<std::string>& args);

    // Prints the usage error and the hint on stderr; returns 2, the exit status.
    static int UsageError(const std::string& message);

    // A lab mode's arguments after its name: --name and --name=VALUE for flags (the
    // last of a name counts), everything else positional. `unknown` is the first
    // argument naming a flag that is not the mode's.
    struct Options {
        std::vector<std::string> positional;
        std::map<std::string, std::optional<std::string>> named;
        std::string unknown;

        bool Has(const std::string& name) const { return named.count(name) != 0; }
        // The value of --name=VALUE; nullopt without one.
        std::optional<std::string> Value(const std::string& name) const;
    };
    static Options ParseMode(Mode mode, const std::vector<std::string>& args);

    // The runner's arguments: INPUT OUTPUT STEP... with --report[=FILE] anywhere.
    struct Runner {
        std::string input;
        std::string output;
        std::vector<LabStep> steps;
        bool report = false;
        std::optional<std::string> reportFile;
        std::optional<std::string> metrics;  // --metrics=LIST (with --report)
    };
    // Fills `runner` from the runner's arguments; failed with the usage error's message.
    static Status ParseRunner(std::vector<std::string> args, Runner* runner);
};
