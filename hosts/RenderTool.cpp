/*
 * Renders audio through an external command-line tool. The input is written to a float WAV in the
 * scratch directory, and the shell runs the tool with the input path, the output path and the
 * options, each quoted for the platform's shell. The output file is then read back. renderRaw
 * builds the option list from the parameter table and the block size and passes it to
 * renderWithTool.
 */
#include "hosts/RenderTool.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace hosts
{
namespace
{
#ifdef _WIN32
    // cmd.exe: paths and options here hold no double quotes.
    std::string quoted (const std::string& text) { return "\"" + text + "\""; }
    // cmd.exe strips the outer quotes of a line that starts with one, so the line is quoted again.
    std::string silencedCommandLine (const std::string& line) { return "\"" + line + " > NUL\""; }
#else
    // Inside single quotes the POSIX shell takes every character literally, so an embedded quote
    // closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
    std::string quoted (const std::string& text)
    {
        std::string result = "'";
        for (char c : text)
            result += (c == '\'') ? std::string ("'\\''") : std::string (1, c);
        return result + "'";
    }
    // Only standard output is discarded; the tool's error output still reaches the terminal.
    std::string silencedCommandLine (const std::string& line) { return line + " > /dev/null"; }
#endif
} // namespace

std::optional<Audio> renderWithTool (const std::string& tool, const Audio& input, const std::vector<std::string>& options,
                                     const std::string& scratchDirectory)
{
    // The file names are fixed, so each render into the same scratch directory overwrites the
    // previous render's files.
    const auto inPath = scratchDirectory + "/render-in.wav";
    const auto outPath = scratchDirectory + "/render-out.wav";
    if (! writeFloatWav (inPath, input))
        return std::nullopt;

    std::ostringstream command;
    command << quoted (tool) << " " << quoted (inPath) << " " << quoted (outPath);
    for (const auto& option : options)
        command << " " << quoted (option);
    // Any nonzero status from std::system gives nothing, and the output file is not read.
    if (std::system (silencedCommandLine (command.str()).c_str()) != 0)
        return std::nullopt;
    return readFloatWav (outPath);
}

std::optional<Audio> renderRaw (const std::string& tool, const Audio& input, const RawRender& settings,
                                const std::string& scratchDirectory)
{
    std::vector<std::string> options { "--no-trim", "--no-tail", "--block", std::to_string (settings.blockSize) };
    for (const auto& info : tarngloam::parameterTable)
    {
        // Each parameter id becomes a lowercase long option. Characters go through unsigned char
        // so that std::tolower never sees a negative value. The option's value is the percent
        // stored at that parameter's index.
        std::string option = "--" + std::string (info.id);
        for (auto& c : option)
            c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
        options.push_back (option);
        options.push_back (std::to_string (settings.percents[tarngloam::indexOf (info.parameter)]));
    }
    return renderWithTool (tool, input, options, scratchDirectory);
}
} // namespace hosts
