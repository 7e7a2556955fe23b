// soakbench: the blocked transform of blockbench on every chosen processor
// for minutes on end, every result checked to the bit (soak/frame.hpp).
#pragma once

#include "programs/blockbench.hpp"
#include "soak/worker.hpp"

namespace programs {

// The transforms are blockbench's own calls: the unrolled transform up to
// 8192 points, the blocked one above.
inline constexpr soak::Transforms soakbench{blockbenchHooks::transformSP,
                                            blockbenchHooks::transformDP};

} // namespace programs
