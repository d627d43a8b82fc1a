/*
 * Turns a list of metric names into flags, collected in a local choice so that a rejected list
 * leaves the caller's untouched.
 */
#include "lab/MetricChoice.h"

bool MetricChoice::Parse(const std::string& text, MetricChoice* choice) {
    // Its butteraugliOf is empty, so a successful parse clears the caller's adapter.
    MetricChoice c;
    if (text == "all") {
        c.msssim = c.ssimulacra2 = c.butteraugli = true;
        *choice = c;
        return true;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (name == "msssim") {
            c.msssim = true;
        } else if (name == "ssimulacra2") {
            c.ssimulacra2 = true;
        } else if (name == "butteraugli") {
            c.butteraugli = true;
        } else if (name != "psnr" && name != "ssim") {
            // An empty name ends here too, as in "ssim,".
            return false;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    *choice = c;
    return true;
}
