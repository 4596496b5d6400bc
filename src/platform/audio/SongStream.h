// A song rendered a little ahead of where it is played instead of whole: a worker thread keeps a
// ring of a few seconds of samples filled past the reader's position, so a song costs the ring
// and one synth while it plays, not its whole length in samples. The reader (the audio callback)
// never waits: what is not rendered yet reads as missing, and the caller decides what that means
// for its clock. Positions count frames from the song's start; a looping song's positions go on
// past its end and sound the song again from its top.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/MusicScore.h"
#include "platform/audio/SongMixer.h"

namespace gira {

class SynthRenderer;

class SongStream final : public SongSource {
  public:
    // Frames the ring holds ahead of the reader (about three seconds).
    static constexpr std::int64_t kChunkFrames = 4096;
    static constexpr std::int64_t kRingChunks = 32;

    // The worker starts at once and fills the ring from the song's start, then waits until the
    // song is played (see rewind()).
    SongStream(std::string soundfontPath, MusicScore score, std::int64_t ringChunks = kRingChunks);
    ~SongStream() override;  // stops the worker
    SongStream(const SongStream&) = delete;
    SongStream& operator=(const SongStream&) = delete;

    const MusicScore& score() const { return score_; }
    std::int64_t totalFrames() const override { return totalFrames_; }
    std::int64_t capacityFrames() const { return capacity_; }

    // The reader's side (one reader; it must not run during rewind() or park()). Copies the
    // frames from `from` on that are rendered, at most `frames`, into `out` (two samples a
    // frame) and returns how many; the ring may then drop everything before `from` plus that.
    // A song that does not loop ends at totalFrames(); a failed render reads as silence.
    std::int64_t read(std::int64_t from, float* out, std::int64_t frames) override;

    // The game's side, called while no read() runs (the caller holds the device lock). Plays
    // from the start again, looping at the end or not: instant while the ring still holds the
    // start, else the reader finds nothing until the worker has rendered it again.
    void rewind(bool loop);
    // The song stops being played: the worker renders nothing more until the next rewind(), and
    // frees its synth once the ring no longer holds the song's start.
    void park();

    // Waits (at most `timeoutMs`) until the worker has rendered all it may for now: the ring
    // full ahead of the reader, the song's end, a waiting song's first fill, or a failure. For
    // tests and tools.
    bool waitUntilCaughtUp(int timeoutMs) const;

  private:
    void work();
    // Brings the synth to position `position` of the song (a fresh one when it is behind or
    // past it), rendering and dropping what lies before.
    bool seek(std::int64_t position);
    std::int64_t songFrameOf(std::int64_t position) const;
    bool fitsRing() const { return totalFrames_ <= capacity_; }

    MusicScore score_;
    std::string soundfontPath_;
    std::int64_t totalFrames_;
    std::int64_t capacity_;
    std::vector<std::int16_t> ring_;

    // Written by the worker under mutex_, read by the reader without it.
    std::atomic<std::int64_t> written_{0};  // rendered positions: [0, written_)
    std::atomic<bool> failed_{false};       // the synth could not start: silence
    // Written by the reader, read by the worker.
    std::atomic<std::int64_t> read_{0};    // the reader is done with everything before
    std::atomic<std::uint64_t> reads_{0};  // read() calls so far

    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
    std::uint64_t epoch_ = 0;    // counts rewinds that dropped the ring
    std::int64_t frontier_ = 0;  // the end of the block the worker renders or rendered last
    // reads_ as the worker last found nothing to do; a rewind or park makes it stale (-1).
    std::int64_t idleAfter_ = -1;
    bool loop_ = false;
    bool parked_ = true;
    bool stop_ = false;

    // The worker's own.
    std::unique_ptr<SynthRenderer> synth_;
    std::int64_t synthAt_ = -1;  // the position the synth renders next; -1: none
    std::vector<std::int16_t> scratch_;
    std::thread worker_;
};

}  // namespace gira
