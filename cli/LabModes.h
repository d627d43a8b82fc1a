#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "lab/LabStep.h"

// The command line's lab modes: measuring what the codecs lose and what their output
// would cost. Each returns the process exit status (0 done, 1 a file could not be read
// or written or the input was refused, 2 usage) after printing one line on stderr for
// a failure.
class LabModes {
public:
    // Runs the lab mode that CommandLine found in the arguments.
    static int Run(CommandLine::Mode mode, const std::vector<std::string>& args);

    // The ordinary session, plus after each step its metrics against the picture as
    // loaded and its rate estimate: a table on standard output when `file` is empty,
    // else JSON into the file ("-" for standard output).
    static int Report(const std::string& input, const std::string& output, const std::vector<LabStep>& steps,
                      const std::optional<std::string>& file);
};
