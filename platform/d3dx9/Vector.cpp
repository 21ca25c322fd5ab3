// 2D, 3D and 4D vector operations and viewport projection.
#include "NullArguments.h"
#include "d3dx9math.h"

float D3DXVec2Length(const D3DXVECTOR2* v) {
    // A null vector gives length 0 rather than failing.
    if (d3dx::AnyNull(v)) return 0.0f;
    return std::sqrt(v->x * v->x + v->y * v->y);
}

float D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    if (d3dx::AnyNull(a, b)) return 0.0f;
    return a->x * b->x + a->y * b->y;
}

// Null out or v returns nullptr and leaves out unwritten.
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
    if (d3dx::AnyNull(out, v)) return nullptr;
    float length = D3DXVec2Length(v);
    // A zero vector normalizes to zero instead of dividing by zero.
    if (length == 0.0f) {
        *out = D3DXVECTOR2(0.0f, 0.0f);
    } else {
        *out = D3DXVECTOR2(v->x / length, v->y / length);
    }
    return out;
}

// Skips the square root, so it is the cheaper choice for comparing lengths.
float D3DXVec3LengthSq(const D3DXVECTOR3* v) {
    if (d3dx::AnyNull(v)) return 0.0f;
    return v->x * v->x + v->y * v->y + v->z * v->z;
}

float D3DXVec3Length(const D3DXVECTOR3* v) {
    if (d3dx::AnyNull(v)) return 0.0f;
    return std::sqrt(D3DXVec3LengthSq(v));
}

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    if (d3dx::AnyNull(a, b)) return 0.0f;
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

// Right-handed component formula: (1,0,0) x (0,1,0) gives (0,0,1).
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    if (d3dx::AnyNull(out, a, b)) return nullptr;
    // Computed into a temporary: out may alias a or b.
    D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    *out = r;
    return out;
}

// Uses the vector type's own operators; a null argument returns nullptr.
D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    if (d3dx::AnyNull(out, a, b)) return nullptr;
    *out = *a + *b;
    return out;
}

D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    if (d3dx::AnyNull(out, a, b)) return nullptr;
    *out = *a - *b;
    return out;
}

D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s) {
    if (d3dx::AnyNull(out, v)) return nullptr;
    *out = *v * s;
    return out;
}

// t is not clamped, so values outside 0..1 extrapolate: a=(0,0,0), b=(2,4,6), t=0.5 gives (1,2,3),
// and t=2 gives (4,8,12).
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float t) {
    if (d3dx::AnyNull(out, a, b)) return nullptr;
    *out = D3DXVECTOR3(a->x + t * (b->x - a->x), a->y + t * (b->y - a->y), a->z + t * (b->z - a->z));
    return out;
}

// std::fmin returns the other operand when one is NaN, so a single NaN does not spread to the
// result.
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    if (d3dx::AnyNull(out, a, b)) return nullptr;
    *out = D3DXVECTOR3(std::fmin(a->x, b->x), std::fmin(a->y, b->y), std::fmin(a->z, b->z));
    return out;
}

D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    if (d3dx::AnyNull(out, a, b)) return nullptr;
    *out = D3DXVECTOR3(std::fmax(a->x, b->x), std::fmax(a->y, b->y), std::fmax(a->z, b->z));
    return out;
}

// Same zero-length rule as the 2D form: the zero vector is returned as zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    if (d3dx::AnyNull(out, v)) return nullptr;
    float length = D3DXVec3Length(v);
    if (length == 0.0f) {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    } else {
        *out = D3DXVECTOR3(v->x / length, v->y / length, v->z / length);
    }
    return out;
}

// v is used as the row vector (x, y, z, 1) times m, so the fourth row _41.._44 adds the
// translation and the fourth column gives w.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    if (d3dx::AnyNull(out, v, m)) return nullptr;
    D3DXVECTOR4 r(
        v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41, v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42,
        v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43, v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44);
    *out = r;
    return out;
}

// The point is transformed and then divided by w, the projective form; w = 2 halves x, y and z.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    if (d3dx::AnyNull(out, v, m)) return nullptr;
    D3DXVECTOR4 r;
    D3DXVec3Transform(&r, v, m);
    *out = D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
    return out;
}

// The fourth row is left out, so a direction ignores translation and only the upper 3x3 acts on
// it.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    if (d3dx::AnyNull(out, v, m)) return nullptr;
    D3DXVECTOR3 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31, v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                  v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
    *out = r;
    return out;
}

namespace {

// world * view * projection, skipping the null ones.
D3DXMATRIX CombineToClip(const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    // Starts from identity, so a null world matrix leaves m as identity before the view and
    // projection are applied.
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    if (world) m = *world;
    // Row-vector order: world first, then view, then projection, matching how D3DXVec3Transform
    // multiplies.
    if (view) D3DXMatrixMultiply(&m, &m, view);
    if (projection) D3DXMatrixMultiply(&m, &m, projection);
    return m;
}

}  // namespace

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                             const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    // Only out and v are required; any matrix may be null, and so may the viewport.
    if (d3dx::AnyNull(out, v)) return nullptr;
    D3DXMATRIX m = CombineToClip(projection, view, world);
    D3DXVECTOR3 clip;
    D3DXVec3TransformCoord(&clip, v, &m);
    // Without a viewport the result stays in normalized device coordinates.
    if (viewport) {
        float halfWidth = float(viewport->Width) * 0.5f;
        float halfHeight = float(viewport->Height) * 0.5f;
        // x goes from -1..1 to X..X+Width: a width of 800 with clip.x 0 gives X+400.
        clip.x = float(viewport->X) + (1.0f + clip.x) * halfWidth;
        // y is flipped, so clip y +1 maps to the top row Y and -1 maps to Y+Height.
        clip.y = float(viewport->Y) + (1.0f - clip.y) * halfHeight;
        // z goes from 0..1 to MinZ..MaxZ.
        clip.z = viewport->MinZ + clip.z * (viewport->MaxZ - viewport->MinZ);
    }
    *out = clip;
    return out;
}

D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                               const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    if (d3dx::AnyNull(out, v)) return nullptr;
    D3DXMATRIX m = CombineToClip(projection, view, world);
    D3DXMATRIX inverse;
    // A singular combined matrix returns nullptr and leaves out unwritten.
    if (!D3DXMatrixInverse(&inverse, nullptr, &m)) return nullptr;
    D3DXVECTOR3 clip = *v;
    if (viewport) {
        // These undo the mapping in D3DXVec3Project: x = X + Width/2 gives 0, and y = Y gives +1.
        clip.x = 2.0f * (clip.x - float(viewport->X)) / float(viewport->Width) - 1.0f;
        clip.y = 1.0f - 2.0f * (clip.y - float(viewport->Y)) / float(viewport->Height);
        float depth = viewport->MaxZ - viewport->MinZ;
        // A zero depth range maps every z to 0 instead of dividing by zero.
        clip.z = depth == 0.0f ? 0.0f : (clip.z - viewport->MinZ) / depth;
    }
    // The result is back in object space, since the inverse undoes world, view and projection
    // together.
    return D3DXVec3TransformCoord(out, &clip, &inverse);
}

float D3DXVec4Length(const D3DXVECTOR4* v) {
    if (d3dx::AnyNull(v)) return 0.0f;
    // Uses the dot product of v with itself.
    return std::sqrt(D3DXVec4Dot(v, v));
}

float D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
    if (d3dx::AnyNull(a, b)) return 0.0f;
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

// Unlike D3DXVec3Transform, the w given in v scales the fourth row, so w = 0 ignores translation.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    if (d3dx::AnyNull(out, v, m)) return nullptr;
    D3DXVECTOR4 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + v->w * m->_41,
                  v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + v->w * m->_42,
                  v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + v->w * m->_43,
                  v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + v->w * m->_44);
    *out = r;
    return out;
}
