// Loudness of interleaved stereo 16-bit audio as ITU-R BS.1770 / EBU R128 measure it: K-weighted
// mean square in 400 ms blocks (momentary), 3 s windows (short-term), and the integrated
// loudness of a whole piece with the absolute (-70 LUFS) and relative (-10 LU) gates. Figures
// are in LUFS (LU for differences); the sample peak in dBFS.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace gira {

// One biquad section, direct form (a0 = 1).
struct Biquad {
    double b0, b1, b2, a1, a2;
};

// The two K-weighting stages (the head's high shelf, then the high-pass) for a sample rate.
std::array<Biquad, 2> kWeighting(double sampleRate);

class LoudnessMeter {
  public:
    explicit LoudnessMeter(double sampleRate);

    // Measures `pcm` (interleaved stereo) from its start.
    void measure(const std::vector<std::int16_t>& pcm);

    // Integrated loudness of the whole piece; none when every block is under the absolute gate.
    std::optional<double> integrated() const;
    // Loudness of the window of `seconds` that ends at `atSeconds` (clipped to the piece): 0.4 s
    // is the momentary loudness, 3 s the short-term. None for a silent window.
    std::optional<double> window(double atSeconds, double seconds) const;
    // Loudness over [from, to) seconds, ungated.
    std::optional<double> span(double fromSeconds, double toSeconds) const;
    // The largest short-term loudness of the piece.
    std::optional<double> maxShortTerm() const;
    // The largest sample magnitude, in dBFS.
    double peakDbfs() const { return peakDb_; }

  private:
    double rate_;
    // K-weighted energy (sum over both channels of the squared samples, full scale 1) per 100 ms
    // step: blocks are sums of four steps, windows of thirty.
    std::vector<double> steps_;
    std::int64_t stepFrames_;
    double peakDb_ = -200;
};

// Loudness in LUFS of a mean square summed over channels.
double loudnessOf(double meanSquare);

}  // namespace gira
