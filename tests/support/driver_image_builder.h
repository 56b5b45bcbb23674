#pragma once

// Assembles driver images for tests: descriptor block streams, bytes placed at any address, and a
// complete small type-0 driver in the shape of the shipped one.
#include "runtime/editor/driver/driver_info.h"

#include <memory>
#include <string>
#include <vector>

namespace Utility
{
    class C64File;
}

namespace Editor
{
    class AuxilaryDataCollection;
}

namespace TestSupport
{
    using Bytes = std::vector<unsigned char>;

    // A zero-terminated text as the driver stores it: "a" to "z" and $7B-$7F become screen codes 1-31.
    Bytes EncodeText(const std::string& inText);
    Bytes EncodeDescriptor(const Editor::DriverInfo::Descriptor& inDescriptor);
    Bytes EncodeDriverCommon(const Editor::DriverInfo::DriverCommon& inDriverCommon);
    Bytes EncodeMusicData(const Editor::DriverInfo::MusicData& inMusicData);
    // The definitions followed by the closing $FF.
    Bytes EncodeTableDefinitions(const std::vector<Editor::DriverInfo::TableDefinition>& inTables);
    Bytes EncodeInstrumentDescriptor(const std::vector<std::string>& inTexts);

    class DriverImageBuilder
    {
    public:
        // Starts the image with the identifying word at the top address.
        explicit DriverImageBuilder(unsigned short inTopAddress = 0x1000);

        DriverImageBuilder& AddDescriptor(const Editor::DriverInfo::Descriptor& inDescriptor);
        DriverImageBuilder& AddDriverCommon(const Editor::DriverInfo::DriverCommon& inDriverCommon);
        DriverImageBuilder& AddMusicData(const Editor::DriverInfo::MusicData& inMusicData);
        DriverImageBuilder& AddTableDefinitions(const std::vector<Editor::DriverInfo::TableDefinition>& inTables);
        DriverImageBuilder& AddInstrumentDescriptor(const std::vector<std::string>& inTexts);
        // A block whose size byte is the content's size.
        DriverImageBuilder& AddBlock(unsigned char inID, const Bytes& inContent);
        // A block whose size byte may disagree with its content.
        DriverImageBuilder& AddBlock(unsigned char inID, unsigned char inDeclaredSize, const Bytes& inContent);
        // Bytes appended to the stream as they are.
        DriverImageBuilder& AddRaw(const Bytes& inBytes);
        DriverImageBuilder& End();

        // Places bytes at an address at or above the top; the image grows to cover them.
        DriverImageBuilder& Poke(unsigned short inAddress, const Bytes& inBytes);

        unsigned short GetTopAddress() const { return m_TopAddress; }
        // The address right after the last byte appended to the stream.
        unsigned short GetStreamEndAddress() const { return m_StreamEndAddress; }

        Bytes BuildPRG() const;
        std::shared_ptr<Utility::C64File> BuildFile() const;

    private:
        unsigned short m_TopAddress;
        unsigned short m_StreamEndAddress;
        Bytes m_Image;
    };

    // Everything the descriptor blocks of a complete test driver say.
    struct TestDriverLayout
    {
        unsigned short m_TopAddress = 0x1000;
        Editor::DriverInfo::Descriptor m_Descriptor;
        Editor::DriverInfo::DriverCommon m_DriverCommon;
        Editor::DriverInfo::MusicData m_MusicData;
        std::vector<Editor::DriverInfo::TableDefinition> m_Tables;
        std::vector<std::string> m_InstrumentTexts;
        // Listed in a block of extra command types when not empty.
        std::vector<unsigned char> m_ExtraCommandTypes;
    };

    // A type-0 driver of version 11.0 with 3 tracks, order list slots and sequence slots of 256
    // bytes, and the nine column-major tables (Instruments, Commands, "Wave", "Pulse", "Filter",
    // "HR", "Arp", "Tempo", "Init").
    TestDriverLayout MakeTestDriverLayout(unsigned char inSequenceCount = 32);

    // The layout's blocks and end mark, the reserved bytes in front of init, RTS at the three
    // routines, the shipped table contents (Tempo 05 7F, HR row 0 0F 00, Init row 0 00 0F),
    // A0 00 FF 00 in every order list slot and 80 00 7F in every sequence slot.
    DriverImageBuilder BuildTestDriver(const TestDriverLayout& inLayout);

    // Places the collection's saved stream at the address and points the word in front of the
    // layout's init routine (init - 5) at it.
    void PlaceAuxilaryData(DriverImageBuilder& ioBuilder, const TestDriverLayout& inLayout, const Editor::AuxilaryDataCollection& inCollection, unsigned short inAddress);
}
