// Waits until a running viewer's window shows a slice of the sample series
// that VelmoraMakeSample writes, read pixel by pixel from the X display:
// along the window's middle row, the black of the air or the lungs and a run
// of the soft tissue's mid-grey (35 to 45 HU in the series' window of 400 at
// 40: about 125 to 131 of 255).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>
#include <vector>

#include "LxTestProgramWindow.h"
#include "LxToolArguments.h"

namespace
{
/// Soft tissue drawn as grey: the window's mid-tones, the three channels alike.
bool IsTissue(const LxTestRgb& rgb)
{
    const auto [low, high] = std::minmax({rgb[0], rgb[1], rgb[2]});
    return high - low <= 4 && low >= 100 && high <= 160;
}

bool IsBlack(const LxTestRgb& rgb)
{
    return std::all_of(rgb.begin(), rgb.end(), [](unsigned char c) { return c <= 15; });
}

/// A run of tissue at least this long rules out text and borders.
constexpr int kTissueRun = 10;

bool ShowsSample(const std::vector<LxTestRgb>& row)
{
    int run = 0;
    int longest = 0;
    for (const LxTestRgb& rgb : row)
    {
        run = IsTissue(rgb) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest >= kTissueRun && std::any_of(row.begin(), row.end(), IsBlack);
}

void PrintUsage(std::FILE* out, const char* program)
{
    std::fprintf(out,
                 "usage: %s [--] <pid> [seconds]\n"
                 "Waits (120 s by default) until the window of the process shows a slice of the sample series.\n"
                 "  -h, --help  shows this text\n",
                 program);
}
} // namespace

int main(int argc, char** argv)
{
    const LxToolArguments arguments = LxToolArguments::Parse(argc, argv);
    if (const int code = arguments.Finished(argv[0], PrintUsage); code >= 0)
        return code;
    long process = 0;
    long wait = 120;
    if (arguments.operands.empty() || arguments.operands.size() > 2 ||
        !LxToolNumber(arguments.operands[0], 1, std::numeric_limits<pid_t>::max(), process) ||
        (arguments.operands.size() == 2 && !LxToolNumber(arguments.operands[1], 1, 86400, wait)))
    {
        PrintUsage(stderr, argv[0]);
        return 2;
    }
    const pid_t pid = static_cast<pid_t>(process);
    const int seconds = int(wait);
    LxTestProgramWindow window(pid);
    if (!window.IsOpen())
    {
        std::fprintf(stderr, "%s: no X display\n", argv[0]);
        return 2;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<LxTestRgb> row;
    while (std::chrono::steady_clock::now() < end)
    {
        if (window.Find() && window.Row(window.Height() / 2, row) && ShowsSample(row))
        {
            std::printf("The window of process %ld shows the sample (%d x %d)\n", long(pid), window.Width(),
                        window.Height());
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "%s: the window of process %ld showed no slice of the sample in %d s\n", argv[0], long(pid),
                 seconds);
    return 1;
}
