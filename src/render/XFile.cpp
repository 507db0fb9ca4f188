/*
 * Parses the text form of an X file into a tree of tXObject. ParseXFile checks the 16-byte header
 * and hands the rest to a tXParser, whose recursive methods each read one object and advance a
 * single cursor m_p. Meshes are first read into a tRawMesh, then BuildMesh turns them into
 * indexed, triangulated vertex data. Named top-level materials are kept in m_namedMaterials, so
 * later material lists can refer to them by name. Any method returning false unwinds the whole
 * parse, and the result reported is m_error, which stays a parse error unless a size check or
 * BuildMesh set another.
 */
#include "render/XFile.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_map>

#include "core/Hash.h"

namespace {

bool IsSpace(char c) {
    // Commas and semicolons count as white space, so the separators of lists such as
    // "1.0;2.0;3.0;" vanish and each value reads as a bare word.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';' || c == '\f' || c == '\v';
}
bool IsDelimiter(char c) {
    // A word ends at any of these, so "Mesh{" yields the word "Mesh" and leaves the brace for the
    // next read.
    return IsSpace(c) || c == '{' || c == '}' || c == '"' || c == '<' || c == '>' || c == '#' || c == '/';
}

// Raw mesh as written: positions, polygons, optional normals and coordinates, material list.
struct tRawMesh {
    std::vector<Vec3> positions;
    // For example, a triangle then a quad give {0, 3, 7}: polygon f uses polygonIndices from
    // polygonStart[f] up to just before polygonStart[f + 1].
    std::vector<uint32_t> polygonStart; // into polygonIndices, one per polygon plus an end
    std::vector<uint32_t> polygonIndices;
    std::vector<Vec3> normals;
    std::vector<uint32_t> normalIndices; // one per polygon corner, or empty
    std::vector<float> coords;           // u, v per position, or empty
    std::vector<uint32_t> faceMaterials;
    std::vector<tXMaterial> materials;
};

[[nodiscard]] DeviceResult BuildMesh(tRawMesh& raw, tXMeshData& out);

class tXParser {
public:
    tXParser(const char* text, size_t size) : m_p(text), m_end(text + size) {}

    DeviceResult ParseTop(std::vector<tXObject>& objects);

private:
    // Token kinds: words (names, numbers), braces, strings, guids.
    void SkipSpace();
    [[nodiscard]] bool AtEnd() {
        SkipSpace();
        return m_p >= m_end;
    }
    [[nodiscard]] char Peek() {
        SkipSpace();
        return m_p < m_end ? *m_p : '\0';
    }
    [[nodiscard]] bool Expect(char c);
    [[nodiscard]] bool Word(std::string_view& out);
    [[nodiscard]] bool Count(uint32_t& out, size_t minBytesEach);
    [[nodiscard]] bool Float(float& out);
    [[nodiscard]] bool String(std::string& out);
    [[nodiscard]] size_t Remaining() const { return static_cast<size_t>(m_end - m_p); }

    [[nodiscard]] bool SkipBody();
    // After the type word: optional name, '{'.
    [[nodiscard]] bool Header(std::string& name);
    [[nodiscard]] bool Object(std::string_view type, int depth, std::vector<tXObject>& out);
    [[nodiscard]] bool Frame(tXObject& frame, int depth);
    [[nodiscard]] bool Matrix(Matrix4& m);
    [[nodiscard]] bool Mesh(tRawMesh& mesh, int depth);
    [[nodiscard]] bool Normals(tRawMesh& mesh);
    [[nodiscard]] bool Coords(tRawMesh& mesh);
    [[nodiscard]] bool MaterialList(tRawMesh& mesh, int depth);
    [[nodiscard]] bool Material(tXMaterial& material, int depth);
    // Skips nested objects and references up to the closing brace of the current object.
    [[nodiscard]] bool SkipRest();
    // Walks the rest of an object's body up to its closing brace: each nested object goes to
    // `onChild(type)` (read up to its type word), each reference "{ Name }" to `onReference()`
    // (read up to its '{'). False as soon as either fails or the text ends.
    template <class OnChild, class OnReference>
    [[nodiscard]] bool Children(OnChild&& onChild, OnReference&& onReference);
    template <class OnChild>
    [[nodiscard]] bool Children(OnChild&& onChild) {
        // References are not followed.
        return Children(onChild, [this] { return SkipBody(); });
    }
    // A nested object whose header still follows: its name is read and its body skipped.
    [[nodiscard]] bool SkipChild() {
        std::string name;
        return Header(name) && SkipBody();
    }

    const char* m_p;
    const char* m_end;
    std::unordered_map<std::string, tXMaterial> m_namedMaterials;
    // Stays kXFileParseError unless Count or a failed BuildMesh replaces it; ParseTop reports it
    // whenever any read fails.
    DeviceResult m_error = kXFileParseError;
};

void tXParser::SkipSpace() {
    while (m_p < m_end) {
        if (IsSpace(*m_p)) {
            ++m_p;
        } else if (*m_p == '#' || (*m_p == '/' && m_p + 1 < m_end && m_p[1] == '/')) {
            while (m_p < m_end && *m_p != '\n')
                ++m_p;
        } else {
            break;
        }
    }
}

bool tXParser::Expect(char c) {
    if (Peek() != c)
        return false;
    ++m_p;
    return true;
}

bool tXParser::Word(std::string_view& out) {
    SkipSpace();
    const char* start = m_p;
    while (m_p < m_end && !IsDelimiter(*m_p))
        ++m_p;
    out = std::string_view(start, static_cast<size_t>(m_p - start));
    // An empty word, as at a delimiter or the end of the text, is a failure.
    return !out.empty();
}

bool tXParser::Count(uint32_t& out, size_t minBytesEach) {
    std::string_view word;
    if (!Word(word))
        return false;
    // A word such as "3x" or "-1" fails, because from_chars either stops before the word's end or
    // reads nothing.
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    if (ec != std::errc() || ptr != word.data() + word.size())
        return false;
    // Each element takes at least `minBytesEach` characters of the remaining text: a count
    // larger than that is a lie and must not size any allocation.
    if (minBytesEach && out > Remaining() / minBytesEach) {
        // With 60 characters left and 6 per element, a count of 11 exceeds 60 / 6 = 10 and fails
        // before any resize. A zero minBytesEach skips the check; it is used for single indices
        // that size nothing.
        m_error = kXFileTooLarge;
        return false;
    }
    return true;
}

bool tXParser::Float(float& out) {
    std::string_view word;
    if (!Word(word))
        return false;
    const char* first = word.data();
    // from_chars does not accept a leading '+', so it is stepped over; a lone "+" is left as is
    // and then fails to parse.
    if (*first == '+' && word.size() > 1)
        ++first;
    const auto [ptr, ec] = std::from_chars(first, word.data() + word.size(), out);
    // The whole word must be consumed, so "1.5f" is rejected.
    return ec == std::errc() && ptr == word.data() + word.size();
}

bool tXParser::String(std::string& out) {
    if (!Expect('"'))
        return false;
    const char* start = m_p;
    // There are no escape sequences: the string ends at the next double quote, and text that ends
    // first is a failure.
    while (m_p < m_end && *m_p != '"')
        ++m_p;
    if (m_p >= m_end)
        return false;
    out.assign(start, static_cast<size_t>(m_p - start));
    ++m_p;
    return true;
}

bool tXParser::SkipBody() {
    // Iterative: the opening brace was read; skip to its partner, strings and guids included.
    int open = 1;
    while (open > 0) {
        // SkipSpace also drops comments, so braces inside a '#' or '//' comment are not counted.
        SkipSpace();
        if (m_p >= m_end)
            return false;
        const char c = *m_p++;
        if (c == '{') {
            ++open;
        } else if (c == '}') {
            --open;
        } else if (c == '"') {
            while (m_p < m_end && *m_p != '"')
                ++m_p;
            if (m_p >= m_end)
                return false;
            ++m_p;
        }
    }
    return true;
}

bool tXParser::Header(std::string& name) {
    // The name is optional: "Frame {" leaves name untouched, while "Frame Root {" sets it to
    // "Root".
    if (Peek() != '{') {
        std::string_view word;
        if (!Word(word))
            return false;
        name.assign(word);
    }
    return Expect('{');
}

template <class OnChild, class OnReference>
bool tXParser::Children(OnChild&& onChild, OnReference&& onReference) {
    for (;;) {
        // Peek returns '\0' at the end of the text; Word then reads an empty word and the loop
        // fails instead of running on.
        const char c = Peek();
        if (c == '}') {
            ++m_p;
            return true;
        }
        if (c == '{') {
            ++m_p;
            if (!onReference())
                return false;
            continue;
        }
        std::string_view type;
        if (!Word(type) || !onChild(type))
            return false;
    }
}

bool tXParser::SkipRest() {
    return Children([this](std::string_view) { return SkipChild(); });
}

bool tXParser::Matrix(Matrix4& m) {
    // Reads every element of m.m in row order, then skips anything up to the closing brace.
    for (auto& row : m.m)
        for (float& value : row)
            if (!Float(value))
                return false;
    return SkipRest();
}

bool tXParser::Material(tXMaterial& material, int depth) {
    if (depth > kMaxXDepth)
        return false;
    ColorValue& d = material.diffuse;
    // Values come in file order: diffuse r, g, b, a, then power, then specular r, g, b and
    // emissive r, g, b, which carry no alpha in the file.
    if (!Float(d.r) || !Float(d.g) || !Float(d.b) || !Float(d.a) || !Float(material.power))
        return false;
    ColorValue& s = material.specular;
    ColorValue& e = material.emissive;
    if (!Float(s.r) || !Float(s.g) || !Float(s.b) || !Float(e.r) || !Float(e.g) || !Float(e.b))
        return false;
    s.a = e.a = 1.0f;
    // Only a TextureFilename child is read, and a later one overwrites an earlier one; other
    // children are skipped whole.
    return Children([&](std::string_view type) {
        if (!EqualsNoCase(type, "TextureFilename"))
            return SkipChild();
        std::string name;
        return Header(name) && String(material.textureFile) && SkipRest();
    });
}

bool tXParser::Normals(tRawMesh& mesh) {
    uint32_t count = 0;
    // Each normal needs at least six characters, as in "0;0;1;", so an oversized count fails
    // before the resize.
    if (!Count(count, 6))
        return false;
    mesh.normals.resize(count);
    for (Vec3& n : mesh.normals)
        if (!Float(n.x) || !Float(n.y) || !Float(n.z))
            return false;
    uint32_t faces = 0;
    if (!Count(faces, 4))
        return false;
    // Normal faces must mirror the mesh's polygons corner for corner.
    if (faces + 1 != mesh.polygonStart.size())
        return false;
    // There is one normal index per position corner, filled in the same order as polygonIndices,
    // so slot k of both arrays describes the same corner.
    mesh.normalIndices.resize(mesh.polygonIndices.size());
    for (uint32_t f = 0; f < faces; ++f) {
        uint32_t corners = 0;
        if (!Count(corners, 2) || corners != mesh.polygonStart[f + 1] - mesh.polygonStart[f])
            return false;
        for (uint32_t i = 0; i < corners; ++i) {
            uint32_t& index = mesh.normalIndices[mesh.polygonStart[f] + i];
            // A zero minimum skips the size check because the slot already exists; the range check
            // keeps BuildMesh's lookups inside normals.
            if (!Count(index, 0) || index >= count)
                return false;
        }
    }
    return SkipRest();
}

bool tXParser::Coords(tRawMesh& mesh) {
    uint32_t count = 0;
    // Coordinates are per position, not per corner, so their count must equal the position count.
    if (!Count(count, 4) || count != mesh.positions.size())
        return false;
    mesh.coords.resize(size_t{count} * 2);
    for (float& value : mesh.coords)
        if (!Float(value))
            return false;
    return SkipRest();
}

bool tXParser::MaterialList(tRawMesh& mesh, int depth) {
    uint32_t materialCount = 0, faceCount = 0;
    // Each material needs at least three characters of text and each face index two.
    if (!Count(materialCount, 3) || !Count(faceCount, 2))
        return false;
    mesh.faceMaterials.resize(faceCount);
    for (uint32_t& index : mesh.faceMaterials)
        if (!Count(index, 0))
            return false;
    const bool read = Children(
        [&](std::string_view type) {
            if (!EqualsNoCase(type, "Material"))
                return SkipChild();
            std::string name;
            if (!Header(name))
                return false;
            mesh.materials.emplace_back();
            return Material(mesh.materials.back(), depth + 1);
        },
        [&] {
            // A reference to a material declared at the top level.
            std::string_view name;
            // The opening brace of a "{ Name }" reference is already read, so the name and the
            // closing brace follow. The stored material is copied, so it must be declared before
            // this list; a later declaration is not seen.
            if (!Word(name) || !Expect('}'))
                return false;
            const auto found = m_namedMaterials.find(std::string(name));
            if (found == m_namedMaterials.end())
                return false;
            mesh.materials.push_back(found->second);
            return true;
        });
    // Inline and referenced materials together must equal the declared count, and every face index
    // must name one of them.
    if (!read || mesh.materials.size() != materialCount)
        return false;
    for (uint32_t index : mesh.faceMaterials)
        if (index >= materialCount)
            return false;
    return true;
}

bool tXParser::Mesh(tRawMesh& mesh, int depth) {
    uint32_t count = 0;
    // Each position needs at least six characters ("0;0;0;") and each face eight ("3;0,1,2;").
    if (!Count(count, 6))
        return false;
    mesh.positions.resize(count);
    for (Vec3& p : mesh.positions)
        if (!Float(p.x) || !Float(p.y) || !Float(p.z))
            return false;
    uint32_t faces = 0;
    if (!Count(faces, 8))
        return false;
    mesh.polygonStart.reserve(size_t{faces} + 1);
    mesh.polygonStart.push_back(0);
    for (uint32_t f = 0; f < faces; ++f) {
        uint32_t corners = 0;
        // Faces with fewer than three corners are rejected, so every polygon gives at least one
        // fan triangle.
        if (!Count(corners, 2) || corners < 3)
            return false;
        for (uint32_t i = 0; i < corners; ++i) {
            uint32_t index = 0;
            // Indices are checked against the positions read above, so BuildMesh can index
            // positions without a check.
            if (!Count(index, 0) || index >= count)
                return false;
            mesh.polygonIndices.push_back(index);
        }
        mesh.polygonStart.push_back(static_cast<uint32_t>(mesh.polygonIndices.size()));
    }
    // Every child's header is read here, and each handler then reads the body up to its closing
    // brace; unknown children are skipped.
    return Children([&](std::string_view type) {
        std::string name;
        if (!Header(name))
            return false;
        if (EqualsNoCase(type, "MeshNormals"))
            return Normals(mesh);
        if (EqualsNoCase(type, "MeshTextureCoords"))
            return Coords(mesh);
        if (EqualsNoCase(type, "MeshMaterialList"))
            return MaterialList(mesh, depth + 1);
        return SkipBody();
    });
}

bool tXParser::Frame(tXObject& frame, int depth) {
    // A frame's children go into frame.children, not into the vector holding the frame, so
    // Object's reference to it stays valid through the recursion.
    return Children([&](std::string_view type) { return Object(type, depth + 1, frame.children); });
}

bool tXParser::Object(std::string_view type, int depth, std::vector<tXObject>& out) {
    // Each nested level adds one to depth, so nesting fails once depth exceeds kMaxXDepth instead
    // of recursing further; skipped bodies use the iterative SkipBody.
    if (depth > kMaxXDepth)
        return false;
    std::string name;
    // A template declares a type and carries no data, so its body is skipped whole.
    if (EqualsNoCase(type, "template")) {
        return Header(name) && SkipBody();
    }
    if (!Header(name))
        return false;
    if (EqualsNoCase(type, "Frame")) {
        out.emplace_back();
        out.back().type = eXObjectType::Frame;
        out.back().name = std::move(name);
        return Frame(out.back(), depth);
    }
    if (EqualsNoCase(type, "FrameTransformMatrix")) {
        tXObject object;
        object.type = eXObjectType::FrameTransformMatrix;
        object.name = std::move(name);
        if (!Matrix(object.matrix))
            return false;
        out.push_back(std::move(object));
        return true;
    }
    if (EqualsNoCase(type, "Mesh")) {
        tRawMesh raw;
        if (!Mesh(raw, depth))
            return false;
        tXObject object;
        object.type = eXObjectType::Mesh;
        object.name = std::move(name);
        object.mesh = std::make_unique<tXMeshData>();
        const DeviceResult built = BuildMesh(raw, *object.mesh);
        if (DeviceFailed(built)) {
            // BuildMesh's own result, such as kXFileTooLarge, replaces the default parse error.
            m_error = built;
            return false;
        }
        out.push_back(std::move(object));
        return true;
    }
    // Only a named material at the top level is kept for later references; anything else reaching
    // here, including materials inside frames, is skipped.
    if (EqualsNoCase(type, "Material") && depth == 0 && !name.empty()) {
        tXMaterial material;
        if (!Material(material, depth))
            return false;
        m_namedMaterials[name] = std::move(material);
        return true;
    }
    return SkipBody();
}

DeviceResult tXParser::ParseTop(std::vector<tXObject>& objects) {
    // AtEnd skips trailing spaces and comments, so a file that ends in them still succeeds.
    while (!AtEnd()) {
        std::string_view type;
        if (!Word(type) || !Object(type, 0, objects))
            return m_error;
    }
    return kDeviceOk;
}

// Turns the written polygons into the 32-byte vertex layout: one vertex per distinct (position,
// normal) pair of the corners, fan triangles, a material per triangle. Without normals in the
// file, smooth normals are averaged from the faces, taking a face's outside to be where its
// corners run clockwise in file space (left-handed).
DeviceResult BuildMesh(tRawMesh& raw, tXMeshData& out) {
    const bool hasNormals = !raw.normalIndices.empty();
    const size_t polygons = raw.polygonStart.empty() ? 0 : raw.polygonStart.size() - 1;
    std::unordered_map<uint64_t, uint16_t> vertexOf;
    std::vector<uint16_t> cornerVertex(raw.polygonIndices.size());
    for (size_t corner = 0; corner < raw.polygonIndices.size(); ++corner) {
        const uint32_t position = raw.polygonIndices[corner];
        const uint32_t normal = hasNormals ? raw.normalIndices[corner] : 0;
        // Corners share a vertex only when both position and normal match: position 5 with normal
        // 2 gives key (5 << 32) | 2. Without normals every key has normal 0, giving one vertex per
        // used position.
        const uint64_t key = (uint64_t{position} << 32) | normal;
        const auto found = vertexOf.find(key);
        if (found != vertexOf.end()) {
            cornerVertex[corner] = found->second;
            continue;
        }
        // The check comes before the push, so at most kMaxXMeshVertices vertices exist and every
        // index fits a uint16_t.
        if (out.vertices.size() >= kMaxXMeshVertices)
            return kXFileTooLarge;
        tXVertex vertex;
        vertex.position = raw.positions[position];
        if (hasNormals)
            vertex.normal = raw.normals[normal];
        // Coordinates are looked up by position, two floats each: position 3 reads coords[6] and
        // coords[7].
        if (!raw.coords.empty()) {
            vertex.u = raw.coords[size_t{position} * 2];
            vertex.v = raw.coords[size_t{position} * 2 + 1];
        }
        const auto index = static_cast<uint16_t>(out.vertices.size());
        vertexOf.emplace(key, index);
        cornerVertex[corner] = index;
        out.vertices.push_back(vertex);
    }
    // An empty material list gets one white material, so materials always has an entry and
    // attribute 0 is valid.
    if (raw.materials.empty()) {
        tXMaterial white;
        white.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        white.specular = white.emissive = {0.0f, 0.0f, 0.0f, 1.0f};
        raw.materials.push_back(white);
    }
    for (size_t f = 0; f < polygons; ++f) {
        // A short face list gives the remaining faces the last material named.
        uint32_t material = 0;
        if (!raw.faceMaterials.empty())
            material = raw.faceMaterials[std::min(f, raw.faceMaterials.size() - 1)];
        const uint32_t first = raw.polygonStart[f];
        // Fan triangles start from the first corner: corners c0 to c3 of a quad give (c0, c1, c2)
        // and (c0, c2, c3), each with the polygon's material.
        for (uint32_t i = first + 1; i + 1 < raw.polygonStart[f + 1]; ++i) {
            out.indices.push_back(cornerVertex[first]);
            out.indices.push_back(cornerVertex[i]);
            out.indices.push_back(cornerVertex[i + 1]);
            out.attributes.push_back(material);
        }
    }
    if (!hasNormals) {
        for (size_t t = 0; t + 2 < out.indices.size(); t += 3) {
            tXVertex& a = out.vertices[out.indices[t]];
            tXVertex& b = out.vertices[out.indices[t + 1]];
            tXVertex& c = out.vertices[out.indices[t + 2]];
            // The cross product is left unnormalised, so larger triangles weigh more in the sum at
            // each shared vertex before the final Normalize.
            const Vec3 n = Cross(b.position - a.position, c.position - a.position);
            a.normal += n;
            b.normal += n;
            c.normal += n;
        }
        for (tXVertex& vertex : out.vertices)
            vertex.normal = Normalize(vertex.normal);
    }
    out.materials = std::move(raw.materials);
    return kDeviceOk;
}

} // namespace

DeviceResult ParseXFile(const void* data, size_t size, std::vector<tXObject>& objects) {
    objects.clear();
    const char* text = static_cast<const char*>(data);
    // "xof " + version (4) + format (4) + float size (4).
    if (!text || size < 16 || std::memcmp(text, "xof ", 4) != 0 || std::memcmp(text + 8, "txt ", 4) != 0)
        return kXFileBadHeader;
    if (std::memcmp(text + 12, "0032", 4) != 0 && std::memcmp(text + 12, "0064", 4) != 0)
        return kXFileBadHeader;
    // Parsing starts after the 16 header bytes.
    tXParser parser(text + 16, size - 16);
    const DeviceResult result = parser.ParseTop(objects);
    if (DeviceFailed(result))
        objects.clear();
    return result;
}
