/*
 * The constructor does the whole conversion: it puts the driver and the source into a temporary
 * directory, runs the converter there and loads the song file if one appeared. The other members
 * only read what that run left, so a failed conversion is a normal state that the exit status, the
 * output and HasSongFile describe. The static functions need no run and load the driver file
 * themselves on each call.
 */
#include "support/mod_conversion.h"

#include <algorithm>
#include <filesystem>

#include "support/song_file_reader.h"
#include "support/test_platform.h"
#include "utils/assertion.h"

namespace TestSupport
{
    namespace
    {
        namespace fs = std::filesystem;

        const std::string DriverFile = std::string(QMR_SOURCE_DIR) + "/drivers/qmrdriver11_00.prg";
        const std::string BannerEnd = "Converts other source files to QMR for use by Quenmar.\n\n";
    }

    ModConversion::ModConversion(const std::vector<unsigned char>& inSource, const std::vector<std::string>& inOptions,
                                 const std::string& inSourceName)
    {
        // Everything is in place before the run, which has this directory as its working
        // directory, so the source can be passed by its bare name.
        fs::create_directories(m_Work.PathOf("drivers"));
        fs::copy_file(DriverFile, m_Work.PathOf("drivers/qmrdriver11_00.prg"));
        m_Work.WriteFile(inSourceName, inSource);

        std::vector<std::string> arguments = inOptions;
        arguments.push_back(inSourceName);
        m_Outcome = RunProgram(QMR_CONVERTER_PATH, arguments, m_Work.GetPath());

        const std::string songFile = m_Work.PathOf("song.qmr");
        // Without a file m_Song stays null, which HasSongFile reports and the song accessors
        // assert against.
        if (fs::exists(songFile))
            m_Song = std::make_unique<LoadedSong>(songFile);
    }

    // Defined here because deleting through the unique_ptr needs the complete LoadedSong, which
    // the header only declares.
    ModConversion::~ModConversion() = default;

    bool ModConversion::HasSongFile() const { return m_Song != nullptr && m_Song->IsLoaded(); }

    std::string ModConversion::Output() const
    {
        const std::size_t end = m_Outcome.m_Output.find(BannerEnd);
        // The marked text makes a comparison with expected output fail and show what was printed
        // instead.
        if (end == std::string::npos)
            return "<no banner in: " + m_Outcome.m_Output + ">";
        return m_Outcome.m_Output.substr(end + BannerEnd.size());
    }

    std::vector<std::string> ModConversion::Files() const
    {
        std::vector<std::string> names = m_Work.ListNames();
        names.erase(std::remove(names.begin(), names.end(), "drivers"), names.end());
        return names;
    }

    std::vector<ModConversion::Entry> ModConversion::OrderList(int inTrack) const
    {
        QMR_ASSERT(HasSongFile());
        return m_Song->GetSavedSong().OrderList(inTrack);
    }

    std::vector<ModConversion::Event> ModConversion::Sequence(int inIndex) const
    {
        QMR_ASSERT(HasSongFile());
        return m_Song->GetSavedSong().Sequence(inIndex);
    }

    QMR::Interface::Table ModConversion::Table(int inKind) const
    {
        QMR_ASSERT(HasSongFile());
        return m_Song->GetSong().GetTable(inKind);
    }

    std::string ModConversion::InstrumentText(int inRow) const
    {
        QMR_ASSERT(HasSongFile());
        return m_Song->RowText(QMR::TableKind::Instruments, inRow);
    }

    std::string ModConversion::DriverName()
    {
        // The interface gets a pointer to the platform, so the platform is declared first and
        // destroyed last.
        TestPlatform platform;
        QMR::Interface driver(&platform);
        return driver.LoadFile(DriverFile) ? driver.GetDriverName() : "<driver did not load>";
    }

    std::string ModConversion::DriverTableName(int inKind)
    {
        TestPlatform platform;
        QMR::Interface driver(&platform);
        return driver.LoadFile(DriverFile) ? driver.GetTableData(inKind).m_Name : "<driver did not load>";
    }

    ModConversion::Event StoredEvent(unsigned char inInstrument, unsigned char inCommand, unsigned char inNote)
    {
        // Instrument 3 becomes $A3 and command 5 becomes $C5. Larger values such as $80 and $90
        // already have their stored form and pass unchanged.
        const unsigned char instrument = inInstrument < 0x20 ? static_cast<unsigned char>(0xa0 + inInstrument) : inInstrument;
        const unsigned char command = inCommand < 0x40 ? static_cast<unsigned char>(0xc0 + inCommand) : inCommand;
        return { instrument, command, inNote };
    }
}
