#include "platform/bitmap/BmpStreamWriter.h"

#include <fcntl.h>
#include <pthread.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/bitmap/BmpWriter.h"
#include "platform/bitmap/OutputFile.h"

namespace {

// The writer needs little stack; a small one keeps the address space (which a memory
// limit may bound) for the picture.
constexpr std::size_t kWriterStack = std::size_t{256} << 10;

}  // namespace

struct BmpStreamWriter::State {
    OutputFile file;
    PixelBuffer pixels;
    std::size_t fileStride = 0;
    // A device or FIFO takes nothing back, so there the header and rows wait for
    // Finish: a session that fails writes nothing into it.
    std::uint8_t header[BmpWriter::kHeaderBytes] = {};
    bool headerWaits = false;

    std::mutex mutex;
    std::condition_variable more;
    std::vector<bool> ready;  // per memory row
    std::int32_t prefix = 0;  // rows [0, prefix) are all ready
    bool stop = false;        // the owner gives up: write nothing more
    bool failed = false;
    std::string error;  // the writer's reason when failed

    pthread_t thread{};
    bool running = false;

    // The writer thread: appends each newly ready run of rows after the last.
    void Write()
    {
        if (!headerWaits) Reserve();
        std::int32_t written = 0;
        while (written < pixels.height) {
            std::int32_t upTo;
            {
                std::unique_lock<std::mutex> lock(mutex);
                more.wait(lock, [&] { return prefix > written || stop; });
                if (stop) return;
                upTo = prefix;
            }
            const PixelBuffer rows{pixels.Pixel(0, written), pixels.width, upTo - written, pixels.stride};
            std::string reason;
            if (!BmpWriter::WriteRows(file, rows, fileStride, &reason)) {
                std::lock_guard<std::mutex> lock(mutex);
                failed = true;
                error = reason;
                return;
            }
            written = upTo;
        }
    }

    // Gives the regular file its whole size at once, while the pass still runs: the
    // file system then allocates (and on tmpfs zeroes) every page here, on this thread,
    // and the writes that follow only copy. On tmpfs that is about half of the cost of
    // writing the file, and it is taken off the end of the save. A file system that
    // cannot do it, a full disk or a file-size limit is left to the writes themselves,
    // which report it as before; the size reserved is the file's exact size, so the
    // bytes are the same either way.
    void Reserve()
    {
        const off_t size = static_cast<off_t>(BmpWriter::kHeaderBytes + fileStride * static_cast<std::size_t>(pixels.height));
        while (::fallocate(file.Descriptor(), 0, 0, size) != 0 && errno == EINTR) {
        }
    }

    static void* Run(void* self)
    {
        static_cast<State*>(self)->Write();
        return nullptr;
    }

    void Join()
    {
        if (!running) return;
        pthread_join(thread, nullptr);
        running = false;
    }
};

BmpStreamWriter::BmpStreamWriter() : m_state(std::make_unique<State>()) {}

BmpStreamWriter::~BmpStreamWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stop = true;
    }
    m_state->more.notify_one();
    m_state->Join();  // the OutputFile then discards the unfinished file
}

bool BmpStreamWriter::Open(const std::string& path, const PixelBuffer& pixels, std::string* error)
{
    State& s = *m_state;
    if (!BmpWriter::MakeHeader(pixels, s.header, &s.fileStride, error)) return false;
    if (!s.file.Open(path, error)) return false;
    s.pixels = pixels;
    s.ready.assign(static_cast<std::size_t>(pixels.height), false);
    if (s.file.WritesInPlace()) {
        s.headerWaits = true;
        return true;  // no writer thread: Finish writes everything
    }
    if (!s.file.Write(s.header, sizeof s.header, error)) return false;
    pthread_attr_t attributes;
    const bool haveAttributes = pthread_attr_init(&attributes) == 0;
    if (haveAttributes) pthread_attr_setstacksize(&attributes, kWriterStack);
    s.running = pthread_create(&s.thread, haveAttributes ? &attributes : nullptr, &State::Run, &s) == 0;
    if (haveAttributes) pthread_attr_destroy(&attributes);
    // Without a thread the rows are all written in Finish.
    return true;
}

void BmpStreamWriter::RowsReady(std::int32_t first, std::int32_t count)
{
    State& s = *m_state;
    bool advanced = false;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        for (std::int32_t y = first; y < first + count; ++y) s.ready[static_cast<std::size_t>(y)] = true;
        while (s.prefix < s.pixels.height && s.ready[static_cast<std::size_t>(s.prefix)]) {
            ++s.prefix;
            advanced = true;
        }
    }
    if (advanced) s.more.notify_one();
}

RowSink BmpStreamWriter::Sink()
{
    RowSink sink;
    sink.ready = [](void* self, std::int32_t first, std::int32_t count) {
        static_cast<BmpStreamWriter*>(self)->RowsReady(first, count);
    };
    sink.context = this;
    return sink;
}

bool BmpStreamWriter::Finish(std::string* error)
{
    State& s = *m_state;
    if (s.ready.empty()) {
        *error = "no picture to save";
        return false;
    }
    if (s.headerWaits && !s.file.Write(s.header, sizeof s.header, error)) return false;
    RowsReady(0, s.pixels.height);
    if (s.running) {
        s.Join();
    } else {
        s.Write();
    }
    if (s.failed) {
        *error = s.error;
        return false;
    }
    return s.file.Commit(error);
}
