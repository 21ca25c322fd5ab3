// D3DX's colour, vector, plane, quaternion and matrix functions handed a
// null output or input return null (zero, or FALSE, where they return a
// number) and neither write nor read through any of their arguments.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "d3dx9math.h"

namespace math_null_arguments_test {
namespace {

// 7.25 is exactly representable as a float, so the != test in Untouched is exact.
constexpr float kUntouched = 7.25f;
// Each pointer argument gets its own 16-float slot, and the block has 8 slots, so an argument
// index can be at most 7.
constexpr size_t kFloatsPerArgument = 16;  // room for a matrix

// Every pointer argument points into this block, which must come back as
// it was given whenever one of them is null.
struct ArgumentBlock {
    // With 16-byte alignment and 64-byte slots, every slot starts on a 16-byte boundary.
    alignas(16) std::array<float, 8 * kFloatsPerArgument> floats;

    ArgumentBlock() { floats.fill(kUntouched); }
    bool Untouched() const {
        for (float f : floats)
            if (f != kUntouched) return false;
        return true;
    }
};

// A pointer argument gets the start of its slot, cast through the non-const pointee so const
// pointers work too. Every other argument gets T(0.5f).
template <class T>
T ArgumentAt(ArgumentBlock& block, size_t index) {
    if constexpr (std::is_pointer_v<T>) {
        using Pointee = std::remove_const_t<std::remove_pointer_t<T>>;
        return reinterpret_cast<T>(reinterpret_cast<Pointee*>(&block.floats[index * kFloatsPerArgument]));
    } else {
        return T(0.5f);
    }
}

// Calls f once for each pointer argument not in optional, that argument
// null and the others valid.
template <class R, class... A, size_t... I>
void ExpectEachNullRefused(const std::string& name, R (*f)(A...), const std::set<size_t>& optional,
                           std::index_sequence<I...>) {
    using Arguments = std::tuple<A...>;
    // Invoked once per argument index by the fold expression below. Non-pointer indices compile to
    // nothing through if constexpr, and each tried index gets a fresh block.
    auto tryNull = [&](auto index) {
        constexpr size_t n = decltype(index)::value;
        if constexpr (std::is_pointer_v<std::tuple_element_t<n, Arguments>>) {
            if (optional.count(n)) return;
            ArgumentBlock block;
            // Every argument starts valid and then exactly one is nulled, so a null input is tried
            // while the output pointer is still valid.
            Arguments arguments{ArgumentAt<A>(block, I)...};
            std::get<n>(arguments) = nullptr;
            // R{} is a null pointer for pointer returns, 0.0f for float returns and FALSE for
            // BOOL.
            const R result = std::apply(f, arguments);
            EXPECT_EQ(result, R{}) << name << " with argument " << n << " null";
            // The whole block is checked, so this also catches a write through the still-valid
            // output when an input is the null one.
            EXPECT_TRUE(block.Untouched()) << name << " wrote through an argument with argument " << n << " null";
        }
    };
    (tryNull(std::integral_constant<size_t, I>{}), ...);
}

// Supplies the index sequence over f's parameters for the overload above.
template <class R, class... A>
void ExpectEachNullRefused(const std::string& name, R (*f)(A...), const std::set<size_t>& optional = {}) {
    ExpectEachNullRefused(name, f, optional, std::index_sequence_for<A...>{});
}

// #f gives the function's name for messages. ##__VA_ARGS__ drops the trailing comma when no
// optional set is given. A braced list such as {2, 3, 4, 5} is split at its commas into several
// macro arguments, and __VA_ARGS__ joins them back into one braced set.
#define EXPECT_NULLS_REFUSED(f, ...) ExpectEachNullRefused(#f, &f, ##__VA_ARGS__)

TEST(D3dxMathNullArguments, ColoursRefuseNull) {
    EXPECT_NULLS_REFUSED(D3DXColorAdd);
    EXPECT_NULLS_REFUSED(D3DXColorSubtract);
    EXPECT_NULLS_REFUSED(D3DXColorScale);
    EXPECT_NULLS_REFUSED(D3DXColorModulate);
    EXPECT_NULLS_REFUSED(D3DXColorLerp);
    EXPECT_NULLS_REFUSED(D3DXColorNegative);
    EXPECT_NULLS_REFUSED(D3DXColorAdjustSaturation);
    EXPECT_NULLS_REFUSED(D3DXColorAdjustContrast);
}

TEST(D3dxMathNullArguments, VectorsRefuseNull) {
    EXPECT_NULLS_REFUSED(D3DXVec2Length);
    EXPECT_NULLS_REFUSED(D3DXVec2Dot);
    EXPECT_NULLS_REFUSED(D3DXVec2Normalize);
    EXPECT_NULLS_REFUSED(D3DXVec3LengthSq);
    EXPECT_NULLS_REFUSED(D3DXVec3Length);
    EXPECT_NULLS_REFUSED(D3DXVec3Dot);
    EXPECT_NULLS_REFUSED(D3DXVec3Cross);
    EXPECT_NULLS_REFUSED(D3DXVec3Add);
    EXPECT_NULLS_REFUSED(D3DXVec3Subtract);
    EXPECT_NULLS_REFUSED(D3DXVec3Scale);
    EXPECT_NULLS_REFUSED(D3DXVec3Lerp);
    EXPECT_NULLS_REFUSED(D3DXVec3Minimize);
    EXPECT_NULLS_REFUSED(D3DXVec3Maximize);
    EXPECT_NULLS_REFUSED(D3DXVec3Normalize);
    EXPECT_NULLS_REFUSED(D3DXVec3Transform);
    EXPECT_NULLS_REFUSED(D3DXVec3TransformCoord);
    EXPECT_NULLS_REFUSED(D3DXVec3TransformNormal);
    // The viewport and the three matrices may be left out.
    EXPECT_NULLS_REFUSED(D3DXVec3Project, {2, 3, 4, 5});
    // As for Project: index 2 is the viewport and indices 3 to 5 are the projection, view and
    // world matrices.
    EXPECT_NULLS_REFUSED(D3DXVec3Unproject, {2, 3, 4, 5});
    EXPECT_NULLS_REFUSED(D3DXVec4Length);
    EXPECT_NULLS_REFUSED(D3DXVec4Dot);
    EXPECT_NULLS_REFUSED(D3DXVec4Transform);
}

TEST(D3dxMathNullArguments, PlanesAndQuaternionsRefuseNull) {
    EXPECT_NULLS_REFUSED(D3DXPlaneDot);
    EXPECT_NULLS_REFUSED(D3DXPlaneDotCoord);
    EXPECT_NULLS_REFUSED(D3DXPlaneDotNormal);
    EXPECT_NULLS_REFUSED(D3DXPlaneNormalize);
    EXPECT_NULLS_REFUSED(D3DXPlaneFromPointNormal);
    EXPECT_NULLS_REFUSED(D3DXPlaneFromPoints);
    EXPECT_NULLS_REFUSED(D3DXPlaneIntersectLine);
    EXPECT_NULLS_REFUSED(D3DXQuaternionIdentity);
    EXPECT_NULLS_REFUSED(D3DXQuaternionDot);
    EXPECT_NULLS_REFUSED(D3DXQuaternionLength);
    EXPECT_NULLS_REFUSED(D3DXQuaternionConjugate);
    EXPECT_NULLS_REFUSED(D3DXQuaternionNormalize);
    EXPECT_NULLS_REFUSED(D3DXQuaternionMultiply);
    EXPECT_NULLS_REFUSED(D3DXQuaternionRotationAxis);
    EXPECT_NULLS_REFUSED(D3DXQuaternionRotationMatrix);
    EXPECT_NULLS_REFUSED(D3DXQuaternionRotationYawPitchRoll);
    EXPECT_NULLS_REFUSED(D3DXQuaternionSlerp);
}

TEST(D3dxMathNullArguments, MatricesRefuseNull) {
    EXPECT_NULLS_REFUSED(D3DXMatrixIdentity);
    EXPECT_NULLS_REFUSED(D3DXMatrixIsIdentity);
    EXPECT_NULLS_REFUSED(D3DXMatrixMultiply);
    EXPECT_NULLS_REFUSED(D3DXMatrixMultiplyTranspose);
    EXPECT_NULLS_REFUSED(D3DXMatrixTranspose);
    EXPECT_NULLS_REFUSED(D3DXMatrixDeterminant);
    // Index 1 is the float* that receives the determinant.
    EXPECT_NULLS_REFUSED(D3DXMatrixInverse, {1});  // the determinant is optional
    EXPECT_NULLS_REFUSED(D3DXMatrixTranslation);
    EXPECT_NULLS_REFUSED(D3DXMatrixScaling);
    EXPECT_NULLS_REFUSED(D3DXMatrixRotationX);
    EXPECT_NULLS_REFUSED(D3DXMatrixRotationY);
    EXPECT_NULLS_REFUSED(D3DXMatrixRotationZ);
    EXPECT_NULLS_REFUSED(D3DXMatrixRotationAxis);
    EXPECT_NULLS_REFUSED(D3DXMatrixRotationQuaternion);
    EXPECT_NULLS_REFUSED(D3DXMatrixRotationYawPitchRoll);
    EXPECT_NULLS_REFUSED(D3DXMatrixLookAtLH);
    EXPECT_NULLS_REFUSED(D3DXMatrixPerspectiveFovLH);
    EXPECT_NULLS_REFUSED(D3DXMatrixPerspectiveLH);
    EXPECT_NULLS_REFUSED(D3DXMatrixOrthoLH);
    EXPECT_NULLS_REFUSED(D3DXMatrixOrthoOffCenterLH);
}

// The output may be the very object the point is read from.
TEST(D3dxMathNullArguments, PlaneFromPointNormalReadsBeforeWriting) {
    // The point read is (1, 2, 3) and the normal is (0, 0, 1), so d = -(1*0 + 2*0 + 3*1) = -3; 99
    // is overwritten.
    D3DXPLANE plane(1.0f, 2.0f, 3.0f, 99.0f);  // its first three floats are the point
    const D3DXVECTOR3 normal(0.0f, 0.0f, 1.0f);
    // On success the function returns its output pointer.
    ASSERT_EQ(D3DXPlaneFromPointNormal(&plane, reinterpret_cast<const D3DXVECTOR3*>(&plane), &normal), &plane);
    EXPECT_EQ(plane, D3DXPLANE(0.0f, 0.0f, 1.0f, -3.0f));

    // The normal read is (0, 1, 0) and the point is (4, 5, 6), so d = -(4*0 + 5*1 + 6*0) = -5.
    D3DXPLANE fromNormal(0.0f, 1.0f, 0.0f, 99.0f);  // and here the normal
    const D3DXVECTOR3 point(4.0f, 5.0f, 6.0f);
    ASSERT_EQ(D3DXPlaneFromPointNormal(&fromNormal, &point, reinterpret_cast<const D3DXVECTOR3*>(&fromNormal)),
              &fromNormal);
    EXPECT_EQ(fromNormal, D3DXPLANE(0.0f, 1.0f, 0.0f, -5.0f));
}

}  // namespace
}  // namespace math_null_arguments_test
