/*
 * Setters write straight into a 1084-byte header, a growing list of 1024-byte patterns and one
 * data vector per sample, and return the builder so that calls chain. Build then joins the three
 * in file order. It takes the pattern count from the order table alone, so a written pattern above
 * the largest order entry is left out, and an entry above the written patterns yields zeroed ones.
 */
#include "support/mod_builder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace TestSupport
{
    namespace
    {
        // The first 20 bytes and 31 sample headers of 30 bytes end at 950. The order table has 128
        // entries, and the tag fills the header's last four bytes.
        constexpr int SongLengthOffset = 950;
        constexpr int OrderTableOffset = 952;
        constexpr int TagOffset = 1080;
        // The finetune-0 periods of the octave of note indices 37 to 48.
        constexpr unsigned int OctavePeriods[12] = { 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453 };
    }

    ModBuilder::ModBuilder()
    {
        SetTag("M.K.");
        SetSongLength(1);
    }

    ModBuilder& ModBuilder::SetTag(const std::string& inTag)
    {
        // A shorter tag replaces only as many characters as it has; anything past the fourth would
        // run over the end of the header.
        std::copy_n(inTag.begin(), std::min<std::size_t>(inTag.size(), 4), m_Header.begin() + TagOffset);
        return *this;
    }

    ModBuilder& ModBuilder::SetSampleName(int inSample, const std::string& inName)
    {
        // Samples count from 1, so the name of sample 2 starts at byte 50. The cut at 22 keeps a
        // long name out of the length field behind it.
        std::copy_n(inName.begin(), std::min<std::size_t>(inName.size(), 22), m_Header.begin() + 20 + 30 * (inSample - 1));
        return *this;
    }

    ModBuilder& ModBuilder::SetSample(int inSample, const std::vector<signed char>& inData, int inVolume, int inLoopStart,
                                      int inLoopLength, int inFinetune)
    {
        unsigned char* header = m_Header.data() + 20 + (inSample - 1) * 30 + 22;
        // Lengths are big-endian counts of 16-bit words: 600 bytes become 300 words, stored as $01
        // $2C. An odd size would be rounded down here while Build appends every byte, which would
        // shift the samples behind it.
        const auto setWord = [header](int inAt, std::size_t inBytes) {
            header[inAt] = static_cast<unsigned char>((inBytes / 2) >> 8);
            header[inAt + 1] = static_cast<unsigned char>(inBytes / 2);
        };
        setWord(0, inData.size());
        header[2] = static_cast<unsigned char>(inFinetune & 0x0f);
        header[3] = static_cast<unsigned char>(inVolume);
        setWord(4, static_cast<std::size_t>(inLoopStart));
        // A sample without a loop is stored with a loop length of one word, as the MOD format has
        // it.
        setWord(6, inLoopLength == 0 ? 2u : static_cast<std::size_t>(inLoopLength));
        m_SampleData[inSample - 1] = inData;
        return *this;
    }

    ModBuilder& ModBuilder::SetSong(const std::vector<int>& inPatterns)
    {
        // Entries past the new length keep their earlier values and still count when Build looks
        // for the largest pattern.
        SetSongLength(static_cast<int>(inPatterns.size()));
        for (std::size_t position = 0; position < inPatterns.size(); ++position)
            SetOrderEntry(static_cast<int>(position), inPatterns[position]);
        return *this;
    }

    ModBuilder& ModBuilder::SetSongLength(int inLength)
    {
        m_Header[SongLengthOffset] = static_cast<unsigned char>(inLength);
        return *this;
    }

    ModBuilder& ModBuilder::SetOrderEntry(int inPosition, int inPattern)
    {
        // Positions run from 0 to 127; position 128 would already be the first byte of the tag.
        m_Header[OrderTableOffset + inPosition] = static_cast<unsigned char>(inPattern);
        return *this;
    }

    ModBuilder& ModBuilder::SetCell(int inPattern, int inRow, int inChannel, unsigned int inPeriod, unsigned int inSample,
                                    unsigned int inEffect, unsigned int inParameter)
    {
        // Growing the list also creates the lower patterns as zeros, so patterns can be filled in
        // any order.
        if (m_Patterns.size() <= static_cast<std::size_t>(inPattern))
            m_Patterns.resize(inPattern + 1, std::array<unsigned char, 1024>{});
        unsigned char* cell = m_Patterns[inPattern].data() + 16 * inRow + 4 * inChannel;
        // The sample number is split over bytes 0 and 2. Period 856 ($358) with sample 17 ($11)
        // and effect $C gives $13 $58 $1C.
        cell[0] = static_cast<unsigned char>((inSample & 0xf0) | ((inPeriod >> 8) & 0x0f));
        cell[1] = static_cast<unsigned char>(inPeriod & 0xff);
        cell[2] = static_cast<unsigned char>(((inSample & 0x0f) << 4) | (inEffect & 0x0f));
        cell[3] = static_cast<unsigned char>(inParameter);
        return *this;
    }

    ModBuilder& ModBuilder::SetNote(int inPattern, int inRow, int inChannel, int inNoteIndex, unsigned int inSample,
                                    unsigned int inEffect, unsigned int inParameter)
    {
        return SetCell(inPattern, inRow, inChannel, PeriodOfNote(inNoteIndex), inSample, inEffect, inParameter);
    }

    ModBuilder& ModBuilder::SetEffect(int inPattern, int inRow, int inChannel, unsigned int inEffect, unsigned int inParameter)
    {
        // This replaces the whole cell, so a note set there earlier is gone.
        return SetCell(inPattern, inRow, inChannel, 0, 0, inEffect, inParameter);
    }

    std::vector<unsigned char> ModBuilder::Build() const
    {
        const unsigned char* orders = m_Header.data() + OrderTableOffset;
        // The maximum runs over all 128 entries, including those past the song length. A table of
        // zeros still gives one pattern.
        const std::size_t patternCount = *std::max_element(orders, orders + 128) + 1u;

        std::vector<unsigned char> bytes(m_Header.begin(), m_Header.end());
        bytes.resize(bytes.size() + patternCount * 1024, 0);
        for (std::size_t pattern = 0; pattern < std::min(patternCount, m_Patterns.size()); ++pattern)
            std::copy(m_Patterns[pattern].begin(), m_Patterns[pattern].end(), bytes.begin() + 1084 + pattern * 1024);
        for (const std::vector<signed char>& data : m_SampleData)
            for (const signed char value : data)
                bytes.push_back(static_cast<unsigned char>(value));
        return bytes;
    }

    void ModBuilder::WriteTo(const std::string& inPath) const
    {
        const std::vector<unsigned char> bytes = Build();
        std::ofstream file(inPath, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // One test is enough for opening and writing, because a failed open leaves the stream in
        // its failed state.
        if (!file)
            throw std::runtime_error("cannot write " + inPath);
    }

    unsigned int ModBuilder::PeriodOfNote(int inNoteIndex)
    {
        // Note index 37 is period 856; each octave down doubles the period, each one up halves it.
        const int position = inNoteIndex - 1;
        const int octave = position / 12;
        // Index 25 is position 24 in octave 2, so 856 becomes 1712; index 49 is in octave 4 and
        // gives 428. An index below 1 would read in front of the table.
        const unsigned int period = OctavePeriods[position % 12];
        return octave < 3 ? period << (3 - octave) : period >> (octave - 3);
    }

    ModBuilder ModBuilder::WithNoteOnEveryRow(const std::vector<int>& inSong)
    {
        ModBuilder module;
        module.SetSong(inSong);
        const int patterns = inSong.empty() ? 0 : *std::max_element(inSong.begin(), inSong.end()) + 1;
        for (int pattern = 0; pattern < patterns; ++pattern)
        {
            // Notes rise by one per row and wrap after 48, and each pattern starts 7 higher:
            // pattern 0 at 13, pattern 1 at 20. The indices stay within 13 to 60, whose periods
            // 3424 to 226 fit the 12-bit field.
            for (int row = 0; row < 64; ++row)
                module.SetNote(pattern, row, 0, 13 + (pattern * 7 + row) % 48, 1);
        }
        return module;
    }
}
