#pragma once

/// Recurses until the calling thread's stack runs out: each frame keeps 1 KiB
/// alive. Returns only for a negative depth.
[[gnu::noinline]] inline int LxOverflowStack(int depth = 0)
{
    volatile char pad[1024];
    pad[0] = static_cast<char>(depth);
    if (depth < 0)
        return 0;
    return LxOverflowStack(depth + 1) + pad[0];
}
