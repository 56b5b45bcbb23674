#pragma once

// The dispatcher of a conversion run: reads the whole source file, tells a MOD module from a
// GoatTracker 2 song by its magic bytes and starts the matching converter.
#include "utils/mapped_file.h"

#include <memory>
#include <string>

namespace QMR
{
    class Interface;
}

namespace Converter
{
    class Misc;
    class SourceMod;
    class SourceSng;

    enum class SourceType : int
    {
        Unidentified = 0,
        Mod = 1,
        Sng = 2
    };

    class SourceUtils
    {
    public:
        SourceUtils(QMR::Interface* inInterface, Misc* inMisc);
        ~SourceUtils();

        SourceUtils(const SourceUtils&) = delete;
        SourceUtils& operator=(const SourceUtils&) = delete;

        // Opens the whole source file for reading; ends the run when it cannot be read.
        void LoadFile(const std::string& inFileName);
        // Identifies the loaded source; a source matching no format keeps the type it had.
        SourceType Identify();
        // Reports the identified format and runs its converter, with the extended conversion
        // when inExtended is set; ends the run for an unidentified source. inModOptionsGiven
        // (/l or /t was given) makes a GoatTracker 2 song note that they do not apply to it.
        bool Convert(int inLeftOutChannel, int inTransposition, bool inExtended, bool inModOptionsGiven = false);
        // Saves the song file through the song interface and reports it; ends the run when
        // it cannot be saved (with the system's reason), or when the output so far could not
        // be written, in which case nothing is saved.
        void SaveFile(const std::string& inFileName);

        // The format that the magic bytes of a whole source file name. A MOD tag at offset
        // 1080 wins over a song header at offset 0.
        static SourceType IdentifyData(const unsigned char* inData, long long inDataSize);

    private:
        std::unique_ptr<SourceMod> m_ModConverter;
        std::unique_ptr<SourceSng> m_SngConverter;
        QMR::Interface* m_Interface;
        Misc* m_Misc;
        SourceType m_SourceType = SourceType::Unidentified;
        bool m_IsIdentified = false;
        Utility::MappedFile m_SourceFile;
        long long m_SourceSize = 0;
        const unsigned char* m_SourceData = nullptr;
    };
}
