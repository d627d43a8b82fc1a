#pragma once

#include <memory>
#include <string>
#include <vector>

#include "adapters/command/CommandCodecDefinition.h"
#include "lab/ReferenceCodec.h"

// A codec of the user's own, "cmd:NAME": its encoder and decoder are outside
// programs, run as a codecs file says (CodecsFile, docs/own-codecs.md). Each call
// works in a private temporary folder, removed afterwards: Encode writes the picture
// there (BMP or PPM), runs the encoder and takes its output file as the coded bytes;
// Decode writes the bytes there, runs the decoder and reads the picture it writes
// (BMP or PPM, by its first bytes), which must be the size of the one coded.
//
// A command that cannot be started, ends with a status other than 0, is killed, takes
// longer than its time limit, or writes no output fails the call with a reason such as
// "cmd:NAME: encoder exited with status 3: <the last line of its standard error>".
// The threads argument is not passed on: the commands run as they are written.
// Whether they are deterministic is up to them.
class CommandCodec : public ReferenceCodec {
public:
    explicit CommandCodec(CommandCodecDefinition definition) : m_definition(std::move(definition)) {}

    // One codec for each definition, in order.
    static std::vector<std::unique_ptr<ReferenceCodec>> Create(std::vector<CommandCodecDefinition> definitions);
    // The codecs of the file that --codecs=FILE names (`codecsOption`, which must then
    // exist), or with an empty option of the default file (CodecsFile::DefaultPath),
    // which may be missing; appended to `codecs`. Failed with the file's first fault.
    static Status Load(const std::string& codecsOption, std::vector<std::unique_ptr<ReferenceCodec>>* codecs);

    std::string Name() const override { return "cmd:" + m_definition.name; }
    std::string Library() const override;
    std::string Settings() const override;
    std::string Knob(std::int32_t quality) const override;
    std::string Extension() const override { return m_definition.extension; }

    Status Encode(const PixelBuffer& picture, std::int32_t quality, int threads,
                  std::vector<std::uint8_t>* file) const override;
    Status Decode(const std::uint8_t* data, std::size_t size, int threads, const PixelBuffer& out) const override;

    // The largest coded file taken from an encoder: 64 MiB more than 4 bytes a pixel,
    // beyond any real coding of the picture, so that a runaway command is refused
    // rather than read.
    static std::uint64_t MostCodedBytes(const PixelBuffer& picture);

private:
    CommandCodecDefinition m_definition;
};
