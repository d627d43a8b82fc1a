/*
 * Turns the --metrics value into a MetricChoice and, when Butteraugli is asked for, attaches the
 * libjxl adapter to it as a callback.
 */
#include "cli/MetricOptions.h"

#include "adapters/libjxl/JxlButteraugli.h"
#include "lab/Metrics.h"

namespace MetricOptions {

Status Read(bool given, const std::optional<std::string>& value, MetricChoice* choice) {
    // Without the flag the choice stays as the caller set it up.
    if (!given) return {};
    if (!value || !MetricChoice::Parse(*value, choice))
        return Status::Error(
            "--metrics must be a list of psnr, ssim, msssim, ssimulacra2 and butteraugli, or all");
    if (choice->butteraugli) {
        // Asked while the flags are read, so the failure comes as a usage error and not in the
        // middle of a run.
        if (!JxlButteraugli::Available())
            return Status::Error("--metrics: Butteraugli is not available: this build has no libjxl (libjxl-dev)");
        // The lambda captures nothing, so it can outlive this call; when the comparison fails it
        // returns before touching `metrics`.
        choice->butteraugliOf = [](const PixelBuffer& reference, const PixelBuffer& test, const MetricCancel& cancel,
                                   Metrics* metrics) {
            JxlButteraugli::Result r;
            if (const Status status = JxlButteraugli::Compare(reference, test, false, cancel, &r); !status.Ok())
                return status;
            metrics->butteraugliMax = r.maxDistance;
            metrics->butteraugli3Norm = r.norm3;
            return Status{};
        };
    }
    return {};
}

std::string Libraries() { return JxlButteraugli::Available() ? "libjxl " + JxlButteraugli::Version() : ""; }

}  // namespace MetricOptions
