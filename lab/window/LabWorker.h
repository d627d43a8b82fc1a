#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Bitmap.h"
#include "lab/LabStep.h"
#include "lab/ReferenceCodec.h"
#include "lab/session/LabMeasures.h"
#include "lab/session/RegionCoding.h"
#include "lab/session/StepHistory.h"

class LabSession;
class QThread;

// Runs the session's steps and the live result on one thread of its own, so the
// window never waits for a codec. Requests are numbered; a newer one cancels the
// live result of older ones between pieces, and their metrics and maps between the
// metric passes' bands (session changes always run, in order).
// The window reads the session and the result only after the signal for its request,
// and never while a session change is queued.
class LabWorker : public QObject {
    Q_OBJECT
public:
    enum class Change { None, Apply, Undo, Redo, BackToOriginal };

    LabWorker();
    ~LabWorker() override;

    // Takes a new session and its result picture (the worker must be idle: see
    // WaitIdle). Either may be null to drop the picture.
    void SetSession(std::unique_ptr<LabSession> session);
    const LabSession* Session() const { return m_session.get(); }
    // The live result; the picture as loaded until the worker first writes one (so a
    // picture just opened is painted before its result picture is filled).
    const PixelBuffer& Result() const;
    bool HasSession() const { return m_session != nullptr; }

    // Queues a change of the session (Apply runs `trial`), then the live result: the
    // current picture with `trial` when given, else the current picture itself. Returns
    // the request's number.
    std::uint64_t Post(Change change, std::optional<LabStep> trial, RegionCoding::Rect visible);
    // Queues the live result of a reference codec (by its ReferenceCodecs name) at a
    // quality: the picture as loaded, whole, through the codec's file and back, with
    // its numbers (ReferenceResult), whatever steps are in force. It cannot be cut
    // short inside the library: a newer request drops it unshown once it is done.
    // Returns the request's number.
    std::uint64_t PostReference(const std::string& codec, std::int32_t quality);
    // Stops the live result at the next piece; the result stays partly done. A session
    // change queued before it stops too, and leaves the session, its steps and the
    // result as they were (see changeCancelled).
    void Cancel();
    // Blocks until every queued request has run (Cancel first to cut it short).
    void WaitIdle();

    // A picture of the session's size shown as the result in place of the session's
    // own (another decoder's output, say), from the next request posted on: a request
    // without a trial step copies it into the result and measures it as it measures
    // the session's picture, maps and all. Null goes back to the session's own.
    void SetOutsideResult(std::shared_ptr<const Bitmap> picture);

    // The metrics taken beyond the always-taken ones, from the next request on (after
    // the numbers and the coded size, in a numbersReady of their own).
    void SetMetricChoice(const MetricChoice& choice);

    std::uint64_t Latest() const { return m_latest.load(); }

    // A metric's map of the live result, in false colour, with its values (one a pixel,
    // top row first); `status` says why there is none.
    struct Map {
        std::uint64_t request = 0;  // the map request (RequestMap)
        std::uint64_t result = 0;   // the result request it is the map of
        LabMeasures::HeatKind kind = LabMeasures::HeatKind::Butteraugli;
        Status status;
        std::vector<float> values;
        std::unique_ptr<Bitmap> picture;
    };
    // Queues the map of the live result as the requests queued so far leave it, after
    // them; returns the map request's number (mapReady). A newer map request, or a
    // newer Post, supersedes it: a superseded map is not made, or is dropped when made.
    std::uint64_t RequestMap(LabMeasures::HeatKind kind, LabMeasures::ButteraugliMapOf butteraugli);
    // The map of `request` once mapReady said so, taken out of the worker; none when a
    // newer map came or it was taken already.
    std::optional<Map> TakeMap(std::uint64_t request);
    // Drops the maps asked for so far, unmade and unreported (a new picture comes).
    void DropMaps();
    // The numbers of the last result that got them (see numbersReady).
    LabMeasures::Numbers Numbers() const;

    // The session's history as the changes queued so far will leave it: moved at each
    // Post, and the session's own again once no change is left queued (a change that
    // was cancelled or failed leaves the session's as it was). Safe to read at any time
    // on the thread that posts.
    StepHistory History() const;

signals:
    void sessionChanged(quint64 request);
    void visibleReady(quint64 request);
    // Of a session change as it runs, then of the live result.
    void progress(quint64 request, double fraction);
    // The request's session change was cancelled: the session and the result picture
    // are as they were before it (sessionChanged came first, with the steps in force).
    void changeCancelled(quint64 request);
    // The whole result is done; `complete` is false when it was cancelled.
    void resultReady(quint64 request, bool complete);
    void failed(quint64 request, QString reason);
    // The last queued change is done and the session's history is not the one its
    // changes were expected to leave: one of them was cancelled or failed. Comes before
    // that change's sessionChanged.
    void historyCorrected(quint64 request);
    // The numbers of a whole result are ready (after resultReady); a live step's
    // coded file size comes after them, in a second numbersReady, and the metrics of
    // the choice (SetMetricChoice) after that, in another.
    void numbersReady(quint64 request);
    // The map of the map request is ready (TakeMap), or failed with the reason in it.
    // Never comes for a superseded request.
    void mapReady(quint64 mapRequest);
    // The request is done with, whether it ran, was cancelled or was overtaken.
    void finished(quint64 request);

private:
    void Process(std::uint64_t request, Change change, std::optional<LabStep> trial, RegionCoding::Rect visible);
    void ProcessReference(std::uint64_t request, const std::string& name, std::int32_t quality);
    // A queued change is done (run, cancelled or failed).
    void SettleChange(std::uint64_t request);
    // The live step's coded file size into the numbers, unless a newer request came.
    void MeasureCoded(std::uint64_t request, const LabStep& step);
    // `numbers` as the ones shown, with the metrics chosen now as being measured; that
    // choice, for measuring them next.
    MetricChoice StoreNumbers(LabMeasures::Numbers numbers);
    // The numbers of a step just applied (its rate and their detail) for the result of
    // `history`'s steps in force, and those of the result of the steps in force now.
    void Remember(const StepHistory& history, const LabMeasures::Numbers& numbers);
    const LabMeasures::Numbers* Remembered(const StepHistory& history) const;
    // The metrics of `choice` into the numbers, unless a newer request came.
    void MeasureChosen(std::uint64_t request, const MetricChoice& choice);

    void MakeMap(std::uint64_t mapRequest, std::uint64_t result, LabMeasures::HeatKind kind,
                 const LabMeasures::ButteraugliMapOf& butteraugli);

    QThread* m_thread;
    // The outside picture (SetOutsideResult), read and set on the worker's thread only.
    std::shared_ptr<const Bitmap> m_outside;
    std::unique_ptr<LabSession> m_session;
    std::unique_ptr<Bitmap> m_result;
    // A reference codec's decoded picture, copied to m_result only while its request is
    // the latest; and the codecs made so far, by name (made and used on the worker).
    std::unique_ptr<Bitmap> m_referenceDecoded;
    std::map<std::string, std::unique_ptr<ReferenceCodec>> m_references;
    // The wavelet rate estimates of the session's planes at every threshold, made for
    // the first wavelet step tried and dropped with any change of the session.
    std::unique_ptr<WaveletRates> m_waveletRates;
    // The numbers of each step applied, by the steps in force after it (read on the
    // worker only, and by SetSession while it is idle).
    std::vector<std::pair<std::vector<LabStep>, LabMeasures::Numbers>> m_applied;
    std::atomic<std::uint64_t> m_latest{0};
    std::atomic<bool> m_cancel{false};
    // Session changes of requests up to this number are cancelled.
    std::atomic<std::uint64_t> m_changesCancelledThrough{0};
    std::atomic<bool> m_resultFilled{false};
    mutable std::mutex m_numbersLock;
    LabMeasures::Numbers m_numbers;
    // The session's history when m_numbers were measured (read on the worker only).
    StepHistory m_numbersHistory;
    // Under m_numbersLock: the history as queued, and how many changes are queued.
    StepHistory m_history;
    int m_changesQueued = 0;
    MetricChoice m_choice;  // under m_numbersLock
    std::atomic<std::uint64_t> m_mapLatest{0};
    // Map requests up to this number are dropped (DropMaps).
    std::atomic<std::uint64_t> m_mapsDroppedThrough{0};
    std::mutex m_mapLock;
    std::optional<Map> m_map;  // under m_mapLock: the last map made, until taken
};
