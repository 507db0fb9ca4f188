#pragma once

// vltool check: the content linter the build runs. It reads the text XML sources of content/
// together with the folders the build generates assets into (sounds, music, meshes, textures,
// fonts, videos), and reports every reference that leads nowhere and every catalogue, level,
// weapon or menu that the game would quietly mishandle. Each problem is one line
// "file: element: what"; no input, however broken, stops the check.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

class CContentCheck {
public:
    // `contentDir` holds the sources (text XML, scripts, hand-made assets); `generatedDirs` the
    // build's outputs, laid out as in the game folder (Models/, Sound/, Music/, Fonts/, Videos/).
    CContentCheck(std::string contentDir, std::vector<std::string> generatedDirs);
    ~CContentCheck();
    CContentCheck(const CContentCheck&) = delete;
    CContentCheck& operator=(const CContentCheck&) = delete;

    // Every problem found, in a stable order.
    [[nodiscard]] std::vector<std::string> Run();

private:
    struct tIndexedFile {
        std::string host;
        std::string relative; // as on disk under its root, '/' separated
    };
    struct tDocument {
        std::string relative; // as on disk, '/' separated
        std::string text;
        pugi::xml_document xml;
        bool bParsed = false;
    };
    // A reference to a dialog or control, resolved once every menu file has been read.
    struct tIdReference {
        bool bDialog;
        std::string id;
        std::string file;
        std::string element;
        // How the referring element names it ("sNextID ", "message \"...\" ").
        std::string what;
    };

    // Files and documents.
    void IndexFolder(const std::string& root);
    void LoadDocuments();
    [[nodiscard]] bool HasFile(const std::string& relative) const;
    [[nodiscard]] const tDocument* FindDocument(const std::string& relative) const;
    void Report(const std::string& file, const std::string& element, const std::string& what);
    void Report(const std::string& file, const pugi::xml_node& node, const std::string& what);
    // "Tag "Name" (line N)" of an element of a source document.
    [[nodiscard]] std::string Describe(const std::string& file, const pugi::xml_node& node) const;

    // Catalogues (rows of `child` naming files under `folder`; `kind` names them in reports)
    // and the localisation table.
    void ReadNamedCatalogue(const std::string& file, const char* root, const char* child, const std::string& folder,
                            const std::string& kind, std::set<std::string>& names);
    void ReadLocalisation();
    void CheckText(const std::string& file, const pugi::xml_node& node, const std::string& text);

    // References any element may carry (see kAttributeKinds in the rules).
    void CheckReferences(const tDocument& document);
    void CheckAttribute(const tDocument& document, const pugi::xml_node& node, const pugi::xml_attribute& attribute);
    void CheckMessage(const tDocument& document, const pugi::xml_node& node, const std::string& text);
    void RequireEntity(const std::string& file, const pugi::xml_node& node, const std::string& name);
    void RequireFile(const std::string& file, const pugi::xml_node& node, const std::string& relative,
                     const std::string& what);

    // Each kind of file.
    void CheckEntityFile(const tDocument& document);
    void CheckAI(const tDocument& document, const pugi::xml_node& ai);
    void CheckShopCatalogue(const std::string& file, const pugi::xml_node& shop);
    // The count of "<prefix>1", "<prefix>2", ... children up to the first gap, as the shop reads
    // them; a child given twice or after the gap is reported.
    int CheckNumbered(const std::string& file, const pugi::xml_node& parent, const std::string& prefix);
    void CheckScene(const tDocument& document);
    void CheckLevel(const tDocument& document);
    void CheckLevelSet();
    void CheckWeapon(const tDocument& document);
    void CheckModel(const tDocument& document);
    void CheckXFileTextures(const std::string& modelFile, const pugi::xml_node& node, const std::string& xFile);
    void CheckScript(const tIndexedFile& script);
    void CheckGameFiles();
    void ResolveIds();

    std::string m_contentDir;
    std::vector<std::string> m_roots;
    // Lower-case relative path ('/' separated) -> host path of every file of every root; a
    // binary ".lbm" also answers for its ".xml" source name, a ".lub" script for its ".lua".
    std::map<std::string, tIndexedFile> m_files;
    // The text XML sources, by lower-case relative path.
    std::map<std::string, std::unique_ptr<tDocument>> m_documents;
    std::set<std::string> m_entities;
    std::set<std::string> m_sounds;
    std::set<std::string> m_fonts;
    std::set<std::string> m_localised;
    bool m_bLocalisationRead = false;
    // Lower-case dialog and control IDs, with the file that defines them.
    std::map<std::string, std::string> m_dialogs;
    std::map<std::string, std::string> m_controls;
    std::vector<tIdReference> m_idReferences;
    std::vector<std::string> m_problems;
};
