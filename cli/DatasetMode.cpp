#include "cli/DatasetMode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#include "adapters/codecs/ReferenceCodecs.h"
#include "adapters/pictures/PictureFile.h"
#include "cli/LabInput.h"
#include "cli/LabOutput.h"
#include "cli/MetricOptions.h"
#include "codec/PictureMemory.h"
#include "core/CodecExecution.h"
#include "core/MemoryRoom.h"
#include "lab/Metrics.h"
#include "lab/NumberText.h"
#include "lab/dataset/DatasetPage.h"
#include "lab/dataset/MemoryGate.h"
#include "lab/dataset/PointCache.h"
#include "lab/dataset/Thumbnail.h"

using namespace LabOutput;

namespace {

// Pictures of at least this many pixels run alone on all threads: their codecs' rows
// keep every thread busy, and several of them at once would need several times the
// memory. Smaller ones run side by side, one thread each.
constexpr std::int64_t kLargePixels = std::int64_t{1} << 21;

// Whether a picture of `pixels` runs alone on all threads.
bool RunsAlone(int jobs, std::int64_t pixels) { return jobs == 1 || pixels >= kLargePixels; }

// A picture's pixels as its file's header gives them, without decoding it (the reader
// asks whether they fit before it allocates any, and is told no); 0 for a file that
// cannot be read, whose failure its turn reports.
std::int64_t HeaderPixels(const std::string& path) {
    std::int64_t pixels = 0;
    PictureFile::Load(path, [&](std::int32_t width, std::int32_t height) {
        pixels = std::int64_t{width} * height;
        return false;
    });
    return pixels;
}

// Bound of a CSV file that --merge reads whole: about five million points.
constexpr std::uint64_t kMergeBytes = std::uint64_t{1} << 30;

// The fields of one CSV line as SweepMode writes them (codec names and numbers: never
// quoted).
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The single sweep's rows of `points` (its CSV without the header).
std::vector<std::vector<std::string>> Rows(const SweepMode::Options& options, const std::vector<SweepPoint>& points) {
    SweepMode::Result r;
    r.points = points;
    std::vector<std::string> lines = Lines(SweepMode::Csv(options, r));
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) rows.push_back(Split(lines[i]));
    return rows;
}

// The codecs a sweep runs, by their CSV names and in its order, each with Sweep
// options that run it alone (for the points of one codec that the cache does not
// hold), and what its points depend on besides the picture and the quality: for a
// reference codec its library as running and its settings, so that a kept point of
// another version of the library is measured again. Every codec the sweep's options
// can name must be here.
struct CodecRun {
    std::string name;
    Sweep::Options sweep;
    std::string depends;  // empty for the lab's own codecs (the build's version covers them)
};
std::vector<CodecRun> CodecRuns(const Sweep::Options& sweep) {
    std::vector<CodecRun> runs;
    Sweep::Options none = sweep;
    none.dct = false;
    none.wavelet = false;
    none.references.clear();
    if (sweep.dct) {
        Sweep::Options o = none;
        o.dct = true;
        runs.push_back({"dct", o, {}});
    }
    if (sweep.wavelet) {
        Sweep::Options o = none;
        o.wavelet = true;
        runs.push_back({"wavelet", o, {}});
    }
    for (const ReferenceCodec* codec : sweep.references) {
        Sweep::Options o = none;
        o.references = {codec};
        runs.push_back({codec->Name(), o, " library=" + codec->Library() + " settings=" + codec->Settings()});
    }
    return runs;
}

// Progress of a run on standard error when it is a terminal: pictures and points done
// of how many, and the time left by the pace of the points measured so far.
class SetProgress {
public:
    SetProgress(std::size_t pictures, std::size_t points)
        : m_terminal(isatty(2) == 1), m_pictures(pictures), m_points(points), m_start(Clock::now()) {}
    void Point(bool measured) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_pointsDone;
        if (measured) ++m_measured;
        Show();
    }
    void Picture() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_picturesDone;
        Show();
    }
    void Finish() {
        if (m_terminal) std::fprintf(stderr, "\r\033[K");
    }

private:
    using Clock = std::chrono::steady_clock;
    void Show() {
        if (!m_terminal) return;
        const double elapsed = std::chrono::duration<double>(Clock::now() - m_start).count();
        std::fprintf(stderr, "\rsweep: pictures %zu/%zu, points %zu/%zu", m_picturesDone, m_pictures, m_pointsDone,
                     m_points);
        if (m_measured > 0)
            std::fprintf(stderr, ", %.0f s left",
                         elapsed / static_cast<double>(m_measured) * static_cast<double>(m_points - m_pointsDone));
        std::fprintf(stderr, "\033[K");
        std::fflush(stderr);
    }
    std::mutex m_mutex;
    bool m_terminal;
    std::size_t m_pictures;
    std::size_t m_points;
    std::size_t m_picturesDone = 0;
    std::size_t m_pointsDone = 0;
    std::size_t m_measured = 0;
    Clock::time_point m_start;
};

// The header of a run's table: the picture's name and hash, then the single sweep's.
std::vector<std::string> Header(const SweepMode::Options& options) {
    std::vector<std::string> header = {"picture", "sha256"};
    const std::vector<std::string> lines = Lines(SweepMode::Csv(options, {}));
    for (const std::string& f : Split(lines.at(0))) header.push_back(f);
    return header;
}

// What a kept point depends on besides its picture, codec and quality.
std::string Settings(const SweepMode::Options& options) {
    std::string s = "columns=";
    for (const std::string& f : Header(options)) s += f + ";";
    // The commit too where the build knows it: points measured by another state of the
    // code may differ even under the same version number.
    return s + " version=" + Version() + " commit=" + MOZARO_GIT_COMMIT;
}

Status ReadWhole(const std::string& path, std::string* text) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Status::Error(path + ": cannot be read");
    if (!S_ISREG(info.st_mode)) return Status::Error(path + ": not a regular file");
    if (static_cast<std::uint64_t>(info.st_size) > kMergeBytes)
        return Status::Error(path + ": larger than " + std::to_string(kMergeBytes >> 20) + " MiB");
    // The text and the table parsed from it: about four times the file's bytes, weighed
    // before a byte is read.
    if (static_cast<std::uint64_t>(info.st_size) * 4 > MemoryRoom::Room(0))
        return Status::Error(path + ": file too large for memory");
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Status::Error(path + ": cannot be read");
    text->clear();
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return Status::Error(path + ": cannot be read");
        }
        if (n == 0) break;
        text->append(buffer, static_cast<std::size_t>(n));
        if (text->size() > kMergeBytes) {
            ::close(fd);
            return Status::Error(path + ": larger than " + std::to_string(kMergeBytes >> 20) + " MiB");
        }
    }
    ::close(fd);
    return {};
}

Status ReadOutputs(const CommandLine::Options& o, DatasetMode::Options* options) {
    if (o.Has("csv")) options->csv = o.Value("csv").value_or("-");
    if (o.Has("json")) options->json = o.Value("json").value_or("-");
    if (o.Has("summary")) options->summary = o.Value("summary").value_or("-");
    if (o.Has("html")) {
        options->html = o.Value("html");
        if (!options->html || options->html->empty()) return Status::Error("--html needs a file: --html=FILE");
    }
    if (o.Has("anchor")) {
        options->anchor = o.Value("anchor").value_or("");
        if (options->anchor.empty()) return Status::Error("--anchor needs a codec: --anchor=CODEC");
    }
    int toStdout = 0;
    for (const auto& f : {options->csv, options->json, options->summary}) toStdout += f.value_or("") == "-" ? 1 : 0;
    if (toStdout > 1) return Status::Error("only one of --csv, --json and --summary may go to standard output");
    std::vector<std::string> outputs;
    for (const auto& f : {options->csv, options->json, options->summary, options->html})
        if (f) outputs.push_back(*f);
    return OutputFiles::Clash(options->inputs, outputs);
}

}  // namespace

bool DatasetMode::Wanted(const CommandLine::Options& o) {
    for (const char* flag : {"jobs", "summary", "anchor", "html", "cache", "shard"})
        if (o.Has(flag)) return true;
    if (o.positional.size() != 1) return o.positional.size() > 1;
    struct stat info {};
    return ::stat(o.positional[0].c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Status DatasetMode::Parse(const CommandLine::Options& o, Options* options) {
    if (o.positional.empty()) return Status::Error("--sweep needs one INPUT picture, or pictures and folders");
    // The single sweep's own flags, read as it reads them (over the first input).
    CommandLine::Options single = o;
    single.positional = {o.positional[0]};
    single.named.erase("csv");
    single.named.erase("json");
    if (o.Has("svg")) return Status::Error("--svg draws one picture's chart; a set's charts are in --html");
    if (const Status s = SweepMode::Parse(single, &options->sweep); !s.Ok()) return s;
    // A target's quality is searched on one picture and differs from picture to
    // picture, so the set's table would hold rows at no common quality, which its
    // summary (curves over the qualities every picture has) cannot use.
    if (!options->sweep.targets.empty())
        return Status::Error(
            "--target-bpp and --target-metric search one picture's qualities; over a set, sweep --qualities and "
            "compare with --summary's BD-rates, or run --sweep with the target on each picture");
    options->inputs = o.positional;
    if (o.Has("jobs")) {
        long long jobs = 0;
        if (!NumberText::ParseInteger(o.Value("jobs").value_or(""), &jobs) || jobs < 1 || jobs > 1024)
            return Status::Error("--jobs must be a whole number 1..1024");
        options->jobs = static_cast<int>(jobs);
    }
    if (o.Has("shard") && !Shard::Parse(o.Value("shard").value_or(""), &options->shard))
        return Status::Error("--shard must be K/N with 1 <= K <= N (like 2/8)");
    if (o.Has("cache")) {
        options->cache = o.Value("cache");
        if (!options->cache || options->cache->empty()) return Status::Error("--cache needs a folder: --cache=DIR");
    }
    return ReadOutputs(o, options);
}

Status DatasetMode::ParseMerge(const CommandLine::Options& o, Options* options) {
    if (o.positional.empty()) return Status::Error("--merge needs the CSV files of a sweep's shards");
    options->merge = true;
    options->inputs = o.positional;
    options->sweep.codecsFile = o.Has("codecs") ? o.Value("codecs").value_or("") : "";
    return ReadOutputs(o, options);
}

Status DatasetMode::Run(const Options& options, Result* result) {
    std::vector<PictureSet::Entry> all;
    if (const Status s = PictureSet::Collect(options.inputs, &all, &result->notes); !s.Ok()) return s;
    for (const std::string& note : result->notes) std::fprintf(stderr, "mozaro-cli: %s\n", note.c_str());
    for (const PictureSet::Entry& e : all)
        if (options.shard.Holds(e.sha256)) result->pictures.push_back(e);
    const std::vector<PictureSet::Entry>& pictures = result->pictures;

    const SweepMode::Options& sweepOptions = options.sweep;
    const Sweep::Options& sweep = sweepOptions.sweep;
    const std::vector<CodecRun> codecs = CodecRuns(sweep);
    const std::string settings = Settings(sweepOptions);
    std::map<std::string, std::string> depends;
    for (const CodecRun& c : codecs) depends[c.name] = c.depends;
    const auto key = [&](const std::string& sha, const std::string& codec, std::int32_t q) {
        return "sha256=" + sha + " codec=" + codec + " quality=" + std::to_string(q) + " " + settings + depends[codec];
    };
    std::unique_ptr<PointCache> cache;
    if (options.cache) {
        cache = std::make_unique<PointCache>(*options.cache);
        if (const Status opened = cache->Open(); !opened.Ok()) return opened;
    }

    if (!options.anchor.empty() &&
        std::none_of(codecs.begin(), codecs.end(), [&](const CodecRun& c) { return c.name == options.anchor; }))
        return Status::Error("--anchor: '" + options.anchor + "' is not a codec of this sweep");
    const int threads = CodecExecution::ThreadsFromEnvironment();
    const int jobs = std::max(1, std::min<int>(options.jobs > 0 ? options.jobs : threads,
                                               static_cast<int>(std::max<std::size_t>(pictures.size(), 1))));
    // A picture at work keeps what a single sweep keeps (SweepMode::Run): with reference
    // codecs a decoded picture for each quality coded at once, one on a worker's single
    // thread, one per thread for a picture that runs alone.
    const bool references = !sweep.references.empty();
    PictureMemory::Codecs weigh{.block = sweep.dct,
                                .wavelet = sweep.wavelet,
                                .threads = 1,
                                .copies = sweep.pointsPerPass + (references ? 1 : 0),
                                .blockSums = sweep.dct};
    PictureMemory::Codecs weighAlone = weigh;
    weighAlone.threads = threads;
    weighAlone.copies = sweep.pointsPerPass + (references ? threads : 0);
    PictureMemory::Codecs budgetCodecs = weigh;
    budgetCodecs.threads = std::max(jobs, threads);
    MemoryGate gate(PictureMemory::Room(budgetCodecs));

    const std::size_t perPicture = codecs.size() * sweep.qualities.size();
    SetProgress progress(pictures.size(), pictures.size() * perPicture);
    std::vector<std::vector<std::vector<std::string>>> rows(pictures.size());
    std::vector<Status> failures(pictures.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::atomic<std::size_t> computed{0};

    const auto work = [&](std::size_t i) -> Status {
        const PictureSet::Entry& e = pictures[i];
        // Every point's row by codec and quality: from the cache where kept, the rest
        // measured. With nothing kept, one sweep of every codec (its passes shared);
        // else each codec alone over the qualities it misses.
        using Slot = std::pair<std::string, std::string>;
        std::map<Slot, std::vector<std::string>> slots;
        std::vector<std::vector<std::int32_t>> missing(codecs.size());
        std::size_t kept = 0;
        for (std::size_t c = 0; c < codecs.size(); ++c)
            for (std::int32_t q : sweep.qualities) {
                std::optional<std::string> text;
                if (cache) text = cache->Get(key(e.sha256, codecs[c].name, q));
                if (text) {
                    slots[{codecs[c].name, std::to_string(q)}] = Split(*text);
                    ++kept;
                    progress.Point(false);
                } else {
                    missing[c].push_back(q);
                }
            }
        if (kept < perPicture) {
            std::unique_ptr<Bitmap> loaded;
            if (const Status read = LabInput::Load(e.path, weigh, &loaded); !read.Ok()) return read;
            const PixelBuffer& px = loaded->Pixels();
            const bool alone = RunsAlone(jobs, std::int64_t{px.width} * px.height);
            const std::uint64_t bytes = PictureMemory::Need(px.width, px.height, alone ? weighAlone : weigh);
            gate.Acquire(bytes, alone);
            struct Release {
                MemoryGate& gate;
                std::uint64_t bytes;
                bool alone;
                ~Release() { gate.Release(bytes, alone); }
            } release{gate, bytes, alone};
            std::vector<Sweep::Options> runs;
            if (kept == 0) {
                runs.push_back(sweep);
            } else {
                for (std::size_t c = 0; c < codecs.size(); ++c)
                    if (!missing[c].empty()) {
                        runs.push_back(codecs[c].sweep);
                        runs.back().qualities = missing[c];
                    }
            }
            for (Sweep::Options& o : runs) {
                o.threads = alone ? 0 : 1;
                std::vector<SweepPoint> points;
                Sweep::Run(px, o, &points, [&](std::size_t done, std::size_t) {
                    if (done > 0) progress.Point(true);
                    return !failed.load();
                });
                if (failed.load()) return {};
                // Each row names its codec and quality in its first two fields.
                for (std::vector<std::string>& row : Rows(sweepOptions, points)) {
                    if (cache) {
                        std::string text;
                        for (std::size_t f = 0; f < row.size(); ++f) text += (f ? "," : "") + row[f];
                        long long q = 0;
                        NumberText::ParseInteger(row.at(1), &q);
                        if (const Status put = cache->Put(key(e.sha256, row[0], static_cast<std::int32_t>(q)), text);
                            !put.Ok())
                            return put;
                    }
                    const Slot slot{row.at(0), row.at(1)};
                    slots[slot] = std::move(row);
                }
                computed += points.size();
            }
        }
        // In the sweep's order: codec by codec, each in the order of the qualities.
        for (const CodecRun& codec : codecs)
            for (std::int32_t q : sweep.qualities) {
                const auto it = slots.find({codec.name, std::to_string(q)});
                if (it == slots.end())
                    return Status::Error(e.path + ": no point of " + codec.name + " at quality " + std::to_string(q));
                std::vector<std::string> row = it->second;
                row.insert(row.begin(), {e.name, e.sha256});
                rows[i].push_back(std::move(row));
            }
        progress.Picture();
        return {};
    };
    const auto attempt = [&](std::size_t i) {
        try {
            failures[i] = work(i);
        } catch (const std::bad_alloc&) {
            failures[i] = Status::Error(pictures[i].path + ": picture too large for memory");
        } catch (const std::exception& error) {
            failures[i] = Status::Error(pictures[i].path + ": " + error.what());
        }
        if (!failures[i].Ok()) failed = true;
    };
    // The order of the work (the table's is the set's whatever it is): the pictures
    // that run alone first, one after another on all threads, so that no worker waits
    // for the others to drain before each; then the others side by side, largest
    // first, so that the last to finish is a small one. Sizes from the files' headers.
    std::vector<std::size_t> alone;
    std::vector<std::pair<std::int64_t, std::size_t>> side;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::int64_t pixels = HeaderPixels(pictures[i].path);
        if (RunsAlone(jobs, pixels))
            alone.push_back(i);
        else
            side.push_back({-pixels, i});
    }
    std::sort(side.begin(), side.end());
    for (const std::size_t i : alone)
        if (!failed.load()) attempt(i);
    const auto worker = [&] {
        while (!failed.load()) {
            const std::size_t k = next++;
            if (k >= side.size()) return;
            attempt(side[k].second);
        }
    };
    std::vector<std::thread> workers;
    for (int j = 1; j < jobs; ++j) workers.emplace_back(worker);
    worker();
    for (std::thread& t : workers) t.join();
    progress.Finish();
    // The first failure in the set's order, whatever the order they came in.
    for (const Status& f : failures)
        if (!f.Ok()) return f;
    result->computed = computed.load();
    result->references = sweep.references;

    // The page's thumbnails, from the pictures (a merge has none at hand).
    if (options.html)
        for (const PictureSet::Entry& e : pictures) {
            std::unique_ptr<Bitmap> loaded;
            if (LabInput::Load(e.path, {}, &loaded).Ok())
                result->thumbnails[e.sha256] = Thumbnail::DataUri(loaded->Pixels(), 64);
        }

    result->table.header = Header(sweepOptions);
    for (auto& picture : rows)
        for (auto& row : picture) result->table.rows.push_back(std::move(row));
    result->table.SortByPicture();
    return DatasetSummary::Compute(result->table, {.anchor = options.anchor}, &result->summary);
}

Status DatasetMode::RunMerge(const Options& options, Result* result) {
    std::map<std::pair<std::string, std::string>, std::string> from;  // picture -> its file
    for (const std::string& path : options.inputs) {
        std::string text;
        if (const Status read = ReadWhole(path, &text); !read.Ok()) return read;
        DatasetTable part;
        if (const Status parsed = DatasetTable::Parse(text, &part); !parsed.Ok())
            return Status::Error(path + ": " + parsed.Message());
        // A picture's rows all come from one file: one in two files is a shard given
        // twice (or two runs mixed), which would count it twice.
        std::set<std::pair<std::string, std::string>> here;
        for (const auto& row : part.rows) here.insert({row[0], row[1]});
        for (const auto& picture : here) {
            const auto [it, fresh] = from.emplace(picture, path);
            if (!fresh)
                return Status::Error(path + ": picture '" + picture.first + "' is in " + it->second +
                                     " too (the same shard given twice?)");
        }
        if (const Status joined = result->table.Append(part); !joined.Ok())
            return Status::Error(path + ": " + joined.Message());
    }
    result->table.SortByPicture();
    if (const Status s = DatasetSummary::Compute(result->table, {.anchor = options.anchor}, &result->summary); !s.Ok())
        return s;
    // The reference codecs of the parts, as this build has them, for the JSON's library
    // and settings and the knobs (the same as the whole run's when the same build ran
    // the parts).
    for (const std::string& name : result->summary.codecs) {
        if (!ReferenceCodecs::Knows(name)) continue;
        std::string why;
        std::shared_ptr<const ReferenceCodec> codec = ReferenceCodecs::Make(name, &why, options.sweep.codecsFile);
        if (!codec) {
            std::fprintf(stderr, "mozaro-cli: %s: no library or settings in the outputs (%s)\n", name.c_str(),
                         why.c_str());
            continue;
        }
        result->references.push_back(codec.get());
        result->madeCodecs.push_back(std::move(codec));
    }
    return {};
}

std::string DatasetMode::Json(const DatasetTable& table, const std::vector<const ReferenceCodec*>& references) {
    std::string json = "{\"pictures\": [";
    std::set<std::pair<std::string, std::string>> seen;
    bool first = true;
    for (const auto& row : table.rows) {
        if (!seen.insert({row[0], row[1]}).second) continue;
        json += std::string(first ? "\n  " : ",\n  ") + "{\"picture\": " + JsonString(row[0]) +
                ", \"sha256\": " + JsonString(row[1]) + "}";
        first = false;
    }
    json += "\n], \"points\": [";
    const std::size_t codec = table.Column("codec");
    const std::size_t quality = table.Column("quality");
    const auto named = [&](const std::string& name) -> const ReferenceCodec* {
        for (const ReferenceCodec* c : references)
            if (c->Name() == name) return c;
        return nullptr;
    };
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        json += r ? ",\n  {" : "\n  {";
        for (std::size_t c = 0; c < row.size(); ++c) {
            json += (c ? ", " : "") + JsonString(table.header[c]) + ": ";
            double value = 0.0;
            if (c < 2 || c == codec) {
                json += JsonString(row[c]);
            } else if (row[c].empty() || row[c] == "inf" || row[c] == "-inf") {
                json += "null";
            } else if (NumberText::ParseReal(row[c], &value)) {
                json += row[c];
            } else {
                json += JsonString(row[c]);
            }
        }
        // A reference codec's own knob at the quality, as the single sweep gives it.
        long long q = 0;
        if (const ReferenceCodec* reference = named(row[codec]);
            reference && NumberText::ParseInteger(row[quality], &q) && q >= 1 && q <= 100)
            json += ", \"knob\": " + JsonString(reference->Knob(static_cast<std::int32_t>(q)));
        json += "}";
    }
    return json + "\n]" + JsonReferenceCodecs(references) + ", \"version\": " + JsonString(Version()) + "}\n";
}

namespace {

// The date of the page: SOURCE_DATE_EPOCH when set (reproducible builds' convention),
// else now, in UTC.
std::string Date() {
    std::time_t t = std::time(nullptr);
    long long epoch = 0;
    if (const char* e = std::getenv("SOURCE_DATE_EPOCH"); e && NumberText::ParseInteger(e, &epoch) && epoch >= 0)
        t = static_cast<std::time_t>(epoch);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[40];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buffer;
}

std::string CodecSettings(const std::string& codec, const SweepMode::Options& options,
                          const std::vector<const ReferenceCodec*>& references) {
    for (const ReferenceCodec* c : references)
        if (c->Name() == codec) return c->Library() + "; " + c->Settings();
    const bool arith = options.sweep.arith;
    if (codec == "dct")
        return "8 x 8 block cosine transform, JPEG example tables at quantiser scale (100 - Q) x 0.02; coded file: "
               "Huffman codes made for the picture" +
               std::string(arith ? ", and the adaptive arithmetic coder (bpp_arith)" : "");
    if (codec == "wavelet")
        return "four-level integer lifting wavelet, detail threshold (100 - Q) x 0.2; coded file: context-adaptive "
               "arithmetic coder";
    return "";
}

}  // namespace

std::string DatasetMode::Html(const Options& options, const Result& result) {
    DatasetPage::Input in;
    in.table = &result.table;
    in.summary = &result.summary;
    in.manifest.version = Version();
    in.manifest.commit = MOZARO_GIT_COMMIT;
    const std::string libraries = MetricOptions::Libraries();
    in.manifest.libraries = (libraries.empty() ? "" : libraries + "; ") + "compiled by " +
#if defined(__clang__)
                            "clang "
#elif defined(__GNUC__)
                            "GCC "
#endif
                            __VERSION__;
    in.manifest.commandLine = options.commandLine;
    in.manifest.date = Date();
    // A merge knows the lab's codecs' settings only as its parts ran them, and a
    // reference codec's as this build has it (when it has it).
    for (const std::string& codec : result.summary.codecs) {
        std::string settings = CodecSettings(codec, options.sweep, result.references);
        if (options.merge && (settings.empty() || !ReferenceCodecs::Knows(codec)))
            settings = "as in the merged parts' runs";
        in.manifest.codecs.emplace_back(codec, settings);
    }
    std::string qualities;
    if (!options.merge) {
        for (std::size_t i = 0; i < options.sweep.sweep.qualities.size(); ++i)
            qualities += (i ? "," : "") + std::to_string(options.sweep.sweep.qualities[i]);
        in.manifest.qualities = qualities;
    }
    in.thumbnails = result.thumbnails;
    return DatasetPage::Render(in);
}

std::vector<OutputFiles::File> DatasetMode::Files(const Options& options, const Result& result) {
    std::vector<OutputFiles::File> files;
    if (options.csv) files.push_back({*options.csv, result.table.Text()});
    if (options.json) files.push_back({*options.json, Json(result.table, result.references)});
    if (options.html) files.push_back({*options.html, Html(options, result)});
    if (options.summary) {
        const std::string& s = *options.summary;
        const auto ends = [&](const char* tail) {
            const std::string t = tail;
            return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
        };
        const std::string text = ends(".csv")    ? DatasetSummary::Csv(result.summary)
                                 : ends(".json") ? DatasetSummary::Json(result.summary)
                                                 : DatasetSummary::Table(result.summary);
        files.push_back({s, text});
    }
    // The summary's table on standard output unless something else goes there.
    bool toStdout = false;
    for (const auto& f : {options.csv, options.json, options.summary}) toStdout = toStdout || f.value_or("") == "-";
    if (!toStdout) {
        std::string t = std::to_string(result.table.rows.size()) + " points";
        if (!options.merge)
            t += " of " + std::to_string(result.pictures.size()) + " pictures (" + std::to_string(result.computed) +
                 " measured now)";
        files.push_back({"-", t + "\n" + DatasetSummary::Table(result.summary)});
    }
    return files;
}
