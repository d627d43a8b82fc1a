#pragma once

#include <atomic>
#include <functional>
#include <stdexcept>
#include <utility>

// A way to stop a metric's pass part-way, for a caller whose request a newer one has
// replaced. The passes ask it only where their pieces meet (before each scale and
// each band of rows, before each of Butteraugli's bands), never per pixel, and may ask
// it from several of the pass's threads at once, so what it reads must be safe to read
// from any thread. A pass that is told to stop lets the pieces already running finish,
// starts no more, and throws MetricCancelled: it gives no number at all. A pass that
// is never told gives the same bits as one without a token.
class MetricCancel {
public:
    MetricCancel() = default;  // never stops
    // Stops once `flag` is set; the flag must outlive the pass.
    explicit MetricCancel(const std::atomic<bool>* flag) : m_flag(flag) {}
    // Stops once `asked` returns true; it is called at every boundary until it does.
    explicit MetricCancel(std::function<bool()> asked) : m_asked(std::move(asked)) {}

    bool Asked() const {
        return (m_flag != nullptr && m_flag->load(std::memory_order_relaxed)) || (m_asked && m_asked());
    }
    // Throws MetricCancelled when Asked().
    void Check() const;

private:
    const std::atomic<bool>* m_flag = nullptr;
    std::function<bool()> m_asked;
};

// A metric's pass stopped by its MetricCancel: the outcome "cancelled", distinct from
// every number and from a failure.
struct MetricCancelled : std::runtime_error {
    MetricCancelled() : std::runtime_error("cancelled") {}
};
