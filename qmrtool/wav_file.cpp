/*
 * Builds a complete WAV file in memory, writing the 44 header bytes field by field and then the
 * samples, in the little-endian order RIFF requires whatever the host's byte order.
 */
#include "qmrtool/wav_file.h"


namespace QMRTool
{
    namespace
    {
        // Lowest byte first: 44100 (0xAC44) in four bytes gives 44 AC 00 00. The count must not
        // exceed 4, as a 32-bit value cannot be shifted by 32.
        void PutLittleEndian(std::vector<std::uint8_t>& ioBytes, std::uint32_t inValue, int inByteCount)
        {
            for (int index = 0; index < inByteCount; ++index)
                ioBytes.push_back(static_cast<std::uint8_t>(inValue >> (8 * index)));
        }

        // Copies exactly four characters without the terminator, hence the trailing space in "fmt
        // ".
        void PutTag(std::vector<std::uint8_t>& ioBytes, const char* inTag)
        {
            ioBytes.insert(ioBytes.end(), inTag, inTag + 4);
        }
    }

    std::vector<std::uint8_t> MakeWav(const std::vector<std::int16_t>& inSamples, unsigned inSampleRate)
    {
        constexpr std::uint32_t BytesPerSample = 2;
        const auto dataSize = static_cast<std::uint32_t>(inSamples.size() * BytesPerSample);
        std::vector<std::uint8_t> bytes;
        bytes.reserve(WavHeaderSize + dataSize);
        PutTag(bytes, "RIFF");
        // The RIFF size leaves out its own tag and size field. Three samples make 6 data bytes, a
        // size of 42 and a file of 50 bytes.
        PutLittleEndian(bytes, static_cast<std::uint32_t>(WavHeaderSize - 8) + dataSize, 4);
        PutTag(bytes, "WAVE");
        PutTag(bytes, "fmt ");
        PutLittleEndian(bytes, 16, 4);  // format chunk size
        PutLittleEndian(bytes, 1, 2);   // PCM
        PutLittleEndian(bytes, 1, 2);   // mono
        PutLittleEndian(bytes, inSampleRate, 4);
        PutLittleEndian(bytes, inSampleRate * BytesPerSample, 4);  // bytes per second
        PutLittleEndian(bytes, BytesPerSample, 2);                 // block size
        PutLittleEndian(bytes, 16, 2);                             // bits per sample
        PutTag(bytes, "data");
        PutLittleEndian(bytes, dataSize, 4);
        for (const std::int16_t sample : inSamples)
            PutLittleEndian(bytes, static_cast<std::uint16_t>(sample), 2);
        return bytes;
    }
}
