#include "engine/Timer.h"

namespace gira {

void Timer::start() {
    if (running()) return;
    if (repeatCount_ > 0 && count_ >= repeatCount_) count_ = 0;
    nextAt_ = scheduler_.now() + period_;
    pending_ = scheduler_.post(nextAt_, [this] { fire(); });
}

void Timer::stop() {
    if (pending_ != 0) scheduler_.cancel(pending_);
    pending_ = 0;
}

void Timer::fire() {
    pending_ = 0;
    ++count_;
    const bool last = repeatCount_ > 0 && count_ >= repeatCount_;
    if (!last) {
        // Next tick on the original phase, queued before the handlers run so that a handler
        // that stops the timer cancels it.
        nextAt_ += period_;
        pending_ = scheduler_.post(nextAt_, [this] { fire(); });
    }
    onTick.emit();
    if (last) onEnd.emit();
}

}  // namespace gira
