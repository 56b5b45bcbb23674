#pragma once

// A song interface with a test driver loaded through a file, as the front end loads the real
// one, and a reader that opens a saved song file again for checks.
#include "converter/qmr_interface.h"
#include "support/driver_image_builder.h"
#include "support/temp_directory.h"
#include "support/test_platform.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Emulation
{
    class CPUMemory;
}

namespace Utility
{
    class C64File;
}

namespace TestSupport
{
    // Owns the platform, a temporary directory and the song interface.
    class SongInterfaceSetup
    {
    public:
        SongInterfaceSetup();
        ~SongInterfaceSetup();

        // Writes the PRG bytes into the directory and loads them; the load's result.
        bool Load(const Bytes& inDriverPRG);
        bool Load(const TestDriverLayout& inLayout);

        QMR::Interface& Interface() { return m_Interface; }
        const TempDirectory& Directory() const { return m_Directory; }

        // Saves the song into the directory and returns the file's bytes (empty when the save failed).
        Bytes Save();

    private:
        TestPlatform m_Platform;
        TempDirectory m_Directory;
        QMR::Interface m_Interface;
        int m_FileCount = 0;
    };

    // A saved song file parsed as a driver, its auxiliary data loaded through the pointer in front
    // of init, its image in a memory image, and its order lists and sequences unpacked by fresh
    // data sources.
    class SavedSong
    {
    public:
        using Entry = std::array<unsigned char, 2>;
        using Event = std::array<unsigned char, 3>;

        explicit SavedSong(const Bytes& inPRG);
        ~SavedSong();

        bool IsValid() const;
        // Whether the auxiliary data stream ended on its terminator.
        bool HasLoadedAuxilaryData() const { return m_HasLoadedAuxilaryData; }
        const Editor::DriverInfo& GetDriverInfo() const { return *m_DriverInfo; }
        const Utility::C64File& GetFile() const { return *m_File; }

        // The entries of a track up to and including its end entry.
        std::vector<Entry> OrderList(int inTrack) const;
        // The events of a sequence as its source holds them.
        std::vector<Event> Sequence(int inIndex) const;
        // The row text the auxiliary data holds for a table row.
        std::string RowText(int inTableID, unsigned int inRow) const;
        // Bytes of the file image, from an address on.
        Bytes BytesAt(unsigned short inAddress, unsigned int inCount) const;

    private:
        TestPlatform m_Platform;
        std::shared_ptr<Utility::C64File> m_File;
        std::shared_ptr<Editor::DriverInfo> m_DriverInfo;
        std::unique_ptr<Emulation::CPUMemory> m_CPUMemory;
        Editor::DriverState m_DriverState;
        bool m_HasLoadedAuxilaryData = false;
    };
}
