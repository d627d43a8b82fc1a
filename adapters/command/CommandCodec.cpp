/*
 * Runs a user's codec as outside programs. Load reads the definitions and Create wraps each in a
 * CommandCodec. Encode and Decode follow one path: make a temporary folder, write the input file
 * into it, and let RunCommand run the command and read the output file back through ReadBytes.
 * Folder, paths and buffers are local to a call, so calls on one codec share only its definition,
 * which they do not change.
 */
#include "adapters/command/CommandCodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "adapters/command/CodecsFile.h"
#include "adapters/command/CommandRun.h"
#include "adapters/command/PpmFile.h"
#include "adapters/command/TempFolder.h"
#include "core/ErrorText.h"
#include "core/MemoryRoom.h"
#include "core/OutputFile.h"
#include "platform/bitmap/BmpReader.h"
#include "platform/bitmap/BmpWriter.h"

namespace {

using Picture = CommandCodecDefinition::Picture;

// The name is also the file extension of the pictures exchanged, as in "picture.bmp", so a program
// that picks its format by extension depends on it. The last return is for a value outside the
// enum.
const char* PictureName(Picture picture) {
    switch (picture) {
        case Picture::kBmp: return "bmp";
        case Picture::kPpm: return "ppm";
        case Picture::kPng: return "png";
    }
    return "";
}

// The bytes as a file of the private folder, through the program's one writer.
Status WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const Status written = OutputFile::WriteWhole(path, data, size);
    return written.Ok() ? written : Status::Error(path + ": " + written.Message());
}

// A missing and an oversized file have outcomes of their own because RunCommand words them itself;
// `why` is set only with kFailed.
enum class ReadOutcome { kRead, kMissing, kTooLarge, kFailed };

// The whole regular file at `path` (links not followed), at most `most` bytes.
ReadOutcome ReadBytes(const std::string& path, std::uint64_t most, std::vector<std::uint8_t>* bytes, std::string* why) {
    // O_NONBLOCK matters because a command may leave a FIFO under the output name: the open
    // returns at once and the fstat check refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return ReadOutcome::kMissing;
        *why = ErrorText::For(errno);
        return ReadOutcome::kFailed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *why = "not a regular file";
        return ReadOutcome::kFailed;
    }
    // Judged by the size in fstat, before any byte is read, so an oversized output costs no
    // memory.
    if (static_cast<std::uint64_t>(info.st_size) > most) {
        ::close(fd);
        return ReadOutcome::kTooLarge;
    }
    // Weighed before it is allocated: within the bound, a file may still not fit now.
    if (static_cast<std::uint64_t>(info.st_size) > MemoryRoom::Room(0)) {
        ::close(fd);
        *why = "file too large for memory";
        return ReadOutcome::kFailed;
    }
    // Fixes how much is read: bytes appended to the file after the fstat are left out.
    bytes->resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // read may return fewer bytes than asked for, so each round goes on from `done`.
    while (done < bytes->size()) {
        const ssize_t count = ::read(fd, bytes->data() + done, bytes->size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        done += static_cast<std::size_t>(count);
    }
    ::close(fd);
    // A file that shrank after the fstat ends early; the cut keeps the zeros that resize put in
    // from passing as file content.
    bytes->resize(done);
    return ReadOutcome::kRead;
}

}  // namespace

std::vector<std::unique_ptr<ReferenceCodec>> CommandCodec::Create(std::vector<CommandCodecDefinition> definitions) {
    std::vector<std::unique_ptr<ReferenceCodec>> codecs;
    for (CommandCodecDefinition& definition : definitions) codecs.push_back(std::make_unique<CommandCodec>(std::move(definition)));
    return codecs;
}

// `given` also serves as mustExist: a file the user named has to be there, the default one does
// not. `codecs` is left as it was when reading fails, since definitions go to a local list first.
Status CommandCodec::Load(const std::string& codecsOption, std::vector<std::unique_ptr<ReferenceCodec>>* codecs) {
    const bool given = !codecsOption.empty();
    const std::string path = given ? codecsOption : CodecsFile::DefaultPath();
    if (path.empty()) return Status();
    std::vector<CommandCodecDefinition> definitions;
    if (const Status read = CodecsFile::Read(path, given, &definitions); !read.Ok()) return read;
    for (std::unique_ptr<ReferenceCodec>& codec : Create(std::move(definitions))) codecs->push_back(std::move(codec));
    return Status();
}

std::string CommandCodec::Library() const {
    if (!m_definition.library.empty()) return m_definition.library;
    return "outside command " + m_definition.encode.Program();
}

std::string CommandCodec::Settings() const {
    char seconds[32];
    // %g drops trailing zeros: 60.0 becomes "60" and 0.5 stays "0.5".
    std::snprintf(seconds, sizeof seconds, "%g", m_definition.timeoutSeconds);
    return "encode: " + m_definition.encodeLine + "; decode: " + m_definition.decodeLine + "; input " +
           PictureName(m_definition.input) + ", decoded " + PictureName(m_definition.decoded) + ", time limit " +
           seconds + " s a command; {quality} is the quality";
}

std::string CommandCodec::Knob(std::int32_t quality) const { return "quality " + std::to_string(quality); }

// A 1000 x 500 picture allows 67108864 + 2000000 = 69108864 bytes. The sides are widened before
// they are multiplied, so a large picture does not overflow a 32-bit product.
std::uint64_t CommandCodec::MostCodedBytes(const PixelBuffer& picture) {
    return (std::uint64_t{64} << 20) +
           std::uint64_t{4} * static_cast<std::uint64_t>(picture.width) * static_cast<std::uint64_t>(picture.height);
}

namespace {

// Runs one command of `codec` (`role`: "encoder" or "decoder") and reads its output.
Status RunCommand(const std::string& codec, const char* role, const CommandTemplate& command,
                  const TempFolder& folder, const std::string& input, const std::string& output,
                  const std::string& quality, double seconds, std::uint64_t most, std::vector<std::uint8_t>* bytes) {
    // Decode passes an empty quality; CodecsFile::Parse refuses {quality} in a decode line, so no
    // parsed command can expand it.
    const std::string values[CommandTemplate::kPlaceholders] = {input, output, quality};
    // A command without {output} has its standard output sent to the same path, so the code below
    // reads one file in both cases.
    const bool toStdout = !command.Uses(CommandTemplate::kOutput);
    const CommandRun::Result run = CommandRun::Run(command.Expand(values), folder.Path(), toStdout ? output : "", seconds);
    const std::string line = run.LastErrorLine();
    // The last line of standard error, already with its ": ", or nothing when there is none, so
    // the messages can append it as it is.
    const std::string said = line.empty() ? "" : ": " + line;
    const std::string who = codec + ": " + role;
    char limit[32];
    // Only an exit with status 0 gets past this switch; each other ending returns its own reason.
    switch (run.ending) {
        case CommandRun::Result::kNotStarted:
            return Status::Error(codec + ": cannot start the " + role + " " + command.Program() + ": " + run.startError);
        case CommandRun::Result::kLost:
            return Status::Error(who + "'s end could not be seen: " + run.startError);
        case CommandRun::Result::kTimedOut:
            std::snprintf(limit, sizeof limit, "%g", seconds);
            return Status::Error(who + " took longer than its time limit of " + limit + " s and was stopped" + said);
        case CommandRun::Result::kKilled:
            return Status::Error(who + " was killed by signal " + std::to_string(run.signal) + said);
        case CommandRun::Result::kExited:
            if (run.exitStatus != 0) {
                return Status::Error(who + " exited with status " + std::to_string(run.exitStatus) + said);
            }
            break;
    }
    std::string why;
    // Status 0 does not prove that a picture was written, so the file itself is checked as well.
    switch (ReadBytes(output, most, bytes, &why)) {
        case ReadOutcome::kMissing: return Status::Error(who + " wrote no output file" + said);
        case ReadOutcome::kTooLarge:
            return Status::Error(who + " wrote more than " + std::to_string(most) + " bytes, more than any picture of this size needs");
        case ReadOutcome::kFailed: return Status::Error(who + "'s output: " + why);
        case ReadOutcome::kRead: break;
    }
    // With this, a caller that gets Ok has at least one byte.
    if (bytes->empty()) return Status::Error(who + " wrote an empty output file" + said);
    return Status();
}

}  // namespace

Status CommandCodec::Encode(const PixelBuffer& picture, std::int32_t quality, int /*threads*/,
                            std::vector<std::uint8_t>* file) const {
    const std::string name = Name();
    // Has to live until RunCommand returns, because the input, the output and the command's
    // working place are all in it. Each return path removes it.
    TempFolder folder;
    Status status = folder.Make();
    if (!status.Ok()) return Status::Error(name + ": " + status.Message());
    const std::string input = folder.File(std::string("picture.") + PictureName(m_definition.input));
    if (m_definition.input == Picture::kBmp) {
        status = BmpWriter::SaveFile(input, picture);
    } else {
        // Whatever is not kBmp is written as PPM, so a further picture format needs a branch of
        // its own here.
        const std::vector<std::uint8_t> ppm = PpmFile::Encode(picture);
        status = WriteBytes(input, ppm.data(), ppm.size());
    }
    if (!status.Ok()) return Status::Error(name + ": " + status.Message());
    return RunCommand(name, "encoder", m_definition.encode, folder, input, folder.File("coded" + m_definition.extension),
                      std::to_string(quality), m_definition.timeoutSeconds, MostCodedBytes(picture), file);
}

Status CommandCodec::Decode(const std::uint8_t* data, std::size_t size, int /*threads*/, const PixelBuffer& out) const {
    const std::string name = Name();
    TempFolder folder;
    Status status = folder.Make();
    if (!status.Ok()) return Status::Error(name + ": " + status.Message());
    // The same file name as in Encode, so a decoder that goes by the extension sees the one its
    // encoder wrote.
    const std::string input = folder.File("coded" + m_definition.extension);
    status = WriteBytes(input, data, size);
    if (!status.Ok()) return Status::Error(name + ": " + status.Message());
    // Room for a 16-bit PPM or a 32-bit BMP with a large header, and no more.
    const std::uint64_t most = (std::uint64_t{1} << 20) + std::uint64_t{6} * static_cast<std::uint64_t>(out.width) *
                                                              static_cast<std::uint64_t>(out.height);
    std::vector<std::uint8_t> picture;
    status = RunCommand(name, "decoder", m_definition.decode, folder, input,
                        folder.File(std::string("decoded.") + PictureName(m_definition.decoded)), "",
                        m_definition.timeoutSeconds, most, &picture);
    // Returned as it is, since RunCommand has already put the codec's name in front.
    if (!status.Ok()) return status;
    const std::string expected = std::to_string(out.width) + " x " + std::to_string(out.height);
    // The first two bytes choose the reader, and the definition's `decoded` only names the file: a
    // BMP written to "decoded.ppm" is still read as a BMP. The size test comes first so that a
    // one-byte file is not read past its end.
    if (picture.size() >= 2 && picture[0] == 'P' && picture[1] == '6') {
        status = PpmFile::Decode(picture.data(), picture.size(), out);
        if (!status.Ok()) return Status::Error(name + ": decoder's picture: " + status.Message());
        return Status();
    }
    if (picture.size() >= 2 && picture[0] == 'B' && picture[1] == 'M') {
        std::int32_t width = 0;
        std::int32_t height = 0;
        // The callback is given the size and accepts only that of `out`. It also keeps the size,
        // so that a refusal can be reported with both sizes.
        const BmpReader::Result read = BmpReader::Decode(picture.data(), picture.size(), [&](std::int32_t w, std::int32_t h) {
            width = w;
            height = h;
            return w == out.width && h == out.height;
        });
        // Has to come before the status check, or a picture of the wrong size would be reported in
        // the reader's words. A width of 0 means the callback saw no size, which leaves the
        // failure to the next check.
        if (width != 0 && (width != out.width || height != out.height)) {
            return Status::Error(name + ": decoder's picture is " + std::to_string(width) + " x " + std::to_string(height) +
                                 ", not " + expected);
        }
        if (!read.status.Ok() || read.bitmap == nullptr) {
            return Status::Error(name + ": decoder's picture: " + (read.status.Ok() ? "unreadable" : read.status.Message()));
        }
        const PixelBuffer& pixels = read.bitmap->Pixels();
        // Copied row by row through Pixel(0, y), so the two buffers may space their rows
        // differently; each row is width * 3 bytes. `out` is const, but the pixels it refers to
        // are written.
        for (std::int32_t y = 0; y < out.height; ++y) {
            std::memcpy(out.Pixel(0, y), pixels.Pixel(0, y), static_cast<std::size_t>(out.width) * 3);
        }
        return Status();
    }
    return Status::Error(name + ": the decoder wrote neither a BMP nor a PPM (P6) picture");
}
