#include "platform/TextLayout.h"

namespace gira {

namespace {
using Width = std::function<float(std::string_view)>;

// Breaks a word wider than the box between characters: full pieces go to `out`, the last one
// starts the next line.
void breakWord(std::string_view word, float maxWidth, const Width& width,
               std::vector<std::string>& out, std::string& line) {
    std::vector<std::size_t> starts = characterStarts(word);
    starts.push_back(word.size());
    std::size_t first = 0;  // index into starts
    while (first + 1 < starts.size()) {
        // The most characters from `first` that fit, at least one.
        std::size_t lo = first + 1, hi = starts.size() - 1;
        while (lo < hi) {
            const std::size_t mid = (lo + hi + 1) / 2;
            if (width(word.substr(starts[first], starts[mid] - starts[first])) <= maxWidth)
                lo = mid;
            else
                hi = mid - 1;
        }
        const std::string_view piece = word.substr(starts[first], starts[lo] - starts[first]);
        if (lo + 1 < starts.size()) {
            out.emplace_back(piece);
        } else {
            line = std::string(piece);
        }
        first = lo;
    }
}

void wrapParagraph(std::string_view para, float maxWidth, const Width& width,
                   std::vector<std::string>& out) {
    if (para.empty() || width(para) <= maxWidth) {
        out.emplace_back(para);
        return;
    }
    std::string line;
    std::size_t pos = 0;
    while (pos <= para.size()) {
        std::size_t end = para.find(' ', pos);
        if (end == std::string_view::npos) end = para.size();
        const std::string_view word = para.substr(pos, end - pos);
        if (!line.empty()) {
            std::string candidate = line + " " + std::string(word);
            if (width(candidate) <= maxWidth) {
                line = std::move(candidate);
                pos = end + 1;
                continue;
            }
            out.push_back(std::move(line));
            line.clear();
        }
        if (width(word) <= maxWidth)
            line = std::string(word);
        else
            breakWord(word, maxWidth, width, out, line);
        pos = end + 1;
    }
    out.push_back(std::move(line));
}
}  // namespace

std::vector<std::size_t> characterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    return starts;
}

std::vector<std::string> layoutLines(std::string_view text, float maxWidth,
                                     const std::function<float(std::string_view)>& width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            wrapParagraph(text.substr(start, i - start), maxWidth, width, lines);
            if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    return lines;
}

}  // namespace gira
