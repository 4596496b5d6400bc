#include "quiz/AnswerButton.h"

#include "engine/Control.h"

namespace gira {

void makeAnswerButton(Clip& panel, const std::function<void()>& success,
                      const std::function<void()>& noSuccess) {
    panel.setScript(static_cast<int>(AnswerState::Right), [&panel, success] {
        panel.stop();
        if (auto* b = panel.findAs<Button>("bOK")) b->onTap.bind("success", success);
    });
    panel.setScript(static_cast<int>(AnswerState::Wrong), [&panel, noSuccess] {
        panel.stop();
        if (auto* b = panel.findAs<Button>("bKO")) b->onTap.bind("noSuccess", noSuccess);
    });
}

void setAnswerState(Clip& panel, AnswerState state) {
    panel.gotoAndStop(static_cast<int>(state));
}

}  // namespace gira
