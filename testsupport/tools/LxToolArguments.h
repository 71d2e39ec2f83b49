#pragma once
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

/// The command line of a tool: "-h" and "--help" ask for the usage, "--"
/// ends the options, any other argument that starts with '-' is an option
/// the tool does not know; the rest are its operands, in order.
struct LxToolArguments
{
    bool help = false;
    /// The first option the tool does not know; empty when none.
    std::string unknown;
    std::vector<std::string> operands;

    static LxToolArguments Parse(int argc, const char* const* argv)
    {
        LxToolArguments arguments;
        bool options = true;
        for (int i = 1; i < argc; ++i)
        {
            const std::string_view argument = argv[i];
            if (options && argument == "--")
                options = false;
            else if (options && (argument == "-h" || argument == "--help"))
                arguments.help = true;
            else if (options && argument.size() > 1 && argument[0] == '-')
            {
                if (arguments.unknown.empty())
                    arguments.unknown = argument;
            }
            else
                arguments.operands.emplace_back(argument);
        }
        return arguments;
    }

    /// Where help or an unknown option ends the run: prints `usage(FILE*,
    /// program)` where it belongs and gives the exit code (0 or 2); -1 when
    /// the tool goes on.
    template <class Usage>
    int Finished(const char* program, Usage usage) const
    {
        if (help)
        {
            usage(stdout, program);
            return 0;
        }
        if (!unknown.empty())
        {
            std::fprintf(stderr, "%s: unknown option %s\n", program, unknown.c_str());
            usage(stderr, program);
            return 2;
        }
        return -1;
    }
};

/// The text as a whole decimal number from `low` to `high`; false, `value`
/// unchanged, for anything else.
inline bool LxToolNumber(std::string_view text, long low, long high, long& value)
{
    long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < low || number > high)
        return false;
    value = number;
    return true;
}
