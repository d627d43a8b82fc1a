#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>
#include <vector>

#include "lab/MetricChoice.h"
#include "lab/Metrics.h"

// A metric the rate-distortion chart can put on its vertical axis: the ones every
// measurement takes, and those View > Metrics adds. Each has the column name
// mozaro-cli --sweep --csv gives it, so that the chart's table and file match the
// command line's.
class ChartMetric {
    Q_DECLARE_TR_FUNCTIONS(ChartMetric)
public:
    enum class Id { Psnr, PsnrY, SsimY, SsimRgb, MsSsimY, Ssimulacra2, ButteraugliMax, Butteraugli3Norm };

    // Every metric, in the order the combo box lists them.
    static const std::vector<Id>& All();
    // The sweep CSV's column name ("psnr_db", "ssim_y", ...).
    static const char* Column(Id id);
    // The name in the combo box and the axis title (with its unit).
    static QString Name(Id id);
    static QString AxisTitle(Id id);
    // Butteraugli's distances, where less is better.
    static bool LowerIsBetter(Id id);
    // Whether a measurement with `asked` takes it (the first four always).
    static bool Taken(Id id, const MetricChoice& asked);
    // The point's value, empty where it was not taken or could not be (too small a
    // picture); an infinite PSNR is given as it is.
    static std::optional<double> Value(Id id, const Metrics& metrics);
};
