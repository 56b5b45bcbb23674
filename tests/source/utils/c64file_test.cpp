#include <gtest/gtest.h>

#include "utils/c64file.h"

#include <memory>
#include <string>
#include <vector>

using Utility::C64File;
using Utility::C64FileReader;
using Utility::C64FileWriter;

namespace
{
    using Bytes = std::vector<unsigned char>;

    std::shared_ptr<C64File> FromPRG(const Bytes& inPRG)
    {
        return C64File::CreateFromPRGData(inPRG.data(), static_cast<unsigned int>(inPRG.size()));
    }

    Bytes AsPRG(const C64File& inFile)
    {
        return Bytes(inFile.GetPRGData(), inFile.GetPRGData() + inFile.GetPRGDataSize());
    }

    std::shared_ptr<C64File> At(unsigned short inTop, const Bytes& inContent)
    {
        return C64File::CreateFromData(inTop, inContent.data(), static_cast<unsigned short>(inContent.size()));
    }
}

TEST(C64File, ThreeBytePRGGivesOneByteImage)
{
    auto file = FromPRG({ 0x00, 0x10, 0x42 });
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetTopAddress(), 0x1000);
    EXPECT_EQ(file->GetBottomAddress(), 0x1001);
    EXPECT_EQ(file->GetDataSize(), 1);
    EXPECT_EQ(file->GetByte(0x1000), 0x42);
}

TEST(C64File, PRGsWithoutUsableImageAreRejected)
{
    struct Case { const char* m_Name; Bytes m_PRG; };
    Bytes reachesFFFF { 0x00, 0xFF };
    reachesFFFF.resize(2 + 0x100, 0x11); // last byte would lie at $FFFF
    Bytes huge { 0x00, 0x01 };
    huge.resize(2 + 0x10000 + 0x200, 0x22); // would wrap round to a small bottom address
    const Case cases[] = {
        { "single byte", { 0x00 } },
        { "load address only", { 0x00, 0x10 } },
        { "reaches $FFFF", reachesFFFF },
        { "wraps round", huge },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromPRG(c.m_PRG), nullptr) << c.m_Name;

    const unsigned char empty = 0;
    EXPECT_EQ(C64File::CreateFromPRGData(&empty, 0), nullptr);
}

TEST(C64File, LargestPRGEndsJustBelowFFFF)
{
    Bytes prg { 0x00, 0xFF };
    prg.resize(2 + 0xFF, 0x33);
    auto file = FromPRG(prg);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetBottomAddress(), 0xFFFF);
    EXPECT_EQ(file->GetByte(0xFFFE), 0x33);
}

TEST(C64File, PRGCopyReproducesTheFile)
{
    const Bytes prg { 0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x9E, 0x32, 0x30, 0x36, 0x31, 0x00 };
    auto file = FromPRG(prg);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetPRGDataSize(), static_cast<int>(prg.size()));
    EXPECT_EQ(AsPRG(*file), prg);
    EXPECT_EQ(Bytes(file->GetData(), file->GetData() + file->GetDataSize()), Bytes(prg.begin() + 2, prg.end()));
}

TEST(C64File, CreateFromDataPlacesContentAtTopAddress)
{
    auto file = At(0xC000, { 0xA9, 0x00, 0x60 });
    EXPECT_EQ(file->GetTopAddress(), 0xC000);
    EXPECT_EQ(file->GetBottomAddress(), 0xC003);
    EXPECT_EQ(file->GetWord(0xC001), 0x6000);
    unsigned char out[3] = {};
    file->GetData(0xC000, out, 3);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes { 0xA9, 0x00, 0x60 }));
    EXPECT_EQ(AsPRG(*file), (Bytes { 0x00, 0xC0, 0xA9, 0x00, 0x60 }));
}

TEST(C64File, CreateFromMemoryTakesARangeOfAMemoryImage)
{
    // Any random-read source serves; a file image is one.
    auto memory = At(0x1000, { 1, 2, 3, 4, 5, 6, 7, 8 });
    auto file = C64File::CreateFromMemory(*memory, 0x1002, 3);
    EXPECT_EQ(file->GetTopAddress(), 0x1002);
    EXPECT_EQ(file->GetBottomAddress(), 0x1005);
    EXPECT_EQ(AsPRG(*file), (Bytes { 0x02, 0x10, 3, 4, 5 }));

    auto empty = C64File::CreateFromMemory(*memory, 0x1008, 0);
    EXPECT_EQ(empty->GetDataSize(), 0);
    EXPECT_EQ(AsPRG(*empty), (Bytes { 0x08, 0x10 }));
}

// The bottom address only bounds the content of an image addressed like memory: bytes the image
// never held read as 0, and bytes above a lowered bottom are there again when it rises.
TEST(C64File, MovingTheBottomShowsZerosOrTheBytesAboveAsTheyWere)
{
    auto file = At(0x5000, { 1, 2, 3 });
    file->MoveBottomAddress(0x5005);
    EXPECT_EQ(AsPRG(*file), (Bytes { 0x00, 0x50, 1, 2, 3, 0, 0 }));

    (*file)[0x5004] = 9;
    file->MoveBottomAddress(0x5001);
    EXPECT_EQ(AsPRG(*file), (Bytes { 0x00, 0x50, 1 }));
    file->MoveBottomAddress(0x5005);
    EXPECT_EQ(AsPRG(*file), (Bytes { 0x00, 0x50, 1, 2, 3, 0, 9 }));
}

TEST(C64FileDeathTest, AccessOutsideTheContentStops)
{
    auto file = At(0x1000, { 1, 2, 3 });
    unsigned char out[4] = {};
    EXPECT_DEATH(file->GetByte(0x0FFF), "IsInside");
    EXPECT_DEATH(file->GetByte(0x1003), "IsInside");
    EXPECT_DEATH(file->GetWord(0x1002), "m_BottomAddress");
    EXPECT_DEATH(file->GetData(0x1000, out, 4), "m_BottomAddress");
    EXPECT_DEATH(file->MoveBottomAddress(0x1000), "inBottomAddress > m_TopAddress");
    EXPECT_DEATH(C64FileReader(*file, 0x1000, 0x1004), "inEndAddress <= inFile.GetBottomAddress\\(\\)");
}

TEST(C64FileReader, ReadsBytesWordsAndRuns)
{
    auto file = At(0x2000, { 0x37, 0x13, 0x01, 0x02, 0x03 });
    C64FileReader reader(*file, 0x2000);
    EXPECT_EQ(reader.ReadWord(), 0x1337);
    EXPECT_EQ(reader.ReadByte(), 0x01);
    EXPECT_EQ(reader.ReadBytes(2), (Bytes { 0x02, 0x03 }));
    EXPECT_TRUE(reader.IsAtEndAddress());
    EXPECT_FALSE(reader.IsAtReadableAddress());
    EXPECT_FALSE(reader.HasPassedEnd());
}

TEST(C64FileReader, ReadsPastTheEndGiveZeroAndStillAdvance)
{
    auto file = At(0x2000, { 0x11, 0x22, 0x33, 0x44 });

    C64FileReader byteReader(*file, 0x2000, 0x2002);
    byteReader.ReadBytes(2);
    EXPECT_EQ(byteReader.ReadByte(), 0);
    EXPECT_EQ(byteReader.GetReadAddress(), 0x2003);
    EXPECT_TRUE(byteReader.HasPassedEnd());

    C64FileReader wordReader(*file, 0x2002, 0x2002);
    EXPECT_EQ(wordReader.ReadWord(), 0);
    EXPECT_EQ(wordReader.GetReadAddress(), 0x2004);

    // A word starting on the last readable byte takes its high byte from just past the end address.
    C64FileReader straddling(*file, 0x2001, 0x2002);
    EXPECT_EQ(straddling.ReadWord(), 0x3322);

    C64FileReader run(*file, 0x2002, 0x2003);
    EXPECT_EQ(run.ReadBytes(3), (Bytes { 0x33, 0, 0 }));
}

// A run reads as its bytes one at a time would: the image's bytes up to the end address, 0 for
// every address below the image's top, past the end address or beyond a wrap past $FFFF.
TEST(C64FileReader, RunsReadAsTheirBytesOneAtATime)
{
    Bytes content(0xFF, 0);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<unsigned char>(i + 1);
    auto file = At(0xFF00, content); // $FF00 to $FFFE hold 1 to $FF, bottom $FFFF
    const struct
    {
        unsigned short m_From;
        unsigned short m_End;
        unsigned int m_Count;
        Bytes m_Expected;
        unsigned short m_NextAddress;
    } cases[] = {
        { 0xFF10, 0xFFFF, 3, { 0x11, 0x12, 0x13 }, 0xFF13 },
        { 0xFEFE, 0xFFFF, 4, { 0, 0, 0x01, 0x02 }, 0xFF02 },
        { 0xFF10, 0xFF12, 4, { 0x11, 0x12, 0, 0 }, 0xFF14 },
        { 0xFFFD, 0xFFFF, 5, { 0xFE, 0xFF, 0, 0, 0 }, 0x0002 },
        { 0xFEFF, 0xFF00, 2, { 0, 0 }, 0xFF01 },
        { 0xFF20, 0xFFFF, 0, {}, 0xFF20 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << "from $" << c.m_From << " to $" << c.m_End << ", " << c.m_Count << " bytes");
        C64FileReader reader(*file, c.m_From, c.m_End);
        EXPECT_EQ(reader.ReadBytes(c.m_Count), c.m_Expected);
        EXPECT_EQ(reader.GetReadAddress(), c.m_NextAddress);
    }

    // Once the read address has wrapped, nothing reads again, even below the end address.
    C64FileReader wrapped(*file, 0xFFFE);
    wrapped.ReadBytes(2);
    EXPECT_TRUE(wrapped.HasPassedEnd());
    EXPECT_EQ(wrapped.ReadBytes(2), (Bytes { 0, 0 }));
}

TEST(C64FileReader, BytesOutsideTheImageReadAsZero)
{
    auto file = At(0x2000, { 0x11, 0x22 });

    // A word whose high byte would be the byte at the image's bottom.
    C64FileReader atBottom(*file, 0x2001);
    EXPECT_EQ(atBottom.ReadWord(), 0x0022);
    EXPECT_TRUE(atBottom.HasPassedEnd());

    // A read address below the image's top.
    C64FileReader belowTop(*file, 0x1FFF);
    EXPECT_EQ(belowTop.ReadByte(), 0);
    EXPECT_EQ(belowTop.ReadWord(), 0x2211);
}

TEST(C64FileReader, ReadAddressWrappingPastFFFFCountsAsPassedEnd)
{
    Bytes content(0xFF, 0x20);
    auto file = At(0xFF00, content); // content up to $FFFE, bottom $FFFF
    C64FileReader reader(*file, 0xFFFE);
    EXPECT_EQ(reader.ReadWord(), 0x0020);
    EXPECT_EQ(reader.GetReadAddress(), 0x0000);
    EXPECT_TRUE(reader.HasPassedEnd());
    EXPECT_FALSE(reader.IsAtReadableAddress());
    EXPECT_EQ(reader.ReadByte(), 0);
}

TEST(C64FileReader, TextsMapScreenCodesAndStopAtTerminator)
{
    struct Case { Bytes m_Content; std::string m_Text; unsigned short m_Length; };
    const Case cases[] = {
        { { 0x08, 0x05, 0x0C, 0x0C, 0x0F, 0x00, 0x99 }, "hello", 6 },
        { { 0x41, 0x31, 0x20, 0x00 }, "A1 ", 4 },
        { { 0x01, 0x1A, 0x1B, 0x1F, 0x20, 0x00 }, "az{\x7F ", 6 },
        { { 0x00, 0x41 }, "", 1 },
    };
    for (const Case& c : cases)
    {
        auto file = At(0x3000, c.m_Content);
        C64FileReader reader(*file, 0x3000);
        EXPECT_EQ(reader.ReadNullTerminatedString(), c.m_Text);
        EXPECT_EQ(reader.GetReadAddress(), 0x3000 + c.m_Length);
    }
}

TEST(C64FileReader, TextCrossingTheEndAddressIsCutThere)
{
    auto file = At(0x3000, { 0x01, 0x02, 0x03, 0x04, 0x00 });
    C64FileReader reader(*file, 0x3000, 0x3002);
    EXPECT_EQ(reader.ReadNullTerminatedString(), "ab");
    EXPECT_EQ(reader.GetReadAddress(), 0x3005);
    EXPECT_TRUE(reader.HasPassedEnd());
}

TEST(C64FileReader, TextOutsideTheImageOrPastAWrapIsEmpty)
{
    // Bytes outside the image, and every byte once the read address has wrapped, read as 0.
    auto file = At(0x3000, { 0x01, 0x02, 0x00 });
    C64FileReader belowTop(*file, 0x2FFF);
    EXPECT_EQ(belowTop.ReadNullTerminatedString(), "");
    EXPECT_EQ(belowTop.GetReadAddress(), 0x3000);
    EXPECT_EQ(belowTop.ReadNullTerminatedString(), "ab");

    // Past the wrap the read address lies inside an image at $0000, and the text still reads empty.
    auto low = At(0x0000, { 0x01, 0x02, 0x00 });
    C64FileReader wrapped(*low, 0xFFFE);
    wrapped.ReadWord();
    ASSERT_EQ(wrapped.GetReadAddress(), 0x0000);
    ASSERT_TRUE(wrapped.HasPassedEnd());
    EXPECT_EQ(wrapped.ReadNullTerminatedString(), "");
    EXPECT_EQ(wrapped.GetReadAddress(), 0x0003);
}

TEST(C64FileReader, UnterminatedTextEndsAtTheImageBottom)
{
    auto file = At(0x3000, { 0x01, 0x02, 0x03 });
    C64FileReader reader(*file, 0x3000);
    EXPECT_EQ(reader.ReadNullTerminatedString(), "abc");
    EXPECT_EQ(reader.GetReadAddress(), 0x3004);
    EXPECT_TRUE(reader.HasPassedEnd());
}

TEST(C64FileWriter, AppendingAtTheBottomGrowsTheImage)
{
    auto file = At(0x4000, { 0xEA });
    const int sizeBefore = file->GetPRGDataSize();
    C64FileWriter writer(*file, file->GetBottomAddress(), true);
    EXPECT_TRUE(writer.WriteByte(0x01));
    EXPECT_TRUE(writer.WriteBytes(Bytes { 0x02, 0x03 }));
    EXPECT_TRUE(writer.WriteWord(0x0504));
    EXPECT_EQ(file->GetBottomAddress(), 0x4006);
    EXPECT_EQ(writer.GetWriteAddress(), 0x4006);
    EXPECT_EQ(file->GetPRGDataSize(), sizeBefore + 5);
    EXPECT_EQ(AsPRG(*file), (Bytes { 0x00, 0x40, 0xEA, 0x01, 0x02, 0x03, 0x04, 0x05 }));
}

TEST(C64FileWriter, OverwritingInsideKeepsTheBottom)
{
    auto file = At(0x4000, { 0, 0, 0, 0, 0 });
    C64FileWriter writer(*file, 0x4001, false);
    const unsigned char bytes[] = { 0xAA, 0xBB };
    EXPECT_TRUE(writer.WriteBytes(bytes, 2));
    EXPECT_TRUE(writer.WriteWord(0xDDCC));
    EXPECT_EQ(file->GetBottomAddress(), 0x4005);
    EXPECT_EQ(AsPRG(*file), (Bytes { 0x00, 0x40, 0x00, 0xAA, 0xBB, 0xCC, 0xDD }));

    // A word that starts on the last byte grows the image by one when extending is allowed.
    C64FileWriter extending(*file, 0x4004, true);
    extending.WriteWord(0x2211);
    EXPECT_EQ(file->GetBottomAddress(), 0x4006);
    EXPECT_EQ(file->GetByte(0x4005), 0x22);
}

TEST(C64FileWriterDeathTest, WritesOutsideTheAllowedRangeStop)
{
    auto file = At(0x4000, { 0, 0 });
    EXPECT_DEATH(C64FileWriter(*file, 0x4002, false).WriteByte(1), "m_MayExtendFileSize");
    EXPECT_DEATH(C64FileWriter(*file, 0x4003, true).WriteByte(1), "m_Address <= bottomAddress");
    EXPECT_DEATH(C64FileWriter(*file, 0x4000, false).WriteBytes(nullptr, 1), "inData != nullptr");
    // A run is checked as its bytes would be one by one: the second byte would lie at the bottom.
    EXPECT_DEATH(C64FileWriter(*file, 0x4001, false).WriteBytes(Bytes { 1, 2 }), "m_MayExtendFileSize");

    Bytes content(0xFE, 0);
    auto high = At(0xFF00, content); // bottom $FFFE
    C64FileWriter lastByte(*high, 0xFFFE, true);
    lastByte.WriteByte(1);
    EXPECT_EQ(high->GetBottomAddress(), 0xFFFF);
    EXPECT_DEATH(lastByte.WriteByte(1), "m_Address \\+ inByteCount <= 0xFFFF");
    EXPECT_DEATH(C64FileWriter(*high, 0xFFFE, true).WriteWord(1), "m_Address \\+ inByteCount <= 0xFFFF");
}
