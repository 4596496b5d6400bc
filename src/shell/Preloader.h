// The app's content, loaded piece by piece while the preload screen shows its progress.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gira {

class Preloader {
  public:
    // A piece of content of `bytes` bytes; `load` does the work (false: it failed, which is
    // logged by the piece itself; the piece still counts as done so start-up goes on).
    void add(std::string name, std::uint64_t bytes, std::function<bool()> load) {
        total_ += bytes;
        pieces_.push_back({std::move(name), bytes, std::move(load)});
    }
    // Loads the next piece; false when nothing was left.
    bool step() {
        if (next_ >= pieces_.size()) return false;
        auto& piece = pieces_[next_++];
        if (piece.load) piece.load();
        loaded_ += piece.bytes;
        return true;
    }
    std::uint64_t loaded() const { return loaded_; }
    std::uint64_t total() const { return total_; }
    double fraction() const { return total_ == 0 ? 1.0 : double(loaded_) / double(total_); }
    bool done() const { return next_ >= pieces_.size(); }  // every piece's bytes are counted

  private:
    struct Piece {
        std::string name;
        std::uint64_t bytes;
        std::function<bool()> load;
    };
    std::vector<Piece> pieces_;
    std::size_t next_ = 0;
    std::uint64_t loaded_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace gira
