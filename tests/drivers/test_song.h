#pragma once

// A song for playback tests: the committed driver image with table rows, packed order lists
// and packed sequences poked into it at the places its descriptor blocks name, played frame by
// frame on the test CPU.
#include "drivers/descriptor_reader.h"
#include "drivers/driver_image.h"
#include "playback/core_player.h"

#include "converter/song_values.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace DriverTest
{
    // Table kinds as the song interface names them (Instruments, Commands, Wave, ..., Init).
    using namespace QMR::TableKind;

    class TestSong
    {
    public:
        TestSong();

        // Cells of one row, column 0 first.
        TestSong& Row(int inKind, int inRow, std::initializer_list<std::uint8_t> inCells);
        // Packed bytes written from the slot's start.
        TestSong& OrderList(int inTrack, std::initializer_list<std::uint8_t> inBytes) { return OrderListBytes(inTrack, inBytes); }
        TestSong& OrderListBytes(int inTrack, const std::vector<std::uint8_t>& inBytes);
        TestSong& Sequence(int inIndex, std::initializer_list<std::uint8_t> inBytes) { return SequenceBytes(inIndex, inBytes); }
        TestSong& SequenceBytes(int inIndex, const std::vector<std::uint8_t>& inBytes);
        // Every track but inTrack gets an order list that ends at once.
        TestSong& OnlyTrack(int inTrack);

        // Init with inInitRow, then inFrameCount updates; a failed call fails the test.
        Playback::PlaybackRun Play(std::size_t inFrameCount, std::uint8_t inInitRow = 0) const;

        Playback::SongImage Image() const;
        const DescriptorContents& Descriptor() const { return m_Descriptor; }

    private:
        std::uint16_t m_TopAddress = 0;
        std::vector<std::uint8_t> m_Bytes;
        DescriptorContents m_Descriptor;

        void Poke(std::uint32_t inAddress, std::uint8_t inValue);
    };

    // PAL frequency register value of a note index (0 = C-0), read from the driver's table.
    std::uint16_t NoteFrequency(int inNote);

    // Instrument 1 of the playback tests: AD $09, SR $A0, no flags; wave rows 1 to 3 play $41,
    // then $21 and halt; pulse row 0 sets $800. inFlags and inFilterRow fill the flag columns.
    TestSong SongWithInstrument(std::uint8_t inFlags = 0, std::uint8_t inFilterRow = 0);

    // The frequency of voice inVoice in each frame from inFirst to inLast.
    std::vector<std::uint16_t> Frequencies(const Playback::PlaybackRun& inRun, int inVoice, std::size_t inFirst, std::size_t inLast);
}
