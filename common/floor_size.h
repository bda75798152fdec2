#pragma once
// A floor platform's size, which is also the spacing of the chain: neighbouring floors touch,
// kFloorWidth apart sideways or kFloorLength apart forward.

namespace kr {

constexpr int kFloorWidth = 8;    // along x
constexpr int kFloorLength = 10;  // along z

}  // namespace kr
