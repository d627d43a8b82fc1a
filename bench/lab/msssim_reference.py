#!/usr/bin/env python3
"""MS-SSIM on Y of pairs of 24-bit BMP pictures, written from the definition alone
(lab/MsSsim.h) as an outside check of the lab's numbers; not a test.

    msssim_reference.py REFERENCE.bmp TEST.bmp [REFERENCE.bmp TEST.bmp ...]

prints, per pair, the width and height, the five scales' mean cs and mean SSIM, and
MS-SSIM with 17 significant digits ("n/a" under 161 pixels). Python 3 and numpy.

The way through is deliberately not the lab's: the pictures are turned the right way
up when read, the 11 x 11 window is one normalised 2-D array, the local moments are
the five of the definition (means, both variances and the covariance, each from its
own filtered product), and the 2 x 2 mean filter pads a copy of the picture.
"""

import struct
import sys

import numpy as np

WEIGHTS = (0.0448, 0.2856, 0.3001, 0.2363, 0.1333)
C1 = (0.01 * 255) ** 2
C2 = (0.03 * 255) ** 2


def read_bmp(path):
    """The picture as shown, top row first: an array of rows of (R, G, B)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError(path + ": not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits, compression = struct.unpack_from("<HI", data, 28)
    if bits != 24 or compression != 0:
        raise ValueError(path + ": not an uncompressed 24-bit BMP")
    bottom_up = height > 0
    height = abs(height)
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for r in range(height):
        start = offset + r * stride
        row = np.frombuffer(data, dtype=np.uint8, count=width * 3, offset=start).reshape(width, 3)
        rows.append(row[:, ::-1])  # stored blue, green, red
    picture = np.array(rows)
    return picture[::-1] if bottom_up else picture


def luma(rgb):
    rgb = rgb.astype(np.float64)
    return 0.299 * rgb[:, :, 0] + 0.587 * rgb[:, :, 1] + 0.114 * rgb[:, :, 2]


def window():
    x = np.arange(-5, 6, dtype=np.float64)
    xx, yy = np.meshgrid(x, x)
    w = np.exp(-(xx * xx + yy * yy) / (2 * 1.5 * 1.5))
    return w / w.sum()


def filter_valid(image, w):
    """The window at every position where it lies inside the picture."""
    h, wd = image.shape
    k = w.shape[0]
    out = np.zeros((h - k + 1, wd - k + 1))
    for dy in range(k):
        for dx in range(k):
            out += w[dy, dx] * image[dy:dy + h - k + 1, dx:dx + wd - k + 1]
    return out


def ssim_and_cs(x, y):
    w = window()
    mu1 = filter_valid(x, w)
    mu2 = filter_valid(y, w)
    sigma1 = filter_valid(x * x, w) - mu1 * mu1
    sigma2 = filter_valid(y * y, w) - mu2 * mu2
    sigma12 = filter_valid(x * y, w) - mu1 * mu2
    cs = (2 * sigma12 + C2) / (sigma1 + sigma2 + C2)
    ssim = (2 * mu1 * mu2 + C1) / (mu1 * mu1 + mu2 * mu2 + C1) * cs
    return ssim.mean(), cs.mean()


def halve(image):
    """2 x 2 mean filter, the last row and column repeated, then every second sample."""
    padded = np.pad(image, ((0, 1), (0, 1)), mode="symmetric")
    filtered = (padded[:-1, :-1] + padded[:-1, 1:] + padded[1:, :-1] + padded[1:, 1:]) / 4
    return filtered[::2, ::2]


def ms_ssim(a, b):
    x, y = luma(a), luma(b)
    if min(x.shape) < 161:
        return None, []
    scales = []
    for s in range(5):
        scales.append(ssim_and_cs(x, y))
        x, y = halve(x), halve(y)
    value = 1.0
    for s in range(4):
        value *= min(max(scales[s][1], 0.0), 1.0) ** WEIGHTS[s]
    value *= min(max(scales[4][0], 0.0), 1.0) ** WEIGHTS[4]
    return value, scales


def main(args):
    if len(args) == 0 or len(args) % 2 != 0:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    for i in range(0, len(args), 2):
        a, b = read_bmp(args[i]), read_bmp(args[i + 1])
        if a.shape != b.shape:
            raise ValueError("the pictures differ in size")
        value, scales = ms_ssim(a, b)
        print("%s %s: %d x %d" % (args[i], args[i + 1], a.shape[1], a.shape[0]))
        for s, (ssim, cs) in enumerate(scales):
            print("  scale %d: ssim %.17g cs %.17g" % (s + 1, ssim, cs))
        print("  ms-ssim %s" % ("n/a" if value is None else "%.17g" % value))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
