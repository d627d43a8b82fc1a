#include "lab/Sweep.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "codec/CodecRun.h"
#include "codec/block/BlockQuantiser.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/WaveletTiles.h"
#include "core/Bitmap.h"
#include "core/CWorkerPool.h"
#include "core/CodecExecution.h"
#include "lab/BlockSums.h"
#include "lab/CodedSizes.h"
#include "lab/Histograms.h"
#include "lab/NumberText.h"
#include "lab/QuantisedCounts.h"
#include "lab/RateEstimate.h"
#include "lab/WaveletRates.h"
#include "lab/coding/CodedFile.h"

namespace {

struct Context {
    const PixelBuffer& picture;
    const Sweep::Options& options;
    int threads;
    std::vector<SweepPoint>* points;
    const Sweep::Progress& progress;
    const Sweep::PointResult& result;
    std::size_t total;
    std::size_t pointsPerPass;
};

// Records a point; false when the caller asks to stop.
bool Done(const Context& c, SweepPoint point, const PixelBuffer& result) {
    c.points->push_back(point);
    if (c.result) c.result(c.points->back(), result);
    return !c.progress || c.progress(c.points->size(), c.total);
}

// The points waiting for their metrics pass, each with a result picture of its own that
// the codec wrote straight into (Target), so no result is copied. The pass computes the
// picture's share of the SSIM (its samples, their squares and their window sums: two
// of the five filtered quantities) once for all of them.
class Batch {
public:
    explicit Batch(const Context& c) : m_c(c) {}

    // The picture the next point's codec writes its result into.
    const PixelBuffer& Target() {
        const std::size_t i = m_points.size();
        if (m_pictures.size() <= i)
            m_pictures.push_back(std::make_unique<Bitmap>(m_c.picture.width, m_c.picture.height));
        return m_pictures[i]->Pixels();
    }

    // The point whose result is in Target(); measures the batch when it is full or
    // `last` holds. False when the caller asked to stop.
    bool Add(const SweepPoint& point, bool last) {
        m_points.push_back(point);
        if (!last && m_points.size() < m_c.pointsPerPass) return true;
        std::vector<const PixelBuffer*> tests;
        for (std::size_t i = 0; i < m_points.size(); ++i) tests.push_back(&m_pictures[i]->Pixels());
        const std::vector<Metrics> metrics = Metrics::MeasureEach(m_c.picture, tests, m_c.threads, m_c.options.metrics);
        std::vector<SweepPoint> points;
        points.swap(m_points);
        for (std::size_t i = 0; i < points.size(); ++i) {
            points[i].metrics = metrics[i];
            if (!Done(m_c, points[i], *tests[i])) return false;
        }
        return true;
    }

private:
    const Context& m_c;
    std::vector<SweepPoint> m_points;
    std::vector<std::unique_ptr<Bitmap>> m_pictures;
};

// The coded files of one quality, each block quantised from its sums as
// DecompressFromSums quantises it (the coefficients Compress gives).
void Code(const Context& c, const BlockSums& sums, const CBlockCodec& codec, std::int32_t quality, float scale,
          Rate* rate) {
    const BlockQuantiser quantiser(scale);
    const std::size_t count = sums.Blocks();
    const std::int32_t cols = codec.BlockCols();
    const CodedFile::BlockRows rows = [&](std::int32_t first, std::int32_t last, std::int16_t* out) {
        alignas(64) float block[64];
        for (std::size_t b = static_cast<std::size_t>(first) * cols; b < static_cast<std::size_t>(last) * cols; ++b)
            for (int p = 0; p < 3; ++p) {
                quantiser.Quantise(sums.Sums()[p * count + b].m_data, p, block);
                for (int k = 0; k < 64; ++k) *out++ = static_cast<std::int16_t>(block[k]);
            }
    };
    const std::int32_t w = codec.Width();
    const std::int32_t h = codec.Height();
    rate->coded = CodedSizes::Of(CodedFile::HuffmanBytes(w, h, rows, c.threads), w, h);
    rate->coder = "huffman";
    if (c.options.arith)
        rate->arith =
            CodedSizes::Of(CodedFile::EncodeBlock(w, h, CodedFile::Coder::Arithmetic, quality, rows, c.threads).size(), w, h);
}

// The forward sums once; per quality the inverse, each block quantised from its sums,
// into the point's result picture (every pixel of it is written), the estimate
// counted from the same quantised blocks as they go by. The codec's own coefficient
// storage is never used.
bool RunBlock(const Context& c, const std::vector<std::int32_t>& qualities, Batch& batch) {
    const BlockSums sums(c.picture, c.threads);
    CBlockCodec codec(c.picture);
    const CodecExecution::Settings execution{CodecExecution::SimdFromEnvironment(), c.threads};
    const CBlockCodec::BlockRange all{0, codec.BlockRows(), 0, codec.BlockCols()};
    for (std::size_t i = 0; i < qualities.size(); ++i) {
        const std::int32_t quality = qualities[i];
        SweepPoint point;
        point.step = LabStep{LabStep::Codec::Cosine, quality};
        const CBlockCodec::Run run{CodecRun::ScaleForQuality(quality), execution};
        if (run.scale != 0.0f) {
            QuantisedCounts counts(sums.Largest(), run.scale);
            codec.DecompressFromSums(sums.Sums(), run, all, batch.Target(), counts.Listener());
            point.rate = RateEstimate::Block(counts.Take(), sums.Blocks(), codec.Width(), codec.Height());
            if (c.options.coded) Code(c, sums, codec, quality, run.scale, &point.rate);
        } else {
            codec.DecompressFromSums(sums.Sums(), run, all, batch.Target());
        }
        if (!batch.Add(point, i + 1 == qualities.size())) return false;
    }
    return true;
}

// The decomposition once, on the codec's own steps, for the estimates; per quality the
// round trip of a codec fresh from the picture, without its planes: each tile read
// from the picture (which it only reads) and its results written into the point's
// result picture.
bool RunWavelet(const Context& c, const std::vector<std::int32_t>& qualities, Batch& batch) {
    const WaveletRates rates = WaveletRates::OfPicture(c.picture, 4, c.threads);
    const CodecExecution::SimdPath simd = CodecExecution::SimdFromEnvironment();
    for (std::size_t i = 0; i < qualities.size(); ++i) {
        const std::int32_t quality = qualities[i];
        SweepPoint point;
        point.step = LabStep{LabStep::Codec::Wavelet, quality};
        point.rate = rates.At(CodecRun::ThresholdForQuality(quality));
        if (c.options.coded) {
            const float threshold = CodecRun::ThresholdForQuality(quality);
            const std::vector<std::uint8_t> file = CodedFile::EncodeWavelet(
                c.picture.width, c.picture.height, quality,
                [&](std::int32_t first, std::int32_t last, std::int16_t* const planes[3], std::ptrdiff_t stride) {
                    WaveletTiles::Coefficients(c.picture, threshold, first, last, planes, stride);
                },
                c.threads);
            point.rate.coded = CodedSizes::Of(file.size(), c.picture.width, c.picture.height);
            point.rate.coder = "context";
        }
        CodecRun::RunWaveletOnce(c.picture, batch.Target(), quality, simd, c.threads, RowSink{});
        if (!batch.Add(point, i + 1 == qualities.size())) return false;
    }
    return true;
}

// A reference codec's qualities in groups of `threads`: each group's files coded and
// decoded at once on the worker pool, each call on one thread and into a picture of
// its own, then measured in order through the batch.
bool RunReference(const Context& c, const ReferenceCodec& codec, const std::vector<std::int32_t>& qualities,
                  Batch& batch) {
    const std::size_t group = static_cast<std::size_t>(std::max(1, c.threads));
    const std::int32_t w = c.picture.width;
    const std::int32_t h = c.picture.height;
    std::vector<std::unique_ptr<Bitmap>> decoded;
    for (std::size_t first = 0; first < qualities.size(); first += group) {
        const std::size_t n = std::min(group, qualities.size() - first);
        while (decoded.size() < n) decoded.push_back(std::make_unique<Bitmap>(w, h));
        std::vector<std::size_t> sizes(n);
        std::vector<std::string> failures(n);
        std::vector<char> outOfMemory(n, 0);
        CWorkerPool::For(c.threads, static_cast<std::int64_t>(n), [&](std::int64_t item) {
            const std::size_t i = static_cast<std::size_t>(item);
            try {
                std::vector<std::uint8_t> file;
                Status s = codec.Encode(c.picture, qualities[first + i], 1, &file);
                if (s.Ok()) s = codec.Decode(file.data(), file.size(), 1, decoded[i]->Pixels());
                if (s.Ok()) sizes[i] = file.size();
                else failures[i] = s.Message();
            } catch (const std::bad_alloc&) {
                outOfMemory[i] = 1;
            } catch (const std::exception& e) {
                failures[i] = e.what();
            }
        });
        for (std::size_t i = 0; i < n; ++i) {
            if (outOfMemory[i]) throw std::bad_alloc();
            if (!failures[i].empty())
                throw SweepFailure(codec.Name() + " at quality " + std::to_string(qualities[first + i]) + ": " +
                                   failures[i]);
        }
        for (std::size_t i = 0; i < n; ++i) {
            SweepPoint point;
            point.step.quality = qualities[first + i];
            point.reference = codec.Name();
            point.rate.coded = CodedSizes::Of(sizes[i], w, h);
            point.rate.coder = "library";
            const PixelBuffer& from = decoded[i]->Pixels();
            const PixelBuffer& to = batch.Target();
            for (std::int32_t y = 0; y < h; ++y)
                std::memcpy(to.Pixel(0, y), from.Pixel(0, y), static_cast<std::size_t>(w) * 3);
            if (!batch.Add(point, first + i + 1 == qualities.size())) return false;
        }
    }
    return true;
}

}  // namespace

bool Sweep::Run(const PixelBuffer& picture, const Options& options, std::vector<SweepPoint>* points,
                const Progress& progress, const PointResult& result) {
    const int threads = options.threads > 0 ? options.threads : CodecExecution::ThreadsFromEnvironment();
    const std::size_t total =
        options.qualities.size() * ((options.dct ? 1 : 0) + (options.wavelet ? 1 : 0) + options.references.size());
    points->clear();
    points->reserve(total);
    const std::size_t perPass = options.pointsPerPass > 1 ? static_cast<std::size_t>(options.pointsPerPass) : 1;
    const Context c{picture, options, threads, points, progress, result, total, perPass};
    if (progress && !progress(0, total)) return false;
    Batch batch(c);
    if (options.dct && !options.qualities.empty() && !RunBlock(c, options.qualities, batch)) return false;
    if (options.wavelet && !options.qualities.empty() && !RunWavelet(c, options.qualities, batch)) return false;
    for (const ReferenceCodec* codec : options.references)
        if (!options.qualities.empty() && !RunReference(c, *codec, options.qualities, batch)) return false;
    return true;
}

namespace {

// A whole number 1..100, written as every number on the command line.
bool ParseQuality(const std::string& text, std::int32_t* value) {
    long long v = 0;
    if (!NumberText::ParseInteger(text, &v) || v < 1 || v > 100) return false;
    *value = static_cast<std::int32_t>(v);
    return true;
}

}  // namespace

bool Sweep::ParseQualities(const std::string& text, std::vector<std::int32_t>* qualities) {
    std::vector<std::int32_t> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t dash = item.find('-');
        if (dash == std::string::npos) {
            std::int32_t q;
            if (!ParseQuality(item, &q)) return false;
            out.push_back(q);
        } else {
            const std::size_t slash = item.find('/', dash);
            std::int32_t first;
            std::int32_t last;
            std::int32_t step = 1;
            if (!ParseQuality(item.substr(0, dash), &first)) return false;
            if (!ParseQuality(item.substr(dash + 1, slash == std::string::npos ? std::string::npos : slash - dash - 1),
                              &last))
                return false;
            if (slash != std::string::npos && !ParseQuality(item.substr(slash + 1), &step)) return false;
            if (first > last) return false;
            for (std::int32_t q = first; q <= last; q += step) out.push_back(q);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    *qualities = out;
    return true;
}
