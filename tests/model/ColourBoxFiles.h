// The box the model-record tests draw, written by the tools/ writers: two
// unit squares side by side, subset 0 textured in the left colour and
// subset 1 in the right, as "\model\box.mesh" and "\model\box.mtl" with
// their 4 x 4 DXT5 textures under "\model\texture\".
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DxtBlocks.h"
#include "MaterialFileWriter.h"
#include "MeshFileWriter.h"
#include "SprWriter.h"

namespace model_test {

// Writes one file by module path ("\model\box.mesh").
using ModuleFileWrite = std::function<void(const std::string& modulePath, const std::vector<uint8_t>& bytes)>;

// A 4 x 4 DXT5 picture of one colour (exact for colours R5G6B5 holds).
inline std::vector<uint8_t> FlatDxt5Dds(uint32_t argb) {
    std::vector<uint8_t> file = MakeDxt5DdsHeader(4, 4);
    const std::vector<uint32_t> pixels(16, argb);
    const std::vector<uint8_t> blocks = EncodeDxt5(pixels.data(), 4, 4);
    file.insert(file.end(), blocks.begin(), blocks.end());
    return file;
}

inline void WriteColourBox(const ModuleFileWrite& write, D3DCOLOR left, D3DCOLOR right) {
    meshfile::File mesh;
    mesh.blocks.push_back(meshfile::GridBlock(2, 1, 2));
    write("\\model\\box.mesh", meshfile::Write(mesh));
    mtlfile::File material;
    const D3DCOLOR colours[2] = {left, right};
    for (int i = 0; i < 2; ++i) {
        write("\\model\\texture\\colour" + std::to_string(i) + ".dds", FlatDxt5Dds(colours[i]));
        mtlfile::Record record;
        mtlfile::Stage stage;
        stage.textureName = "art\\colour" + std::to_string(i) + ".dds";
        record.stages = {stage};
        material.records.push_back(record);
    }
    write("\\model\\box.mtl", mtlfile::Write(material));
}

}  // namespace model_test
