// A guest's career on one device, for the record's crash tests: a first launch, four levels, a
// guitar and a quiz; then a second run's account login. Each step is one player action.
#pragma once

#include <functional>
#include <string>

#include "platform/KeyValueRecord.h"

namespace gira::testing {

// Steps in the career, each one player action.
constexpr int kCareerSteps = 9;

// Every key of the record, as stored.
std::string recordState(const KeyValueRecord& record);

// Plays the career on `record`, calling `stepDone(n)` once step n (1..kCareerSteps) is done.
void guestCareer(KeyValueRecord& record, const std::function<void(int)>& stepDone);

}  // namespace gira::testing
