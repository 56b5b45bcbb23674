#pragma once

// One run of the converter on a MOD module (or a GoatTracker 2 song) in a fresh working
// directory that holds the driver, with the song file it wrote opened again for checks.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "converter/qmr_interface.h"
#include "support/program_run.h"
#include "support/temp_directory.h"

namespace TestSupport
{
    class LoadedSong;

    class ModConversion
    {
    public:
        using Event = std::array<unsigned char, 3>;
        using Entry = std::array<unsigned char, 2>;

        // Writes the module as "song.mod" and converts it with the options given before its name.
        explicit ModConversion(const std::vector<unsigned char>& inModule, const std::vector<std::string>& inOptions = {})
            : ModConversion(inModule, inOptions, "song.mod")
        {
        }
        ~ModConversion();

        // Standard output after the banner.
        std::string Output() const;
        const std::string& Errors() const { return m_Outcome.m_Errors; }
        int ExitStatus() const { return m_Outcome.m_ExitStatus; }
        // Whether "song.qmr" was written and holds a valid driver.
        bool HasSongFile() const;
        // The names in the working directory other than the driver's directory.
        std::vector<std::string> Files() const;

        // The bytes of the song file; empty when none was written.
        std::vector<unsigned char> SongFileBytes() const { return ReadWholeFile(m_Work.PathOf("song.qmr")); }

        // Read back from the song file (each requires one).
        std::vector<Entry> OrderList(int inTrack) const;
        std::vector<Event> Sequence(int inIndex) const;
        QMR::Interface::Table Table(int inKind) const;
        std::string InstrumentText(int inRow) const;

        // The name of the driver the tool converts for.
        static std::string DriverName();
        // The name of the driver's table of a kind.
        static std::string DriverTableName(int inKind);

    protected:
        // Writes the source under inSourceName and converts it.
        ModConversion(const std::vector<unsigned char>& inSource, const std::vector<std::string>& inOptions, const std::string& inSourceName);

    private:
        TempDirectory m_Work;
        ProgramOutcome m_Outcome;
        std::unique_ptr<LoadedSong> m_Song;
    };

    // The same for a GoatTracker 2 song, written as "song.sng".
    class SngConversion : public ModConversion
    {
    public:
        explicit SngConversion(const std::vector<unsigned char>& inSong, const std::vector<std::string>& inOptions = {})
            : ModConversion(inSong, inOptions, "song.sng")
        {
        }
    };

    // An event in the form a sequence holds it, from the form the converter passes it:
    // instrument 0 to 31 or 0x80/0x90, command 0 to 63 or 0x80, note.
    ModConversion::Event StoredEvent(unsigned char inInstrument, unsigned char inCommand, unsigned char inNote);
}
