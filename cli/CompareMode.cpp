#include "cli/CompareMode.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

#include "cli/LabInput.h"
#include "cli/LabOutput.h"
#include "cli/MetricOptions.h"
#include "adapters/libjxl/JxlButteraugli.h"
#include "lab/HeatMap.h"
#include "lab/Ssimulacra2.h"
#include "codec/PictureMemory.h"
#include "lab/NumberText.h"
#include "lab/Ssim.h"

using namespace LabOutput;

Status CompareMode::Parse(const CommandLine::Options& o, Options* options) {
    if (o.positional.size() != 2) return Status::Error("--compare needs two pictures, A and B");
    if (o.Has("diff") && !o.Value("diff")) return Status::Error("--diff needs a file: --diff=OUT.bmp");
    DiffPicture::Mode& mode = options->diffMode;
    if (o.Has("diff-mode")) {
        const std::string m = o.Value("diff-mode").value_or("");
        if (m == "abs") {
            mode = DiffPicture::Mode::Abs;
        } else if (m == "signed") {
            mode = DiffPicture::Mode::Signed;
        } else if (m == "ssim") {
            mode = DiffPicture::Mode::Ssim;
        } else if (m == "butteraugli") {
            options->heat = Options::Heat::Butteraugli;
        } else if (m == "ssimulacra2") {
            options->heat = Options::Heat::Ssimulacra2;
        } else {
            return Status::Error("--diff-mode must be abs, signed, ssim, butteraugli or ssimulacra2");
        }
        if (options->heat != Options::Heat::None && o.Has("gain"))
            return Status::Error("--gain does not apply to the butteraugli and ssimulacra2 maps");
        if (options->heat == Options::Heat::Butteraugli && !JxlButteraugli::Available())
            return Status::Error("--diff-mode=butteraugli: Butteraugli is not available: this build has no libjxl (libjxl-dev)");
    }
    options->gain = DiffPicture::DefaultGain(mode);
    if (o.Has("gain")) {
        const std::string g = o.Value("gain").value_or("");
        if (!NumberText::ParseReal(g, &options->gain) || options->gain < 0)
            return Status::Error("--gain must be a number of 0 or more");
    }
    if ((o.Has("diff-mode") || o.Has("gain")) && !o.Has("diff"))
        return Status::Error("--diff-mode and --gain need --diff=OUT.bmp");
    if (const Status m = MetricOptions::Read(o.Has("metrics"), o.Value("metrics"), &options->metrics); !m.Ok())
        return m;
    options->a = o.positional[0];
    options->b = o.positional[1];
    if (o.Has("json")) options->json = o.Value("json").value_or("-");
    options->diff = o.Value("diff");
    std::vector<std::string> outputs;
    if (options->json) outputs.push_back(*options->json);
    if (options->diff) outputs.push_back(*options->diff);
    return OutputFiles::Clash({options->a, options->b}, outputs);
}

// Butteraugli's distance map as libjxl gives it; SSIMULACRA 2.1's nine full-scale
// error maps (X, Y and B; 1 - SSIM, ringing, blur) combined as the largest of them at
// each pixel, so that the worst kind of error shows wherever it is.
Status CompareMode::HeatMapOf(const PixelBuffer& a, const PixelBuffer& b, Options::Heat heat, const PixelBuffer& out) {
    if (heat == Options::Heat::Butteraugli) {
        JxlButteraugli::Result r;
        if (const Status status = JxlButteraugli::Compare(a, b, true, &r); !status.Ok()) return status;
        HeatMap::Draw(r.map, HeatMap::kButteraugli, out);
        return {};
    }
    Ssimulacra2::Maps maps;
    if (!Ssimulacra2::Measure(a, b, 0, &maps)) return Status::Error("no SSIMULACRA 2.1 map for these pictures");
    HeatMap::Draw(HeatMap::Ssimulacra2Map(maps), HeatMap::kSsimulacra2, out);
    return {};
}

Status CompareMode::Run(const Options& options, Result* result) {
    const std::string& pa = options.a;
    const std::string& pb = options.b;
    const DiffPicture::Mode mode = options.diffMode;
    // The difference picture, and for the SSIM map its doubles (8 bytes a pixel, at
    // most three more 24-bit pictures), as pictures of the inputs' size.
    // SSIMULACRA 2.1's maps: nine floats a pixel and their combination (14 pictures'
    // worth); Butteraugli's map one float beside the library's working memory, which
    // the adapter weighs itself.
    const int heatCopies = options.heat == Options::Heat::Ssimulacra2 ? 14 : 2;
    const int diffCopies = !options.diff ? 0
                           : options.heat != Options::Heat::None ? heatCopies
                           : (mode == DiffPicture::Mode::Ssim ? 4 : 1);
    const std::string diffTooLarge = options.diff.value_or("") + ": difference picture too large for memory";
    std::unique_ptr<Bitmap> a;
    std::unique_ptr<Bitmap> b;
    {
        // The two files are read side by side: reading and decoding is most of the
        // time of a comparison that does no coding. Each is weighed with one more
        // picture of its own size for the other and the difference's memory, which
        // bounds them all from above for the larger of the two. A failed allocation
        // stays in its thread, named by its file.
        const PictureMemory::Codecs weigh{.copies = 1 + diffCopies};
        const auto load = [&weigh](const std::string& path, std::unique_ptr<Bitmap>* out) {
            try {
                return LabInput::Load(path, weigh, out);
            } catch (const std::bad_alloc&) {
                return Status::Error(path + ": picture too large for memory");
            }
        };
        // A's failure is the one told when both fail.
        Status loadedB;
        std::thread second;
        try {
            second = std::thread([&] { loadedB = load(pb, &b); });
        } catch (const std::system_error&) {
            // No thread to be had: one after the other.
        }
        Status loadedA = load(pa, &a);
        if (second.joinable()) {
            second.join();
        } else {
            loadedB = load(pb, &b);
        }
        if (!loadedA.Ok()) return loadedA;
        if (!loadedB.Ok()) return loadedB;
    }
    const PixelBuffer& A = a->Pixels();
    const PixelBuffer& B = b->Pixels();
    if (A.width != B.width || A.height != B.height)
        return Status::Error("pictures differ in size: " + pa + " is " + std::to_string(A.width) + " x " +
                             std::to_string(A.height) + ", " + pb + " is " + std::to_string(B.width) + " x " +
                             std::to_string(B.height));
    if (mode == DiffPicture::Mode::Ssim && options.heat == Options::Heat::None && options.diff && !Ssim::Defined(A))
        return Status::Error("the SSIM map needs pictures of at least 11 x 11 pixels");
    if (options.heat == Options::Heat::Ssimulacra2 && options.diff &&
        (A.width < Ssimulacra2::kMinSide || A.height < Ssimulacra2::kMinSide))
        return Status::Error("the SSIMULACRA 2.1 map needs pictures of at least 8 x 8 pixels");
    result->width = A.width;
    result->height = A.height;
    // The difference picture is weighed once more now that both pictures are in
    // memory (exactly, where the weighing above had to guess at the other one), and
    // taken before the metrics pass, whose threads leave the address space fuller.
    if (options.diff) {
        if (!PictureMemory::Fits(A.width, A.height, {.copies = diffCopies - 1})) return Status::Error(diffTooLarge);
        try {
            result->diff = std::make_unique<Bitmap>(A.width, A.height);
        } catch (const std::bad_alloc&) {
            return Status::Error(diffTooLarge);
        }
    }
    try {
        result->metrics = Metrics::Measure(A, B, 0, options.metrics);
    } catch (const MetricFailure& failure) {
        return Status::Error(pa + ", " + pb + ": " + failure.what());
    } catch (const std::bad_alloc&) {
        return Status::Error(pa + ", " + pb + ": pictures too large for memory to compare");
    }
    if (result->diff) {
        try {
            if (options.heat == Options::Heat::None) {
                DiffPicture::Make(A, B, mode, options.gain, result->diff->Pixels());
            } else if (const Status drawn = HeatMapOf(A, B, options.heat, result->diff->Pixels()); !drawn.Ok()) {
                return Status::Error(pa + ", " + pb + ": " + drawn.Message());
            }
        } catch (const std::bad_alloc&) {
            return Status::Error(diffTooLarge);
        }
    }
    return {};
}

std::string CompareMode::Table(const Options& options, const Result& r) {
    const Metrics& m = r.metrics;
    const double pixels = static_cast<double>(r.width) * r.height;
    std::string t;
    t += "A               " + options.a + "\n";
    t += "B               " + options.b + " (" + std::to_string(r.width) + " x " + std::to_string(r.height) + ")\n";
    t += "identical       " + std::string(m.identical ? "yes" : "no") + "\n";
    t += "MSE             " + Fixed(m.mse, 4) + "\n";
    t += "max abs error   " + std::to_string(m.maxAbsError) + "\n";
    t += "changed pixels  " + std::to_string(m.changedPixels) + " (" + Percent(m.changedPixels / pixels) + ")\n";
    t += "PSNR            " + Db(m.psnr) + "\n";
    t += "PSNR R, G, B    " + Db(m.psnrR) + ", " + Db(m.psnrG) + ", " + Db(m.psnrB) + "\n";
    t += "PSNR Y          " + Db(m.psnrY) + "\n";
    t += "SSIM Y          " + Fixed(m.ssimY, 6) + "\n";
    t += "SSIM RGB        " + Fixed(m.ssimRgb, 6) + "\n";
    if (m.asked.msssim) t += "MS-SSIM Y       " + Fixed(m.msssimY, 6) + "\n";
    if (m.asked.ssimulacra2) t += "SSIMULACRA 2.1  " + Fixed(m.ssimulacra2, 4) + "\n";
    if (m.asked.butteraugli) {
        t += "Butteraugli max " + Fixed(m.butteraugliMax, 4) + "\n";
        t += "Butteraugli 3-n " + Fixed(m.butteraugli3Norm, 4) + "\n";
    }
    return t;
}

std::string CompareMode::Json(const Options& options, const Result& r) {
    return "{\"a\": " + JsonString(options.a) + ", \"b\": " + JsonString(options.b) +
           ", \"width\": " + std::to_string(r.width) + ", \"height\": " + std::to_string(r.height) + ", " +
           JsonMetrics(r.metrics) + ", \"version\": " + JsonString(Version()) + "}\n";
}

std::vector<OutputFiles::File> CompareMode::Files(const Options& options, const Result& result) {
    std::vector<OutputFiles::File> files;
    if (result.diff) files.push_back({.path = *options.diff, .text = {}, .picture = &result.diff->Pixels()});
    if (options.json) files.push_back({*options.json, Json(options, result)});
    if (!options.json || *options.json != "-") files.push_back({"-", Table(options, result)});
    return files;
}
