/*
 * Builds a test song by patching a byte copy of the driver image, then plays it. The constructor
 * takes the copy and reads the descriptor; the setters for rows, order lists and sequences turn
 * indexes into addresses with that descriptor and write through Poke. Image and Play leave the
 * song unchanged, so it can be patched further between runs. The free functions supply a ready
 * instrument and the frequencies to compare.
 */
#include "drivers/test_song.h"

#include "drivers/driver_symbols.h"

#include <gtest/gtest.h>

namespace DriverTest
{
    TestSong::TestSong()
    {
        const std::vector<std::uint8_t> prg = ReadFileBytes(CommittedDriverPath());
        const DriverImage image = DriverImage::FromPRGBytes(prg);
        m_TopAddress = image.GetTopAddress();
        m_Bytes = image.Bytes(image.GetTopAddress(), image.GetEndAddress() - image.GetTopAddress());
        m_Descriptor = ReadDescriptor(image);
        EXPECT_EQ(m_Descriptor.m_Error, "");
    }

    void TestSong::Poke(std::uint32_t inAddress, std::uint8_t inValue)
    {
        // Index 0 of the copy is the top address: with a top of $1000, address $1003 writes index
        // 3. A failed assertion leaves only Poke, so that byte is dropped and the caller carries
        // on.
        ASSERT_GE(inAddress, m_TopAddress);
        ASSERT_LT(inAddress - m_TopAddress, m_Bytes.size());
        m_Bytes[inAddress - m_TopAddress] = inValue;
    }

    TestSong& TestSong::Row(int inKind, int inRow, std::initializer_list<std::uint8_t> inCells)
    {
        const TableDescription* table = m_Descriptor.FindTableOfKind(inKind);
        // ASSERT needs a void function, hence EXPECT and the separate null check. A wrong cell
        // count fails the test, but the given cells are still written.
        EXPECT_NE(table, nullptr);
        EXPECT_EQ(inCells.size(), table != nullptr ? table->m_ColumnCount : 0u);
        if (table == nullptr)
            return *this;
        int column = 0;
        for (std::uint8_t cell : inCells)
            Poke(table->CellAddress(inRow, column++), cell);
        return *this;
    }

    TestSong& TestSong::OrderListBytes(int inTrack, const std::vector<std::uint8_t>& inBytes)
    {
        // Slots lie back to back: with a slot size of $100, track 2 starts $200 after track 0.
        // Callers keep inBytes within one slot, or it runs into the next.
        std::uint32_t address = m_Descriptor.m_OrderList0 + inTrack * m_Descriptor.m_OrderListSize;
        for (std::uint8_t value : inBytes)
            Poke(address++, value);
        return *this;
    }

    TestSong& TestSong::SequenceBytes(int inIndex, const std::vector<std::uint8_t>& inBytes)
    {
        std::uint32_t address = m_Descriptor.m_Sequence0 + inIndex * m_Descriptor.m_SequenceSize;
        for (std::uint8_t value : inBytes)
            Poke(address++, value);
        return *this;
    }

    TestSong& TestSong::OnlyTrack(int inTrack)
    {
        // Only the first byte of each other list changes, and a later OrderList call for such a
        // track replaces it.
        for (int track = 0; track < m_Descriptor.m_TrackCount; ++track)
            if (track != inTrack)
                OrderList(track, { 0xfe });
        return *this;
    }

    Playback::SongImage TestSong::Image() const
    {
        Playback::SongImage image;
        image.m_LoadAddress = m_TopAddress;
        image.m_Bytes = m_Bytes;
        return image;
    }

    Playback::PlaybackRun TestSong::Play(std::size_t inFrameCount, std::uint8_t inInitRow) const
    {
        const Playback::DriverEntryPoints entryPoints{ m_Descriptor.InitAddress(), m_Descriptor.UpdateAddress() };
        Playback::PlaybackRun run = Playback::PlayInCore(Image(), entryPoints, inFrameCount, inInitRow);
        EXPECT_TRUE(run.Completed()) << run.m_Failure;
        return run;
    }

    std::uint16_t NoteFrequency(int inNote)
    {
        static const DriverImage image = DriverImage::FromFile(CommittedDriverPath());
        const DriverSymbols& symbols = DriverSymbols::OfBuiltDriver();
        // The shift binds tighter than the or: low $16 and high $01 give $0116.
        return static_cast<std::uint16_t>(image.Byte(symbols["FreqLo"] + inNote) | image.Byte(symbols["FreqHi"] + inNote) << 8);
    }

    TestSong SongWithInstrument(std::uint8_t inFlags, std::uint8_t inFilterRow)
    {
        TestSong song;
        // Order lists and sequences stay as the image has them.
        song.Row(Instruments, 1, { 0x09, 0xa0, inFlags, inFilterRow, 0x00, 0x01 })
            .Row(Wave, 1, { 0x41, 0x00 })
            .Row(Wave, 2, { 0x21, 0x00 })
            .Row(Wave, 3, { 0x7f, 0x03 })
            .Row(Pulse, 0, { 0x88, 0x00, 0x00 });
        return song;
    }

    std::vector<std::uint16_t> Frequencies(const Playback::PlaybackRun& inRun, int inVoice, std::size_t inFirst, std::size_t inLast)
    {
        std::vector<std::uint16_t> frequencies;
        // inLast is included, but a short run cuts the range: 2 to 5 gives four values, or two if
        // only four frames exist.
        for (std::size_t frame = inFirst; frame <= inLast && frame < inRun.m_Frames.size(); ++frame)
            frequencies.push_back(inRun.m_Frames[frame].Frequency(inVoice));
        return frequencies;
    }
}
