#pragma once

// A player's replay file ("<player>_<date>-<time>_<score>.vlr" in the per-user folder's
// "Replays"): a text head that says what makes the run reproducible and what the menu lists,
// then the saved game it started from (binary data form, none for a new game) and the input of
// every frame step (input/ReplayInput.h).
//
//   VLREPLAY1
//   version=0.1.0            the game's version
//   content=0123456789abcdef the content pack's checksum (group file and loose scripts)
//   player=Name              difficulty=1   seed=12345   fastforward=0
//   world=2  episode=4       reached; world 6 for a finished game
//   score=4200               date=2026-12-13 18:42:05  end=game over | finished
//   steps=5400  saved=0      frame steps recorded; bytes of the saved game
//   input=81234              bytes of the input before it was deflated
//   (an empty line, then the saved game's bytes, then the input, deflated with zlib)

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct tReplayHead {
    std::string path; // the file, engine form (set when listed or read)
    std::string version;
    std::string content;
    std::string player;
    int difficulty = 0;
    uint32_t seed = 0;
    bool fastForward = false;
    int world = 1;
    int episode = 1;
    int32_t score = 0;
    std::string date;
    bool finished = false;
    int64_t steps = 0;
    uint64_t savedBytes = 0;
    uint64_t inputBytes = 0;
};

namespace ReplayFile {

inline constexpr const char* kExtension = ".vlr";

// "<per-user folder>\Replays" (engine form, no trailing backslash).
[[nodiscard]] std::string GetFolder();
// The checksum of the content this game plays with: the group file and every loose script, as
// 16 hex digits. Reads them all: keep the result.
[[nodiscard]] std::string ComputeContentChecksum();

// The whole file; `input` is deflated into it.
[[nodiscard]] std::vector<uint8_t> Compose(const tReplayHead& head, const std::vector<uint8_t>& savedGame,
                                           const std::vector<uint8_t>& input);
// The head of a file's first `size` bytes (of `fileSize`, 0 for just those) and where its body
// starts; false when they are no replay or the head is damaged (a field missing or out of
// range, a saved game longer than the file).
[[nodiscard]] bool ParseHead(const uint8_t* data, size_t size, tReplayHead& head, size_t& bodyOffset,
                             uint64_t fileSize = 0);
// The input of a whole file whose head was parsed; false when it does not inflate to the size
// the head gives.
[[nodiscard]] bool ReadInput(const std::vector<uint8_t>& file, const tReplayHead& head, size_t bodyOffset,
                             std::vector<uint8_t>& input);
// The file starts as a replay does (it may still be damaged further on).
[[nodiscard]] bool IsReplayFile(std::string_view path);
// The head of a file, reading no more of it than the head needs.
[[nodiscard]] bool ReadHead(std::string_view path, tReplayHead& head);

// The replays of the folder, newest first; unreadable files are left out.
[[nodiscard]] std::vector<tReplayHead> List();
// The file name for a run: the player (letters and digits kept), the date and the score.
[[nodiscard]] std::string MakeFileName(const std::string& player, const std::string& stamp, int32_t score);

// Whether `head` may be played by this game, whose content has `contentChecksum`: null, or the
// reason it may not, as a text to translate.
[[nodiscard]] const char* CheckPlayable(const tReplayHead& head, const std::string& contentChecksum);

// A kept entry of the high-score table, whose run is never pruned.
struct tKeptScore {
    std::string name;
    int difficulty = 0;
    int32_t score = 0;
};
// Deletes all but each player's best `perPlayer` runs, the runs of `kept` entries and the file
// `newest`. Returns how many files went.
int Prune(const std::vector<tKeptScore>& kept, std::string_view newest, size_t perPlayer = 10);

} // namespace ReplayFile
