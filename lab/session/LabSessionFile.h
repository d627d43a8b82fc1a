#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Status.h"
#include "lab/LabStep.h"

// A saved lab session: the picture it works on (its path and the SHA-256 of its bytes),
// the steps applied and how many are in force, the live step, and how the window
// showed it. The file is a few lines of text, one "key = value" a line, documented in
// docs/lab-session-file.md; Read checks every field, since the file may come from
// anywhere.
struct LabSessionFile {
    enum class Compare { Swipe, SideBySide, Flicker };

    std::string picture;  // the picture's path, UTF-8, as the window opened it
    std::string sha256;   // 64 lower-case hex digits
    std::vector<LabStep> steps;
    std::size_t position = 0;  // steps in force, at most steps.size()
    LabStep live;              // the controls' step
    bool liveShown = true;     // whether the result shows it after the steps in force
    Compare compare = Compare::Swipe;
    std::optional<double> zoom;  // none: fit to the window
    double scrollX = 0.0;        // the picture point at a pane's top-left corner
    double scrollY = 0.0;
    double divider = 0.5;  // the swipe divider, a fraction of the width
    bool msssim = false;
    bool ssimulacra2 = false;
    bool butteraugli = false;

    bool operator==(const LabSessionFile&) const = default;

    // What the reader takes: larger files, longer lines and more steps are refused
    // before anything is kept.
    static constexpr std::size_t kMaxBytes = 1 << 20;
    static constexpr std::size_t kMaxLine = 8192;
    static constexpr std::size_t kMaxSteps = 10000;
    static constexpr int kVersion = 1;

    // Why a file was refused: what was wrong, on which line (1 on), with which key.
    struct Problem {
        enum class Kind {
            TooLarge,      // over kMaxBytes
            NotText,       // a NUL byte, a line over kMaxLine, or not UTF-8
            NotASession,   // the first line is not "mozaro-lab-session N"
            NewerVersion,  // N above kVersion
            NotKeyValue,   // a line that is neither blank, a comment nor "key = value"
            Repeated,      // a key other than step given twice
            BadValue,      // a value its key does not take
            TooManySteps,  // over kMaxSteps
            Missing,       // picture or picture-sha256 absent
            PositionPastSteps,
        };
        Kind kind = Kind::NotASession;
        int line = 0;     // 0 when of the whole file
        std::string key;  // the key, where one is concerned
        // In English, for the command line and the tests: "line 4: bad value for zoom".
        std::string Message() const;
    };

    // The file's text; every value written is one Read takes back unchanged.
    std::string Write() const;
    // Reads `text` into `out` (left as it was on failure). Keys this version does not
    // know are skipped and named in `unknown`, when given, so that a file of a later
    // version with only additions still opens.
    static std::optional<Problem> Read(std::string_view text, LabSessionFile* out,
                                       std::vector<std::string>* unknown = nullptr);

    // The file at `path` read whole, refused past kMaxBytes (Problem TooLarge), with
    // the system's reason when it cannot be read.
    static Status Load(const std::string& path, std::string* text, bool* tooLarge);
    // The SHA-256 of the bytes of the file at `path`, as 64 lower-case hex digits.
    static Status HashFile(const std::string& path, std::string* hex);
};
