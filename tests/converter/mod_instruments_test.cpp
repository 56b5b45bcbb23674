#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "converter/mod_instruments.h"
#include "drivers/test_song.h"
#include "playback/core_player.h"
#include "playback/song_image.h"
#include "converter/mod_module.h"
#include "support/mod_builder.h"
#include "support/mod_conversion.h"
#include "runtime/editor/datasources/datasource_table.h"
#include "support/song_interface_setup.h"

// The instruments of a MOD conversion, through the tool: under /x each used sample's instrument
// is designed from its data and reported; without it every sample keeps the fixed sound.
namespace
{
    using namespace QMR::TableKind;
    using TestSupport::ModBuilder;
    using TestSupport::ModConversion;
    using Row = std::vector<unsigned char>;

    // Sample 1 "Snare": a burst of noise that fades out within a tenth of a second. Sample 2
    // "Pad": a looped sawtooth of 64 values per period at volume 32. Both play at note C-3
    // (period 214); channel 1 plays the snare, channel 2 the pad, with a C20 on row 4.
    ModBuilder DrumAndPad()
    {
        std::vector<signed char> snare;
        unsigned int state = 5;
        for (int index = 0; index < 1600; ++index)
        {
            state = state * 1103515245u + 12345u;
            const double noise = static_cast<double>((state >> 8) & 0xffff) / 32768.0 - 1.0;
            snare.push_back(static_cast<signed char>(std::lround(120.0 * noise * std::exp(-index / 300.0))));
        }
        std::vector<signed char> pad;
        for (int index = 0; index < 64 * 32; ++index)
            pad.push_back(static_cast<signed char>((index % 64) * 4 - 128));

        ModBuilder module;
        module.SetSampleName(1, "Snare").SetSampleName(2, "Pad");
        module.SetSample(1, snare).SetSample(2, pad, 32, 0, static_cast<int>(pad.size()));
        module.SetNote(0, 0, 0, 49, 1).SetNote(0, 8, 0, 49, 1).SetNote(0, 0, 1, 49, 2).SetEffect(0, 4, 1, 0xc, 0x20);
        return module;
    }

    Row TableRow(const QMR::Interface::Table& inTable, int inRow)
    {
        const auto first = inTable.m_Bytes.begin() + inRow * inTable.m_ColumnCount;
        return Row(first, first + inTable.m_ColumnCount);
    }

    TEST(ModInstruments, ExtendedConversionDesignsAndReportsEachUsedSample)
    {
        const ModConversion run(DrumAndPad().Build(), { "/x" });
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();
        const std::string output = run.Output();
        EXPECT_NE(output.find("  Instrument 01 Snare: noise drum at "), std::string::npos) << output;
        EXPECT_NE(output.find("  Instrument 02 Pad: sawtooth, attack 0 "), std::string::npos) << output;

        const QMR::Interface::Table instruments = run.Table(Instruments);
        const QMR::Interface::Table wave = run.Table(Wave);
        const Row snare = TableRow(instruments, 1);
        const Row pad = TableRow(instruments, 2);
        // Both keep the hard restart; the snare decays to silence, the pad sustains at half of
        // level 15 for its volume of 32 of 64.
        EXPECT_EQ(snare[2], 0x80);
        EXPECT_EQ(snare[1] >> 4, 0);
        EXPECT_EQ(pad[1] >> 4, 8);
        EXPECT_EQ(TableRow(wave, snare[5])[0], 0x81) << "the drum's wave program starts on noise";
        EXPECT_EQ(TableRow(wave, pad[5]), (Row{ 0x21, 0x00 }));
        EXPECT_EQ(TableRow(wave, pad[5] + 1), (Row{ 0x7f, static_cast<unsigned char>(pad[5]) })) << "the jump was made absolute";
        EXPECT_EQ(run.InstrumentText(1).substr(0, 5), "Snare");

        // The C20 (volume 32) on the pad keeps the pad's envelope and scales its sustain level.
        const QMR::Interface::Table commands = run.Table(Commands);
        bool found = false;
        for (int row = 0; row < commands.m_UsedRowCount; ++row)
            found = found || TableRow(commands, row) == Row{ 0x08, pad[0], pad[1] };
        EXPECT_TRUE(found) << "an ADSR command with the pad's AD and SR";
    }

    TEST(ModInstruments, TheSameModuleGivesTheSameBytes)
    {
        const std::vector<unsigned char> module = DrumAndPad().Build();
        const ModConversion first(module, { "/x" });
        const ModConversion second(module, { "/x" });
        ASSERT_TRUE(first.HasSongFile());
        EXPECT_EQ(first.SongFileBytes(), second.SongFileBytes());
    }

    TEST(ModInstruments, WithoutExtendedConversionEverySampleKeepsTheFixedSound)
    {
        const ModConversion run(DrumAndPad().Build());
        ASSERT_TRUE(run.HasSongFile());
        EXPECT_EQ(run.Output().find("  Instrument "), std::string::npos);
        const QMR::Interface::Table instruments = run.Table(Instruments);
        EXPECT_EQ(TableRow(instruments, 1), (Row{ 0x00, 0xf6, 0x80, 0x00, 0x00, 0x00 }));
        EXPECT_EQ(TableRow(instruments, 2), (Row{ 0x00, 0xf6, 0x80, 0x00, 0x00, 0x00 }));
    }

    TEST(ModInstruments, SamplesCutShortKeepTheFixedSoundWithAWarning)
    {
        std::vector<unsigned char> module = DrumAndPad().Build();
        module.resize(module.size() - 100);  // into the pad's data
        const ModConversion run(module, { "/x" });
        ASSERT_TRUE(run.HasSongFile()) << run.Errors();
        EXPECT_NE(run.Errors().find("WARNING: The MOD sample data is cut short; these samples keep the fixed instrument: 2 \"Pad\"."), std::string::npos)
            << run.Errors();
        EXPECT_EQ(TableRow(run.Table(Instruments), 2), (Row{ 0x00, 0xf6, 0x80, 0x00, 0x00, 0x00 }));
        EXPECT_NE(run.Output().find("  Instrument 01 Snare: noise drum"), std::string::npos);
    }

    // Volume commands of designed instruments are ADSR rows of their own; when they would crowd
    // the effects out of the command table, an ADSR row already there serves instead.
    TEST(ModInstruments, VolumesFallBackOnExistingRowsWhenTheCommandTableIsNearlyFull)
    {
        const std::vector<unsigned char> bytes = DrumAndPad().Build();
        const Converter::ModModule module(bytes.data(), bytes.size());
        TestSupport::SongInterfaceSetup setup;
        ASSERT_TRUE(setup.Load(TestSupport::ReadWholeFile(std::string(QMR_SOURCE_DIR) + "/drivers/qmrdriver11_00.prg")));
        QMR::Interface& song = setup.Interface();
        Converter::ModInstruments instruments(song, module, true);

        const Row pad = instruments.InstrumentRow(2);
        using CommandRow = Converter::ModInstruments::CommandRow;
        const CommandRow full = instruments.VolumeCommand(2, 64);
        EXPECT_EQ(full, (CommandRow{ 0x08, pad[0], static_cast<unsigned char>(0xf0 | (pad[1] & 0x0f)) })) << "room enough: the pad's own row";

        const Row quiet = { 0x08, pad[0], static_cast<unsigned char>(0x30 | (pad[1] & 0x0f)) };
        song.AppendToTable(Commands, quiet);
        const int rows = song.GetTableData(Commands).m_Table->GetRowCount();
        for (int row = song.GetCount(Commands); row < rows - 7; ++row)
            song.AppendToTable(Commands, Row{ 0x00, static_cast<unsigned char>(row), 0x00 });
        EXPECT_EQ(instruments.VolumeCommand(2, 64), (CommandRow{ quiet[0], quiet[1], quiet[2] }));
    }

    // A drum's wave program sounds its first frame at the played note, so the note starts at
    // its pitch (C-3 of the module, driver note $30) before the noise of the sample's brightness.
    TEST(ModInstruments, ADrumStartsAtThePlayedPitch)
    {
        const ModConversion run(DrumAndPad().Build(), { "/x" });
        const auto image = Playback::SongImage::FromPrg(run.SongFileBytes());
        const auto entryPoints = image ? Playback::ReadDriverEntryPoints(*image) : std::nullopt;
        ASSERT_TRUE(entryPoints);
        const Playback::PlaybackRun played = Playback::PlayInCore(*image, *entryPoints, 60);
        ASSERT_TRUE(played.Completed()) << played.m_Failure;
        // Notes on rows 0 and 8 at speed 6: frames 0 and 48 open the gate of voice 0.
        for (const std::size_t frame : { std::size_t(0), std::size_t(48) })
        {
            EXPECT_EQ(played.m_Frames.at(frame).Control(0), 0x81) << "frame " << frame;
            EXPECT_EQ(played.m_Frames.at(frame).Frequency(0), DriverTest::NoteFrequency(0x30)) << "frame " << frame;
            EXPECT_NE(played.m_Frames.at(frame + 1).Frequency(0), DriverTest::NoteFrequency(0x30)) << "frame " << frame + 1;
        }
    }
}
