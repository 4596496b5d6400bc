#include "platform/sdl/SdlFonts.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>

namespace gira {

namespace {
std::string firstExisting(std::initializer_list<const char*> candidates) {
    std::error_code ec;
    for (const char* c : candidates) {
        if (std::filesystem::is_regular_file(c, ec)) return c;
    }
    return {};
}
}  // namespace

char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += extra + 1;
    return cp;
}

SdlFonts::SdlFonts() {
    if (TTF_WasInit() == 0) {
        if (TTF_Init() != 0) return;
        ownsTtf_ = true;
    }
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const char* dejavuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    const char* dejavuCondBold = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
    files_[int(Font::Display)] = firstExisting(
        {"/usr/share/fonts/opentype/bebas-neue/BebasNeue-Bold.otf", dejavuCondBold, dejavuBold});
    files_[int(Font::Body)] =
        firstExisting({"/usr/share/fonts/truetype/lato/Lato-Medium.ttf",
                       "/usr/share/fonts/truetype/lato/Lato-Regular.ttf", dejavu});
    files_[int(Font::BodyBold)] =
        firstExisting({"/usr/share/fonts/truetype/lato/Lato-Black.ttf",
                       "/usr/share/fonts/truetype/lato/Lato-Bold.ttf", dejavuBold});
    fallback_[int(Font::Display)] = firstExisting({dejavuCondBold, dejavuBold, dejavu});
    fallback_[int(Font::Body)] = firstExisting({dejavu});
    fallback_[int(Font::BodyBold)] = firstExisting({dejavuBold, dejavu});
    for (int f = 0; f < 3; ++f) {
        if (files_[f].empty()) files_[f] = fallback_[f];
    }
    ok_ = open(files_[int(Font::Body)], 16) != nullptr;
}

SdlFonts::~SdlFonts() {
    for (auto& [key, font] : open_) {
        if (font != nullptr) TTF_CloseFont(font);
    }
    if (ownsTtf_) TTF_Quit();
}

const std::string& SdlFonts::fileOf(Font font) const {
    return files_[int(font)];
}

TTF_Font* SdlFonts::open(const std::string& file, int pixelSize) {
    if (file.empty()) return nullptr;
    auto key = std::make_pair(file, pixelSize);
    auto it = open_.find(key);
    if (it != open_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(file.c_str(), pixelSize);
    if (font != nullptr) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    open_[key] = font;
    return font;
}

bool SdlFonts::covers(TTF_Font* font, std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, i);
        if (cp < 0x80) continue;  // every face has ASCII
        if (TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp)) == 0) return false;
    }
    return true;
}

TTF_Font* SdlFonts::fontFor(Font font, int pixelSize, std::string_view utf8) {
    pixelSize = std::max(1, pixelSize);
    TTF_Font* face = open(files_[int(font)], pixelSize);
    if (face != nullptr && covers(face, utf8)) return face;
    TTF_Font* fb = open(fallback_[int(font)], pixelSize);
    return fb != nullptr ? fb : face;
}

}  // namespace gira
