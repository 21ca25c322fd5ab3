/*
 * Turns one stage's texture coordinates into u and v: either generated from the camera-space
 * position or normal, or read from the vertex's chosen coordinate set with missing components
 * filled in. The result is then optionally run through the stage's texture transform with a
 * projective divide. Generate covers the TCI modes and StageTexcoord chooses the source and
 * applies the transform, working in double and narrowing to float only at the end.
 */
#include "d3d9/raster/vertex/TexcoordGeneration.h"

#include <cmath>

namespace raster {

namespace {

// Generated coordinates always get w = 1. Any generate value other than camera-space normal or
// position takes the reflection path.
void Generate(const StageCoordinates& st, const CameraVertex& camera, double out[4]) {
    out[3] = 1.0;
    switch (st.generate) {
        case D3DTSS_TCI_CAMERASPACENORMAL:
            for (int c = 0; c < 3; ++c) out[c] = camera.normal[c];
            break;
        case D3DTSS_TCI_CAMERASPACEPOSITION:
            for (int c = 0; c < 3; ++c) out[c] = camera.position[c];
            break;
        default: {  // the eye's ray reflected about the normal
            // Without a local viewer the eye direction is fixed at +z. With one it is the
            // normalised camera-space position; a vertex at the eye keeps e = (0, 0, 0).
            double e[3] = {0.0, 0.0, 1.0};
            if (camera.localViewer) {
                for (int c = 0; c < 3; ++c) e[c] = camera.position[c];
                const double length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
                if (length > 0)
                    for (double& c : e) c /= length;
            }
            const double* n = camera.normal;
            const double d = e[0] * n[0] + e[1] * n[1] + e[2] * n[2];
            // r = e - 2(e·n)n, with the normal used as given. For example e = (0, 0, 1) and n =
            // (0, 0, 1) give d = 1 and r = (0, 0, -1).
            for (int c = 0; c < 3; ++c) out[c] = e[c] - 2.0 * d * n[c];
            break;
        }
    }
}

}  // namespace

void StageTexcoord(const StageCoordinates& st, const VertexLayout& layout, const float (&sets)[kMaxStages][4],
                   const CameraVertex& camera, float out[2]) {
    double coords[4];
    if (st.generate) {
        Generate(st, camera, coords);
    } else {
        const float* in = sets[st.sourceSet];
        const AttributeSlot& slot = layout.texcoord[st.sourceSet];
        // FLOAT1 to FLOAT4 give 1 to 4 components, while an absent set or a non-float type counts
        // as 2. For example 2 dims read (u, v, 1, 0) and 1 dim reads (u, 1, 0, 0).
        const int dims = slot.present && slot.type <= D3DDECLTYPE_FLOAT4 ? slot.type - D3DDECLTYPE_FLOAT1 + 1 : 2;
        // Missing components: the first one after the given ones is 1.
        coords[0] = in[0];
        coords[1] = dims > 1 ? in[1] : 1.0;
        coords[2] = dims > 2 ? in[2] : (dims == 2 ? 1.0 : 0.0);
        coords[3] = dims > 3 ? in[3] : 0.0;
    }
    // The low byte of the flags is the coordinate count. Projection divides u and v by component
    // count - 1 of the transformed vector, so count 3 divides by t[2]; a zero q leaves them
    // undivided. Only u and v are kept.
    const uint32_t count = st.transformFlags & 0xFF;
    if (count != D3DTTFF_DISABLE) {
        double t[4];
        TransformRow(coords, st.transform, t);
        if ((st.transformFlags & D3DTTFF_PROJECTED) && count >= 2) {
            const double q = t[count - 1];
            if (q != 0.0) {
                t[0] /= q;
                t[1] /= q;
            }
        }
        coords[0] = t[0];
        coords[1] = t[1];
    }
    out[0] = float(coords[0]);
    out[1] = float(coords[1]);
}

}  // namespace raster
