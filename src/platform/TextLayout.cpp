#include "platform/TextLayout.h"

namespace gira {

namespace {
void wrapParagraph(std::string_view para, float maxWidth,
                   const std::function<float(std::string_view)>& width,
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
        if (line.empty()) {
            line = std::string(word);
        } else {
            std::string candidate = line + " " + std::string(word);
            if (width(candidate) <= maxWidth) {
                line = std::move(candidate);
            } else {
                out.push_back(std::move(line));
                line = std::string(word);
            }
        }
        pos = end + 1;
    }
    out.push_back(std::move(line));
}
}  // namespace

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
