#include "cli/LabModes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

#include "cli/CliSession.h"
#include "cli/CommandLine.h"
#include "cli/CsvTable.h"
#include "cli/LabOutput.h"
#include "cli/OutputFiles.h"
#include "codec/CodecRun.h"
#include "codec/PictureMemory.h"
#include "core/Bitmap.h"
#include "core/CodecExecution.h"
#include "lab/BdRate.h"
#include "lab/DiffPicture.h"
#include "lab/Generations.h"
#include "lab/NumberText.h"
#include "lab/Sha256.h"
#include "lab/Ssim.h"
#include "lab/StepProbe.h"
#include "lab/SvgChart.h"
#include "lab/Sweep.h"
#include "platform/bitmap/BmpReader.h"
#include "platform/bitmap/BmpWriter.h"

using namespace LabOutput;

namespace {

int Usage(const std::string& message) { return CommandLine::UsageError(message); }

int Fail(const std::string& message) {
    std::fprintf(stderr, "mozaro-cli: %s\n", message.c_str());
    return 1;
}

using Options = CommandLine::Options;

struct Loaded {
    std::unique_ptr<Bitmap> bitmap;
};

// `codecs`: those the mode builds over the picture, so that the reader refuses a
// picture whose pixels and codecs cannot fit before allocating it.
bool Load(const std::string& path, PictureMemory::Codecs codecs, Loaded* out, std::string* error) {
    codecs.threads = CodecExecution::ThreadsFromEnvironment();
    BmpReader::Result result = BmpReader::LoadFile(path, PictureMemory::Question(codecs));
    if (!result.bitmap) {
        *error = path + ": " + result.status.Message();
        return false;
    }
    out->bitmap = std::move(result.bitmap);
    return true;
}

// The SHA-256 of a file's bytes (only the JSON outputs name it).
std::string FileSha256(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Sha256 hash;
    std::vector<char> chunk(1 << 20);
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        hash.Update(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    return hash.HexDigest();
}

std::string JsonInput(const std::string& path, std::int32_t width, std::int32_t height) {
    return "{\"path\": " + JsonString(path) + ", \"sha256\": " + JsonString(FileSha256(path)) +
           ", \"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) + "}";
}

const char* Version() { return MOZARO_VERSION; }

std::string Percent(double share) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f %%", 100.0 * share);
    return buffer;
}

std::string Pad(const std::string& s, std::size_t width) {
    return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

// One table row of a step's rate and metrics.
std::string RateAndMetricsRow(const Rate& rate, const Metrics& m, std::int64_t pixels) {
    std::string row;
    row += Pad(rate.available ? Fixed(rate.bpp, 4) : "n/a", 10);
    row += Pad(rate.available && rate.bpp > 0 ? Fixed(rate.CompressionRatio(), 1) + ":1" : "n/a", 10);
    row += Pad(rate.available ? Percent(rate.zeroFraction) : "n/a", 9);
    row += Pad(Db(m.psnr), 11);
    row += Pad(Db(m.psnrY), 11);
    row += Pad(Fixed(m.ssimY, 5), 9);
    row += Pad(Fixed(m.ssimRgb, 5), 9);
    row += Pad(std::to_string(m.maxAbsError), 8);
    row += Percent(pixels > 0 ? static_cast<double>(m.changedPixels) / static_cast<double>(pixels) : 0.0);
    return row;
}

const char kRateHeader[] = "bpp(est)  ratio     zeros    PSNR       PSNR-Y     SSIM-Y   SSIM-RGB max err changed\n";

std::string JsonStep(const LabStep& step, const Rate& rate, const Metrics& m) {
    return "{\"step\": " + JsonString(step.Text()) + ", \"codec\": " + JsonString(step.CodecName()) +
           ", \"quality\": " + std::to_string(step.quality) + ", " + JsonRate(rate) + ", " + JsonMetrics(m) + "}";
}

int Compare(const std::vector<std::string>& args) {
    const Options o = CommandLine::ParseMode(CommandLine::Mode::Compare, args);
    if (!o.unknown.empty()) return Usage("unknown option '" + o.unknown + "' for --compare");
    if (o.positional.size() != 2) return Usage("--compare needs two pictures, A and B");
    if (o.Has("diff") && !o.Value("diff")) return Usage("--diff needs a file: --diff=OUT.bmp");
    DiffPicture::Mode mode = DiffPicture::Mode::Abs;
    if (o.Has("diff-mode")) {
        const std::string m = o.Value("diff-mode").value_or("");
        if (m == "abs") {
            mode = DiffPicture::Mode::Abs;
        } else if (m == "signed") {
            mode = DiffPicture::Mode::Signed;
        } else if (m == "ssim") {
            mode = DiffPicture::Mode::Ssim;
        } else {
            return Usage("--diff-mode must be abs, signed or ssim");
        }
    }
    double gain = DiffPicture::DefaultGain(mode);
    if (o.Has("gain")) {
        const std::string g = o.Value("gain").value_or("");
        if (!NumberText::ParseReal(g, &gain) || gain < 0) return Usage("--gain must be a number of 0 or more");
    }
    if ((o.Has("diff-mode") || o.Has("gain")) && !o.Has("diff"))
        return Usage("--diff-mode and --gain need --diff=OUT.bmp");
    const std::string& pa = o.positional[0];
    const std::string& pb = o.positional[1];
    {
        std::vector<std::string> outputs;
        if (o.Has("json")) outputs.push_back(o.Value("json").value_or("-"));
        if (o.Has("diff")) outputs.push_back(*o.Value("diff"));
        const std::string clash = OutputFiles::Clash({pa, pb}, outputs);
        if (!clash.empty()) return Usage(clash);
    }
    // The difference picture, and for the SSIM map its doubles (8 bytes a pixel, at
    // most three more 24-bit pictures), as pictures of the inputs' size.
    const int diffCopies = o.Has("diff") ? (mode == DiffPicture::Mode::Ssim ? 4 : 1) : 0;
    const std::string diffTooLarge = o.Value("diff").value_or("") + ": difference picture too large for memory";
    Loaded a;
    Loaded b;
    std::string error;
    {
        // The two files are read side by side: reading and decoding is most of the
        // time of a comparison that does no coding. Each is weighed with one more
        // picture of its own size for the other and the difference's memory, which
        // bounds them all from above for the larger of the two. A failed allocation
        // stays in its thread, named by its file.
        const PictureMemory::Codecs weigh{.copies = 1 + diffCopies};
        const auto load = [&weigh](const std::string& path, Loaded* out, std::string* reason) {
            try {
                return Load(path, weigh, out, reason);
            } catch (const std::bad_alloc&) {
                *reason = path + ": picture too large for memory";
                return false;
            }
        };
        std::string errorB;
        bool okB = false;
        std::thread second;
        try {
            second = std::thread([&] { okB = load(pb, &b, &errorB); });
        } catch (const std::system_error&) {
            // No thread to be had: one after the other.
        }
        const bool okA = load(pa, &a, &error);
        if (second.joinable()) {
            second.join();
        } else {
            okB = load(pb, &b, &errorB);
        }
        if (!okA) return Fail(error);
        if (!okB) return Fail(errorB);
    }
    const PixelBuffer& A = a.bitmap->Pixels();
    const PixelBuffer& B = b.bitmap->Pixels();
    if (A.width != B.width || A.height != B.height) {
        return Fail("pictures differ in size: " + pa + " is " + std::to_string(A.width) + " x " +
                    std::to_string(A.height) + ", " + pb + " is " + std::to_string(B.width) + " x " +
                    std::to_string(B.height));
    }
    if (mode == DiffPicture::Mode::Ssim && o.Has("diff") && !Ssim::Defined(A))
        return Fail("the SSIM map needs pictures of at least 11 x 11 pixels");
    // The difference picture is weighed once more now that both pictures are in
    // memory (exactly, where the weighing above had to guess at the other one), and
    // taken before the metrics pass, whose threads leave the address space fuller.
    std::unique_ptr<Bitmap> diff;
    if (o.Has("diff")) {
        if (!PictureMemory::Fits(A.width, A.height, {.copies = diffCopies - 1})) return Fail(diffTooLarge);
        try {
            diff = std::make_unique<Bitmap>(A.width, A.height);
        } catch (const std::bad_alloc&) {
            return Fail(diffTooLarge);
        }
    }
    Metrics m;
    try {
        m = Metrics::Measure(A, B);
    } catch (const std::bad_alloc&) {
        return Fail(pa + ", " + pb + ": pictures too large for memory to compare");
    }
    std::vector<std::pair<std::string, std::string>> files;
    if (diff) {
        try {
            DiffPicture::Make(A, B, mode, gain, diff->Pixels());
        } catch (const std::bad_alloc&) {
            return Fail(diffTooLarge);
        }
    }
    const std::string json = "{\"a\": " + JsonString(pa) + ", \"b\": " + JsonString(pb) +
                             ", \"width\": " + std::to_string(A.width) + ", \"height\": " + std::to_string(A.height) +
                             ", " + JsonMetrics(m) + ", \"version\": " + JsonString(Version()) + "}\n";
    const std::optional<std::string> jsonPath =
        o.Has("json") ? std::optional<std::string>(o.Value("json").value_or("-")) : std::nullopt;
    if (jsonPath) files.emplace_back(*jsonPath, json);
    if (!jsonPath || *jsonPath != "-") {
        const double pixels = static_cast<double>(A.width) * A.height;
        std::string t;
        t += "A               " + pa + "\n";
        t += "B               " + pb + " (" + std::to_string(A.width) + " x " + std::to_string(A.height) + ")\n";
        t += "identical       " + std::string(m.identical ? "yes" : "no") + "\n";
        t += "MSE             " + Fixed(m.mse, 4) + "\n";
        t += "max abs error   " + std::to_string(m.maxAbsError) + "\n";
        t += "changed pixels  " + std::to_string(m.changedPixels) + " (" + Percent(m.changedPixels / pixels) + ")\n";
        t += "PSNR            " + Db(m.psnr) + "\n";
        t += "PSNR R, G, B    " + Db(m.psnrR) + ", " + Db(m.psnrG) + ", " + Db(m.psnrB) + "\n";
        t += "PSNR Y          " + Db(m.psnrY) + "\n";
        t += "SSIM Y          " + Fixed(m.ssimY, 6) + "\n";
        t += "SSIM RGB        " + Fixed(m.ssimRgb, 6) + "\n";
        files.emplace_back("-", t);
    }
    if (diff) {
        if (const Status saved = BmpWriter::SaveFile(*o.Value("diff"), diff->Pixels()); !saved.Ok())
            return Fail(*o.Value("diff") + ": " + saved.Message());
    }
    return OutputFiles::WriteAll(files) ? 0 : 1;
}

int SweepMode(const std::vector<std::string>& args) {
    const Options o = CommandLine::ParseMode(CommandLine::Mode::Sweep, args);
    if (!o.unknown.empty()) return Usage("unknown option '" + o.unknown + "' for --sweep");
    if (o.positional.size() != 1) return Usage("--sweep needs one INPUT picture");
    Sweep::Options options;
    const std::string codec = o.Has("codec") ? o.Value("codec").value_or("") : "both";
    if (codec != "dct" && codec != "wavelet" && codec != "both") return Usage("--codec must be dct, wavelet or both");
    options.dct = codec != "wavelet";
    options.wavelet = codec != "dct";
    const std::string list = o.Has("qualities") ? o.Value("qualities").value_or("") : "1-100";
    if (!Sweep::ParseQualities(list, &options.qualities))
        return Usage("bad --qualities '" + list + "' (like 1-100, 10,20,50 or 5-95/5, each 1..100)");
    OutputFiles out;
    const std::string problem = out.ReadChart(o);
    if (!problem.empty()) return Usage(problem);
    const std::string& input = o.positional[0];
    Loaded loaded;
    std::string error;
    // Three points per metrics pass: a quarter less SSIM work for two more result
    // copies, within the sweep's memory bound of 40 bytes per pixel.
    options.pointsPerPass = 3;
    // A sweep keeps a working copy of the picture, the copies of the results waiting
    // for their metrics pass and, for the block codec, its forward sums beside the
    // codec.
    if (!Load(input,
              {.block = options.dct,
               .wavelet = options.wavelet,
               .copies = options.pointsPerPass,
               .blockSums = options.dct},
              &loaded, &error))
        return Fail(error);
    const PixelBuffer& picture = loaded.bitmap->Pixels();
    std::vector<SweepPoint> points;
    WithProgress("sweep: points", [&](const Sweep::Progress& progress) {
        return Sweep::Run(picture, options, &points, progress);
    });

    std::vector<std::pair<std::string, std::string>> files;
    if (out.csv) {
        CsvTable csv({"codec", "quality", "bpp_estimate", "zero_fraction", "psnr_db", "psnr_y_db", "ssim_y", "ssim_rgb"});
        for (const SweepPoint& p : points)
            csv.Add({p.step.CodecName(), std::to_string(p.step.quality), p.rate.available ? CsvNumber(p.rate.bpp) : "",
                     p.rate.available ? CsvNumber(p.rate.zeroFraction) : "", CsvNumber(p.metrics.psnr),
                     CsvNumber(p.metrics.psnrY), CsvNumber(p.metrics.ssimY), CsvNumber(p.metrics.ssimRgb)});
        files.emplace_back(*out.csv, csv.Text());
    }
    if (out.json) {
        std::string json = "{\"input\": " + JsonInput(input, picture.width, picture.height) + ", \"points\": [";
        for (std::size_t i = 0; i < points.size(); ++i)
            json += std::string(i ? ",\n  " : "\n  ") + JsonStep(points[i].step, points[i].rate, points[i].metrics);
        json += "\n], \"version\": " + JsonString(Version()) + "}\n";
        files.emplace_back(*out.json, json);
    }
    if (out.svg) {
        SvgChart chart("Rate and distortion: " + input, "rate estimate (bits per pixel)", "PSNR (dB)");
        for (LabStep::Codec c : {LabStep::Codec::Cosine, LabStep::Codec::Wavelet}) {
            SvgChart::Series series;
            series.name = c == LabStep::Codec::Cosine ? "dct (8 x 8 blocks)" : "wavelet (4 levels)";
            for (const SweepPoint& p : points) {
                if (p.step.codec != c || !p.rate.available) continue;
                series.points.emplace_back(p.rate.bpp, p.metrics.psnr);
            }
            if (!series.points.empty()) chart.Add(series);
        }
        files.emplace_back(*out.svg, chart.Render());
    }
    if (out.Table()) {
        std::string t = "codec    quality " + std::string(kRateHeader);
        const std::int64_t pixels = std::int64_t{picture.width} * picture.height;
        for (const SweepPoint& p : points)
            t += Pad(p.step.CodecName(), 9) + Pad(std::to_string(p.step.quality), 8) +
                 RateAndMetricsRow(p.rate, p.metrics, pixels) + "\n";
        files.emplace_back("-", t);
    }
    return OutputFiles::WriteAll(files) ? 0 : 1;
}

int GenerationsMode(const std::vector<std::string>& args) {
    const Options o = CommandLine::ParseMode(CommandLine::Mode::Generations, args);
    if (!o.unknown.empty()) return Usage("unknown option '" + o.unknown + "' for --generations");
    if (o.positional.size() != 2) return Usage("--generations needs an INPUT picture and one STEP");
    const std::optional<LabStep> parsed = LabStep::Parse(o.positional[1]);
    if (!parsed) return Usage("bad step '" + o.positional[1] + "' (expected dct:Q or wavelet:Q)");
    int count = 50;
    if (o.Has("count")) {
        const std::string c = o.Value("count").value_or("");
        long long v = 0;
        if (!NumberText::ParseInteger(c, &v) || v < 1 || v > 100000)
            return Usage("--count must be a whole number from 1 to 100000");
        count = static_cast<int>(v);
    }
    OutputFiles out;
    const std::string problem = out.ReadChart(o);
    if (!problem.empty()) return Usage(problem);
    const std::string& input = o.positional[0];
    Loaded loaded;
    std::string error;
    // Generations builds both codecs over a working copy and keeps the previous
    // generation's pixels too.
    if (!Load(input, {.block = true, .wavelet = true, .copies = 2}, &loaded, &error)) return Fail(error);
    const PixelBuffer& picture = loaded.bitmap->Pixels();
    const LabStep step = *parsed;
    const Generations::Result result = WithProgress("generations:", [&](const Generations::Progress& progress) {
        return Generations::Run(picture, step, count, progress);
    });

    std::vector<std::pair<std::string, std::string>> files;
    if (out.csv) {
        CsvTable csv({"generation", "changed_since_previous", "mse", "psnr_db", "psnr_y_db", "ssim_y", "ssim_rgb"});
        for (const GenerationPoint& g : result.points)
            csv.Add({std::to_string(g.generation), std::to_string(g.changedPixels), CsvNumber(g.metrics.mse),
                     CsvNumber(g.metrics.psnr), CsvNumber(g.metrics.psnrY), CsvNumber(g.metrics.ssimY),
                     CsvNumber(g.metrics.ssimRgb)});
        files.emplace_back(*out.csv, csv.Text());
    }
    if (out.json) {
        std::string json = "{\"input\": " + JsonInput(input, picture.width, picture.height) +
                           ", \"step\": " + JsonString(step.Text()) + ", \"count\": " + std::to_string(count) +
                           ", \"fixed_point\": " + (result.fixedPoint ? std::to_string(*result.fixedPoint) : "null") +
                           ", \"generations\": [";
        for (std::size_t i = 0; i < result.points.size(); ++i) {
            const GenerationPoint& g = result.points[i];
            json += std::string(i ? ",\n  " : "\n  ") + "{\"generation\": " + std::to_string(g.generation) +
                    ", \"changed_since_previous\": " + std::to_string(g.changedPixels) + ", " + JsonMetrics(g.metrics) +
                    "}";
        }
        json += "\n], \"version\": " + JsonString(Version()) + "}\n";
        files.emplace_back(*out.json, json);
    }
    if (out.svg) {
        SvgChart chart("Generations of " + step.Text() + ": " + input, "generation", "PSNR against the original (dB)");
        SvgChart::Series series;
        series.name = step.Text();
        for (const GenerationPoint& g : result.points) series.points.emplace_back(g.generation, g.metrics.psnr);
        chart.Add(series);
        files.emplace_back(*out.svg, chart.Render());
    }
    if (out.Table()) {
        std::string t = "generation  PSNR       PSNR-Y     SSIM-Y   SSIM-RGB changed since previous\n";
        for (const GenerationPoint& g : result.points)
            t += Pad(std::to_string(g.generation), 12) + Pad(Db(g.metrics.psnr), 11) + Pad(Db(g.metrics.psnrY), 11) +
                 Pad(Fixed(g.metrics.ssimY, 5), 9) + Pad(Fixed(g.metrics.ssimRgb, 5), 9) +
                 std::to_string(g.changedPixels) + "\n";
        t += "fixed point: " +
             (result.fixedPoint ? "generation " + std::to_string(*result.fixedPoint) : std::string("none")) + "\n";
        files.emplace_back("-", t);
    }
    return OutputFiles::WriteAll(files) ? 0 : 1;
}

// Bounds of a CSV file that --bdrate reads, far above what --sweep writes (lines of
// under 200 bytes, at most 200 rows), so that a hostile file is refused after a few
// kilobytes of memory rather than held whole.
constexpr std::size_t kCsvLineBytes = 4096;
constexpr std::size_t kCsvRows = 100000;

// The lines of an open file, which it closes, read through a fixed buffer: a line
// longer than kCsvLineBytes, or one holding a NUL byte (not text), is refused with a
// reason.
class CsvLines {
public:
    explicit CsvLines(int fd) : m_fd(fd) { m_line.reserve(kCsvLineBytes + 1); }
    ~CsvLines() { ::close(m_fd); }
    CsvLines(const CsvLines&) = delete;
    CsvLines& operator=(const CsvLines&) = delete;
    // The next line without its end (\n or \r\n) in `line`: 1, or 0 at the end of the
    // file, or -1 with a reason.
    int Next(std::string_view* line, std::string* error) {
        m_line.clear();
        ++m_number;
        while (true) {
            if (m_begin == m_end) {
                const ssize_t got = ::read(m_fd, m_buffer, sizeof m_buffer);
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) {
                    *error = "cannot be read";
                    return -1;
                }
                if (got == 0) {
                    if (m_line.empty()) return 0;
                    break;
                }
                m_begin = 0;
                m_end = static_cast<std::size_t>(got);
            }
            const char* start = m_buffer + m_begin;
            const std::size_t available = m_end - m_begin;
            const void* newline = std::memchr(start, '\n', available);
            const std::size_t take = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start)
                                             : available;
            if (std::memchr(start, '\0', take) != nullptr) {
                *error = "line " + std::to_string(m_number) + " holds a NUL byte (not a text file)";
                return -1;
            }
            if (m_line.size() + take > kCsvLineBytes) {
                *error = "line " + std::to_string(m_number) + " is longer than " + std::to_string(kCsvLineBytes) +
                         " bytes";
                return -1;
            }
            m_line.append(start, take);
            m_begin += take + (newline ? 1 : 0);
            if (newline) break;
        }
        if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
        *line = m_line;
        return 1;
    }
    // The number of the line Next gave last, from 1.
    std::size_t Number() const { return m_number; }

private:
    int m_fd;
    char m_buffer[1 << 16];
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::string m_line;
    std::size_t m_number = 0;
};

// Splits one CSV line at its commas (the files hold no quoted fields).
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

// One value of a sweep CSV: empty when missing, "inf" or "-inf" as --sweep writes an
// infinite PSNR, else a real number by the command line's rule (NumberText). Missing
// and infinite values leave their point out of the curve.
bool CsvValue(std::string_view text, double* value) {
    if (text.empty()) {
        *value = std::numeric_limits<double>::quiet_NaN();
    } else if (text == "inf" || text == "-inf") {
        *value = text[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    } else {
        return NumberText::ParseReal(text, value);
    }
    return true;
}

// One curve of a sweep CSV: the rows of `codec` (any when empty; then the file must
// hold one codec). False with a reason.
bool ReadCurve(const std::string& path, const std::string& metric, const std::string& codec, BdRate::Curve* curve,
               std::string* error) {
    // Opened without waiting and only when it is a regular file: a FIFO would block
    // and /dev/zero would never end a line.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        *error = path + ": not a regular file";
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = path + (fd < 0 ? ": cannot be read" : ": not a regular file");
        if (fd >= 0) ::close(fd);
        return false;
    }
    const auto lines = std::make_unique<CsvLines>(fd);
    std::string_view line;
    std::string reason;
    const int first = lines->Next(&line, &reason);
    if (first <= 0) {
        *error = path + ": " + (first < 0 ? reason : "empty file");
        return false;
    }
    // The header's names point into the line, which the next line replaces: only
    // their number and the columns found are kept.
    std::size_t columns = 0;
    std::size_t codecCol = 0;
    std::size_t rateCol = 0;
    std::size_t metricCol = 0;
    {
        const std::vector<std::string_view> header = Fields(line);
        columns = header.size();
        codecCol = rateCol = metricCol = columns;
        for (std::size_t i = 0; i < columns; ++i) {
            if (header[i] == "codec") codecCol = i;
            if (header[i] == "bpp_estimate") rateCol = i;
            if (header[i] == metric) metricCol = i;
        }
    }
    if (rateCol == columns || metricCol == columns) {
        *error = path + ": no bpp_estimate and " + metric + " columns (a CSV file as --sweep writes it)";
        return false;
    }
    std::set<std::string> codecs;
    for (std::size_t rows = 0;; ++rows) {
        const int got = lines->Next(&line, &reason);
        if (got < 0) {
            *error = path + ": " + reason;
            return false;
        }
        if (got == 0) break;
        const std::string at = path + ": line " + std::to_string(lines->Number());
        if (rows == kCsvRows) {
            *error = path + ": more than " + std::to_string(kCsvRows) + " rows";
            return false;
        }
        if (line.empty()) continue;
        const std::vector<std::string_view> f = Fields(line);
        if (f.size() != columns) {
            *error = at + " has " + std::to_string(f.size()) + " fields where the header has " +
                     std::to_string(columns);
            return false;
        }
        const std::string rowCodec(codecCol < columns ? f[codecCol] : std::string_view());
        if (!codec.empty() && rowCodec != codec) continue;
        codecs.insert(rowCodec);
        // Refused at the second codec, so that the names kept stay two.
        if (codec.empty() && codecs.size() > 1) break;
        double rate = 0.0;
        double value = 0.0;
        const bool rateRead = CsvValue(f[rateCol], &rate);
        if (!rateRead || !CsvValue(f[metricCol], &value)) {
            *error = at + ": " + (rateRead ? metric : std::string("bpp_estimate")) +
                     " is not a number (decimal digits like 0.25 or 3.1e-05, no spaces)";
            return false;
        }
        curve->rate.push_back(rate);
        curve->metric.push_back(value);
    }
    if (codec.empty() && codecs.size() > 1) {
        *error = path + ": holds more than one codec; pick one with --codec";
        return false;
    }
    return true;
}

int BdRateMode(const std::vector<std::string>& args) {
    const Options o = CommandLine::ParseMode(CommandLine::Mode::BdRate, args);
    if (!o.unknown.empty()) return Usage("unknown option '" + o.unknown + "' for --bdrate");
    if (o.positional.size() != 2) return Usage("--bdrate needs two CSV files, A and B");
    const std::string metric = o.Has("metric") ? o.Value("metric").value_or("") : "psnr_db";
    if (metric != "psnr_db" && metric != "ssim_y") return Usage("--metric must be psnr_db or ssim_y");
    const std::string interp = o.Has("interp") ? o.Value("interp").value_or("") : "pchip";
    if (interp != "pchip" && interp != "cubic") return Usage("--interp must be pchip or cubic");
    std::string codecA;
    std::string codecB;
    if (o.Has("codec")) {
        const std::string c = o.Value("codec").value_or("");
        const std::size_t comma = c.find(',');
        codecA = c.substr(0, comma);
        codecB = comma == std::string::npos ? codecA : c.substr(comma + 1);
        for (const std::string& name : {codecA, codecB})
            if (name != "dct" && name != "wavelet")
                return Usage("--codec must be dct or wavelet, or two of them: dct,wavelet");
    }
    BdRate::Curve a;
    BdRate::Curve b;
    std::string error;
    if (!ReadCurve(o.positional[0], metric, codecA, &a, &error) ||
        !ReadCurve(o.positional[1], metric, codecB, &b, &error))
        return Fail(error);
    const BdRate::Result r =
        BdRate::Compute(a, b, interp == "pchip" ? BdRate::Interpolation::Pchip : BdRate::Interpolation::Cubic);
    if (!r.status.Ok()) return Fail("BD-rate refused: " + r.status.Message());
    char line[160];
    std::string t;
    std::snprintf(line, sizeof line, "BD-rate of B against A (%s, %s): %+.3f %%\n",
                  interp == "pchip" ? "PCHIP" : "cubic fit", metric.c_str(), r.bdRatePercent);
    t += line;
    if (r.bdMetric) {
        if (metric == "psnr_db") {
            std::snprintf(line, sizeof line, "BD-PSNR: %+.4f dB\n", *r.bdMetric);
        } else {
            std::snprintf(line, sizeof line, "BD-SSIM-Y: %+.6f\n", *r.bdMetric);
        }
        t += line;
    } else {
        t += "BD-metric: n/a (the rate ranges do not overlap)\n";
    }
    return OutputFiles::WriteAll({{"-", t}}) ? 0 : 1;
}

}  // namespace

int LabModes::Run(CommandLine::Mode mode, const std::vector<std::string>& args) {
    try {
        switch (mode) {
            case CommandLine::Mode::Compare: return Compare(args);
            case CommandLine::Mode::Sweep: return SweepMode(args);
            case CommandLine::Mode::Generations: return GenerationsMode(args);
            case CommandLine::Mode::BdRate: return BdRateMode(args);
            case CommandLine::Mode::Runner: break;
        }
        return 2;
    } catch (const std::bad_alloc&) {
        return Fail("picture too large for memory");
    }
}

int LabModes::Report(const std::string& input, const std::string& output, const std::vector<LabStep>& steps,
                     const std::optional<std::string>& file) {
    if (file) {
        const std::string clash = OutputFiles::Clash({input}, {output, *file});
        if (!clash.empty()) return ::Usage(clash);
    }
    std::unique_ptr<Bitmap> original;
    struct Row {
        LabStep step;
        Rate rate;
        Metrics metrics;
    };
    std::vector<Row> rows;
    CliSession::Hooks hooks;
    hooks.loaded = [&](const PixelBuffer& pixels) { original = std::make_unique<Bitmap>(pixels); };
    hooks.copies = 1;
    hooks.runStep = [&](std::size_t, const LabStep& s, CBlockCodec* block, CWaveletCodec* wavelet,
                        const PixelBuffer& pixels) {
        Row row;
        row.step = s;
        row.rate = s.codec == LabStep::Codec::Cosine ? StepProbe::RunCosine(*block, s.quality)
                                                        : StepProbe::RunWavelet(*wavelet, s.quality);
        row.metrics = Metrics::Measure(original->Pixels(), pixels);
        rows.push_back(row);
    };
    const int status = CliSession::Run(input, output, steps, &hooks);
    if (status != 0) return status;
    std::string text;
    if (file) {
        const PixelBuffer& p = original->Pixels();
        text = "{\"input\": " + JsonInput(input, p.width, p.height) + ", \"steps\": [";
        for (std::size_t i = 0; i < rows.size(); ++i)
            text += std::string(i ? ",\n  " : "\n  ") + JsonStep(rows[i].step, rows[i].rate, rows[i].metrics);
        text += "\n], \"version\": " + JsonString(Version()) + "}\n";
    } else {
        const std::int64_t pixels = std::int64_t{original->Pixels().width} * original->Pixels().height;
        text = "step          " + std::string(kRateHeader);
        for (const Row& r : rows) text += Pad(r.step.Text(), 14) + RateAndMetricsRow(r.rate, r.metrics, pixels) + "\n";
    }
    std::string error;
    if (!WriteText(file.value_or("-"), text, &error)) return Fail(error);
    return 0;
}
