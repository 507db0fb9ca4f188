/*
 * Checks a game content folder for broken references and reports each problem as a "file: element:
 * what" line. Run indexes every file under the content folder and the generated folders by
 * lowercased relative path, and parses the XML sources of the content folder. It then fills name
 * sets from the entity, sound, font and localisation catalogues, and only after that walks each
 * parsed document. Each document gets the check for its top folder, and its attributes and message
 * texts are checked against those sets and the file index. Dialog and control ids are only
 * collected during the walk and are resolved last. RunCheck prints the collected problems and
 * turns them into the exit code.
 */
#include "ContentCheck.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "CheckPaths.h"
#include "Commands.h"
#include "data/MessageQueue.h"

namespace stdfs = std::filesystem;

namespace {

// What the text of an attribute names, wherever the attribute appears.
enum class eRefKind { Entity, EntityList, Sound, SoundList, Font, Script, Scene, Dialog, Control, EntityFileHere, FileHere };

// One row of kAttributeKinds: an attribute name, matched exactly against the attribute's own
// spelling, and the kind of thing its text names.
struct tAttributeKind {
    const char* name;
    eRefKind kind;
};

// Each name appears once, so CheckAttribute gives any attribute at most one check; attributes not
// listed here are not looked at.
constexpr tAttributeKind kAttributeKinds[] = {
    {"sEntityName", eRefKind::Entity},         {"sShotEntity", eRefKind::Entity},
    {"sParticleName", eRefKind::Entity},       {"sDeathParticles", eRefKind::EntityList},
    {"sHitParticles", eRefKind::EntityList},   {"sDisappearParticles", eRefKind::EntityList},
    {"sParticlesNames", eRefKind::EntityList}, {"sBonusName", eRefKind::EntityList},
    {"sButtonClickSound", eRefKind::Sound},    {"sPlaySound", eRefKind::SoundList},
    {"sDeathSounds", eRefKind::SoundList},     {"sHitSounds", eRefKind::SoundList},
    {"sDisappearSounds", eRefKind::SoundList}, {"sSoundsNames", eRefKind::SoundList},
    {"sFontName", eRefKind::Font},             {"sScriptSource", eRefKind::Script},
    {"sSceneToStart", eRefKind::Scene},        {"sOwnerID", eRefKind::Dialog},
    {"sSwitchToByEscape", eRefKind::Dialog},   {"sStartDialogID", eRefKind::Dialog},
    {"sNextID", eRefKind::Control},            {"sPreviousID", eRefKind::Control},
    {"sUpID", eRefKind::Control},              {"sDownID", eRefKind::Control},
    {"sLeftID", eRefKind::Control},            {"sRightID", eRefKind::Control},
    {"sTextTemplateXml", eRefKind::EntityFileHere}, {"sFileName", eRefKind::FileHere},
    {"sIniPath", eRefKind::FileHere},
};

// Elements whose "Value" names an entity file beside the document.
constexpr const char* kEntityFileElements[] = {"sScreen"};

// Tags that start with 's' and end with "Message", such as "sClickMessage"; "sMessage" itself
// qualifies. The length test also keeps the compare's start offset in range.
bool IsMessageElement(const std::string& tag) {
    return tag.size() >= 8 && tag[0] == 's' && tag.compare(tag.size() - 7, 7, "Message") == 0;
}

int LineOf(const std::string& text, ptrdiff_t offset) {
    if (offset < 0 || static_cast<size_t>(offset) > text.size())
        return 0;
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

} // namespace

// The content folder becomes the first root, so IndexFolder reads it first. Trailing '/' are cut,
// keeping a lone "/", and m_contentDir takes the trimmed form so that LoadDocuments' "root/"
// prefix test matches the host paths built from it.
CContentCheck::CContentCheck(std::string contentDir, std::vector<std::string> generatedDirs)
    : m_contentDir(std::move(contentDir)), m_roots(std::move(generatedDirs)) {
    m_roots.insert(m_roots.begin(), m_contentDir);
    for (std::string& root : m_roots) {
        while (root.size() > 1 && root.back() == '/')
            root.pop_back();
    }
    m_contentDir = m_roots.front();
}

CContentCheck::~CContentCheck() = default;

// The order matters: CheckAttribute, CheckMessage and CheckText read the file index and the
// catalogue sets, so all of them must be filled before any document is walked.
std::vector<std::string> CContentCheck::Run() {
    for (const std::string& root : m_roots)
        IndexFolder(root);
    LoadDocuments();
    ReadNamedCatalogue("AllEntities.xml", "AllEntities", "Entity", "Entities", "entity", m_entities);
    ReadNamedCatalogue("Sound/AllSounds.xml", "AllSounds", "Sound", "Sound", "sound", m_sounds);
    ReadNamedCatalogue("Fonts/AllFonts.xml", "AllFonts", "Font", "Fonts", "font", m_fonts);
    ReadLocalisation();
    CheckGameFiles();
    // Keys are lowercased, so the top folder compares against lowercase names. A document at the
    // top level, such as "allentities.xml", matches no folder and gets only the reference check.
    for (const auto& [key, document] : m_documents) {
        if (!document->bParsed)
            continue;
        const std::string top = key.substr(0, key.find('/'));
        if (top == "entities")
            CheckEntityFile(*document);
        else if (top == "scenes")
            CheckScene(*document);
        else if (top == "levels")
            CheckLevel(*document);
        else if (top == "weapons")
            CheckWeapon(*document);
        else if (top == "models")
            CheckModel(*document);
        CheckReferences(*document);
    }
    CheckLevelSet();
    // A key from the .lub to .lua alias keeps the .lub relative path, so the second EndsWith
    // leaves it out and each real .lua file is checked once.
    for (const auto& [key, file] : m_files) {
        if (key.rfind("scripts/", 0) == 0 && EndsWith(key, ".lua") && EndsWith(file.relative, ".lua"))
            CheckScript(file);
    }
    // Runs after every document so that an id can be defined in any document, whether walked
    // before or after the reference.
    ResolveIds();
    return m_problems;
}

// An unreadable root is reported once. An error later in the walk stops it without a report,
// keeping what was indexed so far.
void CContentCheck::IndexFolder(const std::string& root) {
    std::error_code error;
    stdfs::recursive_directory_iterator it(root, stdfs::directory_options::skip_permission_denied, error);
    if (error) {
        Report(root, "folder", "cannot be read (" + error.message() + ")");
        return;
    }
    for (; it != stdfs::recursive_directory_iterator(); it.increment(error)) {
        if (error)
            break;
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        // generic_string gives '/' separators, the form the keys and JoinPath use.
        const std::string relative = stdfs::relative(it->path(), root, typeError).generic_string();
        if (typeError || relative.empty())
            continue;
        const std::string key = Lower(relative);
        const tIndexedFile indexed{it->path().string(), relative};
        // emplace keeps an entry already under the key, so the first one wins: content before
        // generated folders, and a real file before an alias added after it. For example,
        // "Models/ship.lbm" is also filed as "models/ship.xml", since the cut of three characters
        // keeps the dot.
        m_files.emplace(key, indexed);
        // The build turns sources into these forms; a reference may name either.
        if (EndsWith(key, ".lbm"))
            m_files.emplace(key.substr(0, key.size() - 3) + "xml", indexed);
        else if (EndsWith(key, ".lub"))
            m_files.emplace(key.substr(0, key.size() - 3) + "lua", indexed);
        else if (EndsWith(key, ".lua"))
            m_files.emplace(key.substr(0, key.size() - 3) + "lub", indexed);
    }
}

// Keeps an entry only when its key ends in .xml, its host path lies under the content folder, and
// the real file is .xml rather than an .lbm standing under an .xml key.
void CContentCheck::LoadDocuments() {
    const std::string prefix = m_contentDir + "/";
    for (const auto& [key, file] : m_files) {
        // Only the sources: generated documents are the tools' output, checked by their tests.
        if (!EndsWith(key, ".xml") || file.host.rfind(prefix, 0) != 0 || !EndsWith(Lower(file.host), ".xml"))
            continue;
        auto document = std::make_unique<tDocument>();
        document->relative = file.relative;
        // An unreadable file is left out of m_documents, so FindDocument and Describe know nothing
        // of it.
        if (!ReadWholeFile(file.host, document->text)) {
            Report(document->relative, "document", "cannot be read");
            continue;
        }
        const pugi::xml_parse_result result =
            document->xml.load_buffer(document->text.data(), document->text.size());
        if (!result) {
            Report(document->relative, "document",
                   std::string("not well-formed XML: ") + result.description() + " at line " +
                       std::to_string(LineOf(document->text, result.offset)));
        } else if (!document->xml.document_element()) {
            Report(document->relative, "document", "no root element");
        } else {
            document->bParsed = true;
        }
        // Unparsed documents are kept with bParsed false, so Describe can still give line numbers
        // in them while FindDocument hides them.
        m_documents.emplace(key, std::move(document));
    }
}

bool CContentCheck::HasFile(const std::string& relative) const {
    return !relative.empty() && m_files.count(Lower(relative)) != 0;
}

// Null for a missing, unreadable or unparsed document.
const CContentCheck::tDocument* CContentCheck::FindDocument(const std::string& relative) const {
    const auto found = m_documents.find(Lower(relative));
    return found != m_documents.end() && found->second->bParsed ? found->second.get() : nullptr;
}

void CContentCheck::Report(const std::string& file, const std::string& element, const std::string& what) {
    m_problems.push_back(file + ": " + element + ": " + what);
}

std::string CContentCheck::Describe(const std::string& file, const pugi::xml_node& node) const {
    std::string element = node.name();
    if (const pugi::xml_attribute name = node.attribute("Name"))
        element += " \"" + std::string(name.value()) + "\"";
    const auto found = m_documents.find(Lower(file));
    if (found != m_documents.end())
        element += " (line " + std::to_string(LineOf(found->second->text, node.offset_debug())) + ")";
    return element;
}

void CContentCheck::Report(const std::string& file, const pugi::xml_node& node, const std::string& what) {
    Report(file, Describe(file, node), what);
}

// Names go into `names` lowercased. FileName is resolved under `folder`, not beside the catalogue.
// When the catalogue is missing or has the wrong root, the set stays empty, so every later
// reference of this kind is reported.
void CContentCheck::ReadNamedCatalogue(const std::string& file, const char* rootTag, const char* childTag,
                                       const std::string& folder, const std::string& kind,
                                       std::set<std::string>& names) {
    const tDocument* document = FindDocument(file);
    if (!document)
        return; // missing: reported with the game's own files
    const pugi::xml_node root = document->xml.document_element();
    if (!EqualsNoCase(root.name(), rootTag)) {
        Report(file, root, std::string("the root must be ") + rootTag + ": the game reads no " + kind + " from it");
        return;
    }
    for (const pugi::xml_node& row : root.children()) {
        if (row.type() != pugi::node_element)
            continue;
        const std::string name = row.attribute("Name").value();
        const std::string fileName = row.attribute("FileName").value();
        if (!EqualsNoCase(row.name(), childTag))
            Report(file, row, std::string("not a row of ") + childTag + "; the game skips it");
        else if (name.empty() || fileName.empty())
            Report(file, row, "a row needs Name and FileName");
        else if (!names.insert(Lower(name)).second)
            Report(file, row, "duplicate " + kind + " name \"" + name + "\"; the game keeps the first");
        else
            RequireFile(file, row, JoinPath(folder, fileName), "file");
    }
}

// m_bLocalisationRead is set only when the root is right; without it CheckText checks nothing.
// Strings are stored as written, so lookups into them are case-sensitive, unlike the catalogues.
void CContentCheck::ReadLocalisation() {
    const std::string file = "Localisation.xml";
    const tDocument* document = FindDocument(file);
    if (!document)
        return;
    const pugi::xml_node root = document->xml.document_element();
    if (!EqualsNoCase(root.name(), "Localisation")) {
        Report(file, root, "the root must be Localisation");
        return;
    }
    m_bLocalisationRead = true;
    for (const pugi::xml_node& row : root.children()) {
        if (row.type() != pugi::node_element)
            continue;
        if (!EqualsNoCase(row.name(), "Translator") || !row.attribute("String") || !row.attribute("LocalString"))
            Report(file, row, "not a Translator with String and LocalString; the game skips it");
        else if (!m_localised.insert(row.attribute("String").value()).second)
            Report(file, row, "duplicate String \"" + std::string(row.attribute("String").value()) +
                                  "\"; the game keeps the first");
    }
}

// Bytes at or above 0x80 count as letters, so UTF-8 text is checked. The text must equal a stored
// String exactly.
void CContentCheck::CheckText(const std::string& file, const pugi::xml_node& node, const std::string& text) {
    // Texts without letters (numbers, signs) read the same in every language; a text kept as
    // written on purpose carries bUntranslated="true".
    const bool hasLetter = std::any_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
    });
    if (!m_bLocalisationRead || !hasLetter || node.attribute("bUntranslated").as_bool())
        return;
    if (m_localised.count(text) == 0)
        Report(file, node, "text \"" + text + "\" is not in Localisation.xml");
}

// Checks every attribute of every element, each message element's Value, and each
// kEntityFileElements element's Value, which is resolved beside the document.
void CContentCheck::CheckReferences(const tDocument& document) {
    struct tWalker : pugi::xml_tree_walker {
        CContentCheck* self;
        const tDocument* document;
        bool for_each(pugi::xml_node& node) override {
            if (node.type() != pugi::node_element)
                return true;
            for (const pugi::xml_attribute& attribute : node.attributes())
                self->CheckAttribute(*document, node, attribute);
            const std::string tag = node.name();
            const pugi::xml_attribute value = node.attribute("Value");
            // A missing Value reads as "" and is reported as an empty message.
            if (IsMessageElement(tag))
                self->CheckMessage(*document, node, value.value());
            // A missing Value resolves to an empty path, which RequireFile reports.
            for (const char* element : kEntityFileElements) {
                if (tag == element)
                    self->RequireFile(document->relative, node,
                                      ResolveBeside(document->relative, value.value()), "entity file");
            }
            return true;
        }
    } walker;
    walker.self = this;
    walker.document = &document;
    // traverse() visits the descendants only.
    pugi::xml_node root = document.xml.document_element();
    // for_each is also called by hand on the root so that the root element's attributes are
    // checked too.
    walker.for_each(root);
    root.traverse(walker);
}

// label starts each report with the attribute's name, for example "sFontName names font ...".
void CContentCheck::CheckAttribute(const tDocument& document, const pugi::xml_node& node,
                                   const pugi::xml_attribute& attribute) {
    const std::string& file = document.relative;
    const std::string value = attribute.value();
    for (const tAttributeKind& entry : kAttributeKinds) {
        if (std::string(attribute.name()) != entry.name)
            continue;
        const std::string label = std::string(entry.name) + " ";
        switch (entry.kind) {
        case eRefKind::Entity:
            RequireEntity(file, node, value);
            break;
        case eRefKind::EntityList:
            for (const std::string& name : SplitList(value))
                RequireEntity(file, node, name);
            break;
        case eRefKind::Sound:
        case eRefKind::SoundList:
            // A single Sound is checked whole, without splitting; empty names are skipped for both
            // kinds.
            for (const std::string& name : entry.kind == eRefKind::Sound ? std::vector<std::string>{value}
                                                                          : SplitList(value)) {
                if (!name.empty() && m_sounds.count(Lower(name)) == 0)
                    Report(file, node, label + "names sound \"" + name + "\", which Sound/AllSounds.xml lacks");
            }
            break;
        case eRefKind::Font:
            // An empty sFontName is reported, since catalogue rows without a Name are never added.
            if (m_fonts.count(Lower(value)) == 0)
                Report(file, node, label + "names font \"" + value + "\", which Fonts/AllFonts.xml lacks");
            break;
        case eRefKind::Script:
            // The value is placed under Scripts with its extension made .lua: "ai/move" and
            // "ai/move.lub" both become "Scripts/ai/move.lua".
            RequireFile(file, node, ReplaceExtension(JoinPath("Scripts", value), ".lua"), "script");
            break;
        case eRefKind::Scene:
            RequireFile(file, node, JoinPath("Scenes", value), "scene");
            break;
        case eRefKind::Dialog:
        case eRefKind::Control:
            // Kept for ResolveIds; the bool marks a dialog id rather than a control id.
            if (!value.empty())
                m_idReferences.push_back({entry.kind == eRefKind::Dialog, value, file, Describe(file, node), label});
            break;
        case eRefKind::EntityFileHere:
            // Unlike FileHere, an empty value is not skipped and is reported as an empty path.
            RequireFile(file, node, ResolveBeside(file, value), "entity file");
            break;
        case eRefKind::FileHere:
            if (!value.empty())
                RequireFile(file, node, ResolveBeside(file, value), "file");
            break;
        }
    }
}

// The message's argument text is split at ',' and ';' for the kinds that take several arguments.
void CContentCheck::CheckMessage(const tDocument& document, const pugi::xml_node& node, const std::string& text) {
    const std::string& file = document.relative;
    const tMessage message = CMessagesBroker::ParseMessage(text);
    const std::string quoted = "message \"" + text + "\"";
    const std::vector<std::string> arguments = SplitList(message.arguments);
    switch (message.type) {
    case eMessageType::Unknown:
        Report(file, node, text.empty() ? "empty message" : "unknown " + quoted);
        break;
    case eMessageType::LoadScene:
        RequireFile(file, node, JoinPath("Scenes", message.arguments), "scene of " + quoted + ":");
        break;
    case eMessageType::LoadLevel: {
        int world = 0;
        int episode = 0;
        // Both numbers must lie within ±100000. Arguments "3,2" require Levels/e3l2.xml and
        // Levels/e3land_fog.xml, and -1 skips the level or the scenery check.
        if (arguments.size() != 2 || !ParseInt(arguments[0], world) || !ParseInt(arguments[1], episode)) {
            Report(file, node, quoted + " needs a world and an episode");
            break;
        }
        if (episode != -1)
            RequireFile(file, node, LevelFile(world, episode), "level of " + quoted + ":");
        if (world != -1)
            RequireFile(file, node, SceneryFile(world, "fog"), "scenery of " + quoted + ":");
        break;
    }
    case eMessageType::FrontendStart:
    case eMessageType::FrontendSwitchDialog:
        // FrontendStart may have no argument; FrontendSwitchDialog must name a dialog.
        if (!message.arguments.empty())
            m_idReferences.push_back({true, message.arguments, file, Describe(file, node), quoted + " "});
        else if (message.type == eMessageType::FrontendSwitchDialog)
            Report(file, node, quoted + " names no dialog");
        break;
    case eMessageType::ButtonPressed:
        // Recorded even when the arguments are empty.
        m_idReferences.push_back({false, message.arguments, file, Describe(file, node), quoted + " "});
        break;
    case eMessageType::MusicStart: {
        static const char* const kSwitches[] = {"Instant", "ThroughSilence", "CrossFade"};
        // The second piece is compared through EqualsNoCase against the three switch names; the
        // track is looked up under Music.
        if (arguments.size() != 2 ||
            std::none_of(std::begin(kSwitches), std::end(kSwitches),
                         [&](const char* kind) { return EqualsNoCase(arguments[1], kind); })) {
            Report(file, node, quoted + " needs a track and Instant, ThroughSilence or CrossFade");
            break;
        }
        RequireFile(file, node, JoinPath("Music", arguments[0]), "music of " + quoted + ":");
        break;
    }
    case eMessageType::OpenHighScoreLink: {
        const tDocument* affiliate = FindDocument("Affiliate.xml");
        // Affiliate.xml must parse, and its root element must carry HighScoreLink.
        if (!affiliate || !affiliate->xml.document_element().attribute("HighScoreLink"))
            Report(file, node, quoted + " needs Affiliate.xml with a HighScoreLink");
        break;
    }
    case eMessageType::OpenLocalLink:
        // With an empty folder the path is relative to the game folder: "Docs/help.html" stays
        // "Docs/help.html", while an absolute path or one climbing out becomes empty and is
        // reported.
        RequireFile(file, node, JoinPath("", message.arguments), "file of " + quoted + ":");
        break;
    default:
        break;
    }
}

// Empty names are skipped; the lookup is by lowercased name.
void CContentCheck::RequireEntity(const std::string& file, const pugi::xml_node& node, const std::string& name) {
    if (name.empty())
        return;
    if (m_entities.count(Lower(name)) == 0)
        Report(file, node, "entity \"" + name + "\" is not in AllEntities.xml");
}

void CContentCheck::RequireFile(const std::string& file, const pugi::xml_node& node, const std::string& relative,
                                const std::string& what) {
    // An empty path means JoinPath or ResolveBeside refused the value.
    if (relative.empty())
        Report(file, node, what + " path is empty or leaves the game folder");
    else if (!HasFile(relative))
        Report(file, node, what + " \"" + relative + "\" does not exist");
}

// Exits 2 for bad usage or when the content path is not a folder, 1 when problems were found, and
// 0 otherwise. Generated folders are not tested here; IndexFolder reports one it cannot read as a
// problem. Problems go one per line to standard output and the count to standard error.
int RunCheck(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: vltool check CONTENTDIR [GENERATEDDIR]...\n");
        return 2;
    }
    std::error_code error;
    if (!stdfs::is_directory(argv[1], error)) {
        std::fprintf(stderr, "vltool check: \"%s\" is not a folder\n", argv[1]);
        return 2;
    }
    std::vector<std::string> generated;
    for (int i = 2; i < argc; ++i)
        generated.emplace_back(argv[i]);
    CContentCheck check(argv[1], generated);
    const std::vector<std::string> problems = check.Run();
    for (const std::string& problem : problems)
        std::printf("%s\n", problem.c_str());
    if (!problems.empty())
        std::fprintf(stderr, "vltool check: %zu problem(s) in the content\n", problems.size());
    return problems.empty() ? 0 : 1;
}
