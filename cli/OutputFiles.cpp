/*
 * Collects the output names of a lab mode, refuses names that collide and writes the finished
 * files. ReadChart fills the names and passes them to Clash, so collisions are found while
 * parsing; WriteAll comes last, when the contents exist.
 */
#include "cli/OutputFiles.h"

#include "cli/LabOutput.h"
#include "core/OutputTarget.h"
#include "adapters/pictures/PictureFile.h"

std::vector<std::string> OutputFiles::Files() const {
    std::vector<std::string> files;
    for (const auto& f : {csv, json, svg})
        if (f) files.push_back(*f);
    return files;
}

Status OutputFiles::ReadChart(const CommandLine::Options& o) {
    if (o.Has("csv")) csv = o.Value("csv").value_or("-");
    if (o.Has("json")) json = o.Value("json").value_or("-");
    if (o.Has("svg")) svg = o.Value("svg");
    if (o.Has("svg") && !svg) return Status::Error("--svg needs a file: --svg=FILE");
    // Needs the input picture as the first positional argument; the caller has to make sure that
    // there is one.
    return Clash({o.positional[0]}, Files());
}

Status OutputFiles::Clash(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
    // Only among outputs does "-" mean standard output; an input of that name is looked up as a
    // file.
    const auto find = [](const std::string& name) {
        return name == "-" ? OutputTarget::StandardOutput() : OutputTarget::Find(name);
    };
    std::vector<OutputTarget> in;
    for (const std::string& input : inputs) in.push_back(OutputTarget::Find(input));
    std::vector<OutputTarget> out;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        out.push_back(find(outputs[i]));
        for (std::size_t k = 0; k < inputs.size(); ++k)
            if (out[i].Overwrites(in[k]))
                return Status::Error("output '" + outputs[i] + "' is the same file as input '" + inputs[k] + "'");
        // Comparing with the earlier outputs alone meets each pair once.
        for (std::size_t j = 0; j < i; ++j)
            if (out[i].Collides(out[j])) return Status::Error("two outputs name the same file '" + outputs[i] + "'");
    }
    return {};
}

bool OutputFiles::WriteAll(const std::vector<File>& files) {
    for (int pass = 0; pass < 2; ++pass) {
        for (const File& file : files) {
            // The first pass skips text for "-" and the second writes only that, so {"-", "a.csv"}
            // writes a.csv first and a failed file leaves standard output without the text. A
            // picture named "-" is a file and stays in the first pass.
            if ((file.path == "-" && !file.picture) != (pass == 1)) continue;
            if (file.picture) {
                if (const Status saved = PictureFile::Save(file.path, *file.picture); !saved.Ok()) {
                    LabOutput::Fail(file.path + ": " + saved.Message());
                    return false;
                }
            } else if (const Status written = LabOutput::WriteText(file.path, file.text); !written.Ok()) {
                LabOutput::Fail(written.Message());
                return false;
            }
        }
    }
    return true;
}
