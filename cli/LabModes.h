#pragma once

#include <string>
#include <vector>

#include "cli/CommandLine.h"

// The command line's lab modes (--compare, --sweep, --generations, --bdrate): measuring
// what the codecs lose and what their output would cost. Each mode is a class with
// its Options (Parse, from CommandLine's), Run (load and measure into a Result) and
// Files (the Result formatted, each text where it goes); this is the table that runs
// them the one way.
class LabModes {
public:
    // Runs the lab mode that CommandLine found in the arguments; returns the process
    // exit status (0 done, 1 a file could not be read or written or the input was
    // refused, 2 usage) after printing one line on stderr for a failure.
    static int Run(CommandLine::Mode mode, const std::vector<std::string>& args);
};
