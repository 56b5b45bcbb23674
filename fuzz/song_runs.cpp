/*
 * Provides the conversion steps that fuzz targets share, and a small built-in module as input. A
 * song needs its driver loaded before Convert, and only a converted song is worth passing to
 * SaveAndReload. Broken rules go to Breach, whereas a conversion that stops with its own message
 * is an ordinary result and gives false.
 */
#include "fuzz/song_runs.h"

#include "converter/driver_requirements.h"
#include "converter/misc.h"
#include "converter/qmr_interface.h"
#include "converter/source_mod.h"
#include "converter/source_sng.h"
#include "converter/source_utils.h"
#include "fuzz/fuzz_session.h"

#include <cstdio>

namespace Fuzz
{
    void LoadShippedDriver(QMR::Interface& ioSong)
    {
        if (!ioSong.LoadFile(Session::Get().GetDriverPath()) || !Converter::DriverRequirements::AreMetBy(ioSong))
            Breach("the shipped driver " + Session::Get().GetDriverPath() + " did not load");
    }

    bool IsSourceOf(SourceFormat inFormat, const std::uint8_t* inData, std::size_t inSize)
    {
        const Converter::SourceType type = Converter::SourceUtils::IdentifyData(inData, static_cast<long long>(inSize));
        // An unidentified source equals neither type, so it gives false for both formats.
        return type == (inFormat == SourceFormat::Mod ? Converter::SourceType::Mod : Converter::SourceType::Sng);
    }

    bool Convert(QMR::Interface& ioSong, SourceFormat inFormat, bool inExtended, const std::uint8_t* inData, std::size_t inSize)
    {
        if (inExtended)
            ioSong.AddExtraCommandTypes();
        Converter::Misc misc(&ioSong, true);
        return Session::Get().Run([&] {
            // The 4 and the 0 are the left-out channel and the transposition, in the order that
            // SourceUtils::Convert passes them.
            if (inFormat == SourceFormat::Mod)
                Converter::SourceMod(&ioSong, &misc, inData, inSize).Convert(4, 0, inExtended);
            else
                Converter::SourceSng(&ioSong, &misc, inData, inSize).Convert(0, inExtended);
        });
    }

    void SaveAndReload(QMR::Interface& ioSong)
    {
        Session& session = Session::Get();
        const std::string path = session.ScratchPath("song.qmr");
        // Removes the file of an earlier input, so that it cannot be mistaken for the one saved
        // now. A save that reports failure is no breach; only a file reported as saved is checked.
        std::remove(path.c_str());
        if (ioSong.SaveFile(path))
            CheckSongFileLoads(path);
    }

    void CheckSongFileLoads(const std::string& inPath)
    {
        // A fresh interface, so that nothing still held by the saved song can help the file to
        // load.
        QMR::Interface reloaded(Session::Get().GetPlatform());
        if (!reloaded.LoadFile(inPath))
            Breach("a saved song file does not load");
        if (!Converter::DriverRequirements::AreMetBy(reloaded))
            Breach("a saved song file no longer serves a conversion");
    }

    const std::vector<std::uint8_t>& SmallModule()
    {
        static const std::vector<std::uint8_t> module = [] {
            constexpr std::size_t HeaderSize = 1084;
            // 64 rows of 4 channels with 4 bytes per cell make 1024 bytes, so the whole module has
            // 1084 + 1024 = 2108.
            constexpr std::size_t PatternSize = 64 * 4 * 4;
            std::vector<std::uint8_t> bytes(HeaderSize + PatternSize, 0);
            // Sample headers are 30 bytes each from offset 20, so the volumes lie at 45, 75 and so
            // on up to 945. The sample lengths stay 0, which is why no sample data follows the
            // pattern.
            for (std::size_t sample = 0; sample < 31; ++sample)
                bytes[20 + sample * 30 + 25] = 64;  // full volume
            bytes[950] = 1;                        // one position, playing pattern 0
            bytes[951] = 127;
            bytes[1080] = 'M';
            bytes[1081] = '.';
            bytes[1082] = 'K';
            bytes[1083] = '.';
            // Rows 0, 4, 8, ...: a note on each channel, with sample 1 + channel, a period that
            // falls row by row and an effect that cycles through the commands.
            for (std::size_t row = 0; row < 64; row += 4)
            {
                for (std::size_t channel = 0; channel < 4; ++channel)
                {
                    // Runs from 856 in row 0 down to 496 in row 60, which fits the 12 bits that a
                    // cell has for it.
                    const unsigned int period = 856 - static_cast<unsigned int>(row) * 6;
                    const unsigned int sample = 1 + static_cast<unsigned int>(channel);
                    const unsigned int effect = static_cast<unsigned int>((row / 4 + channel) % 16);
                    std::uint8_t* cell = &bytes[HeaderSize + (row * 4 + channel) * 4];
                    // The sample number is split over two bytes around the period. Row 0 of
                    // channel 0 has sample 1, period 856 (0x358) and effect 0, giving 03 58 10 21.
                    cell[0] = static_cast<std::uint8_t>((sample & 0xF0) | (period >> 8));
                    cell[1] = static_cast<std::uint8_t>(period & 0xFF);
                    cell[2] = static_cast<std::uint8_t>(((sample & 0x0F) << 4) | effect);
                    cell[3] = static_cast<std::uint8_t>(0x21 + row);
                }
            }
            return bytes;
        }();
        return module;
    }
}
