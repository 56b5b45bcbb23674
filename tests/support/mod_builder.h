#pragma once

// Composes small MOD module files for tests: header, order table and pattern cells,
// with every byte not set left at zero.
#include <array>
#include <string>
#include <vector>

namespace TestSupport
{
    class ModBuilder
    {
    public:
        // A module with tag "M.K.", song length 1 and an order table of zeros.
        ModBuilder();

        ModBuilder& SetTag(const std::string& inTag);
        ModBuilder& SetSampleName(int inSample, const std::string& inName);
        // The header fields and data of sample 1 to 31 (an even number of bytes); the loop in bytes,
        // a length of 0 for none. The data goes behind the patterns, in sample order.
        ModBuilder& SetSample(int inSample, const std::vector<signed char>& inData, int inVolume = 64, int inLoopStart = 0,
                              int inLoopLength = 0, int inFinetune = 0);
        // Sets the song length and the order table entries from position 0 on.
        ModBuilder& SetSong(const std::vector<int>& inPatterns);
        ModBuilder& SetSongLength(int inLength);
        ModBuilder& SetOrderEntry(int inPosition, int inPattern);

        // A cell from its raw fields: 12-bit period, sample 0 to 255, effect 0 to 15, parameter.
        ModBuilder& SetCell(int inPattern, int inRow, int inChannel, unsigned int inPeriod, unsigned int inSample,
                            unsigned int inEffect = 0, unsigned int inParameter = 0);
        // A note cell: note index 1 to 96 (octave periods 856 to 453 and their shifts), a sample and an effect.
        ModBuilder& SetNote(int inPattern, int inRow, int inChannel, int inNoteIndex, unsigned int inSample,
                            unsigned int inEffect = 0, unsigned int inParameter = 0);
        // An effect on a row without a note and without a sample.
        ModBuilder& SetEffect(int inPattern, int inRow, int inChannel, unsigned int inEffect, unsigned int inParameter);

        // The module bytes: header, then one pattern for each number up to the largest order entry.
        std::vector<unsigned char> Build() const;
        void WriteTo(const std::string& inPath) const;

        static unsigned int PeriodOfNote(int inNoteIndex);

        // A song whose channel 1 plays sample 1 with another note on every row of every pattern
        // (as far as 48 rows apart), so that each row start is a note of its own.
        static ModBuilder WithNoteOnEveryRow(const std::vector<int>& inSong);

    private:
        std::array<unsigned char, 1084> m_Header = {};
        std::vector<std::array<unsigned char, 1024>> m_Patterns;
        std::array<std::vector<signed char>, 31> m_SampleData;
    };
}
