#pragma once

// A RIFF WAVE file of 16-bit PCM samples, mono.
#include <cstdint>
#include <vector>

namespace QMRTool
{
    constexpr std::size_t WavHeaderSize = 44;

    std::vector<std::uint8_t> MakeWav(const std::vector<std::int16_t>& inSamples, unsigned inSampleRate);
}
