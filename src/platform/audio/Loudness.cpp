#include "platform/audio/Loudness.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gira {

namespace {

constexpr double kAbsoluteGate = -70.0;
constexpr double kRelativeGate = -10.0;
constexpr int kStepsPerBlock = 4;       // 400 ms in 100 ms steps
constexpr int kStepsPerShortTerm = 30;  // 3 s

}  // namespace

double loudnessOf(double meanSquare) {
    return meanSquare > 0 ? -0.691 + 10.0 * std::log10(meanSquare) : -200.0;
}

std::array<Biquad, 2> kWeighting(double sampleRate) {
    // The analog prototypes behind the standard's 48 kHz coefficients, mapped to this rate by
    // the bilinear transform.
    const double pi = std::numbers::pi;
    std::array<Biquad, 2> stages{};
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(pi * f0 / sampleRate);
        const double vh = std::pow(10.0, gainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        stages[0] = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                     (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                     (1.0 - k / q + k * k) / a0};
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(pi * f0 / sampleRate);
        const double a0 = 1.0 + k / q + k * k;
        stages[1] = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
    return stages;
}

LoudnessMeter::LoudnessMeter(double sampleRate)
    : rate_(sampleRate), stepFrames_(static_cast<std::int64_t>(std::lround(sampleRate / 10))) {}

void LoudnessMeter::measure(const std::vector<std::int16_t>& pcm) {
    const std::array<Biquad, 2> k = kWeighting(rate_);
    // Per channel and stage: the last two inputs and outputs.
    struct State {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    std::array<std::array<State, 2>, 2> state{};
    steps_.clear();
    double stepSum = 0;
    std::int64_t inStep = 0;
    int peak = 0;
    const std::size_t frames = pcm.size() / 2;
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < 2; ++c) {
            const int raw = pcm[2 * f + c];
            peak = std::max(peak, std::abs(raw));
            double x = raw / 32768.0;
            for (std::size_t s = 0; s < 2; ++s) {
                State& st = state[c][s];
                const Biquad& q = k[s];
                const double y =
                    q.b0 * x + q.b1 * st.x1 + q.b2 * st.x2 - q.a1 * st.y1 - q.a2 * st.y2;
                st.x2 = st.x1;
                st.x1 = x;
                st.y2 = st.y1;
                st.y1 = y;
                x = y;
            }
            stepSum += x * x;
        }
        if (++inStep == stepFrames_) {
            steps_.push_back(stepSum);
            stepSum = 0;
            inStep = 0;
        }
    }
    peakDb_ = peak > 0 ? 20.0 * std::log10(peak / 32768.0) : -200.0;
}

std::optional<double> LoudnessMeter::integrated() const {
    std::vector<double> blocks;  // mean squares of the 400 ms blocks, 75 % overlapping
    for (std::size_t i = 0; i + kStepsPerBlock <= steps_.size(); ++i) {
        double sum = 0;
        for (int s = 0; s < kStepsPerBlock; ++s) sum += steps_[i + static_cast<std::size_t>(s)];
        blocks.push_back(sum / static_cast<double>(kStepsPerBlock * stepFrames_));
    }
    auto gatedMean = [&](double gate) -> std::optional<double> {
        double sum = 0;
        int n = 0;
        for (double z : blocks) {
            if (loudnessOf(z) > gate) {
                sum += z;
                ++n;
            }
        }
        if (n == 0) return std::nullopt;
        return sum / n;
    };
    const auto ungated = gatedMean(kAbsoluteGate);
    if (!ungated) return std::nullopt;
    const auto gated = gatedMean(std::max(kAbsoluteGate, loudnessOf(*ungated) + kRelativeGate));
    if (!gated) return std::nullopt;
    return loudnessOf(*gated);
}

std::optional<double> LoudnessMeter::span(double fromSeconds, double toSeconds) const {
    const auto first =
        static_cast<std::int64_t>(std::max(0.0, std::floor(fromSeconds * 10 + 1e-9)));
    const auto last = std::min(static_cast<std::int64_t>(steps_.size()),
                               static_cast<std::int64_t>(std::ceil(toSeconds * 10 - 1e-9)));
    if (last <= first) return std::nullopt;
    double sum = 0;
    for (std::int64_t i = first; i < last; ++i) sum += steps_[static_cast<std::size_t>(i)];
    const double meanSquare = sum / static_cast<double>((last - first) * stepFrames_);
    if (meanSquare <= 0) return std::nullopt;
    return loudnessOf(meanSquare);
}

std::optional<double> LoudnessMeter::window(double atSeconds, double seconds) const {
    return span(atSeconds - seconds, atSeconds);
}

std::optional<double> LoudnessMeter::maxShortTerm() const {
    std::optional<double> best;
    for (std::size_t end = kStepsPerShortTerm; end <= steps_.size(); ++end) {
        const auto l = span(static_cast<double>(end - kStepsPerShortTerm) / 10.0,
                            static_cast<double>(end) / 10.0);
        if (l && (!best || *l > *best)) best = l;
    }
    return best;
}

}  // namespace gira
