/*
 * Writes and reads replay files. A file is a fixed first line, key=value head lines and a blank
 * line, then the saved game's bytes unchanged, then the input compressed with zlib. Compose builds
 * a whole file. ParseHead reads only the head, which ReadHead, List and Prune use, and ReadInput
 * inflates the input of a file already in memory. ComputeContentChecksum hashes the game data so
 * that CheckPlayable can refuse a replay whose version or data differ from the running game's.
 */
#include "game/ReplayFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include <zlib.h>

#include "data/GroupFile.h"
#include "data/Paths.h"
#include "platform/FileSystem.h"

namespace {

constexpr std::string_view kMagic = "VLREPLAY1\n";
// A head is a few hundred bytes; anything longer is no head of ours.
constexpr size_t kMaxHead = 4096;
// Far more input than a day of play: a head asking for more is damaged.
constexpr long long kMaxInputBytes = 256ll << 20;

// Folds in each byte by xor and then a multiply by a fixed constant. The incoming hash is carried
// on, so calls chain over several buffers and their order changes the result.
uint64_t HashBytes(uint64_t hash, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// Each field on a line of its own: names and values never hold a line break.
std::string OneLine(std::string text) {
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

// The whole text must be one base-10 number between low and high. "12abc" and an empty field both
// give nothing.
std::optional<long long> ParseNumber(const std::string& text, long long low, long long high) {
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

namespace ReplayFile {

// Empty when there is no per-user folder, in which case List finds nothing.
std::string GetFolder() {
    const std::string user = GetUserFolder();
    return user.empty() ? std::string() : user + "\\Replays";
}

std::string ComputeContentChecksum() {
    uint64_t hash = 14695981039346656037ull;
    std::vector<uint8_t> bytes;
    // The group file as it lies on disk, then the loose scripts by name, which the game reads
    // beside it.
    // Before the game has opened it (the command line is checked first) it is the one in the
    // game's folder.
    const CGroupFile* group = CGroupFile::PeekInstance();
    const std::string groupPath =
        group && !group->GetPath().empty() ? group->GetPath() : GetModuleFolder() + "VoidLancer.grp";
    if (FileSystem::ReadFile(groupPath, bytes))
        hash = HashBytes(hash, bytes.data(), bytes.size());
    // Sorting the paths keeps the hash independent of enumeration order. Each name, relative to
    // the game folder, is hashed before its bytes, so renaming a script changes the hash. A file
    // that cannot be read adds only its name.
    CFileEnumerator scripts;
    std::vector<std::string> files = scripts.Enumerate(GetModuleFolder() + "Scripts", "*", true);
    std::sort(files.begin(), files.end());
    const size_t folderLength = GetModuleFolder().size();
    for (const std::string& file : files) {
        const std::string name = file.size() > folderLength ? file.substr(folderLength) : file;
        hash = HashBytes(hash, reinterpret_cast<const uint8_t*>(name.data()), name.size());
        if (FileSystem::ReadFile(file, bytes))
            hash = HashBytes(hash, bytes.data(), bytes.size());
    }
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::vector<uint8_t> Compose(const tReplayHead& head, const std::vector<uint8_t>& savedGame,
                             const std::vector<uint8_t>& input) {
    std::string text(kMagic);
    auto field = [&](const char* name, const std::string& value) {
        text += name;
        text += '=';
        text += OneLine(value);
        text += '\n';
    };
    field("version", head.version);
    field("content", head.content);
    field("player", head.player);
    field("difficulty", std::to_string(head.difficulty));
    field("seed", std::to_string(head.seed));
    field("fastforward", head.fastForward ? "1" : "0");
    field("world", std::to_string(head.world));
    field("episode", std::to_string(head.episode));
    field("score", std::to_string(head.score));
    field("date", head.date);
    field("end", head.finished ? "finished" : "game over");
    field("steps", std::to_string(head.steps));
    field("saved", std::to_string(savedGame.size()));
    field("input", std::to_string(input.size()));
    text += '\n';
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.insert(bytes.end(), savedGame.begin(), savedGame.end());
    // compressBound gives the worst-case size. The vector is then cut to what compress2 wrote, or,
    // when it fails, to the end of the saved game, leaving no input bytes.
    uLongf packed = compressBound(static_cast<uLong>(input.size()));
    const size_t at = bytes.size();
    bytes.resize(at + packed);
    if (compress2(bytes.data() + at, &packed, input.data(), static_cast<uLong>(input.size()), Z_BEST_COMPRESSION) != Z_OK)
        packed = 0;
    bytes.resize(at + packed);
    return bytes;
}

bool ParseHead(const uint8_t* data, size_t size, tReplayHead& head, size_t& bodyOffset, uint64_t fileSize) {
    // The whole file's size bounds the saved-game length. It is never taken as smaller than the
    // bytes at hand.
    if (fileSize < size)
        fileSize = size;
    if (size < kMagic.size() || std::memcmp(data, kMagic.data(), kMagic.size()) != 0)
        return false;
    const std::string_view text(reinterpret_cast<const char*>(data), std::min(size, kMaxHead));
    // The search starts at the magic line's own newline, so a head with no fields is found too:
    // end is 9 and the field loop runs no times. Only the first kMaxHead bytes are searched.
    const size_t end = text.find("\n\n", kMagic.size() - 1);
    if (end == std::string_view::npos)
        return false;
    std::map<std::string, std::string> fields;
    size_t at = kMagic.size();
    // end is the newline that closes the last field, so lines are read while at is at most end. A
    // line without '=' fails the head, and a repeated key keeps its last value.
    while (at < end + 1) {
        const size_t lineEnd = text.find('\n', at);
        const std::string_view line = text.substr(at, lineEnd - at);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return false;
        fields[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
        at = lineEnd + 1;
    }
    // A missing numeric field reads as empty and fails. player, date and fastforward may be
    // absent, and fastforward is on only for exactly "1".
    const auto difficulty = ParseNumber(fields["difficulty"], 0, 2);
    const auto seed = ParseNumber(fields["seed"], 0, 0xFFFFFFFFll);
    const auto world = ParseNumber(fields["world"], 1, 6);
    const auto episode = ParseNumber(fields["episode"], 1, 10);
    const auto score = ParseNumber(fields["score"], INT32_MIN, INT32_MAX);
    const auto steps = ParseNumber(fields["steps"], 0, INT64_MAX);
    const auto saved = ParseNumber(fields["saved"], 0, static_cast<long long>(fileSize));
    const auto input = ParseNumber(fields["input"], 0, kMaxInputBytes);
    const std::string& ending = fields["end"];
    if (!difficulty || !seed || !world || !episode || !score || !steps || !saved || !input || fields["version"].empty() ||
        fields["content"].empty() || (ending != "finished" && ending != "game over"))
        return false;
    // The body begins past the blank line. The saved game must fit in what the file holds after
    // that point.
    bodyOffset = end + 2;
    if (static_cast<uint64_t>(*saved) > fileSize - bodyOffset)
        return false;
    head.version = fields["version"];
    head.content = fields["content"];
    head.player = fields["player"];
    head.difficulty = static_cast<int>(*difficulty);
    head.seed = static_cast<uint32_t>(*seed);
    head.fastForward = fields["fastforward"] == "1";
    head.world = static_cast<int>(*world);
    head.episode = static_cast<int>(*episode);
    head.score = static_cast<int32_t>(*score);
    head.date = fields["date"];
    head.finished = ending == "finished";
    head.steps = *steps;
    head.savedBytes = static_cast<uint64_t>(*saved);
    head.inputBytes = static_cast<uint64_t>(*input);
    return true;
}

// input is sized from the head, which ParseHead limits to kMaxInputBytes, and must be filled
// exactly. A stream that is damaged, or inflates to a different size, leaves input empty and
// returns false.
bool ReadInput(const std::vector<uint8_t>& file, const tReplayHead& head, size_t bodyOffset,
               std::vector<uint8_t>& input) {
    input.clear();
    if (bodyOffset > file.size() || head.savedBytes > file.size() - bodyOffset)
        return false;
    const size_t at = bodyOffset + head.savedBytes;
    input.resize(head.inputBytes);
    uLongf size = static_cast<uLongf>(input.size());
    if (uncompress(input.data(), &size, file.data() + at, static_cast<uLong>(file.size() - at)) != Z_OK ||
        size != input.size()) {
        input.clear();
        return false;
    }
    return true;
}

bool IsReplayFile(std::string_view path) {
    std::vector<uint8_t> bytes;
    return FileSystem::IsRegularFile(path) && FileSystem::ReadFileRange(path, 0, kMagic.size(), bytes) &&
           std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) == 0;
}

// Reads at most kMaxHead bytes and parses them into a copy, so head is left untouched on any
// failure.
bool ReadHead(std::string_view path, tReplayHead& head) {
    const int64_t size = FileSystem::FileSize(path);
    std::vector<uint8_t> bytes;
    if (size <= 0 || !FileSystem::IsRegularFile(path) ||
        !FileSystem::ReadFileRange(path, 0, static_cast<uint64_t>(std::min<int64_t>(size, kMaxHead)), bytes))
        return false;
    size_t body = 0;
    tReplayHead read;
    if (!ParseHead(bytes.data(), bytes.size(), read, body, static_cast<uint64_t>(size)))
        return false;
    head = std::move(read);
    head.path = std::string(path);
    return true;
}

std::vector<tReplayHead> List() {
    std::vector<tReplayHead> replays;
    const std::string folder = GetFolder();
    if (folder.empty())
        return replays;
    for (const std::string& name : FileSystem::Enumerate(folder, std::string("*") + kExtension)) {
        tReplayHead head;
        if (ReadHead(folder + "\\" + name, head))
            replays.push_back(std::move(head));
    }
    // The dates sort as text; the file name breaks ties the same way.
    std::stable_sort(replays.begin(), replays.end(), [](const tReplayHead& a, const tReplayHead& b) {
        return a.date != b.date ? a.date > b.date : a.path > b.path;
    });
    return replays;
}

// Every character except ASCII letters, digits and '-' becomes '_', so "a b!" gives "a_b_", and an
// empty result becomes "Player". The file name is name_stamp_score plus kExtension.
std::string MakeFileName(const std::string& player, const std::string& stamp, int32_t score) {
    std::string safe;
    for (const char c : player) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        safe += plain ? c : '_';
    }
    if (safe.empty())
        safe = "Player";
    return safe + "_" + stamp + "_" + std::to_string(score) + kExtension;
}

// Returns nullptr when the replay can be played, else the message to show. The version is checked
// before the data.
const char* CheckPlayable(const tReplayHead& head, const std::string& contentChecksum) {
    if (head.version != VL_VERSION)
        return "This replay was recorded by another version of the game.";
    if (head.content != contentChecksum)
        return "This replay was recorded with other game data.";
    return nullptr;
}

// Keeps each player's perPlayer best replays, any replay matching a kept score on name, difficulty
// and score, and the newest file by normalised path. Every other replay is deleted, and the count
// of successful deletions is returned.
int Prune(const std::vector<tKeptScore>& kept, std::string_view newest, size_t perPlayer) {
    std::vector<tReplayHead> replays = List();
    // Best first; of equal scores the newer.
    std::stable_sort(replays.begin(), replays.end(), [](const tReplayHead& a, const tReplayHead& b) {
        return a.score != b.score ? a.score > b.score : a.date > b.date;
    });
    std::map<std::string, size_t> seen;
    int deleted = 0;
    for (const tReplayHead& replay : replays) {
        // The per-player counter rises for every replay, kept or not. Example: with perPlayer 3, a
        // player's fourth-best replay and below are deleted unless another rule keeps them.
        const bool best = seen[replay.player]++ < perPlayer;
        const bool inTable = std::any_of(kept.begin(), kept.end(), [&](const tKeptScore& entry) {
            return entry.name == replay.player && entry.difficulty == replay.difficulty && entry.score == replay.score;
        });
        if (best || inTable || NormalisePath(replay.path) == NormalisePath(newest))
            continue;
        deleted += FileSystem::DeleteFile(replay.path) ? 1 : 0;
    }
    return deleted;
}

} // namespace ReplayFile
