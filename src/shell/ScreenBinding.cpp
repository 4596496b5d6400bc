#include "shell/ScreenBinding.h"

#include <cctype>

namespace gira {

void setText(Control& root, std::string_view path, std::string text) {
    if (auto* t = root.findAs<TextField>(path)) t->text = std::move(text);
}

void setVisible(Control& root, std::string_view path, bool visible) {
    if (auto* c = root.find(path)) c->visible = visible;
}

std::string fieldText(const Control& root, std::string_view path) {
    auto* field = root.findAs<TextField>(path);
    return field != nullptr ? field->text : std::string();
}

void showLanguage(Clip& panel, std::string_view idioma) {
    panel.gotoAndStop(idioma);
}

void showLanguage(Control& root, std::string_view path, std::string_view idioma) {
    if (auto* p = root.findAs<Clip>(path)) showLanguage(*p, idioma);
}

void pairButtons(Control& root, std::string_view name, std::string_view idioma,
                 const std::string& handlerId, const std::function<void()>& handler) {
    const std::string es(name);
    const std::string en = es + "EN";
    setVisible(root, es, idioma == "ES");
    setVisible(root, en, idioma == "EN");
    bindTap(root, es, handlerId, handler);
    bindTap(root, en, handlerId, handler);
}

void bindTap(Control& root, std::string_view path, const std::string& handlerId,
             const std::function<void()>& handler) {
    if (auto* b = root.findAs<Button>(path)) b->onTap.bind(handlerId, handler);
}

std::string gotoName(std::string_view screenId) {
    std::string name = "goto" + std::string(screenId);
    if (name.size() > 4)
        name[4] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[4])));
    return name;
}

}  // namespace gira
