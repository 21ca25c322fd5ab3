// Planes: construction, distances and line intersection.
#include "NullArguments.h"
#include "d3dx9math.h"

// With w at 1 this is the term DotCoord computes for a point; with w at 0 it is DotNormal.
float D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v) {
    if (d3dx::AnyNull(p, v)) return 0.0f;
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w;
}

float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) {
    if (d3dx::AnyNull(p, v)) return 0.0f;
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}

float D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) {
    if (d3dx::AnyNull(p, v)) return 0.0f;
    return p->a * v->x + p->b * v->y + p->c * v->z;
}

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
    if (d3dx::AnyNull(out, p)) return nullptr;
    float length = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    // A zero normal gives the all-zero plane rather than dividing by zero. Otherwise all four
    // coefficients are divided by the normal's length, so DotCoord then gives signed distances.
    if (length == 0.0f) {
        *out = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        *out = D3DXPLANE(p->a / length, p->b / length, p->c / length, p->d / length);
    }
    return out;
}

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
    if (d3dx::AnyNull(out, point, normal)) return nullptr;
    // Both read before anything is written: out may be the point or the
    // normal seen as a plane.
    const D3DXVECTOR3 n = *normal;
    // d makes DotCoord of the point itself zero.
    const float d = -D3DXVec3Dot(point, &n);
    *out = D3DXPLANE(n.x, n.y, n.z, d);
    return out;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, const D3DXVECTOR3* c) {
    if (d3dx::AnyNull(out, a, b, c)) return nullptr;
    // The normal points along ab × ac, so swapping b and c flips the plane's side.
    D3DXVECTOR3 ab = *b - *a, ac = *c - *a, normal;
    D3DXVec3Cross(&normal, &ab, &ac);
    D3DXVec3Normalize(&normal, &normal);
    return D3DXPlaneFromPointNormal(out, a, &normal);
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    if (d3dx::AnyNull(out, p, a, b)) return nullptr;
    D3DXVECTOR3 direction = *b - *a;
    float along = D3DXPlaneDotNormal(p, &direction);
    // A line parallel to the plane has no single hit, so null is returned and out is left
    // unwritten.
    if (along == 0.0f) return nullptr;
    // Solves DotCoord(a + t · direction) = 0. Because t is unclamped, the hit may lie beyond the
    // segment. For plane z = 0 with a (0,0,2) and b (0,0,1), along is −1, t = 2, and the hit is
    // (0,0,0).
    float t = -D3DXPlaneDotCoord(p, a) / along;
    *out = *a + direction * t;
    return out;
}
