/*
 * Holds the help text and the table of flags, and turns the raw arguments into a mode and its
 * options. WantsHelp and ModeOf look at the arguments as typed; ParseMode then sorts a lab mode's
 * arguments into flags and positionals, while ParseRunner handles the ordinary run with its steps.
 * ParseMode checks flag names against the table but leaves values, missing arguments and the
 * reporting of an unknown flag to its callers. ParseRunner does its own checking and does not
 * consult the table, so a new runner flag needs code there besides its row and its help line.
 */
#include "cli/CommandLine.h"

#include <cstdio>

#include "adapters/codecs/ReferenceCodecs.h"
#include "core/OutputTarget.h"

namespace {

// --help: the runner's part, then the lab modes'. Every flag below is in the table
// after it, and every flag of the table is here (CommandLineTest).
const char kHelp[] =
    "Usage: mozaro-cli INPUT OUTPUT.bmp STEP...\n"
    "\n"
    "Loads INPUT (BMP, PNG, JPEG or PPM/PGM), runs the steps in order on it as the\n"
    "program's Transform menu does, and saves the result as a 24-bit BMP in OUTPUT\n"
    "(a PNG when OUTPUT's name ends in .png).\n"
    "\n"
    "  STEP = dct:Q | wavelet:Q    Q is a whole number (an optional sign and ASCII\n"
    "                              digits, nothing else), clamped to 1..100\n"
    "\n"
    "  dct:Q      the 8 x 8 block cosine-transform codec at quantiser scale\n"
    "             (100 - Q) * 0.02; its losses build up over repeated steps\n"
    "  wavelet:Q  the four-level integer wavelet codec at detail threshold\n"
    "             (100 - Q) * 0.2; it keeps its own copy of the picture as loaded,\n"
    "             so a wavelet step replaces the results of earlier dct steps\n"
    "\n"
    "As in the program, the codecs are built once over the loaded picture, before\n"
    "the first step; only the codecs the steps use are built, so a session of dct\n"
    "steps alone needs no memory for the wavelet codec, and the other way round.\n"
    "INPUT is a picture file of any kind below; OUTPUT is a 24-bit BMP, or an 8-bit\n"
    "RGB PNG for a name ending in .png (any case). INPUT is never modified, and\n"
    "OUTPUT is replaced only when the whole session succeeds. A symbolic link stays\n"
    "a link to the new picture; a device or FIFO (/dev/null, a pipe) and standard\n"
    "output or a descriptor the shell opened (/dev/stdout, /dev/fd/3) are written\n"
    "straight into; a file with other hard links, or one that may not be written,\n"
    "is refused.\n"
    "\n"
    "Picture files: BMP (any common depth), PNG (any colour type and depth,\n"
    "interlaced too), JPEG (baseline or progressive, grey or colour; decoded as\n"
    "libjpeg-turbo's djpeg decodes it; CMYK is refused) and binary PPM/PGM (P6, P5),\n"
    "each known by its first bytes, never by its name. Every picture becomes 24-bit\n"
    "RGB: grey is repeated into the three colours, 16-bit samples (PNG, PPM/PGM with\n"
    "a maxval above 255) are rounded to 8 bits as v x 255 / 65535 (v x 255 / maxval),\n"
    "and an alpha channel is dropped, the colours kept as stored (not blended over a\n"
    "background); gamma, colour profiles and the EXIF orientation are ignored. The\n"
    "lab modes read every kind; the pictures they and the steps above write\n"
    "(--decode, --diff, --code, OUTPUT) are PNG when the name ends in .png, else BMP.\n"
    "\n"
    "Exit status: 0 done, 1 a picture could not be read, processed or written,\n"
    "2 usage error.\n"
    "\n"
    "Environment: MOZARO_THREADS sets the number of worker threads (default: all);\n"
    "MOZARO_SIMD = plain | sse2 | avx2 | avx512 picks the codecs' kernels (default:\n"
    "the widest the processor has; every choice gives the same bytes).\n"
    "\n"
    "Example:\n"
    "  mozaro-cli photo.bmp out.bmp dct:75 dct:75 wavelet:40\n"
    "\n"
    "Lab modes (measure what the codecs lose and what their output would cost):\n"
    "\n"
    "  mozaro-cli INPUT OUTPUT STEP... --report[=FILE] [--metrics=LIST]\n"
    "      The ordinary run, plus after each step its metrics against the picture as\n"
    "      loaded, the size of its coded file (what --encode would write for that\n"
    "      step's coefficients: bytes, bpp, coder) and its rate estimate: a table, or\n"
    "      JSON into FILE ('-' for standard output). OUTPUT is the same as without\n"
    "      --report.\n"
    "  mozaro-cli --encode INPUT OUTPUT.mzc STEP [--coder=huffman|arith]\n"
    "      The step on the picture as loaded, its integer coefficients entropy-coded\n"
    "      into a coded file: dct:Q (Q 1..99) with Huffman codes made for the picture\n"
    "      (default) or an adaptive arithmetic coder; wavelet:Q (Q 1..100) with its\n"
    "      context-adaptive arithmetic coder. wavelet:100 resets nothing, so its file\n"
    "      is a lossless coding of the picture. dct:100 does not quantise and has no\n"
    "      file. The same bytes on every thread count and MOZARO_SIMD path.\n"
    "  mozaro-cli --decode INPUT.mzc OUTPUT.bmp|OUTPUT.png\n"
    "      The picture a coded file holds: the same pixels as 'mozaro-cli PICTURE\n"
    "      OUTPUT.bmp STEP' with the file's step. A cut, damaged or forged file is\n"
    "      refused ('damaged coded file: ...', exit 1) and OUTPUT is left as it was.\n"
    "  mozaro-cli --code INPUT OUTPUT.bmp CODEC:Q [--keep=FILE] [--metrics=LIST]\n"
    "             [--json[=FILE]] [--csv[=FILE]] [--codecs=FILE]\n"
    "      One codec's round trip through its real file: CODEC is a reference codec\n"
    "      (listed at the end; webp:75) or dct:Q or wavelet:Q, whose file is the one\n"
    "      --encode writes. OUTPUT is the decoded picture, FILE the coded file; the\n"
    "      numbers are --report's for that step (a table, or JSON or a CSV row as\n"
    "      --sweep writes them). A codec this build lacks is refused with the reason\n"
    "      (exit 2). cmd:NAME is a codec of your own, run as outside commands that\n"
    "      a codecs file defines (--codecs=FILE, else $XDG_CONFIG_HOME/mozaro/\n"
    "      codecs.ini; docs/own-codecs.md); so is it in --sweep --codec=LIST.\n"
    "  mozaro-cli --compare A.bmp B.bmp [--json[=FILE]] [--metrics=LIST]\n"
    "             [--diff=OUT.bmp|OUT.png [--diff-mode=MODE] [--gain=G]]\n"
    "      The metrics of two pictures of the same size, and a difference picture:\n"
    "      abs = |A - B| x G per channel (G default 8), signed = 128 + (B - A) x G\n"
    "      (G default 1), ssim = the SSIM-Y map as grey, 255 x max(0, SSIM);\n"
    "      butteraugli = libjxl's distance map and ssimulacra2 = the largest of\n"
    "      SSIMULACRA 2.1's nine full-scale error maps (X, Y, B; 1 - SSIM, ringing,\n"
    "      blur) at each pixel, both in false colour through black, blue, green,\n"
    "      yellow, red to white at distances 0, 0.5, 1, 2, 4, 8 (butteraugli) and\n"
    "      errors 0, 0.01, 0.02, 0.05, 0.1, 0.2 (ssimulacra2), linear between them.\n"
    "  mozaro-cli --sweep INPUT [--codec=LIST] [--qualities=LIST]\n"
    "             [--coder=huffman|arith|all] [--rate=coded|estimate]\n"
    "             [--metrics=LIST] [--csv[=FILE]] [--json[=FILE]] [--svg=FILE]\n"
    "             [--target-bpp=LIST] [--target-metric=NAME:LIST] [--codecs=FILE]\n"
    "      Every quality of LIST (like 1-100, 10,20,50 or 5-95/5; default 1-100) of\n"
    "      each codec of --codec's LIST: dct, wavelet, both (dct,wavelet; the\n"
    "      default), all (both and every reference codec this build has) and\n"
    "      reference codec names, e.g. dct,webp. Each point alone on the picture as\n"
    "      loaded: the same pixels as a fresh 'mozaro-cli INPUT OUT codec:Q', and\n"
    "      each point's coded file made for real: bytes and bpp are its size (dct:\n"
    "      Huffman; --coder=arith or all adds bytes_arith and bpp_arith, dct's\n"
    "      arithmetic coder). The SVG is the rate-distortion chart, bits per pixel\n"
    "      of the coded files (--rate=estimate: the estimates) against PSNR, a line\n"
    "      per codec.\n"
    "      A reference codec's point is its library's file at quality Q: bytes and\n"
    "      bpp are the file's (no estimate), the metrics the decoded picture's; its\n"
    "      JSON points carry the codec's own knob, and reference_codecs its library\n"
    "      and settings.\n"
    "      Targets (equal-size or equal-quality comparisons): for each codec, the\n"
    "      whole quality whose coded bpp (--target-bpp=0.5,1) or metric\n"
    "      (--target-metric=psnr:35; NAME psnr, psnr_y, ssim, msssim, ssimulacra2)\n"
    "      is nearest each target, found by bisection over 1..100 on the assumption\n"
    "      that rate and metric grow with quality (where they do not, a nearby\n"
    "      crossing is found). Extra table rows, CSV rows with a last 'target'\n"
    "      column (bpp=0.5), JSON 'targets' entries, and rings on the chart.\n"
    "      CSV columns: codec,quality,bytes,bpp[,bytes_arith,bpp_arith],bpp_estimate,\n"
    "      zero_fraction,psnr_db,psnr_y_db,ssim_y,ssim_rgb (an infinite PSNR is\n"
    "      'inf', a missing value empty; dct:100 has no coded file).\n"
    "  mozaro-cli --generations INPUT STEP [--count=N] [--metrics=LIST]\n"
    "             [--csv[=FILE]] [--json[=FILE]] [--svg=FILE]\n"
    "      The step repeated N times (default 50) in one session, as the window's\n"
    "      repeated commands run it: the metrics after each generation, the pixels\n"
    "      changed since the one before, and the first generation that changed\n"
    "      nothing (the fixed point). The SVG plots PSNR against generation.\n"
    "  mozaro-cli --bdrate A.csv B.csv [--metric=NAME] [--interp=pchip|cubic]\n"
    "             [--codec=NAME|NAME_A,NAME_B] [--rate=coded|estimate]\n"
    "      The Bjontegaard delta rate of curve B against curve A (CSV files as\n"
    "      --sweep writes them; the rate is the bpp column, the coded files', or with\n"
    "      --rate=estimate bpp_estimate): log10(rate) against the metric, integrated\n"
    "      over the range both cover, as (10^mean - 1) x 100 %; PCHIP interpolation\n"
    "      by default, or the cubic fit; also the mean metric difference (BD-PSNR).\n"
    "      --codec picks the curve from files holding several codecs (dct, wavelet\n"
    "      or a reference codec's name: --codec=webp,dct). Each curve needs\n"
    "      4 points; a sweep's rows found for a target are left out. A result that\n"
    "      is not a finite number is refused (exit 1). The files are read as text\n"
    "      of at most 100000 rows of 4096 bytes, each with the header's fields.\n"
    "  mozaro-cli --bdrate FILE... --anchor=CODEC [--metric=NAME]\n"
    "             [--interp=pchip|cubic] [--rate=coded|estimate]\n"
    "             [--csv[=FILE]] [--json[=FILE]]\n"
    "      Every other codec's BD-rate against the anchor's curve, for each metric\n"
    "      column the files have (--metric: that one alone): one or more CSV files\n"
    "      holding any codecs, each codec's rows in one file. A table of a column a\n"
    "      metric and a line a codec, in %, n/a where a pair is refused (fewer than\n"
    "      4 points, no overlap, no column) with the reason below; lower-is-better\n"
    "      metrics as --metric takes them. CSV columns: codec,anchor,metric,\n"
    "      bd_rate_percent,bd_metric,refused.\n"
    "  mozaro-cli --sweep PICTURE|FOLDER... [the options of --sweep] [--jobs=N]\n"
    "             [--summary[=FILE]] [--anchor=CODEC] [--html=FILE] [--cache=DIR]\n"
    "             [--shard=K/N]\n"
    "      The sweep over a set of pictures: the files named and every picture file\n"
    "      in the folders and their subfolders, known by their first bytes (BMP, PNG,\n"
    "      JPEG, binary PGM/PPM; names starting with a dot are passed over, a folder\n"
    "      or file reached twice through links is taken once), in the order of their\n"
    "      names (the path inside the folder named). CSV and JSON points gain the\n"
    "      columns picture and sha256 (of the file) in front. --jobs: pictures\n"
    "      measured at once (default: as many as there are threads and memory for,\n"
    "      each picture weighed by the memory its codecs need; large pictures run\n"
    "      alone on all threads); the bytes are the same for every --jobs and\n"
    "      MOZARO_THREADS. --summary: for each codec against the anchor (default the\n"
    "      first codec) and each metric, every picture's BD-rate (PCHIP), their\n"
    "      equal-weight mean, median, smallest and largest, and the BD-rate of the\n"
    "      averaged curves, with a warning naming every picture whose curves overlap\n"
    "      over less than half of the anchor's range or turn back; a table, or CSV\n"
    "      or JSON for a FILE ending in .csv or .json. --html: one self-contained\n"
    "      page with the charts, the summary, every picture and the run's manifest.\n"
    "      --cache: every point kept in DIR by the picture's SHA-256, the codec, the\n"
    "      quality, the settings and the version; a rerun measures only what is\n"
    "      missing. --shard=K/N: only the K-th of N parts of the set, by the\n"
    "      pictures' hashes (a picture stays in its part when others are added).\n"
    "      Every codec of --codec runs, reference codecs and cmd:NAME too; the cache\n"
    "      keys their points by their library and settings as well, so a new version\n"
    "      of a library measures them again. --target-bpp and --target-metric are\n"
    "      for one picture only.\n"
    "  mozaro-cli --merge POINTS.csv... [--csv[=FILE]] [--json[=FILE]]\n"
    "             [--summary[=FILE]] [--anchor=CODEC] [--html=FILE] [--codecs=FILE]\n"
    "      The CSV files of a sharded sweep's parts as one: the same CSV, JSON and\n"
    "      summary as the sweep over the whole set, byte for byte\n"
    "      (docs/scale-out.md). The reference codecs' library and settings in JSON\n"
    "      and HTML are this build's (--codecs: where cmd:NAME codecs are defined).\n"
    "\n"
    "Numbers: a whole number (--count, --qualities, the Q of a step) is an optional\n"
    "sign and ASCII digits; a real (--gain, a CSV value) is decimal with an optional\n"
    "sign, point and exponent, like 30, 0.25 or 3.1e-05. No spaces, hexadecimal, inf\n"
    "or nan; in CSV an empty value is missing and inf is an infinite PSNR.\n"
    "\n"
    "Without FILE, --csv and --json write to standard output instead of the table.\n"
    "Long runs show their progress on standard error when it is a terminal.\n"
    "\n"
    "Metrics (double precision): MSE over all W x H x 3 samples, the largest sample\n"
    "error, the pixels that differ; PSNR = 10 log10(255^2 / MSE) pooled over all\n"
    "samples, per channel, and on Y = 0.299 R + 0.587 G + 0.114 B (unrounded); 'inf'\n"
    "(JSON null, \"identical\": true) for identical pictures. SSIM as Wang et al.\n"
    "(2004): 11 x 11 Gaussian window, sigma 1.5, K1 0.01, K2 0.03, L 255, population\n"
    "variances, over the positions where the window fits, plainly averaged; the same\n"
    "as scikit-image's structural_similarity(gaussian_weights=True, sigma=1.5,\n"
    "use_sample_covariance=False, data_range=255). SSIM-RGB is the mean of the three\n"
    "channels' SSIM; pictures under 11 pixels wide or high have none (n/a, null).\n"
    "\n"
    "Further metrics (--metrics=LIST: msssim, ssimulacra2, butteraugli, or all;\n"
    "psnr and ssim are always taken and may be named): JSON keys msssim_y,\n"
    "ssimulacra2, butteraugli_max, butteraugli_3norm; CSV columns in that order after\n"
    "the others; table columns MS-SSIM, SSIMU2, BA-max, BA-3norm. MS-SSIM as Wang,\n"
    "Simoncelli and Bovik (2003) on Y: five scales, each the SSIM above; between\n"
    "scales a 2 x 2 mean of the picture as shown (the bottom row or right column\n"
    "repeated when odd), every second sample from the top left; MS-SSIM = cs1^0.0448\n"
    "cs2^0.2856 cs3^0.3001 cs4^0.2363 ssim5^0.1333, cs the mean contrast-structure\n"
    "term (2 sxy + C2) / (sx^2 + sy^2 + C2), negative means counted as 0; n/a below\n"
    "161 x 161. SSIMULACRA 2.1 as its published tool computes it from the 8-bit sRGB\n"
    "pictures: 100 = identical, about 90 visually lossless, 50 medium, 10 very low\n"
    "quality, below 0 extreme; n/a below 8 x 8. Butteraugli through libjxl (the\n"
    "settings of its butteraugli_main): the largest distance and the 3-norm; only in\n"
    "builds with libjxl. --bdrate's --metric takes psnr_db (default), ssim_y and\n"
    "each of these; Butteraugli's are distances, better lower: the curves are\n"
    "integrated with them negated, so that a negative BD-rate still means B needs\n"
    "less rate, and the mean difference is B's distance less A's.\n"
    "\n"
    "Coded files: bpp = 8 x bytes / pixels of a real file (docs/coded-file.md),\n"
    "header and checksum included; ratio = 24 / bpp. Rate estimates (bpp(est)): the\n"
    "zeroth-order entropy of the coefficients, the ideal cost of a memoryless entropy\n"
    "coder. dct: per plane and coefficient position, the histogram of the quantised\n"
    "coefficients over all blocks (n/a at quality 100, which does not quantise).\n"
    "wavelet: per plane and band, the thresholded planes before reconstruction.\n"
    "Note that dct:Q follows the usual JPEG quality scaling only for Q >= 50.\n"
    "\n"
    "Examples:\n"
    "  mozaro-cli photo.bmp out.bmp dct:50 --report\n"
    "  mozaro-cli --encode photo.bmp photo.mzc dct:50\n"
    "  mozaro-cli --decode photo.mzc back.bmp\n"
    "  mozaro-cli --code photo.bmp back.bmp dct:50 --keep=kept.mzc\n"
    "  mozaro-cli --compare photo.bmp out.bmp --diff=diff.bmp --diff-mode=abs\n"
    "  mozaro-cli --sweep photo.bmp --codec=all --qualities=10-90/10 --csv=sweep.csv --svg=rd.svg\n"
    "  mozaro-cli --generations photo.bmp dct:75 --count=20\n"
    "  mozaro-cli --bdrate sweep.csv sweep.csv --codec=dct,wavelet\n"
    "  mozaro-cli --bdrate sweep.csv --anchor=dct --csv=bd.csv\n";

// Gives each mode a bit of its own, so that a flag's modes fit in one number: a mode with the
// value 3 becomes 1 << 3 = 8. The enumerators must therefore stay distinct and below the number of
// bits in an unsigned.
constexpr unsigned Bit(CommandLine::Mode mode) { return 1u << static_cast<unsigned>(mode); }

// Decode has no mask because no row of the table admits a flag there; whatever flag follows
// --decode is recorded as unknown.
constexpr unsigned kRunner = Bit(CommandLine::Mode::Runner);
constexpr unsigned kCompare = Bit(CommandLine::Mode::Compare);
constexpr unsigned kSweep = Bit(CommandLine::Mode::Sweep);
constexpr unsigned kGenerations = Bit(CommandLine::Mode::Generations);
constexpr unsigned kBdRate = Bit(CommandLine::Mode::BdRate);
constexpr unsigned kEncode = Bit(CommandLine::Mode::Encode);
constexpr unsigned kCode = Bit(CommandLine::Mode::Code);
constexpr unsigned kMerge = Bit(CommandLine::Mode::Merge);

}  // namespace

// One row for each flag: the name without its dashes, the form of its value as text, and the modes
// that take it. ParseMode compares the name and the modes only, so the middle field enforces
// nothing, and a mode that needs a value must check for it, as CodeMode::Parse does for --keep.
const std::vector<CommandLine::Flag>& CommandLine::Flags() {
    // A flag shared by several modes has one row with their bits joined: csv is known to --sweep
    // but not to --compare, whose bit is missing from its mask. The table is built at the first
    // call and lives until the program ends, so references to it stay valid.
    static const std::vector<Flag> flags = {
        {"report", "[=FILE]", kRunner},
        {"json", "[=FILE]", kCompare | kSweep | kGenerations | kBdRate | kCode | kMerge},
        {"csv", "[=FILE]", kSweep | kGenerations | kBdRate | kCode | kMerge},
        {"keep", "=FILE", kCode},
        {"codecs", "=FILE", kSweep | kCode | kMerge},
        {"svg", "=FILE", kSweep | kGenerations},
        {"diff", "=OUT.bmp", kCompare},
        {"diff-mode", "=MODE", kCompare},
        {"gain", "=G", kCompare},
        {"codec", "=...", kSweep | kBdRate},
        {"qualities", "=LIST", kSweep},
        {"count", "=N", kGenerations},
        {"metric", "=NAME", kBdRate},
        {"interp", "=pchip|cubic", kBdRate},
        {"anchor", "=CODEC", kBdRate | kSweep | kMerge},
        {"coder", "=huffman|arith|all", kEncode | kSweep},
        {"metrics", "=LIST", kRunner | kCompare | kSweep | kGenerations | kCode},
        {"rate", "=coded|estimate", kSweep | kBdRate},
        {"target-bpp", "=LIST", kSweep},
        {"target-metric", "=NAME:LIST", kSweep},
        {"jobs", "=N", kSweep},
        {"summary", "[=FILE]", kSweep | kMerge},
        {"html", "=FILE", kSweep | kMerge},
        {"cache", "=DIR", kSweep},
        {"shard", "=K/N", kSweep},
    };
    return flags;
}

// The words that select a mode, dashes included. ModeOf compares against its own literals, so a
// new mode has to be added in both places. The runner is absent because it is what remains when no
// such word comes first.
const std::vector<const char*>& CommandLine::ModeNames() {
    static const std::vector<const char*> names = {"--compare", "--sweep", "--generations", "--bdrate",
                                                          "--encode", "--decode", "--code", "--merge"};
    return names;
}

// The fixed text followed by what this build offers: each known reference codec with its library
// and settings, or the reason it is not available.
const std::string& CommandLine::HelpText() {
    // The lambda runs at the first call only, since it has to make every known codec to ask for
    // its details; later calls return the finished text.
    static const std::string text = [] {
        std::string t = kHelp;
        t += "\nReference codecs of this build (docs/reference-codecs.md):\n";
        for (const ReferenceCodecs::Entry& e : ReferenceCodecs::Known()) {
            // Two spaces and a name padded to 9 characters put the description at column 11, where
            // the settings lines start as well: "webp" gets 5 spaces. A name of 9 or more
            // characters gets a single space, so the two never run together.
            t += "  " + e.name + std::string(e.name.size() < 9 ? 9 - e.name.size() : 1, ' ');
            std::string why;
            const auto codec = ReferenceCodecs::Make(e.name, &why);
            // Without a codec there is no library or settings to ask for, so the entry ends after
            // this one line.
            if (!codec) {
                t += "not available: " + e.missing + "\n";
                continue;
            }
            t += codec->Library() + "\n";
            // The settings line wrapped at spaces, under the name.
            const std::string settings = codec->Settings();
            // Each settings line starts with the 11 spaces of the indent, and a size of 11 is how
            // the loop below recognises a line that has no word yet.
            std::string line = "           ";
            std::size_t at = 0;
            // Takes one word per turn. Words go onto the line with a space after each, so a line
            // is always ready for the next word and carries one space too many when it is written
            // out.
            while (at < settings.size()) {
                std::size_t end = settings.find(' ', at);
                // The last word has no space after it, so it runs to the end of the text; stepping
                // one past that end then stops the loop.
                if (end == std::string::npos) end = settings.size();
                const std::string word = settings.substr(at, end - at);
                // The sum is the line's length with the new word but without its trailing space,
                // so 79 columns is the limit: at 70 characters a word of 9 still fits and one of
                // 10 starts a new line. The second condition keeps a word too long for any line
                // from first writing out an empty one; such a word stands alone and runs over.
                if (line.size() + word.size() > 79 && line.size() > 11) {
                    // Drops the space left after the line's last word.
                    line.pop_back();
                    t += line + "\n";
                    line = "           ";
                }
                line += word + " ";
                at = end + 1;
            }
            // The last line is still pending when the loop ends. It holds at least the indent, so
            // removing a character is defined even for empty settings.
            line.pop_back();
            t += line + "\n";
        }
        return t;
    }();
    return text;
}

// The request counts at any position, even after a mode and its files, but only as the exact word:
// "--help=x" is not one. A file really called -h has to be given as ./-h if help is not wanted.
bool CommandLine::WantsHelp(const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") return true;
    return false;
}

// Only the first argument chooses the mode, and it must match exactly. A mode word further along
// is an ordinary argument to the parsers, and ParseMode records it as an unknown flag.
CommandLine::Mode CommandLine::ModeOf(const std::vector<std::string>& args) {
    // Checked first because the comparisons below read args[0].
    if (args.empty()) return Mode::Runner;
    if (args[0] == "--compare") return Mode::Compare;
    if (args[0] == "--sweep") return Mode::Sweep;
    if (args[0] == "--generations") return Mode::Generations;
    if (args[0] == "--bdrate") return Mode::BdRate;
    if (args[0] == "--encode") return Mode::Encode;
    if (args[0] == "--decode") return Mode::Decode;
    if (args[0] == "--code") return Mode::Code;
    if (args[0] == "--merge") return Mode::Merge;
    // Anything else is taken as the runner's INPUT, a mistyped mode too: "--swep" alone reaches
    // ParseRunner, which then asks for INPUT, OUTPUT and a STEP.
    return Mode::Runner;
}

// Returns the exit status for usage errors that the help promises, so a caller can print and leave
// in one statement.
int CommandLine::UsageError(const std::string& message) {
    std::fprintf(stderr, "mozaro-cli: %s\nTry 'mozaro-cli --help'.\n", message.c_str());
    return 2;
}

// Empty in two cases: the flag was not given, or it was given without "=". A caller that must tell
// them apart asks Has first. "--csv=" is neither of these; it yields an empty string.
std::optional<std::string> CommandLine::Options::Value(const std::string& name) const {
    auto it = named.find(name);
    return it == named.end() ? std::nullopt : it->second;
}

// Sorts without judging, so it has no failure to return. Flags and positionals may be mixed
// freely, and the positionals keep their order, which is what tells INPUT from OUTPUT in the
// modes.
CommandLine::Options CommandLine::ParseMode(Mode mode, const std::vector<std::string>& args) {
    Options o;
    // Starts after the mode word in args[0]; with no arguments at all the loop does not run.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Needs at least one character after the dashes, so a lone "--" is a positional, and so
        // are "-" and words with a single dash.
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            const std::size_t eq = a.find('=');
            // In "--count=20" the "=" is at 7, so the name is the 5 characters from 2 on. The
            // first "=" is the split, so a value may hold more of them: "--html=a=b.html" names
            // the file "a=b.html".
            const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            bool known = false;
            // A flag of another mode is as unknown as a misspelt one: --svg counts with --sweep
            // but not with --code.
            for (const Flag& flag : Flags()) known = known || (name == flag.name && (flag.modes & Bit(mode)) != 0);
            // Keeps the first offender as typed, value included, so that a message can quote it;
            // later ones do not replace it.
            if (!known && o.unknown.empty()) o.unknown = a;
            // A repeated flag overwrites the earlier one, so "--count=5 --count=9" leaves 9, and a
            // bare repeat leaves no value at all. A flag without "=" is still entered, with an
            // empty optional, which keeps it distinct from one that was not given. Unknown flags
            // are entered too.
            o.named[name] = eq == std::string::npos ? std::nullopt : std::optional<std::string>(a.substr(eq + 1));
        } else {
            o.positional.push_back(a);
        }
    }
    return o;
}

// Works in two passes: the first removes --report and --metrics wherever they stand, the second
// reads what is left by position as INPUT, OUTPUT and steps. The arguments are taken by value
// because the first pass erases from them. The runner should come in fresh, since steps are
// appended and flags already set count as repeats; after a failure it may be partly filled.
Status CommandLine::ParseRunner(std::vector<std::string> args, Runner* runner) {
    // --report[=FILE] anywhere after the session's own arguments.
    for (std::size_t i = 0; i < args.size();) {
        // The search at position 0 only asks whether the argument starts with "--report=". A word
        // like "--reports" matches neither test and stays among the arguments, where it is refused
        // as a bad step if it stands in a step's place.
        if (args[i] == "--report" || args[i].rfind("--report=", 0) == 0) {
            if (runner->report) return Status::Error("--report given twice");
            runner->report = true;
            // 9 is the length of "--report=". A bare --report leaves the file unset, which is
            // different from the empty name refused below.
            if (args[i] != "--report") runner->reportFile = args[i].substr(9);
            if (runner->reportFile && runner->reportFile->empty())
                return Status::Error("--report= needs a file (or - for standard output)");
            // The index stays put, because the next argument has just moved into this place;
            // advancing would skip the second flag in "--report --metrics=all".
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (args[i] == "--metrics" || args[i].rfind("--metrics=", 0) == 0) {
            // Tests whether the option is set, not what it holds, so a second --metrics is caught
            // even when the first had no list.
            if (runner->metrics) return Status::Error("--metrics given twice");
            // A bare --metrics is stored as an empty string rather than left unset, so that the
            // repeat test above and the --report test below still see it. 10 is the length of
            // "--metrics="; the list itself is not checked here.
            runner->metrics = args[i] == "--metrics" ? std::string() : args[i].substr(10);
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Can only be decided once all the arguments are seen, since --metrics may come before its
    // --report.
    if (runner->metrics && !runner->report) return Status::Error("--metrics needs --report");
    // Counted after the flags are gone: "in.bmp out.bmp --report" is three words but has no step,
    // so it is refused.
    if (args.size() < 3) return Status::Error("expected INPUT, OUTPUT and at least one STEP");
    // The steps start at index 2 and are all parsed before any picture is opened, so a typo in the
    // last one costs no work. The count above guarantees at least one, and success therefore means
    // a non-empty list in the order typed.
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::optional<LabStep> step = LabStep::Parse(args[i]);
        // Flags that belong to lab modes end up here as well: "--json" after the steps is reported
        // as a bad step.
        if (!step) return Status::Error("bad step '" + args[i] + "' (expected dct:Q or wavelet:Q)");
        runner->steps.push_back(*step);
    }
    // An empty name can never be written; refusing it here spares running the whole session first.
    if (args[1].empty()) return Status::Error("OUTPUT is an empty name");
    // Whatever the names, links and folders (./in.bmp, /proc/self/cwd/in.bmp, a link).
    if (OutputTarget::Find(args[1]).Overwrites(OutputTarget::Find(args[0])))
        return Status::Error("OUTPUT is the same file as INPUT");
    // The names are stored only after both checks on them have passed.
    runner->input = args[0];
    runner->output = args[1];
    return {};
}
