// The peer scene drawn with OpenGL 1.x fixed function (a directional light,
// a material, a modulated bilinear texture, depth test, back faces culled)
// into the current context: what our device does with the same numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "../Peer3DScene.h"

namespace peer3d {

class GlScene {
public:
    // Needs a current context of kWidth x kHeight. False when the context
    // refused a texture or a buffer.
    bool Load(const Scene& scene);
    // Clears colour and depth and draws every mesh, or the part of that
    // `stage` says; returns once the frame is finished (glFinish).
    void Draw(Stage stage = Stage::kWhole);

private:
    struct Mesh {
        unsigned vertices = 0, indices = 0;  // buffer objects
        int indexCount = 0;
        float world[16];
    };
    const Scene* scene_ = nullptr;
    unsigned texture_ = 0;
    float projection_[16];
    std::vector<Mesh> meshes_;
};

}  // namespace peer3d
