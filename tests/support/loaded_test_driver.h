/*
 * Takes a test driver from builder to parsed state in one step. The image becomes a file, the file
 * is parsed for its descriptors, and its bytes are written into the test memory at their own
 * addresses.
 */
#pragma once

// A test driver parsed and copied into a memory image, as a freshly loaded song starts out.
#include "runtime/editor/driver/driver_info.h"
#include "support/driver_image_builder.h"
#include "support/test_memory.h"
#include "utils/c64file.h"

#include <memory>

namespace TestSupport
{
    class LoadedTestDriver
    {
    public:
        explicit LoadedTestDriver(const DriverImageBuilder& inBuilder)
            : m_File(inBuilder.BuildFile())
        {
            m_DriverInfo.Parse(*m_File);
            // The memory gets a copy of the bytes, so what a test changes there does not alter the
            // file.
            m_Memory.Write(m_File->GetTopAddress(), Bytes(m_File->GetData(), m_File->GetData() + m_File->GetDataSize()));
        }

        // Without an argument this builds the default layout, then hands the builder to the
        // constructor above.
        explicit LoadedTestDriver(const TestDriverLayout& inLayout = MakeTestDriverLayout())
            : LoadedTestDriver(BuildTestDriver(inLayout))
        {
        }

        const Utility::C64File& GetFile() const { return *m_File; }
        Editor::DriverInfo& GetDriverInfo() { return m_DriverInfo; }
        TestMemory& GetMemory() { return m_Memory; }
        const Editor::DriverInfo::MusicData& GetMusicData() const { return m_DriverInfo.GetMusicData(); }

        // Uses the parsed music data, not the layout. In the default driver track 1 gives 0x2500 +
        // 0x100 = 0x2600. The track number is not checked.
        unsigned short OrderListAddress(unsigned int inTrack) const
        {
            const Editor::DriverInfo::MusicData& music = GetMusicData();
            return static_cast<unsigned short>(music.m_OrderListTrack1Address + inTrack * music.m_OrderListSize);
        }

        // Sequence 2 of the default driver is at 0x2800 + 2 * 0x100 = 0x2A00.
        unsigned short SequenceAddress(unsigned int inSequence) const
        {
            const Editor::DriverInfo::MusicData& music = GetMusicData();
            return static_cast<unsigned short>(music.m_Sequence00Address + inSequence * music.m_SequenceSize);
        }

    private:
        std::shared_ptr<Utility::C64File> m_File;
        Editor::DriverInfo m_DriverInfo;
        TestMemory m_Memory;
    };
}
