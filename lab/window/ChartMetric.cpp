/*
 * Gives the chart what it needs to know of a metric id: a fixed column name, translated texts, its
 * direction and its value in a measurement. Nothing is kept between calls but one constant list. A
 * new id needs an entry in All and a case in Column, Name and Value, and one in Taken if
 * measurements can leave it out.
 */
#include "lab/window/ChartMetric.h"

const std::vector<ChartMetric::Id>& ChartMetric::All() {
    static const std::vector<Id> all = {Id::Psnr,    Id::PsnrY,       Id::SsimY,          Id::SsimRgb,
                                        Id::MsSsimY, Id::Ssimulacra2, Id::ButteraugliMax, Id::Butteraugli3Norm};
    return all;
}

// Left untranslated because the chart panel also saves this string in its settings and finds the
// metric again by comparing it, so renaming a column loses the saved choice.
const char* ChartMetric::Column(Id id) {
    switch (id) {
        case Id::Psnr: return "psnr_db";
        case Id::PsnrY: return "psnr_y_db";
        case Id::SsimY: return "ssim_y";
        case Id::SsimRgb: return "ssim_rgb";
        case Id::MsSsimY: return "msssim_y";
        case Id::Ssimulacra2: return "ssimulacra2";
        case Id::ButteraugliMax: return "butteraugli_max";
        case Id::Butteraugli3Norm: return "butteraugli_3norm";
    }
    return "";
}

QString ChartMetric::Name(Id id) {
    switch (id) {
        case Id::Psnr: return tr("PSNR");
        case Id::PsnrY: return tr("PSNR-Y");
        case Id::SsimY: return tr("SSIM-Y");
        case Id::SsimRgb: return tr("SSIM-RGB");
        case Id::MsSsimY: return tr("MS-SSIM (Y)");
        case Id::Ssimulacra2: return tr("SSIMULACRA 2.1");
        case Id::ButteraugliMax: return tr("Butteraugli max");
        case Id::Butteraugli3Norm: return tr("Butteraugli 3-norm");
    }
    return QString();
}

QString ChartMetric::AxisTitle(Id id) {
    switch (id) {
        case Id::Psnr: return tr("PSNR (dB)");
        case Id::PsnrY: return tr("PSNR-Y (dB)");
        case Id::ButteraugliMax: return tr("Butteraugli max (lower is better)");
        case Id::Butteraugli3Norm: return tr("Butteraugli 3-norm (lower is better)");
        // The rest have no unit and rise with quality, so the name alone serves: SsimY gives
        // "SSIM-Y".
        default: return Name(id);
    }
}

bool ChartMetric::LowerIsBetter(Id id) { return id == Id::ButteraugliMax || id == Id::Butteraugli3Norm; }

bool ChartMetric::Taken(Id id, const MetricChoice& asked) {
    switch (id) {
        case Id::MsSsimY: return asked.msssim;
        case Id::Ssimulacra2: return asked.ssimulacra2;
        case Id::ButteraugliMax:
        // One flag covers both Butteraugli figures, so they are offered or withheld together.
        case Id::Butteraugli3Norm: return asked.butteraugli;
        default: return true;
    }
}

// A value that is present may still be infinite, so callers that plot it must also test that it is
// finite.
std::optional<double> ChartMetric::Value(Id id, const Metrics& m) {
    switch (id) {
        case Id::Psnr: return m.psnr;
        case Id::PsnrY: return m.psnrY;
        case Id::SsimY: return m.ssimY;
        case Id::SsimRgb: return m.ssimRgb;
        case Id::MsSsimY: return m.msssimY;
        case Id::Ssimulacra2: return m.ssimulacra2;
        case Id::ButteraugliMax: return m.butteraugliMax;
        case Id::Butteraugli3Norm: return m.butteraugli3Norm;
    }
    return std::nullopt;
}
