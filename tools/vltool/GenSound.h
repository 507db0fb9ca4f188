#pragma once

// vltool gensound OUTDIR: synthesises the game's sound effects (OUTDIR/Sound/*.wav, 16-bit mono
// 22050 Hz) and its music loops (OUTDIR/Music/action_world1..5.ogg and pad_world1..5.ogg, OGG
// Vorbis stereo 22050 Hz). Everything is procedural: every run synthesises the same sounds.
int RunGenSound(int argc, char** argv);
