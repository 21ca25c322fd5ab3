// D3DX's math functions answer a null output or input with a null result
// (zero or FALSE for those returning a number) instead of reaching through
// it.
#pragma once

namespace d3dx {

template <class... Pointers>
constexpr bool AnyNull(const Pointers*... pointers) {
    return ((pointers == nullptr) || ...);
}

}  // namespace d3dx
