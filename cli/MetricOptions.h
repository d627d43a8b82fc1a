#pragma once

#include <optional>
#include <string>

#include "core/Status.h"
#include "lab/MetricChoice.h"

// The --metrics flag of every mode that measures: the lab's choice, with the adapters
// this build has (Butteraugli through libjxl).
namespace MetricOptions {

// Reads --metrics=LIST (`given` false: the default, PSNR and SSIM alone); failed with
// the usage error, also when Butteraugli is asked for and this build has no libjxl.
Status Read(bool given, const std::optional<std::string>& value, MetricChoice* choice);

// The libraries behind the metrics, for --help and the JSON outputs ("libjxl 0.7.0",
// or "" without it).
std::string Libraries();

}  // namespace MetricOptions
