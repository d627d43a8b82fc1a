/*
 * Finds, for each codec and each target, the quality to keep by bisecting over real one-quality
 * sweeps. Run splits the options into single-codec ones and gives each a Codec, whose cache of
 * measured points is shared by the searches for all targets, so later targets reuse earlier
 * sweeps. A refusal from goOn travels as a Stopped exception from Codec::At through Search back to
 * Run, which then drops the unfinished codec's results. One name table serves both directions
 * between measures and their text.
 */
#include "lab/TargetSearch.h"

#include <cmath>
#include <map>
#include <set>

#include "lab/NumberText.h"

namespace {

struct NamedMeasure {
    TargetSearch::Measure measure;
    const char* name;
};

const NamedMeasure kMeasures[] = {
    {TargetSearch::Measure::Bpp, "bpp"},        {TargetSearch::Measure::Psnr, "psnr"},
    {TargetSearch::Measure::PsnrY, "psnr_y"},   {TargetSearch::Measure::SsimY, "ssim"},
    {TargetSearch::Measure::MsssimY, "msssim"}, {TargetSearch::Measure::Ssimulacra2, "ssimulacra2"},
};

// Thrown by a point asked for after the caller said to stop.
struct Stopped {};

// One codec's points, each quality measured once for all of its targets.
class Codec {
public:
    // The picture and goOn are held by reference, so both must outlive the object; Run keeps it
    // local to one loop pass.
    Codec(const PixelBuffer& picture, Sweep::Options options, const std::function<bool()>& goOn)
        : m_picture(picture), m_options(std::move(options)), m_goOn(goOn) {}

    // goOn is asked only when a quality isn't cached yet. The returned reference stays valid while
    // further points are added, since std::map doesn't move its elements.
    const SweepPoint& At(std::int32_t quality) {
        auto it = m_points.find(quality);
        if (it != m_points.end()) return it->second;
        if (m_goOn && !m_goOn()) throw Stopped{};
        Sweep::Options one = m_options;
        one.qualities = {quality};
        std::vector<SweepPoint> points;
        Sweep::Run(m_picture, one, &points);
        return m_points.emplace(quality, points.at(0)).first->second;
    }

private:
    const PixelBuffer& m_picture;
    const Sweep::Options m_options;
    const std::function<bool()>& m_goOn;
    std::map<std::int32_t, SweepPoint> m_points;
};

// A value missing (or not a number) counts as below every target, so that the search
// moves towards the higher qualities, where the rate and the metrics are.
bool Reaches(const std::optional<double>& value, double target) { return value && *value >= target; }

// Infinity makes a missing value lose to a real one; when both are missing, the strict comparison
// in Search picks the lower quality.
double Distance(const std::optional<double>& value, double target) {
    if (!value || std::isnan(*value)) return INFINITY;
    return std::fabs(*value - target);
}

TargetSearch::Found Search(Codec& codec, std::int32_t lo, std::int32_t hi, const TargetSearch::Target& target) {
    // A set, because the last comparison asks for values again; qualities cached by an earlier
    // target still count for this one.
    std::set<std::int32_t> tried;
    const auto value = [&](std::int32_t q) {
        tried.insert(q);
        return TargetSearch::ValueOf(codec.At(q), target.measure);
    };
    std::int32_t kept;
    // The upper end goes first, so a target out of reach costs a single point.
    if (!Reaches(value(hi), target.value)) {
        kept = hi;
    } else if (Reaches(value(lo), target.value)) {
        kept = lo;
    } else {
        // value(below) < target <= value(above) throughout.
        std::int32_t below = lo;
        std::int32_t above = hi;
        // With lo 1, hi 100 and the crossing at 30, the middles are 50, 25, 37, 31, 28, 29 and 30,
        // ending at below 29 and above 30: nine qualities with the two ends.
        while (above - below > 1) {
            const std::int32_t middle = below + (above - below) / 2;
            (Reaches(value(middle), target.value) ? above : below) = middle;
        }
        kept = Distance(value(above), target.value) < Distance(value(below), target.value) ? above : below;
    }
    TargetSearch::Found found;
    found.target = target;
    found.point = codec.At(kept);
    found.reached = TargetSearch::ValueOf(found.point, target.measure);
    found.points = static_cast<int>(tried.size());
    return found;
}

}  // namespace

std::vector<TargetSearch::Found> TargetSearch::Run(const PixelBuffer& picture, const Sweep::Options& options,
                                                   const std::vector<Target>& targets) {
    std::vector<Found> found;
    // An empty goOn can't stop the search, so the result needs no check.
    Run(picture, options, targets, &found, {});
    return found;
}

bool TargetSearch::Run(const PixelBuffer& picture, const Sweep::Options& options, const std::vector<Target>& targets,
                       std::vector<Found>* found, const std::function<bool()>& goOn) {
    // Each codec alone, as a sweep of it alone would run it.
    std::vector<Sweep::Options> codecs;
    // The copy carries over the threads, metrics and coding choices; its qualities are replaced in
    // Codec::At.
    Sweep::Options base = options;
    base.dct = false;
    base.wavelet = false;
    base.references.clear();
    base.pointsPerPass = 1;
    if (options.dct) {
        codecs.push_back(base);
        codecs.back().dct = true;
    }
    if (options.wavelet) {
        codecs.push_back(base);
        codecs.back().wavelet = true;
    }
    for (const ReferenceCodec* reference : options.references) {
        codecs.push_back(base);
        codecs.back().references = {reference};
    }
    for (const Sweep::Options& one : codecs) {
        Codec codec(picture, one, goOn);
        // Collected apart from `found`, so that a stop or an exception midway adds no partial
        // codec.
        std::vector<Found> its;
        try {
            for (const Target& target : targets) {
                // The block codec has no file at 100, so no rate there.
                const std::int32_t hi = one.dct && target.measure == Measure::Bpp ? 99 : 100;
                its.push_back(Search(codec, 1, hi, target));
            }
        } catch (const Stopped&) {
            return false;
        }
        found->insert(found->end(), its.begin(), its.end());
    }
    return true;
}

// For "0.25,1,2" the commas at 4 and 6 give items starting at 0, 5 and 7. Values gather in
// `parsed` first, which keeps `targets` untouched on failure, and !(v > 0.0) turns away NaN too.
bool TargetSearch::ParseValues(Measure measure, const std::string& list, std::vector<Target>* targets) {
    std::vector<Target> parsed;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        double v = 0.0;
        if (!NumberText::ParseReal(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                                   &v) ||
            !(v > 0.0))
            return false;
        parsed.push_back({measure, v});
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    targets->insert(targets->end(), parsed.begin(), parsed.end());
    return true;
}

std::optional<double> TargetSearch::ValueOf(const SweepPoint& point, Measure measure) {
    const Metrics& m = point.metrics;
    switch (measure) {
    case Measure::Bpp: return point.rate.coded.available ? std::optional<double>(point.rate.coded.bpp) : std::nullopt;
    case Measure::Psnr: return m.psnr;
    case Measure::PsnrY: return m.psnrY;
    case Measure::SsimY: return m.ssimY;
    case Measure::MsssimY: return m.msssimY;
    case Measure::Ssimulacra2: return m.ssimulacra2;
    }
    return std::nullopt;
}

const char* TargetSearch::Name(Measure measure) {
    for (const NamedMeasure& m : kMeasures)
        if (m.measure == measure) return m.name;
    return "";
}

// The match is exact, case included.
std::optional<TargetSearch::Measure> TargetSearch::Parse(const std::string& name) {
    for (const NamedMeasure& m : kMeasures)
        if (name == m.name) return m.measure;
    return std::nullopt;
}
