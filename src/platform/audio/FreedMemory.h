// Keeping the audio's large, short-lived blocks (a synth's soundfont, song samples) out of the
// resident size once they are freed.
#pragma once

namespace gira {

// Called once at start, before any thread. glibc gives threads that allocate arenas of their
// own (up to eight per core) and keeps what is freed in them; each song's worker thread would
// leave a synth's worth behind (about 12 MB a level played). It also serves large blocks from
// the arenas, not mapped, once the first large block was freed. Two arenas, and blocks of
// 128 KiB and more always mapped and unmapped when freed.
void returnLargeBlocksPromptly();

// Hands free heap pages back to the system; called after such a block was freed.
void returnFreedMemory();

}  // namespace gira
