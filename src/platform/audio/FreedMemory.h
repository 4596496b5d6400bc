// Keeping the audio's large, short-lived blocks (a synth's soundfont, song samples) out of the
// resident size once they are freed.
#pragma once

namespace gira {

// Hands free heap pages back to the system; called after such a block was freed. glibc keeps
// freed blocks in its arenas (and, after the first large free, serves the next large blocks from
// them too), so without it every synth closed would stay in the resident size.
void returnFreedMemory();

}  // namespace gira
