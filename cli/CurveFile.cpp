#include "cli/CurveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "lab/NumberText.h"

namespace {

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
    // The next line without its end (\n or \r\n) in `line`, or nullopt there at the end
    // of the file; failed with a reason.
    Status Next(std::optional<std::string_view>* line) {
        m_line.clear();
        ++m_number;
        while (true) {
            if (m_begin == m_end) {
                const ssize_t got = ::read(m_fd, m_buffer, sizeof m_buffer);
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) return Status::Error("cannot be read");
                if (got == 0) {
                    if (m_line.empty()) {
                        line->reset();
                        return {};
                    }
                    break;
                }
                m_begin = 0;
                m_end = static_cast<std::size_t>(got);
            }
            const char* start = m_buffer + m_begin;
            const std::size_t available = m_end - m_begin;
            const void* newline = std::memchr(start, '\n', available);
            const std::size_t take =
                newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) : available;
            if (std::memchr(start, '\0', take) != nullptr)
                return Status::Error("line " + std::to_string(m_number) + " holds a NUL byte (not a text file)");
            if (m_line.size() + take > kCsvLineBytes)
                return Status::Error("line " + std::to_string(m_number) + " is longer than " +
                                     std::to_string(kCsvLineBytes) + " bytes");
            m_line.append(start, take);
            m_begin += take + (newline ? 1 : 0);
            if (newline) break;
        }
        if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
        *line = std::string_view(m_line);
        return {};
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

// Opens the CSV file at `path` without waiting and only when it is a regular file (a
// FIFO would block and /dev/zero would never end a line), and reads its header line
// into `line`; failed with "path: reason".
Status OpenCsv(const std::string& path, std::unique_ptr<CsvLines>* lines, std::optional<std::string_view>* line) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return Status::Error(path + ": not a regular file");
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) ::close(fd);
        return Status::Error(path + (fd < 0 ? ": cannot be read" : ": not a regular file"));
    }
    *lines = std::make_unique<CsvLines>(fd);
    if (const Status first = (*lines)->Next(line); !first.Ok()) return Status::Error(path + ": " + first.Message());
    if (!*line) return Status::Error(path + ": empty file");
    return {};
}

// The next row after the header: its fields into *fields and "PATH: line N" into *at
// for its messages; *line empty at the end of the file. Empty lines are passed over,
// a row of another number of fields than the header's is refused, and `*read` counts
// the lines read, kCsvRows at most.
Status NextRow(CsvLines& lines, const std::string& path, std::size_t columns, std::size_t* read,
               std::optional<std::string_view>* line, std::vector<std::string_view>* fields, std::string* at) {
    for (;; ++*read) {
        if (const Status got = lines.Next(line); !got.Ok()) return Status::Error(path + ": " + got.Message());
        if (!*line) return {};
        *at = path + ": line " + std::to_string(lines.Number());
        if (*read == kCsvRows) return Status::Error(path + ": more than " + std::to_string(kCsvRows) + " rows");
        if ((*line)->empty()) continue;
        *fields = Fields(**line);
        ++*read;
        if (fields->size() != columns)
            return Status::Error(*at + " has " + std::to_string(fields->size()) + " fields where the header has " +
                                 std::to_string(columns));
        return {};
    }
}

}  // namespace

Status CurveFile::Read(const std::string& path, const std::string& rateName, const std::string& metric,
                       const std::string& codec, BdRate::Curve* curve) {
    std::unique_ptr<CsvLines> lines;
    std::optional<std::string_view> line;
    if (const Status opened = OpenCsv(path, &lines, &line); !opened.Ok()) return opened;
    // The header's names point into the line, which the next line replaces: only
    // their number and the columns found are kept.
    std::size_t columns = 0;
    std::size_t codecCol = 0;
    std::size_t rateCol = 0;
    std::size_t metricCol = 0;
    std::size_t targetCol = 0;  // a sweep's rows found for a target, not of its curve
    {
        const std::vector<std::string_view> header = Fields(*line);
        columns = header.size();
        codecCol = rateCol = metricCol = targetCol = columns;
        for (std::size_t i = 0; i < columns; ++i) {
            if (header[i] == "codec") codecCol = i;
            if (header[i] == rateName) rateCol = i;
            if (header[i] == metric) metricCol = i;
            if (header[i] == "target") targetCol = i;
        }
    }
    if (rateCol == columns || metricCol == columns) {
        std::string why = path + ": no " + rateName + " and " + metric + " columns (a CSV file as --sweep writes it)";
        if (rateName == "bpp") why += "; for a file with bpp_estimate alone use --rate=estimate";
        return Status::Error(why);
    }
    std::set<std::string> codecs;
    std::size_t read = 0;
    std::vector<std::string_view> f;
    std::string at;
    for (;;) {
        if (const Status row = NextRow(*lines, path, columns, &read, &line, &f, &at); !row.Ok()) return row;
        if (!line) break;
        if (targetCol < columns && !f[targetCol].empty()) continue;
        const std::string rowCodec(codecCol < columns ? f[codecCol] : std::string_view());
        if (!codec.empty() && rowCodec != codec) continue;
        codecs.insert(rowCodec);
        // Refused at the second codec, so that the names kept stay two.
        if (codec.empty() && codecs.size() > 1) break;
        double rate = 0.0;
        double value = 0.0;
        const bool rateRead = CsvValue(f[rateCol], &rate);
        if (!rateRead || !CsvValue(f[metricCol], &value))
            return Status::Error(at + ": " + (rateRead ? metric : rateName) +
                                 " is not a number (decimal digits like 0.25 or 3.1e-05, no spaces)");
        curve->rate.push_back(rate);
        curve->metric.push_back(value);
    }
    if (codec.empty() && codecs.size() > 1)
        return Status::Error(path + ": holds more than one codec; pick one with --codec");
    return {};
}

Status CurveFile::ReadCodecs(const std::string& path, const std::string& rateName,
                             const std::vector<std::string>& metrics, Codecs* result) {
    std::unique_ptr<CsvLines> lines;
    std::optional<std::string_view> line;
    if (const Status opened = OpenCsv(path, &lines, &line); !opened.Ok()) return opened;
    std::size_t columns = 0;
    std::size_t codecCol = 0;
    std::size_t rateCol = 0;
    std::vector<std::size_t> metricCols;  // for each of result->metrics
    Codecs codecs;
    {
        const std::vector<std::string_view> header = Fields(*line);
        columns = header.size();
        codecCol = rateCol = columns;
        for (std::size_t i = 0; i < columns; ++i) {
            if (header[i] == "codec") codecCol = i;
            if (header[i] == rateName) rateCol = i;
        }
        for (const std::string& metric : metrics) {
            for (std::size_t i = 0; i < columns; ++i) {
                if (header[i] == metric) {
                    codecs.metrics.push_back(metric);
                    metricCols.push_back(i);
                    break;
                }
            }
        }
    }
    if (codecCol == columns || rateCol == columns) {
        std::string why = path + ": no codec and " + rateName + " columns (a CSV file as --sweep writes it)";
        if (rateName == "bpp") why += "; for a file with bpp_estimate alone use --rate=estimate";
        return Status::Error(why);
    }
    std::map<std::string, std::size_t, std::less<>> index;
    std::size_t read = 0;
    std::vector<std::string_view> f;
    std::string at;
    for (;;) {
        if (const Status row = NextRow(*lines, path, columns, &read, &line, &f, &at); !row.Ok()) return row;
        if (!line) break;
        if (f[codecCol].empty()) return Status::Error(at + ": no codec name");
        auto found = index.find(f[codecCol]);
        if (found == index.end()) {
            found = index.emplace(std::string(f[codecCol]), codecs.codecs.size()).first;
            Codec codec;
            codec.name = std::string(f[codecCol]);
            codec.metric.resize(metricCols.size());
            codecs.codecs.push_back(std::move(codec));
        }
        Codec& codec = codecs.codecs[found->second];
        double rate = 0.0;
        if (!CsvValue(f[rateCol], &rate))
            return Status::Error(at + ": " + rateName + " is not a number (decimal digits like 0.25 or 3.1e-05, no spaces)");
        for (std::size_t m = 0; m < metricCols.size(); ++m) {
            double value = 0.0;
            if (!CsvValue(f[metricCols[m]], &value))
                return Status::Error(at + ": " + codecs.metrics[m] +
                                     " is not a number (decimal digits like 0.25 or 3.1e-05, no spaces)");
            codec.metric[m].push_back(value);
        }
        codec.rate.push_back(rate);
    }
    *result = std::move(codecs);
    return {};
}
