// vltool: the content tool. One program, one sub-command per job.

#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "platform/FileSystem.h"

namespace {

// name is matched exactly against the first argument. usage is shown both in the full list and in
// the command's own help, and may hold embedded line breaks already indented to line up. run
// receives the arguments starting at the command name.
struct tCommand {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

// A new sub-command is one line here (and its Run function declared in Commands.h).
constexpr tCommand kCommands[] = {
    {"grp",
     "grp pack DIR OUT.grp          pack a folder tree into a group file\n"
     "  grp list FILE.grp             list the entries of a group file\n"
     "  grp unpack FILE.grp DIR       extract a group file into DIR",
     RunGrp},
    {"check",
     "check CONTENTDIR [GENDIR]...   lint the content: every reference leads somewhere, catalogues,\n"
     "                                levels, weapons and menus hold together; one line per problem",
     RunCheck},
    {"xml2lbm", "xml2lbm IN.xml [OUT.lbm]      text XML to the binary form (OUT: IN ending in lbm)",
     RunXml2Lbm},
    {"lbm2xml", "lbm2xml IN.lbm [OUT.xml]      binary form to text XML (OUT: IN ending in xml)", RunLbm2Xml},
    {"gensound", "gensound OUTDIR               synthesise the sound effects and music into OUTDIR", RunGenSound},
    {"fontgen", "fontgen FONT.ttf PIXELS OUT.xml|OUT.lbm [WIDTH] [--ship L]  render a TrueType font into a glyph image + font file (L drawn as a ship)",
     RunGenFont},
    {"genmesh", "genmesh OUTDIR                write the simple models (.x) and their textures into OUTDIR/Models", RunGenMesh},
    {"genvideo", "genvideo OUT.ogv              render and encode the intro clip (Theora pictures, Vorbis sound)",
     RunGenVideo},
    {"icon",
     "icon GAMEDIR FILE.xml SIZE OUT.png [SIZE OUT.png]...  render an entity (with its parts) or a model\n"
     "                                of the game folder as square PNG icons on a transparent background",
     RunIcon},
    {"genmenu", "genmenu OUTDIR                write the menus' flat square (.x) and textures into OUTDIR/Models", RunGenMenu},
    {"genshop", "genshop OUTDIR                write the HUD's and the shop's textures into OUTDIR/Models", RunGenShop},
};

void PrintUsage(FILE* out) {
    std::fprintf(out, "Usage: vltool COMMAND [ARGUMENTS]\n\nCommands:\n");
    // Each usage is indented two spaces; multi-line usages carry their own indentation after each
    // line break.
    for (const tCommand& command : kCommands)
        std::fprintf(out, "  %s\n", command.usage);
    std::fprintf(out, "\n  vltool COMMAND --help     help for one command\n");
}

bool IsHelp(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

} // namespace

std::string HostToEnginePath(std::string_view hostPath) {
    // Paths starting with '/' are absolute and go through FileSystem::FromHostPath. Others are
    // appended to the current folder with every '/' turned into a backslash, so "data/a.xml"
    // becomes the current folder, a backslash, then "data", a backslash and "a.xml".
    if (!hostPath.empty() && hostPath.front() == '/')
        return FileSystem::FromHostPath(hostPath);
    std::string path = FileSystem::GetCurrentFolder();
    path += '\\';
    for (char c : hostPath)
        path += c == '/' ? '\\' : c;
    return path;
}

int main(int argc, char** argv) {
    // With no arguments, the usage goes to stderr with exit code 2. An explicit help request
    // prints it on stdout and exits 0.
    if (argc < 2 || IsHelp(argv[1])) {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const tCommand& command : kCommands) {
        if (std::strcmp(argv[1], command.name) != 0)
            continue;
        // A help flag anywhere after the command name shows that command's usage and exits 0
        // without running it.
        for (int i = 2; i < argc; ++i) {
            if (IsHelp(argv[i])) {
                std::printf("Usage: vltool %s\n", command.usage);
                return 0;
            }
        }
        // Dropping argv[0] makes the command name the sub-command's argv[0], which ParseArguments,
        // for one, prints in its messages.
        return command.run(argc - 1, argv + 1);
    }
    // Commands are searched in table order and the first exact match runs; reaching this point
    // means none matched.
    std::fprintf(stderr, "vltool: unknown command \"%s\"\n\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
