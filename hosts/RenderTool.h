#pragma once

#include "hosts/FloatWavFile.h"
#include "plugin/ParameterTable.h"

#include <optional>
#include <string>
#include <vector>

// tarngloam-render as the hosts' reference: the same audio rendered without a host in between.
namespace hosts
{
// Runs tarngloam-render on `input` with the given extra options and returns what it wrote, or
// nothing when it failed. `scratchDirectory` must exist.
std::optional<Audio> renderWithTool (const std::string& tool, const Audio& input, const std::vector<std::string>& options,
                                     const std::string& scratchDirectory);

// What a host's run and tarngloam-render's raw render of it share: the four knobs in percent and
// the block size.
struct RawRender
{
    tarngloam::ParameterValues percents;
    int blockSize;
};

// tarngloam-render's render comparable with a host's blocks (no latency trim, no tail), or nothing
// when it failed.
std::optional<Audio> renderRaw (const std::string& tool, const Audio& input, const RawRender& settings,
                                const std::string& scratchDirectory);
} // namespace hosts
