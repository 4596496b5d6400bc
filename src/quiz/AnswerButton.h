// An answer's tap target: a panel whose state is its frame. State 1 (right) holds the button
// `bOK`, whose tap runs `success`; state 2 (wrong) holds `bKO`, whose tap runs `noSuccess`. Each
// state binds its button when entered, so the state alone decides what a tap reports.
#pragma once

#include <functional>

namespace gira {

class Clip;

enum class AnswerState { Right = 1, Wrong = 2 };

// Gives a laid-out panel (frames 1 and 2 holding `bOK` and `bKO`) its two states.
void makeAnswerButton(Clip& panel, const std::function<void()>& success,
                      const std::function<void()>& noSuccess);
void setAnswerState(Clip& panel, AnswerState state);

}  // namespace gira
