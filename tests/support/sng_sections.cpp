/*
 * Reads the sections in file order through one reader; after a failure the later reads are skipped
 * and their members stay untouched.
 */
#include "support/sng_sections.h"

namespace TestSupport
{
    bool SngSections::Read(const std::vector<unsigned char>& inSong)
    {
        Converter::SngSong song(inSong.data(), inSong.size());
        bool read = song.ReadOrderLists(m_OrderLists) && song.ReadInstruments(m_Instruments);
        for (Converter::SngTable& table : m_Tables)
            read = read && song.ReadTable(table);
        return read && song.ReadPatterns(m_Patterns);
    }
}
