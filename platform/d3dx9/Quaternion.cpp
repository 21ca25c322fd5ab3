// Rotation quaternions (x, y, z vector part, w scalar part).
#include "NullArguments.h"
#include "d3dx9math.h"

// this is both out and a. Multiply forms the whole product before writing, so the aliasing works.
D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q) {
    D3DXQuaternionMultiply(this, this, &q);
    return *this;
}

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
    D3DXQUATERNION r;
    D3DXQuaternionMultiply(&r, this, &q);
    return r;
}

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
    if (d3dx::AnyNull(out)) return nullptr;
    *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
    if (d3dx::AnyNull(a, b)) return 0.0f;
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

float D3DXQuaternionLength(const D3DXQUATERNION* q) {
    if (d3dx::AnyNull(q)) return 0.0f;
    return std::sqrt(D3DXQuaternionDot(q, q));
}

D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    if (d3dx::AnyNull(out, q)) return nullptr;
    *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
    return out;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    if (d3dx::AnyNull(out, q)) return nullptr;
    float length = D3DXQuaternionLength(q);
    // A zero quaternion stays zero instead of dividing by zero.
    if (length == 0.0f) {
        *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        *out = *q / length;
    }
    return out;
}

// Rotating by a and then by b is the product b a in Hamilton's order.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
    if (d3dx::AnyNull(out, a, b)) return nullptr;
    // The product is built in r before out is written, so out may be a or b.
    D3DXQUATERNION r(
        b->w * a->x + b->x * a->w + b->y * a->z - b->z * a->y, b->w * a->y - b->x * a->z + b->y * a->w + b->z * a->x,
        b->w * a->z + b->x * a->y - b->y * a->x + b->z * a->w, b->w * a->w - b->x * a->x - b->y * a->y - b->z * a->z);
    *out = r;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) {
    if (d3dx::AnyNull(out, axis)) return nullptr;
    D3DXVECTOR3 v;
    // The axis is normalized first, so its length does not matter. Angle π about z gives (0, 0, 1,
    // 0), since sin(π/2) is 1 and cos(π/2) is 0.
    D3DXVec3Normalize(&v, axis);
    float s = std::sin(angle * 0.5f);
    *out = D3DXQUATERNION(v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f));
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
    if (d3dx::AnyNull(out, m)) return nullptr;
    // The branch picks the largest of w, x, y, z (by the trace or the biggest diagonal entry) to
    // divide by, keeping s well away from zero. The identity has trace 3, so s = sqrt(4) · 2 = 4,
    // w = 1, and x, y, z are 0.
    float trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s);
    } else if (m->_11 > m->_22 && m->_11 > m->_33) {
        float s = std::sqrt(1.0f + m->_11 - m->_22 - m->_33) * 2.0f;
        q = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_31 + m->_13) / s, (m->_23 - m->_32) / s);
    } else if (m->_22 > m->_33) {
        float s = std::sqrt(1.0f + m->_22 - m->_11 - m->_33) * 2.0f;
        q = D3DXQUATERNION((m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
    } else {
        float s = std::sqrt(1.0f + m->_33 - m->_11 - m->_22) * 2.0f;
        q = D3DXQUATERNION((m->_31 + m->_13) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s);
    }
    *out = q;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll) {
    if (d3dx::AnyNull(out)) return nullptr;
    const D3DXVECTOR3 xAxis(1, 0, 0), yAxis(0, 1, 0), zAxis(0, 0, 1);
    D3DXQUATERNION qRoll, qPitch, qYaw;
    D3DXQuaternionRotationAxis(&qRoll, &zAxis, roll);
    D3DXQuaternionRotationAxis(&qPitch, &xAxis, pitch);
    D3DXQuaternionRotationAxis(&qYaw, &yAxis, yaw);
    // Roll about z applies first, then pitch about x, then yaw about y, following Multiply's
    // a-then-b order. Between the two calls out holds the partial product.
    D3DXQuaternionMultiply(out, &qRoll, &qPitch);
    return D3DXQuaternionMultiply(out, out, &qYaw);
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b, float t) {
    if (d3dx::AnyNull(out, a, b)) return nullptr;
    float cosine = D3DXQuaternionDot(a, b);
    // q and −q are the same rotation, so when the dot is negative, negating b's weight
    // interpolates the shorter way round.
    float sign = 1.0f;
    if (cosine < 0.0f) {  // take the shorter arc
        cosine = -cosine;
        sign = -1.0f;
    }
    float wa = 1.0f - t, wb = t;
    // Near 1 the angle is so small that 1 / sin(angle) would blow up, so the plain linear weights
    // are kept. That result is not renormalized.
    if (cosine < 0.9999f) {
        float angle = std::acos(cosine);
        float inverseSine = 1.0f / std::sin(angle);
        wa = std::sin((1.0f - t) * angle) * inverseSine;
        wb = std::sin(t * angle) * inverseSine;
    }
    // The sign goes on b's weight only, which is the same as using −b.
    wb *= sign;
    *out = D3DXQUATERNION(wa * a->x + wb * b->x, wa * a->y + wb * b->y, wa * a->z + wb * b->z, wa * a->w + wb * b->w);
    return out;
}
