/*
 * Takes one source file through a run: the file is opened, its format is told from tags at fixed
 * offsets, the matching converter gets the bytes, and the song is saved through the interface that
 * the converter was also given. The converters receive a plain pointer and size, so the opened
 * file has to stay in this object while they work. Failures are not returned to the caller: they
 * are printed to the error stream and end the run through EndFailedRun.
 */
#include "converter/source_utils.h"

#include "converter/format_hint.h"
#include "converter/qmr_interface.h"
#include "converter/source_mod.h"
#include "converter/source_sng.h"
#include "utils/run_end.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace Converter
{
    namespace
    {
        // The length is checked first, so memcmp never reads past the data: a tag of 4 characters
        // at offset 1080 needs at least 1084 bytes. A shorter or empty source simply does not
        // match.
        bool HasTag(const unsigned char* inData, long long inDataSize, long long inOffset, const char* inTag)
        {
            const std::size_t length = std::strlen(inTag);
            return inDataSize >= inOffset + static_cast<long long>(length)
                && std::memcmp(inData + inOffset, inTag, length) == 0;
        }

        void ReportFormat(const char* inLine)
        {
            std::cout << inLine << "\n" << std::flush;
        }
    }

    SourceUtils::SourceUtils(QMR::Interface* inInterface, Misc* inMisc)
        : m_Interface(inInterface)
        , m_Misc(inMisc)
    {
    }

    // Defined here because the header only declares the two converters, and unique_ptr needs their
    // full types to delete them.
    SourceUtils::~SourceUtils() = default;

    void SourceUtils::LoadFile(const std::string& inFileName)
    {
        if (!m_SourceFile.Open(inFileName))
        {
            std::cerr << "ERROR: Could not load \"" << inFileName << "\" file.\n" << std::flush;
            Utility::EndFailedRun();
        }
        m_SourceData = m_SourceFile.GetData();
        m_SourceSize = m_SourceFile.GetSize();
    }

    SourceType SourceUtils::Identify()
    {
        const SourceType type = IdentifyData(m_SourceData, m_SourceSize);
        if (type != SourceType::Unidentified)
            m_SourceType = type;
        // Set even when no tag matched, so that Convert does not search the same data again.
        m_IsIdentified = true;
        return m_SourceType;
    }

    bool SourceUtils::Convert(int inLeftOutChannel, int inTransposition, bool inExtended, bool inModOptionsGiven)
    {
        // Calling Identify beforehand is optional. With nothing loaded the size is 0, no tag
        // matches and the run ends as unidentified below.
        if (!m_IsIdentified)
            Identify();

        switch (m_SourceType)
        {
        case SourceType::Mod:
            ReportFormat("  MOD format detected.\n");
            m_ModConverter = std::make_unique<SourceMod>(m_Interface, m_Misc, m_SourceData, static_cast<std::size_t>(m_SourceSize));
            m_ModConverter->Convert(inLeftOutChannel, inTransposition, inExtended);
            return true;
        case SourceType::Sng:
            ReportFormat("  SNG format from GoatTracker 2 detected.\n");
            if (inModOptionsGiven)
                ReportFormat("NOTE: /l and /t apply to MOD modules only.\n");
            m_SngConverter = std::make_unique<SourceSng>(m_Interface, m_Misc, m_SourceData, static_cast<std::size_t>(m_SourceSize));
            m_SngConverter->Convert(inTransposition, inExtended);
            return true;
        case SourceType::Unidentified:
            break;
        }
        std::cerr << "ERROR: Unidentified source file format.\n";
        const std::string hint = DescribeUnconvertedFormat(m_SourceData, m_SourceSize);
        if (!hint.empty())
            std::cerr << hint << "\n";
        std::cerr << std::flush;
        Utility::EndFailedRun();
    }

    void SourceUtils::SaveFile(const std::string& inFileName)
    {
        // A run whose messages went missing (a stream on a full disk) fails before it saves.
        if (const char* unwritten = Utility::UnwrittenStream())
        {
            std::cerr << "\nERROR: Could not write to " << unwritten << "; \"" << inFileName << "\" is not saved.\n" << std::flush;
            Utility::EndFailedRun();
        }
        // Cleared so that a value left by an earlier call is not reported as the reason. It is
        // copied right after the failure because the output that follows may change it; 0 leaves
        // the reason out.
        errno = 0;
        if (!m_Interface->SaveFile(inFileName))
        {
            const int reason = errno;
            std::cerr << "\nERROR: Could not save \"" << inFileName << "\" file.\n";
            if (reason != 0)
                std::cerr << "Reason: " << std::strerror(reason) << ".\n";
            std::cerr << std::flush;
            Utility::EndFailedRun();
        }
        std::cout << "\nSaved \"" << inFileName << "\" file.\n" << std::flush;
    }

    SourceType SourceUtils::IdentifyData(const unsigned char* inData, long long inDataSize)
    {
        // Only the two tags of four-channel modules: "FLT8" and the like have more channels.
        if (HasTag(inData, inDataSize, 1080, "M.K.") || HasTag(inData, inDataSize, 1080, "FLT4"))
            return SourceType::Mod;
        // Four matching bytes are enough here, so a song cut off after its header still counts as
        // one and the converter has to detect the missing rest.
        for (const char* header : { "GTS3", "GTS4", "GTS5" })
        {
            if (HasTag(inData, inDataSize, 0, header))
                return SourceType::Sng;
        }
        return SourceType::Unidentified;
    }
}
