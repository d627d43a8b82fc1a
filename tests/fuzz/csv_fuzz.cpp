// --bdrate's CSV reader on any bytes: the input is written to a file and read as a
// curve of each metric, any codec and a named one, and as every codec's curves; the reader must refuse or accept
// within its bounds, never read past a buffer or run out of memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "cli/CurveFile.h"

namespace {

const std::string& FilePath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/mozaro-csv-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd < 0) std::abort();
        ::close(fd);
        return std::string(pattern);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = FilePath();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);
    for (const char* rate : {"bpp", "bpp_estimate"}) {
        for (const char* metric : {"psnr_db", "ssim_y"}) {
            for (const char* codec : {"", "dct"}) {
                BdRate::Curve curve;
                const Status read = CurveFile::Read(path, rate, metric, codec, &curve);
                if (read.Ok() && curve.rate.size() != curve.metric.size()) std::abort();
            }
        }
    }
    for (const char* rate : {"bpp", "bpp_estimate"}) {
        CurveFile::Codecs codecs;
        if (CurveFile::ReadCodecs(path, rate, {"psnr_db", "ssim_y", "butteraugli_3norm"}, &codecs).Ok()) {
            for (const CurveFile::Codec& codec : codecs.codecs) {
                if (codec.metric.size() != codecs.metrics.size()) std::abort();
                for (const std::vector<double>& metric : codec.metric)
                    if (metric.size() != codec.rate.size()) std::abort();
            }
        }
    }
    return 0;
}
