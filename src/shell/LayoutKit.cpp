#include "shell/LayoutKit.h"

#include "shell/Texts.h"

namespace gira {

Button& button(Control& parent, std::string name, Box box, std::string look, std::string caption) {
    auto& b = parent.add(std::make_unique<Button>(std::move(name), box));
    b.look = std::move(look);
    b.caption = std::move(caption);
    return b;
}

TextField& field(Control& parent, std::string name, Box box, std::string look, bool editable) {
    auto& t = parent.add(std::make_unique<TextField>(std::move(name), box));
    t.look = std::move(look);
    t.editable = editable;
    return t;
}

Graphic& graphic(Control& parent, std::string name, Box box, std::string look,
                 std::string caption) {
    auto& g = parent.add(std::make_unique<Graphic>(std::move(name), box));
    g.look = std::move(look);
    g.caption = std::move(caption);
    return g;
}

std::string_view byLanguage(std::string_view idioma, std::string_view es, std::string_view en) {
    return idioma == "EN" ? en : es;
}

void title(Control& root, std::string_view idioma, std::string_view es, std::string_view en) {
    graphic(root, "title", kTitle, "text.title", std::string(byLanguage(idioma, es, en)));
}

void paired(Control& root, const std::string& name, Box box, std::string look, std::string es,
            std::string en) {
    button(root, name, box, look, std::move(es));
    button(root, name + "EN", box, std::move(look), std::move(en));
}

void text(Control& root, std::string name, Box box, std::string look, std::string_view idioma,
          std::string_view es, std::string_view en) {
    graphic(root, std::move(name), box, std::move(look), std::string(byLanguage(idioma, es, en)));
}

void perLanguage(Clip& panel, const std::string& name, Box box, const std::string& look,
                 std::string_view es, std::string_view en) {
    graphic(panel, name + "ES", box, look, std::string(es)).onFrames = {1};
    graphic(panel, name + "EN", box, look, std::string(en)).onFrames = {2};
}

Clip& addLanguagePanel(Control& parent, std::string name, Box box, std::string look,
                       std::string_view textES, std::string_view textEN,
                       const std::string& textLook, std::optional<Box> textBox) {
    auto& panel = parent.add(std::make_unique<Clip>(std::move(name), box, 2));
    panel.look = std::move(look);
    panel.setLabel(1, "ES");
    panel.setLabel(2, "EN");
    const Box at = textBox.value_or(box);
    graphic(panel, "ES", at, textLook, std::string(textES)).onFrames = {1};
    graphic(panel, "EN", at, textLook, std::string(textEN)).onFrames = {2};
    return panel;
}

Clip& languageGroup(Control& root, const std::string& name, std::string_view titleES,
                    std::string_view titleEN) {
    return addLanguagePanel(root, name, {0, 0, kStageWidth, kStageHeight}, "group", titleES,
                            titleEN, "text.title", kTitle);
}

void infoPage(Clip& root, std::string_view screenId) {
    const PageText t = pageText(screenId);
    addLanguagePanel(root, "info", kInfoPanel, "panel.info", t.es, t.en);
    button(root, "bVolver", kBack, "button.back");
}

}  // namespace gira
