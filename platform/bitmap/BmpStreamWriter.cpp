#include "platform/bitmap/BmpStreamWriter.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/vfs.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/OutputFile.h"
#include "platform/bitmap/BmpWriter.h"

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
    int copyThreads = 1;

    // Per memory row: not final yet, final (for the writer to write), or in the
    // mapped file (copied, or being copied by whoever reported it).
    enum Row : std::uint8_t { kPending, kReady, kMapped };

    std::mutex mutex;
    std::condition_variable more;
    std::vector<std::uint8_t> rows;  // a Row per memory row
    std::int32_t prefix = 0;         // rows [0, prefix) are all final
    bool stop = false;               // the owner gives up: write nothing more
    bool failed = false;
    Status failure;               // the writer's reason when failed
    std::uint8_t* map = nullptr;  // the whole file, once mapped
    bool mapped = false;          // set under the lock once rows go into `map`

    pthread_t thread{};
    bool running = false;

    std::size_t FileSize() const
    {
        return BmpWriter::kHeaderBytes + fileStride * static_cast<std::size_t>(pixels.height);
    }

    // The writer thread: reserves the file, then either maps it and copies the rows
    // reported so far (the pass copies the rest), or appends each newly final run of
    // rows after the last.
    void Write()
    {
        if (!headerWaits && Reserve() && copyThreads > 1 && file.Unnamed() && Map()) {
            CopyReported();
            return;
        }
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
            if (Status status = BmpWriter::WriteRows(file, rows, fileStride); !status.Ok()) {
                std::lock_guard<std::mutex> lock(mutex);
                failed = true;
                failure = std::move(status);
                return;
            }
            written = upTo;
        }
    }

    // Gives the regular file its whole size at once, while the pass still runs: the
    // file system then allocates (and on tmpfs zeroes) every page here, on this thread,
    // and the writes that follow only copy. On tmpfs that is a large part of the cost
    // of writing the file (bench/README.md, "Behind other choices in the code"), and
    // it is taken off the end of the save. A file system that cannot do it, a full
    // disk or a file-size limit is left to the writes themselves, which report it as
    // before; the size reserved is the file's exact size, so the bytes are the same
    // either way. True when the whole size is reserved.
    bool Reserve()
    {
        const off_t size = static_cast<off_t>(FileSize());
        int result;
        while ((result = ::fallocate(file.Descriptor(), 0, 0, size)) != 0 && errno == EINTR) {
        }
        return result == 0;
    }

    // Maps the reserved file when it lives in memory (tmpfs): there its pages all
    // exist once reserved, and no other process can reach the unnamed file, so a
    // store into the mapping cannot fault for want of space or for a file cut short.
    // (A disk's file system may still need space when a mapped page is first
    // written, and would then end the process with SIGBUS; a write reports it.) The
    // reserved bytes read as zeros, which is what the file's row padding must hold.
    bool Map()
    {
        struct statfs where {};
        if (::fstatfs(file.Descriptor(), &where) != 0 || where.f_type != TMPFS_MAGIC) return false;
        void* memory = ::mmap(nullptr, FileSize(), PROT_READ | PROT_WRITE, MAP_SHARED, file.Descriptor(), 0);
        if (memory == MAP_FAILED) return false;
        map = static_cast<std::uint8_t*>(memory);
        return true;
    }

    void Unmap()
    {
        if (map == nullptr) return;
        ::munmap(map, FileSize());
        map = nullptr;
    }

    // Rows [first, first + count) into the mapped file, without their padding.
    void Copy(std::int32_t first, std::int32_t count) const
    {
        const std::size_t used = static_cast<std::size_t>(pixels.width) * 3;
        std::uint8_t* out = map + BmpWriter::kHeaderBytes + fileStride * static_cast<std::size_t>(first);
        const std::uint8_t* in = pixels.Pixel(0, first);
        if (used == fileStride && pixels.stride == fileStride) {
            std::memcpy(out, in, fileStride * static_cast<std::size_t>(count));
            return;
        }
        for (std::int32_t r = 0; r < count; ++r) {
            std::memcpy(out + fileStride * static_cast<std::size_t>(r),
                        in + pixels.stride * static_cast<std::size_t>(r), used);
        }
    }

    // From now on whoever reports rows copies them; the rows reported before are
    // copied here, in pieces of 32 rows on up to copyThreads threads: each first
    // store into a page of the mapping costs a page fault, which one thread alone
    // would wait on.
    void CopyReported()
    {
        std::vector<std::pair<std::int32_t, std::int32_t>> pieces;
        {
            std::lock_guard<std::mutex> lock(mutex);
            mapped = true;
            Claim(0, pixels.height, kReady, pieces);
        }
        std::atomic<std::size_t> next{0};
        auto copy = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < pieces.size();) Copy(pieces[i].first, pieces[i].second);
        };
        std::vector<std::thread> helpers;
        const std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(copyThreads), pieces.size());
        for (std::size_t t = 1; t < wanted; ++t) {
            try {
                helpers.emplace_back(copy);
            } catch (const std::system_error&) {
                break;  // fewer helpers: the pieces are taken by those there are
            }
        }
        copy();
        for (std::thread& helper : helpers) helper.join();
    }

    // Marks the rows among [first, first + count) that are `from` as mapped, and
    // collects them as runs of at most 32 rows. Called under the lock.
    void Claim(std::int32_t first, std::int32_t count, Row from,
               std::vector<std::pair<std::int32_t, std::int32_t>>& runs)
    {
        for (std::int32_t y = first; y < first + count; ++y) {
            std::uint8_t& row = rows[static_cast<std::size_t>(y)];
            if (row != from) continue;
            row = kMapped;
            constexpr std::int32_t kRunRows = 32;
            if (!runs.empty() && runs.back().first + runs.back().second == y && runs.back().second < kRunRows) {
                ++runs.back().second;
            } else {
                runs.emplace_back(y, 1);
            }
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
    m_state->Join();
    m_state->Unmap();  // the OutputFile then discards the unfinished file
}

Status BmpStreamWriter::Open(const std::string& path, const PixelBuffer& pixels, int copyThreads)
{
    State& s = *m_state;
    if (Status made = BmpWriter::MakeHeader(pixels, s.header, &s.fileStride); !made.Ok()) return made;
    if (Status opened = s.file.Open(path); !opened.Ok()) return opened;
    s.pixels = pixels;
    s.copyThreads = copyThreads;
    s.rows.assign(static_cast<std::size_t>(pixels.height), State::kPending);
    if (s.file.WritesInPlace()) {
        s.headerWaits = true;
        return {};  // no writer thread: Finish writes everything
    }
    if (Status written = s.file.Write(s.header, sizeof s.header); !written.Ok()) return written;
    pthread_attr_t attributes;
    const bool haveAttributes = pthread_attr_init(&attributes) == 0;
    if (haveAttributes) pthread_attr_setstacksize(&attributes, kWriterStack);
    s.running = pthread_create(&s.thread, haveAttributes ? &attributes : nullptr, &State::Run, &s) == 0;
    if (haveAttributes) pthread_attr_destroy(&attributes);
    // Without a thread the rows are all written in Finish.
    return {};
}

void BmpStreamWriter::RowsReady(std::int32_t first, std::int32_t count)
{
    State& s = *m_state;
    bool advanced = false;
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.mapped) {
            s.Claim(first, count, State::kPending, runs);
        } else {
            for (std::int32_t y = first; y < first + count; ++y) {
                std::uint8_t& row = s.rows[static_cast<std::size_t>(y)];
                if (row == State::kPending) row = State::kReady;
            }
            while (s.prefix < s.pixels.height && s.rows[static_cast<std::size_t>(s.prefix)] != State::kPending) {
                ++s.prefix;
                advanced = true;
            }
        }
    }
    // Outside the lock: reporters copy their own rows side by side.
    for (const auto& [y, n] : runs) s.Copy(y, n);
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

Status BmpStreamWriter::Finish()
{
    State& s = *m_state;
    if (s.rows.empty()) {
        return Status::Error("no picture to save");
    }
    if (s.headerWaits) {
        if (Status written = s.file.Write(s.header, sizeof s.header); !written.Ok()) return written;
    }
    RowsReady(0, s.pixels.height);
    if (s.running) {
        s.Join();
    } else {
        s.Write();
    }
    if (s.failed) {
        return s.failure;
    }
    // Every row is final and, when mapped, copied: the pass reported its rows before
    // Finish, and the rows reported here were copied above.
    s.Unmap();
    return s.file.Commit();
}
