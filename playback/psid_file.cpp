/*
 * Builds the whole file in one byte vector: a zeroed header is filled in at fixed offsets, then
 * the load address and the image bytes are appended. Header words are stored high byte first,
 * while the load address in front of the data is stored low byte first, as in a PRG. Header bytes
 * that nothing writes keep their initial zero.
 */
#include "playback/psid_file.h"

#include <algorithm>

namespace Playback
{
    namespace
    {
        constexpr std::uint16_t PsidVersion = 2;
        constexpr std::uint16_t FlagPal = 0x0004;  // clock: bits 2-3 = 01
        // SID model: bits 4-5, 01 the 6581, 10 the 8580, 11 either.
        std::uint16_t ModelFlags(SidModel inModel)
        {
            switch (inModel)
            {
            case SidModel::Mos6581:
                return 0x0010;
            case SidModel::Mos8580:
                return 0x0020;
            case SidModel::Either:
                break;
            }
            return 0x0030;
        }
        constexpr std::size_t TextFieldSize = 32;

        void PutBigEndianWord(std::vector<std::uint8_t>& inOut, std::size_t inOffset, std::uint16_t inValue)
        {
            // The cast in the second store keeps the low byte: 0x1003 is stored as 10 03.
            inOut[inOffset] = static_cast<std::uint8_t>(inValue >> 8);
            inOut[inOffset + 1] = static_cast<std::uint8_t>(inValue);
        }

        void PutText(std::vector<std::uint8_t>& inOut, std::size_t inOffset, const std::string& inText)
        {
            // No terminator is written: a shorter text is ended by the zeros already in the
            // header, and one of 32 bytes or more fills its field. The name at 0x16 can thus reach
            // 0x35, right before the author at 0x36.
            std::copy_n(inText.begin(), std::min(inText.size(), TextFieldSize), inOut.begin() + inOffset);
        }
    }

    std::vector<std::uint8_t> MakePsid(const SongImage& inImage, std::uint16_t inInitAddress, std::uint16_t inPlayAddress,
                                       const PsidTexts& inTexts, SidModel inModel)
    {
        std::vector<std::uint8_t> psid(PsidHeaderSize, 0);
        std::copy_n("PSID", 4, psid.begin());
        PutBigEndianWord(psid, 0x04, PsidVersion);
        PutBigEndianWord(psid, 0x06, PsidHeaderSize);
        PutBigEndianWord(psid, 0x08, 0);  // the load address is the data's first word
        PutBigEndianWord(psid, 0x0A, inInitAddress);
        PutBigEndianWord(psid, 0x0C, inPlayAddress);
        PutBigEndianWord(psid, 0x0E, 1);  // songs
        PutBigEndianWord(psid, 0x10, 1);  // start song
        // 0x12-0x15: speed bits all 0, the play routine runs on the vertical blank interrupt
        PutText(psid, 0x16, inTexts.m_Name);
        PutText(psid, 0x36, inTexts.m_Author);
        PutText(psid, 0x56, inTexts.m_Released);
        // For Either this is 0x0004 | 0x0030 = 0x0034, for Mos8580 it is 0x0024.
        PutBigEndianWord(psid, 0x76, static_cast<std::uint16_t>(FlagPal | ModelFlags(inModel)));
        // 0x78-0x7B: start page, page length and the second SID address stay 0

        psid.push_back(static_cast<std::uint8_t>(inImage.m_LoadAddress));
        psid.push_back(static_cast<std::uint8_t>(inImage.m_LoadAddress >> 8));
        psid.insert(psid.end(), inImage.m_Bytes.begin(), inImage.m_Bytes.end());
        return psid;
    }
}
