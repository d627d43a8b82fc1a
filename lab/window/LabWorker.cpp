#include "lab/window/LabWorker.h"

#include <QThread>

#include <algorithm>
#include <new>

#include "adapters/codecs/ReferenceCodecs.h"
#include "lab/HeatMap.h"
#include "lab/session/BlockRateTally.h"
#include "lab/session/CodedStepSize.h"
#include "lab/session/LabSession.h"
#include "lab/session/PreviewRun.h"
#include "lab/window/ReferenceResult.h"

LabWorker::LabWorker() : m_thread(new QThread) {
    m_thread->setObjectName(QStringLiteral("lab worker"));
    m_thread->start();
    moveToThread(m_thread);
}

LabWorker::~LabWorker() {
    Cancel();
    DropMaps();
    WaitIdle();
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void LabWorker::SetSession(std::unique_ptr<LabSession> session) {
    m_resultFilled.store(false);
    m_result.reset();
    m_waveletRates.reset();
    m_referenceDecoded.reset();
    m_applied.clear();
    m_outside.reset();
    m_session = std::move(session);
    if (m_session) {
        // Filled on the worker with the first request, after the window has painted.
        m_result = Bitmap::Create(m_session->Current().width, m_session->Current().height);
        if (!m_result) {
            m_session.reset();
            throw std::bad_alloc();
        }
    }
    const std::lock_guard<std::mutex> lock(m_numbersLock);
    m_history = m_session ? m_session->History() : StepHistory{};
    m_changesQueued = 0;
}

std::uint64_t LabWorker::Post(Change change, std::optional<LabStep> trial, RegionCoding::Rect visible) {
    if (change != Change::None) {
        const std::lock_guard<std::mutex> lock(m_numbersLock);
        switch (change) {
        case Change::Apply:
            if (trial) m_history.Apply(*trial);
            break;
        case Change::Undo: m_history.Undo(); break;
        case Change::Redo: m_history.Redo(); break;
        case Change::BackToOriginal: m_history.BackToOriginal(); break;
        case Change::None: break;
        }
        ++m_changesQueued;
    }
    const std::uint64_t request = m_latest.fetch_add(1) + 1;
    // Set after the number: a run that starts before it sees the flag and stops; one
    // that starts after it sees the newer number.
    m_cancel.store(true);
    QMetaObject::invokeMethod(
        this, [this, request, change, trial, visible] { Process(request, change, trial, visible); },
        Qt::QueuedConnection);
    return request;
}

std::uint64_t LabWorker::PostReference(const std::string& codec, std::int32_t quality) {
    const std::uint64_t request = m_latest.fetch_add(1) + 1;
    m_cancel.store(true);
    QMetaObject::invokeMethod(
        this, [this, request, codec, quality] { ProcessReference(request, codec, quality); }, Qt::QueuedConnection);
    return request;
}

void LabWorker::ProcessReference(std::uint64_t request, const std::string& name, std::int32_t quality) {
    if (!m_session) return;
    struct Finish {
        LabWorker* worker;
        std::uint64_t request;
        ~Finish() { emit worker->finished(request); }
    } finish{this, request};
    m_cancel.store(false);
    if (request != m_latest.load()) return;
    const PixelBuffer& target = m_result->Pixels();
    const PixelBuffer& original = m_session->Original();
    // A failure shows the picture as loaded, never the result before it under this
    // codec's caption.
    const auto showOriginal = [&] {
        RegionCoding::CopyRect(original, target, RegionCoding::Rect{0, 0, target.width, target.height});
        m_resultFilled.store(true, std::memory_order_release);
        emit visibleReady(request);
        emit resultReady(request, true);
    };
    try {
        auto made = m_references.find(name);
        if (made == m_references.end()) {
            std::string why;
            std::unique_ptr<ReferenceCodec> codec = ReferenceCodecs::Make(name, &why);
            if (!codec) {
                showOriginal();
                emit failed(request, QString::fromStdString(why));
                return;
            }
            made = m_references.emplace(name, std::move(codec)).first;
        }
        if (!m_referenceDecoded) m_referenceDecoded = Bitmap::Create(original.width, original.height);
        if (!m_referenceDecoded) throw std::bad_alloc();
        LabMeasures::Numbers numbers;
        const Status status = ReferenceResult::Run(*made->second, original, quality, m_session->Threads(),
                                                   m_referenceDecoded->Pixels(), &numbers);
        // Overtaken while the library ran: the newer request shows its own.
        if (request != m_latest.load()) return;
        if (!status.Ok()) {
            showOriginal();
            emit failed(request, QString::fromStdString(status.Message()));
            return;
        }
        RegionCoding::CopyRect(m_referenceDecoded->Pixels(), target,
                               RegionCoding::Rect{0, 0, target.width, target.height});
        m_resultFilled.store(true, std::memory_order_release);
        emit visibleReady(request);
        emit resultReady(request, true);
        const MetricChoice choice = StoreNumbers(std::move(numbers));
        emit numbersReady(request);
        if (choice.Any()) MeasureChosen(request, choice);
    } catch (const std::bad_alloc&) {
        if (request != m_latest.load()) return;
        showOriginal();
        emit failed(request, tr("Not enough memory for this step."));
    }
}

LabMeasures::Numbers LabWorker::Numbers() const {
    const std::lock_guard<std::mutex> lock(m_numbersLock);
    return m_numbers;
}

const PixelBuffer& LabWorker::Result() const {
    return m_resultFilled.load(std::memory_order_acquire) ? m_result->Pixels() : m_session->Original();
}

void LabWorker::SetOutsideResult(std::shared_ptr<const Bitmap> picture) {
    // Queued as the requests are, so each request sees the picture set before it.
    QMetaObject::invokeMethod(
        this, [this, picture = std::move(picture)] { m_outside = picture; }, Qt::QueuedConnection);
}

void LabWorker::SetMetricChoice(const MetricChoice& choice) {
    const std::lock_guard<std::mutex> lock(m_numbersLock);
    m_choice = choice;
}

StepHistory LabWorker::History() const {
    const std::lock_guard<std::mutex> lock(m_numbersLock);
    return m_history;
}

void LabWorker::SettleChange(std::uint64_t request) {
    bool corrected = false;
    {
        const std::lock_guard<std::mutex> lock(m_numbersLock);
        if (--m_changesQueued == 0 && !(m_history == m_session->History())) {
            m_history = m_session->History();
            corrected = true;
        }
    }
    if (corrected) emit historyCorrected(request);
}

void LabWorker::Cancel() {
    m_changesCancelledThrough.store(m_latest.load());
    m_cancel.store(true);
}

void LabWorker::WaitIdle() {
    if (QThread::currentThread() == m_thread) return;
    QMetaObject::invokeMethod(
        this, [] {}, Qt::BlockingQueuedConnection);
}

void LabWorker::Process(std::uint64_t request, Change change, std::optional<LabStep> trial,
                        RegionCoding::Rect visible) {
    if (!m_session) return;
    bool changed = change == Change::None;
    // Whether the result picture holds a whole result (a failure before leaves it partly
    // written).
    bool resultDone = false;
    // Every request ends with `finished`, however it ends.
    struct Finish {
        LabWorker* worker;
        std::uint64_t request;
        ~Finish() { emit worker->finished(request); }
    } finish{this, request};
    try {
        if (change != Change::None) {
            // Only an explicit Cancel stops a change: a newer request does not, as the
            // window queued its changes in order.
            LabSession::Control control;
            control.cancelled = [this, request] { return request <= m_changesCancelledThrough.load(); };
            control.progress = [this, request](double fraction) { emit progress(request, fraction); };
            bool ran = true;
            switch (change) {
            case Change::Apply:
                if (trial) {
                    // The step's rate and coded size stay with its result, and with the
                    // result of the same steps undone and redone later: taken from its
                    // live numbers on this very picture where they are whole, else
                    // measured here, before the step replaces the picture they are of.
                    std::optional<LabMeasures::Numbers> rate;
                    {
                        const std::lock_guard<std::mutex> lock(m_numbersLock);
                        if (m_numbers.available && m_numbers.step == trial && m_numbersHistory == m_session->History())
                            rate = m_numbers;
                    }
                    // Short of memory for them, the step is applied without them.
                    try {
                        if (!rate) {
                            const bool wavelet = trial->codec == LabStep::Codec::Wavelet;
                            rate = LabMeasures::MeasureRate(
                                m_session->Current(), wavelet ? m_session->WaveletPlanes() : nullptr, *trial,
                                m_session->Threads(), wavelet ? m_waveletRates.get() : nullptr);
                            rate->codedPending = rate->rate.available;
                        }
                        if (rate->codedPending) {
                            rate->rate.coded = CodedStepSize::Of(*m_session, *trial);
                            rate->rate.coder = trial->codec == LabStep::Codec::Cosine ? "huffman" : "context";
                            rate->codedPending = false;
                        }
                    } catch (const std::bad_alloc&) {
                        rate.reset();
                    }
                    m_waveletRates.reset();
                    ran = m_session->Apply(*trial, control);
                    if (ran && rate) Remember(m_session->History(), *rate);
                }
                trial.reset();
                break;
            case Change::Undo:
                m_waveletRates.reset();
                ran = m_session->Undo(control);
                break;
            case Change::Redo:
                m_waveletRates.reset();
                ran = m_session->Redo(control);
                break;
            case Change::BackToOriginal:
                m_waveletRates.reset();
                ran = m_session->BackToOriginal(control);
                break;
            case Change::None: break;
            }
            changed = true;
            SettleChange(request);
            emit sessionChanged(request);
            if (!ran) {
                // The result picture still shows what it showed before the change.
                emit changeCancelled(request);
                return;
            }
        }
        // A newer request will draw its own result.
        m_cancel.store(false);
        if (request != m_latest.load()) return;
        const PixelBuffer& target = m_result->Pixels();
        // The rest of a first live result, until its pieces replace it, is the session's
        // picture, as it is for later ones.
        if (!m_resultFilled.load()) {
            RegionCoding::CopyRect(m_session->Current(), target, RegionCoding::Rect{0, 0, target.width, target.height});
            m_resultFilled.store(true, std::memory_order_release);
        }
        // A block step's rate estimate is counted from the live result's own pieces.
        std::optional<BlockRateTally> tally;
        if (!trial) {
            RegionCoding::CopyRect(m_outside ? m_outside->Pixels() : m_session->Current(), target,
                                   RegionCoding::Rect{0, 0, target.width, target.height});
            resultDone = true;
            emit visibleReady(request);
            emit resultReady(request, true);
        } else {
            PreviewRun::Hooks hooks;
            hooks.visibleDone = [this, request] { emit visibleReady(request); };
            hooks.progress = [this, request](double fraction) { emit progress(request, fraction); };
            if (trial->codec == LabStep::Codec::Cosine) tally.emplace();
            const bool complete = PreviewRun::Run(*m_session, *trial, visible, target, m_cancel, hooks,
                                                  m_session->Threads(), tally ? &*tally : nullptr);
            resultDone = complete;
            emit resultReady(request, complete);
            if (!complete) return;
        }
        resultDone = true;
        if (m_cancel.load() || request != m_latest.load()) return;
        const bool wavelet = trial && trial->codec == LabStep::Codec::Wavelet;
        if (wavelet && !m_waveletRates)
            m_waveletRates =
                LabMeasures::WaveletRatesOf(m_session->Current(), m_session->WaveletPlanes(), m_session->Threads());
        LabMeasures::Numbers numbers = LabMeasures::Measure(
            m_session->Original(), target, m_session->Current(), wavelet ? m_session->WaveletPlanes() : nullptr, trial,
            m_session->Threads(), tally ? &*tally : nullptr, wavelet ? m_waveletRates.get() : nullptr);
        // The shown result is the session's own: the numbers of the last step in force.
        if (!trial && !m_outside)
            if (const LabMeasures::Numbers* last = Remembered(m_session->History())) {
                numbers.applied = last->step;
                numbers.rate = last->rate;
                numbers.positionBits = last->positionBits;
                numbers.bandBpp = last->bandBpp;
            }
        // The coded file is measured last: the numbers above show without waiting.
        numbers.codedPending = trial && numbers.rate.available;
        const bool coded = numbers.codedPending;
        const MetricChoice choice = StoreNumbers(std::move(numbers));
        emit numbersReady(request);
        if (coded) MeasureCoded(request, *trial);
        // The slowest metrics come last: everything above shows without waiting for them.
        if (choice.Any()) MeasureChosen(request, choice);
    } catch (const std::bad_alloc&) {
        // A session change that fails leaves the session as it was (every step takes
        // its working memory before it writes); the window and the history count the
        // changes queued, so a failed one still reports back, with the steps still in force.
        if (!changed) {
            SettleChange(request);
            emit sessionChanged(request);
        }
        // A result cut short shows the session's own picture, not a mix of the two.
        if (!resultDone && request == m_latest.load()) {
            const PixelBuffer& target = m_result->Pixels();
            RegionCoding::CopyRect(m_session->Current(), target, RegionCoding::Rect{0, 0, target.width, target.height});
            m_resultFilled.store(true, std::memory_order_release);
            emit visibleReady(request);
            emit resultReady(request, true);
        }
        emit failed(request, tr("Not enough memory for this step."));
    }
}

MetricChoice LabWorker::StoreNumbers(LabMeasures::Numbers numbers) {
    const std::lock_guard<std::mutex> lock(m_numbersLock);
    const MetricChoice choice = m_choice;
    // Shown as being measured until they come.
    numbers.metrics.asked = choice;
    numbers.metrics.asked.butteraugliOf = nullptr;
    numbers.furtherPending = choice.Any();
    m_numbers = std::move(numbers);
    m_numbersHistory = m_session->History();
    return choice;
}

void LabWorker::Remember(const StepHistory& history, const LabMeasures::Numbers& numbers) {
    std::vector<LabStep> steps(history.Steps().begin(), history.Steps().begin() + history.Position());
    for (auto& [kept, rate] : m_applied)
        if (kept == steps) {
            rate = numbers;
            return;
        }
    // A long session keeps the latest: each is a few hundred bytes.
    constexpr std::size_t kKept = 256;
    if (m_applied.size() == kKept) m_applied.erase(m_applied.begin());
    m_applied.emplace_back(std::move(steps), numbers);
}

const LabMeasures::Numbers* LabWorker::Remembered(const StepHistory& history) const {
    if (history.Position() == 0) return nullptr;
    const auto end = history.Steps().begin() + history.Position();
    for (const auto& [kept, rate] : m_applied)
        if (std::equal(kept.begin(), kept.end(), history.Steps().begin(), end)) return &rate;
    return nullptr;
}

void LabWorker::MeasureCoded(std::uint64_t request, const LabStep& step) {
    CodedSize coded;
    // A newer request measures its own; an explicit Cancel leaves the size unmeasured.
    if (!m_cancel.load() && request == m_latest.load()) {
        try {
            coded = CodedStepSize::Of(*m_session, step);
        } catch (const std::bad_alloc&) {
            coded = CodedSize{};  // the other numbers stand
        }
    }
    if (request != m_latest.load()) return;
    {
        const std::lock_guard<std::mutex> lock(m_numbersLock);
        m_numbers.rate.coded = coded;
        m_numbers.rate.coder = step.codec == LabStep::Codec::Cosine ? "huffman" : "context";
        m_numbers.codedPending = false;
    }
    emit numbersReady(request);
}

void LabWorker::MeasureChosen(std::uint64_t request, const MetricChoice& choice) {
    Metrics further;
    further.asked = choice;
    further.asked.butteraugliOf = nullptr;
    Status status;
    // As the coded size: a newer request measures its own, an explicit Cancel leaves
    // them unmeasured (n/a). Either stops the passes part-way too, between their bands.
    const MetricCancel cancel([this, request] { return m_cancel.load() || request != m_latest.load(); });
    if (!cancel.Asked()) {
        try {
            status = LabMeasures::MeasureFurther(m_session->Original(), m_result->Pixels(), choice,
                                                 m_session->Threads(), &further, cancel);
        } catch (const MetricCancelled&) {
            // `further` is as it was: unmeasured.
        } catch (const std::bad_alloc&) {
            further.msssimY.reset();
            further.ssimulacra2.reset();
            status = Status::Error(tr("not enough memory").toStdString());
        }
    }
    if (request != m_latest.load()) return;
    {
        const std::lock_guard<std::mutex> lock(m_numbersLock);
        Metrics& m = m_numbers.metrics;
        m.asked = further.asked;
        m.msssimY = further.msssimY;
        m.ssimulacra2 = further.ssimulacra2;
        m.butteraugliMax = further.butteraugliMax;
        m.butteraugli3Norm = further.butteraugli3Norm;
        m_numbers.furtherPending = false;
        m_numbers.furtherFailure = status.Ok() ? std::string() : status.Message();
    }
    emit numbersReady(request);
}

std::uint64_t LabWorker::RequestMap(LabMeasures::HeatKind kind, LabMeasures::ButteraugliMapOf butteraugli) {
    const std::uint64_t mapRequest = m_mapLatest.fetch_add(1) + 1;
    const std::uint64_t result = m_latest.load();
    QMetaObject::invokeMethod(
        this,
        [this, mapRequest, result, kind, butteraugli = std::move(butteraugli)] {
            MakeMap(mapRequest, result, kind, butteraugli);
        },
        Qt::QueuedConnection);
    return mapRequest;
}

std::optional<LabWorker::Map> LabWorker::TakeMap(std::uint64_t request) {
    const std::lock_guard<std::mutex> lock(m_mapLock);
    if (!m_map || m_map->request != request) return std::nullopt;
    std::optional<Map> map = std::move(m_map);
    m_map.reset();
    return map;
}

void LabWorker::DropMaps() { m_mapsDroppedThrough.store(m_mapLatest.load()); }

void LabWorker::MakeMap(std::uint64_t mapRequest, std::uint64_t result, LabMeasures::HeatKind kind,
                        const LabMeasures::ButteraugliMapOf& butteraugli) {
    // A newer result asks for its own map once it is done; a newer map request
    // replaces this one.
    const auto superseded = [this, mapRequest, result] {
        return mapRequest != m_mapLatest.load() || result != m_latest.load() ||
               mapRequest <= m_mapsDroppedThrough.load();
    };
    if (!m_session || superseded()) return;
    Map map;
    map.request = mapRequest;
    map.result = result;
    map.kind = kind;
    const PixelBuffer& shown = Result();
    try {
        // A map superseded while it is made stops between the metric's bands.
        map.status = LabMeasures::HeatValues(m_session->Original(), shown, kind, m_session->Threads(), butteraugli,
                                             &map.values, MetricCancel(superseded));
        if (map.status.Ok() && map.values.size() == static_cast<std::size_t>(shown.width) * shown.height) {
            map.picture = Bitmap::Create(shown.width, shown.height);
            if (!map.picture) throw std::bad_alloc();
            HeatMap::Draw(map.values, LabMeasures::ScaleOf(kind), map.picture->Pixels());
        } else if (map.status.Ok()) {
            map.status = Status::Error(tr("no value for every pixel").toStdString());
        }
    } catch (const MetricCancelled&) {
        return;
    } catch (const std::bad_alloc&) {
        map.status = Status::Error(tr("not enough memory").toStdString());
    }
    if (!map.picture) map.values.clear();
    // A request that came while the map was made wants another.
    if (superseded()) return;
    {
        const std::lock_guard<std::mutex> lock(m_mapLock);
        m_map = std::move(map);
    }
    emit mapReady(mapRequest);
}
