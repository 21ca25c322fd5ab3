/*
 * Turns a text .X file into an XScene. ParseXFile checks the 16-byte header and hands the rest to
 * XParser, which pulls tokens from an XTokenizer and descends recursively through frames, meshes
 * and their child objects. ReadChildren is the shared loop: NextChild sorts the next tokens into
 * an object header, a '{ name }' reference or a closing brace, and per-type callbacks either parse
 * the object or skip it. Frames pass an accumulated matrix down to the meshes inside them, and
 * named materials go into a map that later material lists can reference. The first failure records
 * a message in m_error, and every reader then returns false so the whole descent unwinds; meshes
 * appended before the failure stay in the scene.
 */
#include "XFileParse.h"

#include <charconv>
#include <cmath>
#include <map>

#include "XFileTokens.h"

namespace d3dx {
namespace {

// The 16 header bytes hold "xof " at 0, the format at 8 to 11 and the float size at 12 to 15;
// bytes 4 to 7 are not checked.
constexpr size_t kHeaderBytes = 16;
// A top-level frame is depth 1, so 64 nested levels are accepted and a 65th fails.
constexpr int kMaxFrameDepth = 64;

// The starting transform for top-level objects, and the empty product a frame's own matrices build
// on.
D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// Keeps error messages short by quoting at most the first 40 characters; a 100-character token
// shows as its first 40 between quotes.
std::string Quoted(std::string_view text) { return "'" + std::string(text.substr(0, 40)) + "'"; }

// A single-pass reader holding one tokenizer, the first error and the named materials; ParseXFile
// builds one per file.
class XParser {
public:
    // line seeds the tokenizer's line count, so messages number lines from the file's start.
    XParser(std::string_view body, uint32_t line) : m_tokens(body, line) {}

    // ParseTop's own result is not needed: m_error is empty exactly when nothing failed.
    std::string Parse(XScene& scene) {
        ParseTop(scene);
        return m_error;
    }

private:
    // Object means the header's type and name are filled and its '{' is consumed. Reference means
    // header.name is filled and the reference's '}' is consumed. End means the current list is
    // finished.
    enum class Child { Object, Reference, End, Error };
    struct Header {
        std::string type;
        std::string name;
    };

    // Only the first message is kept, so the innermost cause survives the unwinding. It always
    // returns false, so callers can write return Fail(...).
    bool Fail(const std::string& what, uint32_t line) {
        if (m_error.empty()) m_error = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    // Data values may have separator tokens between them, and this skips them. Header reading in
    // NextChild uses m_tokens.Next directly, so a separator inside a header is an error.
    XToken NextValue() {
        XToken token = m_tokens.Next();
        while (token.kind == XTokenKind::Separator) token = m_tokens.Next();
        return token;
    }

    // Picks the message by the kind of token: end of file, an unterminated token, or the quoted
    // text of whatever came instead.
    bool Unexpected(const XToken& token, const char* wanted) {
        if (token.kind == XTokenKind::End) return Fail(std::string("file ends where ") + wanted + " belongs", token.line);
        if (token.kind == XTokenKind::Unterminated) return Fail("unterminated " + Quoted(token.text), token.line);
        return Fail(std::string(wanted) + " expected, not " + Quoted(token.text), token.line);
    }

    // Parses into 64 bits first, so a value such as 4294967296 is reported as too large instead of
    // wrapping to 0. A value beyond 64 bits gives result_out_of_range and the same message. Text
    // that from_chars cannot read fully, such as "-5" or "+5", gives the "whole number" message.
    bool ReadCount(DWORD& out) {
        const XToken token = NextValue();
        if (token.kind != XTokenKind::Integer) return Unexpected(token, "a count");
        uint64_t value = 0;
        const auto [end, error] = std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
        // The range test must come before the general error test, or an overflow would get the
        // wrong message.
        if (error == std::errc::result_out_of_range || (error == std::errc() && value > 0xFFFFFFFFu))
            return Fail("count " + Quoted(token.text) + " is too large", token.line);
        if (error != std::errc() || end != token.text.data() + token.text.size())
            return Fail("count " + Quoted(token.text) + " is not a whole number of 0 or more", token.line);
        out = DWORD(value);
        return true;
    }

    // The line is taken before the token is read. With a limit of 0, any index fails.
    bool ReadIndex(DWORD& out, DWORD limit, const char* what) {
        const uint32_t line = m_tokens.Line();
        if (!ReadCount(out)) return false;
        if (out >= limit)
            return Fail(std::string(what) + " " + std::to_string(out) + " is not below the " + what + " count " +
                            std::to_string(limit),
                        line);
        return true;
    }

    // Takes integer or real tokens. A leading '+' is stripped because from_chars does not accept
    // it. A partly read token, a value from_chars rejects as out of range, and any infinity or NaN
    // all fail.
    bool ReadFloats(float* out, int count) {
        for (int i = 0; i < count; ++i) {
            const XToken token = NextValue();
            if (token.kind != XTokenKind::Integer && token.kind != XTokenKind::Float) return Unexpected(token, "a number");
            std::string_view text = token.text;
            if (text.front() == '+') text.remove_prefix(1);
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out[i]);
            if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(out[i]))
                return Fail("number " + Quoted(token.text) + " is out of range", token.line);
        }
        return true;
    }

    bool ReadVector(D3DXVECTOR3& out) {
        float v[3];
        if (!ReadFloats(v, 3)) return false;
        out = D3DXVECTOR3(v[0], v[1], v[2]);
        return true;
    }

    // The token text is copied as the tokenizer gives it.
    bool ReadString(std::string& out) {
        const XToken token = NextValue();
        if (token.kind != XTokenKind::String) return Unexpected(token, "a quoted name");
        out.assign(token.text);
        return true;
    }

    // The next object inside the current one (its '{' read), a reference
    // '{ name }', or the current object's '}' (read). At the top level the
    // end of the file ends the list.
    Child NextChild(Header& header, bool topLevel) {
        const XToken token = NextValue();
        switch (token.kind) {
            case XTokenKind::End:
                // At the top level the end of the file is the normal finish; inside an object it
                // means a '}' is missing.
                if (topLevel) return Child::End;
                Unexpected(token, "'}'");
                return Child::Error;
            case XTokenKind::Close:
                // Inside an object '}' closes it; at the top level there is no object for it to
                // close.
                if (!topLevel) return Child::End;
                Fail("'}' without its '{'", token.line);
                return Child::Error;
            // A '{' where a header belongs opens a reference.
            case XTokenKind::Open: return ReadReference(header);
            case XTokenKind::Name: break;
            default: Unexpected(token, topLevel ? "an object" : "an object or '}'"); return Child::Error;
        }
        // A header is a type, an optional name, an optional GUID and then '{'. For example, "Mesh
        // body {" gives the type "Mesh" and the name "body", and "Material {" gives an empty name.
        header.type.assign(token.text);
        header.name.clear();
        XToken next = m_tokens.Next();
        if (next.kind == XTokenKind::Name) {
            header.name.assign(next.text);
            next = m_tokens.Next();
        }
        // The GUID is read and dropped; objects are matched by type name only.
        if (next.kind == XTokenKind::Guid) next = m_tokens.Next();
        if (next.kind != XTokenKind::Open) {
            // The temporary string lasts until the end of this statement, which is long enough for
            // Unexpected to copy it.
            Unexpected(next, ("'{' after " + header.type).c_str());
            return Child::Error;
        }
        return Child::Object;
    }

    // Runs after the '{' is read: a name, an optional GUID, then '}'. The type is cleared so that
    // no stale type from an earlier object remains.
    Child ReadReference(Header& header) {
        const XToken name = m_tokens.Next();
        if (name.kind != XTokenKind::Name) {
            Unexpected(name, "a referenced name");
            return Child::Error;
        }
        header.type.clear();
        header.name.assign(name.text);
        XToken next = m_tokens.Next();
        if (next.kind == XTokenKind::Guid) next = m_tokens.Next();
        if (next.kind != XTokenKind::Close) {
            Unexpected(next, "'}' after a reference");
            return Child::Error;
        }
        return Child::Reference;
    }

    // After an object's '{': everything up to its matching '}'.
    bool SkipBody() {
        // depth starts at 1 for the '{' already read. For "1; { 2; } }", the '{' raises depth to
        // 2, and the two '}' bring it down to 1 and then 0.
        size_t depth = 1;
        while (depth > 0) {
            const XToken token = m_tokens.Next();
            if (token.kind == XTokenKind::Open) ++depth;
            if (token.kind == XTokenKind::Close) --depth;
            if (token.kind == XTokenKind::End || token.kind == XTokenKind::Unterminated)
                return Unexpected(token, "'}'");
        }
        return true;
    }

    // The children of the current object up to its '}' (at the top level,
    // up to the end of the file): onObject reads each object's body after
    // its '{', onReference takes each reference.
    template <class OnObject, class OnReference>
    bool ReadChildren(bool topLevel, OnObject onObject, OnReference onReference) {
        // One Header is reused, and NextChild overwrites it each time. Each onObject must consume
        // the object's body up to its '}', or the next call to NextChild would start inside it.
        Header header;
        for (;;) {
            switch (NextChild(header, topLevel)) {
                case Child::End: return true;
                case Child::Error: return false;
                case Child::Reference:
                    if (!onReference(header)) return false;
                    break;
                case Child::Object:
                    if (!onObject(header)) return false;
                    break;
            }
        }
    }

    // The form used for nested lists, where references are accepted and ignored.
    template <class OnObject>
    bool ReadChildren(OnObject onObject) {
        return ReadChildren(false, onObject, [](const Header&) { return true; });
    }

    // The rest of an object whose data are read: children are skipped.
    bool FinishObject() {
        // Must follow the fixed data of an object. It skips any child objects whole and consumes
        // the object's '}'.
        return ReadChildren([&](const Header&) { return SkipBody(); });
    }

    // A later material with the same name replaces the earlier one. A reference looks in the map
    // when it is read, so the named material must come before it in the file.
    bool ReadNamedMaterial(const Header& header, XMaterial& material) {
        if (!ParseMaterial(material)) return false;
        if (!header.name.empty()) m_namedMaterials[header.name] = material;
        return true;
    }

    // At the top level only frames, meshes and materials are read; other objects are skipped and
    // references are ignored.
    void ParseTop(XScene& scene) {
        ReadChildren(
            true,
            [&](const Header& header) {
                if (header.type == "Frame") return ParseFrame(scene, 1, Identity());
                if (header.type == "Mesh") return ParseMesh(scene, Identity());
                // Somewhere to parse into: a top-level material matters only through its name.
                XMaterial material;
                if (header.type == "Material") return ReadNamedMaterial(header, material);
                return SkipBody();
            },
            [](const Header&) { return true; });
    }

    // A mesh takes the product of the frame matrices read before it: its
    // frame's so far, in the order read, times its outer frames' so far
    // (row vectors: the innermost applies first). A matrix moves what
    // follows it in its frame, not what is ahead of it.
    bool ParseFrame(XScene& scene, int depth, const D3DXMATRIX& outer) {
        // Checked before the body is read, so the error points at the frame that is one level too
        // deep.
        if (depth > kMaxFrameDepth) return Fail("frames nested deeper than 64", m_tokens.Line());
        // local is the product of this frame's matrices so far, and current is local times outer;
        // nested frames and meshes get current as it stands when they are read.
        D3DXMATRIX local = Identity(), current = outer;
        return ReadChildren([&](const Header& header) {
            if (header.type == "FrameTransformMatrix") {
                D3DXMATRIX matrix;
                // FinishObject consumes the matrix object's '}' before the frame's list goes on.
                if (!ReadMatrix(matrix) || !FinishObject()) return false;
                // With matrices A then B and outer O: after A, local is A and current is A·O;
                // after B, local is A·B and current is A·B·O. A mesh read between A and B gets
                // A·O.
                D3DXMatrixMultiply(&local, &local, &matrix);
                D3DXMatrixMultiply(&current, &local, &outer);
                return true;
            }
            if (header.type == "Frame") return ParseFrame(scene, depth + 1, current);
            if (header.type == "Mesh") return ParseMesh(scene, current);
            return SkipBody();
        });
    }

    // Values fill the matrix row by row: value i goes to row i/4 and column i%4, so i = 12 lands
    // in m[3][0].
    bool ReadMatrix(D3DXMATRIX& out) {
        float values[16];
        if (!ReadFloats(values, 16)) return false;
        for (int i = 0; i < 16; ++i) out.m[i / 4][i % 4] = values[i];
        return true;
    }

    // The mesh is appended before it is read. The mesh reference stays valid because a mesh's
    // children never append to scene.meshes: nested frames and meshes are skipped.
    bool ParseMesh(XScene& scene, const D3DXMATRIX& transform) {
        scene.meshes.emplace_back();
        XMeshData& mesh = scene.meshes.back();
        mesh.transform = transform;
        DWORD count = 0;
        // A position count, then that many x, y, z triples.
        if (!ReadCount(count)) return false;
        for (DWORD v = 0; v < count; ++v) {
            D3DXVECTOR3 p;
            if (!ReadVector(p)) return false;
            mesh.positions.push_back(p);
        }
        // count is reused for the number of faces.
        if (!ReadCount(count)) return false;
        for (DWORD f = 0; f < count; ++f) {
            const uint32_t line = m_tokens.Line();
            DWORD corners = 0;
            if (!ReadCount(corners)) return false;
            // Faces of 0, 1 or 2 corners fail.
            if (corners < 3) return Fail("a face of " + std::to_string(corners) + " corners", line);
            mesh.faceSizes.push_back(corners);
            for (DWORD k = 0; k < corners; ++k) {
                DWORD index = 0;
                // With 4 positions, corner indices 0 to 3 are accepted.
                if (!ReadIndex(index, DWORD(mesh.positions.size()), "vertex")) return false;
                mesh.faceIndices.push_back(index);
            }
        }
        // Unknown children are skipped, and references are ignored.
        return ReadChildren([&](const Header& header) {
            if (header.type == "MeshNormals") return ParseNormals(mesh);
            if (header.type == "MeshTextureCoords") return ParseTexcoords(mesh);
            if (header.type == "MeshVertexColors") return ParseColours(mesh);
            if (header.type == "MeshMaterialList") return ParseMaterialList(mesh);
            return SkipBody();
        });
    }

    bool ParseNormals(XMeshData& mesh) {
        // Cleared so that a second MeshNormals replaces the first instead of adding to it.
        mesh.normals.clear();
        mesh.normalIndices.clear();
        DWORD count = 0;
        if (!ReadCount(count)) return false;
        for (DWORD n = 0; n < count; ++n) {
            D3DXVECTOR3 normal;
            if (!ReadVector(normal)) return false;
            mesh.normals.push_back(normal);
        }
        const uint32_t line = m_tokens.Line();
        if (!ReadCount(count)) return false;
        // The normal faces must mirror the mesh faces. For faces of sizes {3, 4}, there must be 2
        // normal faces with 3 and 4 corners, so normalIndices lines up with faceIndices corner for
        // corner.
        if (count != mesh.faceSizes.size())
            return Fail(std::to_string(count) + " normal faces for " + std::to_string(mesh.faceSizes.size()) + " faces",
                        line);
        for (DWORD f = 0; f < count; ++f) {
            const uint32_t faceLine = m_tokens.Line();
            DWORD corners = 0;
            if (!ReadCount(corners)) return false;
            if (corners != mesh.faceSizes[f])
                return Fail("normal face " + std::to_string(f) + " has " + std::to_string(corners) + " corners, not " +
                                std::to_string(mesh.faceSizes[f]),
                            faceLine);
            for (DWORD k = 0; k < corners; ++k) {
                DWORD index = 0;
                if (!ReadIndex(index, DWORD(mesh.normals.size()), "normal")) return false;
                mesh.normalIndices.push_back(index);
            }
        }
        mesh.hasNormals = true;
        return FinishObject();
    }

    bool ParseTexcoords(XMeshData& mesh) {
        mesh.texcoords.clear();
        const uint32_t line = m_tokens.Line();
        DWORD count = 0;
        if (!ReadCount(count)) return false;
        // There must be exactly one (u, v) pair per position; 8 positions need a count of 8.
        if (count != mesh.positions.size())
            return Fail(std::to_string(count) + " texture coordinates for " + std::to_string(mesh.positions.size()) +
                            " vertices",
                        line);
        for (DWORD v = 0; v < count; ++v) {
            float uv[2];
            if (!ReadFloats(uv, 2)) return false;
            mesh.texcoords.push_back(D3DXVECTOR2(uv[0], uv[1]));
        }
        mesh.hasTexcoords = true;
        return FinishObject();
    }

    // Indexed colours: vertex number, then red, green, blue and alpha.
    bool ParseColours(XMeshData& mesh) {
        // Every vertex starts white; listed vertices overwrite their entry, and a vertex listed
        // twice keeps its last colour.
        mesh.colours.assign(mesh.positions.size(), 0xFFFFFFFF);
        DWORD count = 0;
        if (!ReadCount(count)) return false;
        for (DWORD i = 0; i < count; ++i) {
            DWORD vertex = 0;
            float rgba[4];
            if (!ReadIndex(vertex, DWORD(mesh.positions.size()), "coloured vertex") || !ReadFloats(rgba, 4))
                return false;
            // D3DXCOLOR's conversion packs the four reals into one D3DCOLOR.
            mesh.colours[vertex] = D3DCOLOR(D3DXCOLOR(rgba[0], rgba[1], rgba[2], rgba[3]));
        }
        mesh.hasColours = true;
        return FinishObject();
    }

    bool ParseMaterialList(XMeshData& mesh) {
        const uint32_t line = m_tokens.Line();
        DWORD materialCount = 0, indexCount = 0;
        // There may be fewer face materials than faces, but not more.
        if (!ReadCount(materialCount) || !ReadCount(indexCount)) return false;
        if (indexCount > mesh.faceSizes.size())
            return Fail(std::to_string(indexCount) + " face materials for " + std::to_string(mesh.faceSizes.size()) +
                            " faces",
                        line);
        std::vector<DWORD> faceMaterials;
        for (DWORD f = 0; f < indexCount; ++f) {
            DWORD index = 0;
            // With a material count of 0, any index fails, so the index count must then be 0 as
            // well.
            if (!ReadIndex(index, materialCount, "material")) return false;
            faceMaterials.push_back(index);
        }
        // Faces past the list take its last material.
        faceMaterials.resize(mesh.faceSizes.size(), faceMaterials.empty() ? 0 : faceMaterials.back());
        std::vector<XMaterial> materials;
        // Inline materials and references are collected in file order. Inline materials are parsed
        // and registered if named; references copy a material already named.
        const bool read = ReadChildren(
            false,
            [&](const Header& header) {
                if (header.type != "Material") return SkipBody();
                materials.emplace_back();
                return ReadNamedMaterial(header, materials.back());
            },
            [&](const Header& header) {
                const auto named = m_namedMaterials.find(header.name);
                if (named == m_namedMaterials.end())
                    return Fail("no material named " + Quoted(header.name), m_tokens.Line());
                materials.push_back(named->second);
                return true;
            });
        if (!read) return false;
        // The number of materials found must equal the number declared.
        if (materials.size() != materialCount)
            return Fail("a material list of " + std::to_string(materialCount) + " holds " +
                            std::to_string(materials.size()),
                        line);
        // Nothing is stored until every check has passed. With 0 materials, hasMaterials is false,
        // though faceMaterials is still filled with zeros.
        mesh.hasMaterials = materialCount > 0;
        mesh.materials = std::move(materials);
        mesh.faceMaterials = std::move(faceMaterials);
        return true;
    }

    // The file holds 11 numbers in order: diffuse RGBA, power, specular RGB, emissive RGB.
    bool ParseMaterial(XMaterial& out) {
        D3DMATERIAL9& m = out.material;
        float diffuse[4], specular[3], emissive[3];
        if (!ReadFloats(diffuse, 4) || !ReadFloats(&m.Power, 1) || !ReadFloats(specular, 3) || !ReadFloats(emissive, 3))
            return false;
        // The file holds no ambient colour: black, and like the other two
        // colours of a read material, alpha 1.
        m.Diffuse = D3DCOLORVALUE{diffuse[0], diffuse[1], diffuse[2], diffuse[3]};
        m.Ambient = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
        m.Specular = D3DCOLORVALUE{specular[0], specular[1], specular[2], 1.0f};
        m.Emissive = D3DCOLORVALUE{emissive[0], emissive[1], emissive[2], 1.0f};
        // Both spellings set the texture, and a later one replaces an earlier one.
        return ReadChildren([&](const Header& header) {
            if (header.type == "TextureFilename" || header.type == "TextureFileName")
                return ReadString(out.texture) && FinishObject();
            return SkipBody();
        });
    }

    // The single source of tokens for the whole descent.
    XTokenizer m_tokens;
    std::string m_error;
    // Shared by top-level and nested materials across the whole file.
    std::map<std::string, XMaterial> m_namedMaterials;
};

}  // namespace

std::string ParseXFile(std::string_view file, XScene& scene) {
    // Refused first when shorter than the header, so the substrings taken below are in range.
    if (file.size() < kHeaderBytes || file.substr(0, 4) != "xof ") return "not an .X file";
    const std::string_view format = file.substr(8, 4);
    // Only the text format is read; any other four bytes are refused.
    if (format != "txt ") return "format " + Quoted(format) + " is not read: only text .X files are";
    const std::string_view floatBits = file.substr(12, 4);
    // Both sizes read the same way, because text numbers are parsed as float either way.
    if (floatBits != "0032" && floatBits != "0064") return "float size " + Quoted(floatBits) + " is unknown";
    // Line numbering starts at 1, the line the header sits on.
    return XParser(file.substr(kHeaderBytes), 1).Parse(scene);
}

}  // namespace d3dx
