/*
 * Turns the results of the lab modes into JSON members, CSV cells and table columns, and carries
 * the finished text to a file or standard output. The formatters build on each other: number
 * helpers feed the metric and rate members, these make a step's object, and JsonDocument wraps the
 * objects with the input and version. The table side does the same with padded cells, whose widths
 * have to agree with the header strings. Apart from Progress, which remembers its start time,
 * nothing here keeps state between calls.
 */
#include "cli/LabOutput.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cli/LabInput.h"
#include "core/ErrorText.h"
#include "core/OutputFile.h"
#include "lab/JsonText.h"

namespace LabOutput {

std::string Number(double value) {
    char buffer[64];
    // to_chars without a precision gives the shortest text that reads back the same, with a point
    // whatever the locale. That takes at most 24 characters for a double, so the buffer cannot run
    // out and the error code needs no look.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// JSON has no literal for infinity or NaN, so both become null here, while CsvNumber keeps
// infinity as a word.
std::string JsonNumber(double value) { return std::isfinite(value) ? Number(value) : "null"; }

std::string JsonNumber(const std::optional<double>& value) { return value ? JsonNumber(*value) : "null"; }

std::string JsonString(const std::string& text) { return JsonText::Quoted(text); }

std::string CsvNumber(double value) {
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // NaN leaves the cell empty, just as an absent value does.
    if (std::isnan(value)) return "";
    return Number(value);
}

std::string CsvNumber(const std::optional<double>& value) { return value ? CsvNumber(*value) : ""; }

std::string JsonMetrics(const Metrics& m) {
    std::string s;
    s += "\"identical\": " + std::string(m.identical ? "true" : "false");
    s += ", \"mse\": " + JsonNumber(m.mse);
    s += ", \"max_abs_error\": " + std::to_string(m.maxAbsError);
    s += ", \"changed_pixels\": " + std::to_string(m.changedPixels);
    s += ", \"psnr_db\": " + JsonNumber(m.psnr);
    s += ", \"psnr_r_db\": " + JsonNumber(m.psnrR);
    s += ", \"psnr_g_db\": " + JsonNumber(m.psnrG);
    s += ", \"psnr_b_db\": " + JsonNumber(m.psnrB);
    s += ", \"psnr_y_db\": " + JsonNumber(m.psnrY);
    s += ", \"ssim_y\": " + JsonNumber(m.ssimY);
    s += ", \"ssim_rgb\": " + JsonNumber(m.ssimRgb);
    // What was asked decides whether the key is there, not the value: a metric asked for without a
    // finite value is written as null, one not asked for has no key at all.
    if (m.asked.msssim) s += ", \"msssim_y\": " + JsonNumber(m.msssimY);
    if (m.asked.ssimulacra2) s += ", \"ssimulacra2\": " + JsonNumber(m.ssimulacra2);
    if (m.asked.butteraugli) {
        s += ", \"butteraugli_max\": " + JsonNumber(m.butteraugliMax);
        s += ", \"butteraugli_3norm\": " + JsonNumber(m.butteraugli3Norm);
    }
    return s;
}

// Tests the same flags in the same order as ExtraMetricValues, and the two must change together or
// values land under the wrong column. Asking for msssim and butteraugli gives three columns, since
// butteraugli brings two.
std::vector<std::string> ExtraMetricColumns(const MetricChoice& asked) {
    std::vector<std::string> columns;
    if (asked.msssim) columns.push_back("msssim_y");
    if (asked.ssimulacra2) columns.push_back("ssimulacra2");
    if (asked.butteraugli) columns.insert(columns.end(), {"butteraugli_max", "butteraugli_3norm"});
    return columns;
}

std::vector<std::string> ExtraMetricValues(const Metrics& m) {
    std::vector<std::string> values;
    if (m.asked.msssim) values.push_back(CsvNumber(m.msssimY));
    if (m.asked.ssimulacra2) values.push_back(CsvNumber(m.ssimulacra2));
    if (m.asked.butteraugli) values.insert(values.end(), {CsvNumber(m.butteraugliMax), CsvNumber(m.butteraugli3Norm)});
    return values;
}

// Each piece is as wide as the cell ExtraMetricCells makes for it: " MS-SSIM " is 9 characters, a
// space and a cell of 8. A changed width there needs the same change here.
std::string ExtraMetricHeader(const MetricChoice& asked) {
    std::string h;
    if (asked.msssim) h += " MS-SSIM ";
    if (asked.ssimulacra2) h += " SSIMU2  ";
    if (asked.butteraugli) h += " BA-max   BA-3norm";
    return h;
}

std::string ExtraMetricCells(const Metrics& m) {
    // Appended piece by piece: GCC 12 warns (wrongly) of overlapping copies in
    // " " + std::string.
    std::string c;
    const auto cell = [&c](const std::string& text, std::size_t width) {
        c += ' ';
        c += Pad(text, width);
    };
    if (m.asked.msssim) cell(Fixed(m.msssimY, 5), 8);
    if (m.asked.ssimulacra2) cell(Fixed(m.ssimulacra2, 3), 8);
    if (m.asked.butteraugli) {
        cell(Fixed(m.butteraugliMax, 4), 9);
        // The last column gets no padding, so the row does not end in spaces.
        c += Fixed(m.butteraugli3Norm, 4);
    }
    return c;
}

// The coded file's size and the estimate are available independently, so either can be null while
// the other has numbers. The arithmetic coder's members are left out, not null, when they are
// missing.
std::string JsonRate(const Rate& rate) {
    std::string s = "\"bytes\": " + (rate.coded.available ? std::to_string(rate.coded.bytes) : std::string("null"));
    s += ", \"bpp\": " + (rate.coded.available ? JsonNumber(rate.coded.bpp) : std::string("null"));
    s += ", \"coder\": " + (rate.coded.available ? JsonString(rate.coder) : std::string("null"));
    if (rate.arith.available)
        s += ", \"bytes_arith\": " + std::to_string(rate.arith.bytes) + ", \"bpp_arith\": " + JsonNumber(rate.arith.bpp);
    if (!rate.available) return s + ", \"bpp_estimate\": null, \"zero_fraction\": null";
    return s + ", \"bpp_estimate\": " + JsonNumber(rate.bpp) + ", \"zero_fraction\": " + JsonNumber(rate.zeroFraction);
}

std::string Db(double value) {
    if (std::isinf(value)) return "inf dB";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f dB", value);
    return buffer;
}

std::string Fixed(const std::optional<double>& value, int decimals) {
    // Tells an absent value from an infinite one, which a table must show differently.
    if (!value) return "n/a";
    if (std::isinf(*value)) return "inf";
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, *value);
    return buffer;
}

std::string JsonStep(const LabStep& step, const Rate& rate, const Metrics& m) {
    return "{\"step\": " + JsonString(step.Text()) + ", \"codec\": " + JsonString(step.CodecName()) +
           ", \"quality\": " + std::to_string(step.quality) + ", " + JsonRate(rate) + ", " + JsonMetrics(m) + "}";
}

std::string JsonReferenceStep(const ReferenceCodec& codec, std::int32_t quality, const Rate& rate, const Metrics& m) {
    return "{\"step\": " + JsonString(codec.Name() + ":" + std::to_string(quality)) +
           ", \"codec\": " + JsonString(codec.Name()) + ", \"quality\": " + std::to_string(quality) +
           ", \"knob\": " + JsonString(codec.Knob(quality)) + ", " + JsonRate(rate) + ", " + JsonMetrics(m) + "}";
}

std::string JsonReferenceCodecs(const std::vector<const ReferenceCodec*>& codecs) {
    if (codecs.empty()) return "";
    std::string s = ", \"reference_codecs\": [";
    for (std::size_t i = 0; i < codecs.size(); ++i)
        s += std::string(i ? ", " : "") + "{\"name\": " + JsonString(codecs[i]->Name()) +
             ", \"library\": " + JsonString(codecs[i]->Library()) + ", \"settings\": " +
             JsonString(codecs[i]->Settings()) + "}";
    return s + "]";
}

std::string JsonDocument(const std::string& input, std::int32_t width, std::int32_t height, const char* key,
                         const std::vector<std::string>& objects, const std::string& after) {
    // `after` lands between the closing bracket and the version, so it has to be empty or begin
    // with a comma, as JsonReferenceCodecs' text does.
    std::string json = "{\"input\": " + JsonInput(input, width, height) + ", \"" + key + "\": [";
    // The line break comes before each object and the comma only from the second on, so an empty
    // list still gives a valid array.
    for (std::size_t i = 0; i < objects.size(); ++i) json += std::string(i ? ",\n  " : "\n  ") + objects[i];
    json += "\n]" + after + ", \"version\": " + JsonString(Version()) + "}\n";
    return json;
}

std::string JsonInput(const std::string& path, std::int32_t width, std::int32_t height) {
    // Reads the whole file once more for its hash, so each document costs another pass over the
    // input.
    return "{\"path\": " + JsonString(path) + ", \"sha256\": " + JsonString(LabInput::FileSha256(path)) +
           ", \"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) + "}";
}

const char* Version() { return MOZARO_VERSION; }

std::string Percent(double share) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f %%", 100.0 * share);
    return buffer;
}

std::string Pad(const std::string& s, std::size_t width) {
    // Text that fills the column is never cut: "abcd" at width 4 becomes "abcd ", which keeps the
    // cells apart but shifts the rest of that row by one.
    return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

// The widths 10, 10, 10, 9, 11, 11, 9, 9 and 8 are those of the titles in kRateHeader, in the same
// order; a column added or widened here has to be changed there too.
std::string RateAndMetricsRow(const Rate& rate, const Metrics& m, std::int64_t pixels) {
    std::string row;
    row += Pad(rate.coded.available ? Fixed(rate.coded.bpp, 4) : "n/a", 10);
    row += Pad(rate.available ? Fixed(rate.bpp, 4) : "n/a", 10);
    // Takes 24 bits per pixel as the uncompressed size, so 1.5 bpp gives 24 / 1.5 = 16.0:1. The
    // test for a rate above zero keeps the division defined.
    row += Pad(rate.coded.available && rate.coded.bpp > 0 ? Fixed(24.0 / rate.coded.bpp, 1) + ":1" : "n/a", 10);
    row += Pad(rate.available ? Percent(rate.zeroFraction) : "n/a", 9);
    row += Pad(Db(m.psnr), 11);
    row += Pad(Db(m.psnrY), 11);
    row += Pad(Fixed(m.ssimY, 5), 9);
    row += Pad(Fixed(m.ssimRgb, 5), 9);
    row += Pad(std::to_string(m.maxAbsError), 8);
    // A picture of no pixels counts as 0.0 % changed instead of dividing by zero; 1200 changed
    // pixels of 4800 give 25.0 %.
    const std::string changed =
        Percent(pixels > 0 ? static_cast<double>(m.changedPixels) / static_cast<double>(pixels) : 0.0);
    // The changed share ends the row when no further metric was asked for, so it is padded only
    // when cells follow.
    if (!m.asked.Any()) return row + changed;
    return row + Pad(changed, 8) + ExtraMetricCells(m);
}

std::string RateHeader(const MetricChoice& asked) {
    if (!asked.Any()) return kRateHeader;
    std::string h = kRateHeader;
    // Drops the newline that ends kRateHeader so that the further titles continue its line; the
    // constant must therefore keep that newline as its last character.
    h.pop_back();
    return h + ExtraMetricHeader(asked) + "\n";
}

const char kRateHeader[] =
    "bpp       bpp(est)  ratio     zeros    PSNR       PSNR-Y     SSIM-Y   SSIM-RGB max err changed\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "mozaro-cli: %s\n", message.c_str());
    return 1;
}

namespace {

// Reads errno as the failed call left it, so it has to be called before another library call can
// change it.
std::string Reason() { return ErrorText::For(errno); }

}  // namespace

Status WriteText(const std::string& path, const std::string& text) {
    if (path == "-") {
        // fwrite may only fill the stream's buffer, so a full disk or a closed pipe can show up
        // first in the flush; both results count.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
            return Status::Error("standard output: " + Reason());
        return {};
    }
    // The same writer as the pictures': whole files or none, links kept, devices and
    // FIFOs written into, hard links and sockets refused, no temporary left by a signal.
    if (const Status written = OutputFile::WriteWhole(path, text.data(), text.size()); !written.Ok())
        return Status::Error(path + ": " + written.Message());
    return {};
}

namespace {

// A steady clock, because setting the system's time must not bend the estimate. Its epoch is
// arbitrary, so only differences between two calls mean something.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

// `what` is kept as a pointer, so the text has to outlive this object. Whether standard error
// (descriptor 2) is a terminal is asked once, here.
Progress::Progress(const char* what) : m_what(what), m_terminal(isatty(2) == 1), m_start(Now()) {}

void Progress::Show(std::size_t done, std::size_t total) {
    if (!m_terminal || total == 0) return;
    const double elapsed = Now() - m_start;
    if (done == 0) {
        std::fprintf(stderr, "\r%s 0/%zu\033[K", m_what, total);
    } else {
        // The mean time of the finished items times the number left: 3 of 40 done in 6 s is 2 s
        // each, so 37 more take 74 s. `done` must not exceed `total`, as the unsigned difference
        // would wrap.
        const double left = elapsed / static_cast<double>(done) * static_cast<double>(total - done);
        // The carriage return goes back over the previous text and \033[K erases the rest of the
        // line, so a shorter message leaves no old characters behind.
        std::fprintf(stderr, "\r%s %zu/%zu, %.0f s left\033[K", m_what, done, total, left);
    }
    std::fflush(stderr);
}

void Progress::Finish() {
    if (!m_terminal) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}

}  // namespace LabOutput
