#include "adapters/libjpeg/JpegReader.h"

#include "platform/bitmap/ByteSource.h"

#ifdef MOZARO_HAVE_LIBJPEG
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>
#include <jerror.h>
#endif

namespace {

#ifdef MOZARO_HAVE_LIBJPEG

// Each side up to libjpeg's own limit, and the 24-bit pixel memory up to 2 GiB as in
// the other readers.
constexpr JDIMENSION kMaxSide = JPEG_MAX_DIMENSION;
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{1} << 31;
// Bytes read from the source at a time.
constexpr std::size_t kReadBytes = std::size_t{1} << 16;
// A progressive file may repeat scans without end, each a pass over all coefficients;
// TurboJPEG stops at the same count.
constexpr int kMaxScans = 500;
// What libjpeg may allocate beside a progressive file's coefficients: tables, the
// upsampling and colour rows (a few dozen rows of the picture's width at most).
constexpr std::uint64_t kFixedBytes = std::uint64_t{32} << 20;
constexpr std::uint64_t kBytesPerColumn = 1024;

// Everything a decode needs across libjpeg's error jump: the jump unwinds nothing, so
// whatever owns memory lives here, freed by the destructor after the jump.
struct Decoder {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    bool created = false;
    std::jmp_buf jump{};
    ByteSource* bytes = nullptr;
    std::uint64_t offset = 0;
    std::unique_ptr<JOCTET[]> buffer;
    // libjpeg's message or ours; a fixed array, since the handlers must not throw.
    char message[JMSG_LENGTH_MAX + 32] = {};

    ~Decoder() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }

    [[noreturn]] void Fail(const char* text) {
        std::snprintf(message, sizeof message, "%s", text);
        std::longjmp(jump, 1);
    }
};

Decoder& Of(j_common_ptr cinfo) { return *static_cast<Decoder*>(cinfo->client_data); }

void OnError(j_common_ptr cinfo) {
    Decoder& d = Of(cinfo);
    char text[JMSG_LENGTH_MAX] = {};
    cinfo->err->format_message(cinfo, text);
    std::snprintf(d.message, sizeof d.message, "damaged JPEG file: %s", text);
    std::longjmp(d.jump, 1);
}

// Level -1 is a warning about the data; higher levels are traces, ignored.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    const int code = cinfo->err->msg_code;
    if (code == JWRN_EXTRANEOUS_DATA || code == JWRN_JFIF_MAJOR || code == JWRN_BOGUS_ICC) return;
    if (code == JWRN_JPEG_EOF) Of(cinfo).Fail("truncated file");
    OnError(cinfo);
}

void OnOutput(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        Of(cinfo).Fail("damaged JPEG file: more than 500 scans");
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
    Decoder& d = Of(reinterpret_cast<j_common_ptr>(cinfo));
    const std::uint64_t left = d.bytes->Size() - std::min(d.offset, d.bytes->Size());
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kReadBytes));
    if (n == 0) {
        // The end of the file before the end of the picture.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        d.Fail("truncated file");
    }
    if (!d.bytes->ReadAt(d.offset, d.buffer.get(), n)) d.Fail("cannot read file");
    d.offset += n;
    cinfo->src->next_input_byte = d.buffer.get();
    cinfo->src->bytes_in_buffer = n;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    const auto skip = static_cast<std::uint64_t>(count);
    if (skip <= src->bytes_in_buffer) {
        src->next_input_byte += skip;
        src->bytes_in_buffer -= static_cast<std::size_t>(skip);
        return;
    }
    Decoder& d = Of(reinterpret_cast<j_common_ptr>(cinfo));
    d.offset += skip - src->bytes_in_buffer;  // past the end, the next fill reports the cut
    src->bytes_in_buffer = 0;
}

// The bytes a multi-scan file's coefficients take while it decodes: 64 coefficients
// of 2 bytes a block, for every block of every component, whole MCUs.
std::uint64_t CoefficientBytes(const jpeg_decompress_struct& c) {
    std::uint64_t bytes = 0;
    for (int i = 0; i < c.num_components; ++i) {
        const jpeg_component_info& comp = c.comp_info[i];
        const std::uint64_t h = static_cast<std::uint64_t>(std::max(1, comp.h_samp_factor));
        const std::uint64_t v = static_cast<std::uint64_t>(std::max(1, comp.v_samp_factor));
        const std::uint64_t across = (comp.width_in_blocks + h - 1) / h * h;
        const std::uint64_t down = (comp.height_in_blocks + v - 1) / v * v;
        bytes += across * down * sizeof(JBLOCK);
    }
    return bytes;
}

// The decode between setjmp and the last libjpeg call. Nothing declared here has a
// destructor that the jump would skip; what must outlive it is in `d` and `out`.
// `target`: memory of the caller's to decode into, or null to allocate the bitmap.
bool Run(Decoder& d, const MemoryRoom::PictureFits& fits, JpegReader::Result& out, const PixelBuffer* target) {
    if (setjmp(d.jump)) return false;
    d.cinfo.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = OnError;
    d.errors.emit_message = OnMessage;
    d.errors.output_message = OnOutput;
    d.cinfo.client_data = &d;
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    d.source.init_source = InitSource;
    d.source.fill_input_buffer = FillInput;
    d.source.skip_input_data = SkipInput;
    d.source.resync_to_restart = jpeg_resync_to_restart;
    d.source.term_source = TermSource;
    d.cinfo.src = &d.source;
    d.progress.progress_monitor = OnProgress;
    d.cinfo.progress = &d.progress;
    jpeg_read_header(&d.cinfo, TRUE);

    const JDIMENSION width = d.cinfo.image_width;
    const JDIMENSION height = d.cinfo.image_height;
    switch (d.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB: break;
    case JCS_CMYK:
    case JCS_YCCK: d.Fail("CMYK JPEG files are not read (convert the picture to RGB first)");
    default: d.Fail("JPEG file of an unknown colour space");
    }
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        PixelBuffer::StrideFor(static_cast<std::int32_t>(width)) * height > kMaxPixelBytes)
        d.Fail("picture too large");
    const auto w = static_cast<std::int32_t>(width);
    const auto h = static_cast<std::int32_t>(height);
    if (target != nullptr) {
        if (target->width != w || target->height != h) d.Fail("the file holds a picture of another size");
    } else if (fits ? !fits(w, h) : !MemoryRoom::PixelsFit(w, h)) {
        d.Fail("picture too large for memory");
    }
    // A file of several scans keeps every coefficient until its last scan: weighed
    // with the pixels against what the process may have, and libjpeg held to it (its
    // memory manager has no backing store here, so more fails instead of swapping).
    const std::uint64_t coefficients = jpeg_has_multiple_scans(&d.cinfo) ? CoefficientBytes(d.cinfo) : 0;
    const std::uint64_t pixels = PixelBuffer::StrideFor(w) * static_cast<std::uint64_t>(h);
    if (coefficients > 0 && coefficients + (target != nullptr ? 0 : pixels) > MemoryRoom::Room(0))
        d.Fail("picture too large for memory");
    d.cinfo.mem->max_memory_to_use =
        static_cast<long>(coefficients + kFixedBytes + kBytesPerColumn * static_cast<std::uint64_t>(width));

    // djpeg's defaults as jpeg_read_header set them (islow DCT, fancy upsampling,
    // block smoothing); only the output's order is ours: blue, green, red, which
    // libjpeg-turbo gives from the same conversion as RGB, grey repeated.
    d.cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d.cinfo);
    if (d.cinfo.output_width != width || d.cinfo.output_height != height || d.cinfo.output_components != 3)
        d.Fail("damaged JPEG file: unexpected output layout");
    PixelBuffer into;
    if (target != nullptr) {
        into = *target;
    } else {
        out.bitmap = Bitmap::Create(w, h);
        if (!out.bitmap) d.Fail("picture too large for memory");
        into = out.bitmap->Pixels();
    }
    // The file's rows come top first; memory row 0 is the bottom one.
    while (d.cinfo.output_scanline < height) {
        JSAMPROW row = into.Pixel(0, h - 1 - static_cast<std::int32_t>(d.cinfo.output_scanline));
        if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1) d.Fail("truncated file");
    }
    // What follows the last row (EOI) is not read: the picture is whole.
    return true;
}

Status DecodeSource(ByteSource& source, const MemoryRoom::PictureFits& fits, JpegReader::Result& result,
                    const PixelBuffer* target) {
    std::uint8_t head[3] = {};
    if (!source.ReadAt(0, head, sizeof head) || !JpegReader::Signature(head, sizeof head))
        return Status::Error("not a JPEG file");
    Decoder d;
    d.bytes = &source;
    d.buffer.reset(new (std::nothrow) JOCTET[kReadBytes]);
    if (!d.buffer) return Status::Error("out of memory");
    if (!Run(d, fits, result, target)) {
        result.bitmap.reset();
        return Status::Error(d.message);
    }
    return {};
}

#else

Status DecodeSource(ByteSource&, const MemoryRoom::PictureFits&, JpegReader::Result&, const PixelBuffer*) {
    return Status::Error("JPEG files are not available in this build (libjpeg-turbo was not found)");
}

#endif

}  // namespace

bool JpegReader::Available() {
#ifdef MOZARO_HAVE_LIBJPEG
    return true;
#else
    return false;
#endif
}

bool JpegReader::Signature(const std::uint8_t* data, std::size_t size) {
    return data != nullptr && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

JpegReader::Result JpegReader::LoadFile(const std::string& path, const MemoryRoom::PictureFits& fits) {
    Result result;
    ByteSource source;
    result.status = source.OpenFile(path);
    if (result.status.Ok()) result.status = DecodeSource(source, fits, result, nullptr);
    return result;
}

JpegReader::Result JpegReader::Decode(const std::uint8_t* data, std::size_t size, const MemoryRoom::PictureFits& fits) {
    if (data == nullptr) size = 0;
    Result result;
    ByteSource source(data, size);
    result.status = DecodeSource(source, fits, result, nullptr);
    return result;
}

Status JpegReader::DecodeInto(const std::uint8_t* data, std::size_t size, const PixelBuffer& out) {
    if (data == nullptr) size = 0;
    Result result;
    ByteSource source(data, size);
    return DecodeSource(source, {}, result, &out);
}
