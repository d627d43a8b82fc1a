#!/usr/bin/env python3
"""An outside check of a set sweep's --summary: the per-picture BD-rates, their mean,
median, smallest and largest, and the BD-rate of the averaged curves, recomputed from
the points CSV alone and compared with the summary's CSV.

    mozaro-cli --sweep SET --csv=points.csv --summary=summary.csv
    bench/dataset/bdrate_check.py points.csv summary.csv [--tolerance=1e-9]

The BD-rate is computed from its definition: for each curve, log10 of the bpp as a
function of the metric, interpolated by PCHIP (Fritsch and Carlson's slopes, the end
slopes of scipy's PchipInterpolator), integrated over the metric range both curves
cover; the mean difference d gives (10^d - 1) x 100 %. With scipy installed its
PchipInterpolator does the interpolating and integrating; without it, the same in
plain Python below (the standard library only). A distance (Butteraugli) is negated
first, so that higher is better on every metric.

Prints every figure that differs by more than the tolerance (relative to the larger
of 1 and the figure), then how many were compared and the largest difference; exits
1 when any differs or is missing on one side.
"""

import csv
import math
import statistics
import sys

try:
    from scipy.interpolate import PchipInterpolator  # type: ignore

    HAVE_SCIPY = True
except ImportError:  # the plain-Python PCHIP below
    HAVE_SCIPY = False

METRICS = ["psnr_db", "ssim_y", "msssim_y", "ssimulacra2", "butteraugli_max", "butteraugli_3norm"]


def pchip_slopes(x, y):
    n = len(x)
    h = [x[k + 1] - x[k] for k in range(n - 1)]
    m = [(y[k + 1] - y[k]) / h[k] for k in range(n - 1)]
    if n == 2:
        return [m[0], m[0]]
    d = [0.0] * n
    for k in range(1, n - 1):
        if m[k - 1] * m[k] <= 0:
            d[k] = 0.0
        else:
            w1 = 2 * h[k] + h[k - 1]
            w2 = h[k] + 2 * h[k - 1]
            d[k] = (w1 + w2) / (w1 / m[k - 1] + w2 / m[k])

    def end(h0, h1, m0, m1):
        s = ((2 * h0 + h1) * m0 - h0 * m1) / (h0 + h1)
        sign = lambda v: (v > 0) - (v < 0)
        if sign(s) != sign(m0):
            return 0.0
        if sign(m0) != sign(m1) and abs(s) > abs(3 * m0):
            return 3 * m0
        return s

    d[0] = end(h[0], h[1], m[0], m[1])
    d[-1] = end(h[-1], h[-2], m[-1], m[-2])
    return d


def hermite_integral(x0, x1, y0, y1, d0, d1, a, b):
    """The integral from a to b (inside [x0, x1]) of the cubic Hermite piece."""
    h = x1 - x0

    def antiderivative(t):
        t2, t3, t4 = t * t, t ** 3, t ** 4
        return (y0 * (t - t3 + t4 / 2) + h * d0 * (t2 / 2 - 2 * t3 / 3 + t4 / 4) + y1 * (t3 - t4 / 2) +
                h * d1 * (-t3 / 3 + t4 / 4))

    return h * (antiderivative((b - x0) / h) - antiderivative((a - x0) / h))


def integrate(x, y, lo, hi):
    if HAVE_SCIPY:
        return float(PchipInterpolator(x, y).integrate(lo, hi))
    d = pchip_slopes(x, y)
    total = 0.0
    for k in range(len(x) - 1):
        a, b = max(lo, x[k]), min(hi, x[k + 1])
        if b > a:
            total += hermite_integral(x[k], x[k + 1], y[k], y[k + 1], d[k], d[k + 1], a, b)
    return total


def curve(points):
    """(metric, log10 rate) sorted by the metric, one point per metric value."""
    finite = sorted((m, r) for r, m in points if math.isfinite(r) and r > 0 and math.isfinite(m))
    out = []
    for m, r in finite:
        if not out or m != out[-1][0]:
            out.append((m, r))
    return [m for m, _ in out], [math.log10(r) for _, r in out]


def bd_rate(anchor, other):
    """Per cent, or None when refused (fewer than 4 points, no overlap)."""
    xa, ya = curve(anchor)
    xb, yb = curve(other)
    if len(xa) < 4 or len(xb) < 4:
        return None
    lo, hi = max(xa[0], xb[0]), min(xa[-1], xb[-1])
    if not hi > lo:
        return None
    mean = (integrate(xb, yb, lo, hi) - integrate(xa, ya, lo, hi)) / (hi - lo)
    value = (10 ** mean - 1) * 100
    return value if math.isfinite(value) else None


def number(text):
    if text in ("", "inf", "-inf"):
        return math.inf if text == "inf" else (-math.inf if text == "-inf" else math.nan)
    return float(text)


def main(argv):
    tolerance = 1e-9
    paths = []
    for a in argv[1:]:
        if a.startswith("--tolerance="):
            tolerance = float(a.split("=", 1)[1])
        else:
            paths.append(a)
    if len(paths) != 2:
        print(__doc__.strip().splitlines()[4], file=sys.stderr)
        return 2
    with open(paths[0], newline="") as f:
        rows = [r for r in csv.DictReader(f) if not r.get("target")]
    with open(paths[1], newline="") as f:
        summary = list(csv.DictReader(f))

    metrics = [m for m in METRICS if rows and m in rows[0]]
    codecs, pictures = [], []
    for r in rows:
        if r["codec"] not in codecs:
            codecs.append(r["codec"])
        if (r["picture"], r["sha256"]) not in pictures:
            pictures.append((r["picture"], r["sha256"]))
    anchors = {s["anchor"] for s in summary if s["anchor"]}
    anchor = anchors.pop() if len(anchors) == 1 else codecs[0]

    # points[(picture, codec)][quality] = (bpp, {metric: value})
    points = {}
    for r in rows:
        key = (r["picture"], r["sha256"]), r["codec"]
        points.setdefault(key, {})[int(r["quality"])] = (
            number(r["bpp"]), {m: number(r[m]) * (-1 if m.startswith("butteraugli") else 1) for m in metrics})

    mine = {}  # (codec, metric, statistic, picture) -> value
    for codec in codecs:
        if codec == anchor:
            continue
        for metric in metrics:
            values = {}
            for picture in pictures:
                a = [(p[0], p[1][metric]) for p in points.get((picture, anchor), {}).values()]
                b = [(p[0], p[1][metric]) for p in points.get((picture, codec), {}).values()]
                v = bd_rate(a, b)
                if v is not None:
                    values[picture[0]] = v
                    mine[(codec, metric, "picture", picture[0])] = v
            if values:
                mine[(codec, metric, "mean", "")] = math.fsum(values.values()) / len(values)
                mine[(codec, metric, "median", "")] = statistics.median(values.values())
                mine[(codec, metric, "min", "")] = min(values.values())
                mine[(codec, metric, "max", "")] = max(values.values())

            def averaged(c):
                per = [points.get((p, c), {}) for p in pictures]
                common = sorted(set.intersection(*(set(q) for q in per)))
                out = []
                for q in common:
                    rates = [p[q][0] for p in per]
                    values_q = [p[q][1][metric] for p in per]
                    if all(math.isfinite(v) for v in rates + values_q):
                        out.append((math.fsum(rates) / len(rates), math.fsum(values_q) / len(values_q)))
                return out

            v = bd_rate(averaged(anchor), averaged(codec))
            if v is not None:
                mine[(codec, metric, "averaged_curve", "")] = v

    theirs = {}
    for s in summary:
        if s["statistic"] in ("picture", "mean", "median", "min", "max", "averaged_curve") and s["bd_rate_percent"]:
            picture = s["picture"] if s["statistic"] == "picture" else ""
            theirs[(s["codec"], s["metric"], s["statistic"], picture)] = float(s["bd_rate_percent"])

    bad = 0
    largest = 0.0
    for key in sorted(set(mine) | set(theirs)):
        if key not in mine or key not in theirs:
            print("only in the %s: %s" % ("summary" if key in theirs else "check", " ".join(k for k in key if k)))
            bad += 1
            continue
        diff = abs(mine[key] - theirs[key]) / max(1.0, abs(theirs[key]))
        largest = max(largest, diff)
        if diff > tolerance:
            print("%s: summary %.12g, check %.12g" % (" ".join(k for k in key if k), theirs[key], mine[key]))
            bad += 1
    both = len(set(mine) & set(theirs))
    print("bdrate_check: %d figures compared (%s), anchor %s; largest relative difference %.3g; %d differ" %
          (both, "scipy PchipInterpolator" if HAVE_SCIPY else "plain-Python PCHIP", anchor, largest, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
