#pragma once

// Sub-commands of vltool. Each gets the arguments after "vltool": argv[0] is the sub-command's
// own name, argv[1..argc-1] its arguments. Each returns the process exit code: 0 success,
// 1 failure while working, 2 bad usage; errors go to standard error as "vltool NAME: ...".

#include <string>
#include <string_view>
#include <vector>

int RunXml2Lbm(int argc, char** argv);
int RunLbm2Xml(int argc, char** argv);
int RunCheck(int argc, char** argv);
int RunGrp(int argc, char** argv);
int RunGenSound(int argc, char** argv);
int RunGenFont(int argc, char** argv);
int RunGenMesh(int argc, char** argv);
int RunGenVideo(int argc, char** argv);
int RunIcon(int argc, char** argv);
int RunGenMenu(int argc, char** argv);
int RunGenShop(int argc, char** argv);

// Engine path (Z:\...) of a path given on the command line, absolute or relative to the
// current folder.
[[nodiscard]] std::string HostToEnginePath(std::string_view hostPath);

// The intro clip's sound, `seconds` long, mono at the rate it returns in `rate`; the same
// synthesis as the game's other sounds.
[[nodiscard]] std::vector<float> SynthesiseIntroSound(double seconds, int& rate);
