#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "core/PixelBuffer.h"
#include "core/Status.h"

// The named outputs of a lab mode and the rules they share: where each machine
// format goes (--csv and --json without a file mean standard output, and then no
// table), that no output is an input or another output (core/OutputTarget decides
// what a name leads to), and that every file is written whole, standard output last.
class OutputFiles {
public:
    std::optional<std::string> csv;
    std::optional<std::string> json;
    std::optional<std::string> svg;

    // The table goes to standard output unless a machine format does.
    bool Table() const { return csv.value_or("") != "-" && json.value_or("") != "-"; }
    std::vector<std::string> Files() const;

    // Reads --csv, --json and --svg of a mode over one input picture that may draw a
    // chart (--sweep, --generations); failed with the usage message of the first
    // problem (a chart with no file, an output that is the input or another output).
    Status ReadChart(const CommandLine::Options& o);

    // As the runner refuses an OUTPUT that is its INPUT: failed with the usage error when
    // an output file is one of the inputs or another output, by what the names lead to
    // (links, dangling ones too, followed; "-" is standard output); ok when all are apart.
    // Outputs written in place (/dev/stdout, /dev/null, a pipe) may be named more than
    // once: their bytes follow each other.
    static Status Clash(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

    // One file to write: `text`, or when `picture` is set that picture as a PNG file
    // when the name ends in .png, else a BMP file (whose name is always a file's, "-"
    // too).
    struct File {
        std::string path;
        std::string text;
        const PixelBuffer* picture = nullptr;
    };
    // The files of a mode that writes all four forms: the CSV, JSON and SVG files it
    // names, then the table when no machine format goes to standard output. Each form
    // is made only when it is written.
    template <class MakeCsv, class MakeJson, class MakeSvg, class MakeTable>
    std::vector<File> Forms(MakeCsv makeCsv, MakeJson makeJson, MakeSvg makeSvg, MakeTable makeTable) const {
        std::vector<File> files;
        if (csv) files.push_back({*csv, makeCsv()});
        if (json) files.push_back({*json, makeJson()});
        if (svg) files.push_back({*svg, makeSvg()});
        if (Table()) files.push_back({"-", makeTable()});
        return files;
    }

    // Writes every file in order, standard output ("-") last; false after the
    // failure's message on stderr, with the files after it left unwritten.
    static bool WriteAll(const std::vector<File>& files);
};
