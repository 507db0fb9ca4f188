#pragma once

// Sub-commands of vltool. Each gets the arguments after "vltool": argv[0] is the sub-command's
// own name, argv[1..argc-1] its arguments. Each returns the process exit code: 0 success,
// 1 failure while working, 2 bad usage; errors go to standard error as "vltool NAME: ...".

#include <string>
#include <string_view>

int RunXml2Lbm(int argc, char** argv);
int RunLbm2Xml(int argc, char** argv);
int RunGrp(int argc, char** argv);
int RunGenSound(int argc, char** argv);
int RunGenFont(int argc, char** argv);
int RunGenMesh(int argc, char** argv);

// Engine path (Z:\...) of a path given on the command line, absolute or relative to the
// current folder.
[[nodiscard]] std::string HostToEnginePath(std::string_view hostPath);
