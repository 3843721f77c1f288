#pragma once

#include <string>

namespace brv {

// What an operation a face called came to: done, or refused with the words to show the player (a
// refused operation changed nothing). Every face shows the same words.
struct Outcome {
    std::string refusal;  // empty: done
    bool done() const { return refusal.empty(); }
};

}  // namespace brv
