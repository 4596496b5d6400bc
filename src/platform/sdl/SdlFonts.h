// The game's three faces opened with SDL2_ttf at any pixel size: a condensed display face for
// titles and captions (Bebas Neue), a clean sans for body text and figures (Lato), with DejaVu as
// the fallback for a missing file and for any text holding a glyph the chosen face lacks.
#pragma once

#include <SDL_ttf.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Canvas.h"

namespace gira {

class SdlFonts {
  public:
    SdlFonts();
    ~SdlFonts();
    SdlFonts(const SdlFonts&) = delete;
    SdlFonts& operator=(const SdlFonts&) = delete;

    // False when not even the fallback could be opened (no text can be drawn).
    bool ok() const { return ok_; }
    // The font to draw `utf8` with at a pixel size: the face's own, or the fallback when the
    // face lacks one of its glyphs. Null only when nothing could be opened.
    TTF_Font* fontFor(Font font, int pixelSize, std::string_view utf8);
    // The file each face was opened from (for the log).
    const std::string& fileOf(Font font) const;

  private:
    TTF_Font* open(const std::string& file, int pixelSize);
    static bool covers(TTF_Font* font, std::string_view utf8);

    bool ok_ = false;
    bool ownsTtf_ = false;
    std::string files_[3];
    std::string fallback_[3];
    std::map<std::pair<std::string, int>, TTF_Font*> open_;
};

// Next code point of a UTF-8 text (invalid bytes come back as U+FFFD, one byte each).
char32_t nextCodePoint(std::string_view s, std::size_t& i);

}  // namespace gira
