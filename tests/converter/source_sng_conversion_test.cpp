/*
 * Converts songs built in memory inside the test process and checks each result after it was saved
 * and loaded again. A test describes its input with a builder, hands it to Convert() and compares
 * order lists, sequences, table rows and printed messages through the value it gets back. Tables
 * are addressed by kind: 0 instruments, 1 commands, 2 wave, 3 pulse, 4 filter, 7 tempo. An event
 * is three bytes for instrument, command and note, and 0x80 in either of the first two means that
 * the row names none.
 */
#include "converter/qmr_interface.h"
#include "converter/source_sng.h"
#include "support/sng_builder.h"
#include "support/song_file_reader.h"
#include "support/temp_directory.h"
#include "support/test_platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using testing::HasSubstr;
    using testing::Not;
    using TestSupport::SngBuilder;
    using TestSupport::SngInstrument;
    using TestSupport::SngRow;
    using Event = TestSupport::SongFileReader::Event;
    using Entry = TestSupport::SongFileReader::Entry;
    using Bytes = std::vector<unsigned char>;

    // The path is relative, so the tests need a working directory that has the drivers folder in
    // it.
    constexpr const char* DriverFile = "drivers//qmrdriver11_00.prg";
    constexpr unsigned char Rest = 0xbd;
    constexpr unsigned char KeyOff = 0xbe;
    constexpr unsigned char KeyOn = 0xbf;

    // Half step 0 is the note byte 0x60, and 0x5c gives 0xbc, the last value before Rest. A
    // sequence holds the half step itself, so Note(0x10) is expected back as 0x10.
    unsigned char Note(int inHalfSteps) { return static_cast<unsigned char>(0x60 + inHalfSteps); }

    // Zero in the last three columns means no instrument and no command, so a test spells out just
    // what its row changes.
    SngRow Row(unsigned char inNote, unsigned char inInstrument = 0, unsigned char inCommand = 0, unsigned char inParameter = 0)
    {
        return { inNote, inInstrument, inCommand, inParameter };
    }

    // A song with one instrument, one speed row and no table programs, to which a test adds patterns.
    SngBuilder PlainSong()
    {
        SngBuilder builder;
        // All three order lists play pattern 0, so the first pattern a test adds comes back as
        // Sequence(0). The speed row takes command row 1 and pushes the tie command to row 2.
        builder.Subtune({ 0x00 }, { 0x00 }, { 0x00 }).Instrument({}).Speed({ { 0x00, 0x20 } });
        return builder;
    }

    // What a converted song looks like after it was saved and loaded again.
    struct Converted
    {
        // Both texts cover the conversion and the saving, but not the loading of the driver before
        // them.
        std::string m_Output;
        std::string m_Errors;
        // The owning pointer makes the struct movable but not copyable. The accessors below
        // dereference it without a check, so they work only on a value that Convert() has filled.
        std::unique_ptr<TestSupport::LoadedSong> m_Loaded;

        Bytes TableRow(int inKind, int inRow) const { return m_Loaded->TableRow(inKind, inRow); }
        std::vector<Event> Sequence(int inIndex) const { return m_Loaded->GetReader().Sequence(inIndex); }
        std::vector<Entry> OrderList(int inTrack) const { return m_Loaded->GetReader().OrderList(inTrack); }
        int CommandCount() const { return m_Loaded->GetSong().GetCount(1); }

        // The command table row that an event names.
        Bytes CommandOf(const Event& inEvent) const { return TableRow(1, inEvent[1]); }
    };

    class SngConversionTest : public testing::Test
    {
    protected:
        // The ASSERT macros cannot be used in a function that returns a value, so failures in here
        // are recorded with EXPECT and the function runs on to its end.
        Converted Convert(const SngBuilder& inBuilder)
        {
            TestSupport::TestPlatform platform;
            QMR::Interface song(&platform);
            EXPECT_TRUE(song.LoadFile(DriverFile));

            // The converter is given a pointer into this vector, so the vector has to outlive the
            // conversion.
            const Bytes bytes = inBuilder.Build();
            Converted result;
            // Capturing starts after the driver is loaded, so that tests can compare the whole
            // error text with the converter's messages alone.
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            Converter::SourceSng converter(&song, nullptr, bytes.data(), bytes.size());
            converter.Convert(0, false);
            const bool saved = song.SaveFile(m_Directory.PathOf("song.qmr"));
            // Both captures end before the next expectation, since a failure message printed while
            // they run would land in the captured text instead of the test log.
            result.m_Output = testing::internal::GetCapturedStdout();
            result.m_Errors = testing::internal::GetCapturedStderr();
            EXPECT_TRUE(saved);

            // A second object reads the file back, so the tests see what reached the disk and not
            // what the converter left in memory.
            result.m_Loaded = std::make_unique<TestSupport::LoadedSong>(m_Directory.PathOf("song.qmr"));
            EXPECT_TRUE(result.m_Loaded->IsLoaded());
            return result;
        }

        // GoogleTest makes a new fixture for each test, so tests do not share files. Several
        // conversions within one test write to the same song.qmr.
        TestSupport::TempDirectory m_Directory;
    };

    // The first command row the patterns append: behind row 0, the speed rows and the tie row.
    constexpr unsigned char FirstAppendedCommand = 3;
    // With n speed rows the tie command sits at row n + 1, so this constant and the one above hold
    // only for songs with exactly one speed row.
    constexpr unsigned char TieCommand = 2;

    TEST_F(SngConversionTest, OrderListsRepeatAndTransposeTheirPatterns)
    {
        SngBuilder builder;
        // A value from 0xd0 repeats the pattern behind it by its low digit plus one, so 0xd2 plays
        // pattern 5 three times. The converted list has no repeat entries and spells the three
        // plays out.
        builder.Subtune({ 0xd2, 0x05 }, { 0xe0, 0x06, 0x01 }, { 0xf3, 0x07, 0x08, 0xf0, 0xd0, 0x02 })
            .Subtune({ 0x09 }, { 0x09 }, { 0x09 })
            .Subtune({ 0x0a }, { 0x0a }, { 0x0a });
        const Converted song = Convert(builder);

        EXPECT_EQ(song.OrderList(0), (std::vector<Entry>{ { 0xa0, 0x05 }, { 0xa0, 0x05 }, { 0xa0, 0x05 }, { 0xff, 0x00 } }));
        // The transposition byte is 0xa0 plus the distance from 0xf0: 0xe0 lies 0x10 below, which
        // gives 0x90. It stays in force for the second pattern too.
        EXPECT_EQ(song.OrderList(1), (std::vector<Entry>{ { 0x90, 0x06 }, { 0x90, 0x01 }, { 0xff, 0x00 } }));
        // 0xf3 gives 0xa3 for two patterns, until 0xf0 goes back to 0xa0. The 0xd0 is a repeat
        // count of one, so pattern 2 shows up once.
        EXPECT_EQ(song.OrderList(2), (std::vector<Entry>{ { 0xa3, 0x07 }, { 0xa3, 0x08 }, { 0xa0, 0x02 }, { 0xff, 0x00 } }));
        const std::string warning = "WARNING: Multiple sub tunes are not supported by QMR yet; only the first sub tune will be converted.\n";
        // Comparing the whole text also shows that the warning comes once, although two subtunes
        // are dropped.
        EXPECT_EQ(song.m_Errors, warning);
    }

    TEST_F(SngConversionTest, InstrumentsKeepTheirNumbersWithFlagsAndPointers)
    {
        struct Case
        {
            unsigned char m_GateTimer;
            unsigned char m_FilterPointer;
            unsigned char m_FirstWave;
            unsigned char m_Flags;
        };
        // The flags add up from three sources: 0x80 when the top bit of the gate timer is clear,
        // 0x40 when there is a filter pointer, and 0x10 when the first wave is 0x09. The second
        // case has the first two, 0x80 + 0x40 = 0xc0; the last has the other two, 0x40 + 0x10 =
        // 0x50.
        const std::vector<Case> cases = {
            { 0x80, 0, 0x09, 0x10 },
            { 0x02, 5, 0x41, 0xc0 },
            { 0x00, 0, 0x08, 0x80 },
            { 0xff, 1, 0x09, 0x50 },
        };
        SngBuilder builder;
        for (std::size_t index = 0; index < cases.size(); ++index)
        {
            const Case& test = cases[index];
            SngInstrument instrument;
            instrument.m_AttackDecay = 0x12;
            instrument.m_SustainRelease = 0x34;
            instrument.m_WavePointer = 0x07;
            instrument.m_PulsePointer = 0x08;
            instrument.m_FilterPointer = test.m_FilterPointer;
            instrument.m_GateTimer = test.m_GateTimer;
            instrument.m_FirstWave = test.m_FirstWave;
            // Index 2 is instrument 3, the one number that the expected notice names.
            instrument.m_VibratoDelay = index == 2 ? 1 : 0;
            instrument.m_Name = "Instrument " + std::to_string(index + 1);
            builder.Instrument(instrument);
        }
        const Converted song = Convert(builder);

        // Row 0 stays blank and instrument n goes to row n, so the numbers in the patterns need no
        // change.
        EXPECT_EQ(song.TableRow(0, 0), Bytes(6, 0));
        for (std::size_t index = 0; index < cases.size(); ++index)
        {
            // The pointers change their order: the song has wave, pulse, filter, and the converted
            // row has filter, pulse, wave.
            const Bytes expected = { 0x12, 0x34, cases[index].m_Flags, cases[index].m_FilterPointer, 0x08, 0x07 };
            EXPECT_EQ(song.TableRow(0, static_cast<int>(index) + 1), expected) << "instrument " << index + 1;
            // All 16 name bytes are kept, the zero bytes that pad the name included.
            const std::string name = "Instrument " + std::to_string(index + 1);
            // "Instrument 1" has 12 characters, so four zero bytes follow it.
            EXPECT_EQ(song.m_Loaded->RowText(0, static_cast<int>(index) + 1), name + std::string(16 - name.size(), '\0')) << "instrument " << index + 1;
        }
        EXPECT_EQ(song.m_Errors, "Ignored vibrato set directly in GT2 instrument $03; please use QMR command $01 instead.\n");
    }

    TEST_F(SngConversionTest, VibratoNoticesNameTheInstrumentInHexadecimal)
    {
        SngBuilder builder;
        // Instrument 31 is the last one that fits, because the table has 32 rows and row 0 is
        // taken.
        for (int number = 1; number <= 31; ++number)
        {
            SngInstrument instrument;
            // Byte 5 alone gives no notice; byte 6 does.
            instrument.m_VibratoSpeed = number == 5 ? 0x11 : 0;
            // These numbers tell the notations apart: 12 must show as 0C and 31 as 1F, while 3
            // shows the leading zero.
            instrument.m_VibratoDelay = number == 3 || number == 12 || number == 31 ? 0x20 : 0;
            builder.Instrument(instrument);
        }
        const Converted song = Convert(builder);
        EXPECT_EQ(song.m_Errors, "Ignored vibrato set directly in GT2 instrument $03; please use QMR command $01 instead.\n"
                                 "Ignored vibrato set directly in GT2 instrument $0C; please use QMR command $01 instead.\n"
                                 "Ignored vibrato set directly in GT2 instrument $1F; please use QMR command $01 instead.\n");
    }

    TEST_F(SngConversionTest, WaveRowsBecomeWaveformAndNoteRows)
    {
        SngBuilder builder;
        builder.Wave({ { 0x41, 0x0c },   // 1
                       { 0x00, 0x80 },   // 2: keeps waveform and note
                       { 0x05, 0x00 },   // 3: delay, not written
                       { 0xff, 0x00 },   // 4: jump to the row before
                       { 0xe1, 0x80 },   // 5: waveform without gate
                       { 0xf3, 0x01 },   // 6: pattern command, not written
                       { 0x03, 0x00 },   // 7: delay again, no second warning
                       { 0xff, 0x02 } });
        const Converted song = Convert(builder);

        // Rows keep their numbers because rows that are not written stay behind as zeros, so the
        // jump to row 2 needs no change. Row 5 turns 0xe1 into 0x01 and takes its note 0x0c from
        // row 2, across the skipped row and the jump between them. Row 0 is a jump to itself,
        // where a pointer of 0 comes to rest.
        const std::vector<Bytes> expected = { { 0x7f, 0x00 }, { 0x41, 0x0c }, { 0x41, 0x0c }, { 0x00, 0x00 }, { 0x7f, 0x03 },
                                              { 0x01, 0x0c }, { 0x00, 0x00 }, { 0x00, 0x00 }, { 0x7f, 0x02 } };
        for (std::size_t row = 0; row < expected.size(); ++row)
            EXPECT_EQ(song.TableRow(2, static_cast<int>(row)), expected[row]) << "row " << row;
        // The messages come in the order in which the walk through the table first meets each kind
        // of row.
        EXPECT_EQ(song.m_Errors, "WARNING: Delay values in the wave table are not supported and will be ignored.\n"
                                 "WARNING: Pattern commands in the wave table are not supported and will be ignored.\n");
    }

    TEST_F(SngConversionTest, PulseRowsBecomeSetAndModulationRows)
    {
        SngBuilder builder;
        builder.Pulse({ { 0x88, 0x40 }, { 0x20, 0x90 }, { 0x10, 0x30 }, { 0xff, 0x00 }, { 0xff, 0x02 } });
        const Converted song = Convert(builder);

        // A modulation row moves its length to the last byte and widens its signed speed: 0x90 is
        // negative and becomes 0x0f 0x90, while 0x30 becomes 0x00 0x30. A jump to 0 becomes a jump
        // to its own row, here 4, unlike the wave table, where it goes to the row before.
        const std::vector<Bytes> expected = { { 0x7f, 0x00, 0x00 }, { 0x88, 0x40, 0x00 }, { 0x0f, 0x90, 0x20 },
                                              { 0x00, 0x30, 0x10 }, { 0x7f, 0x00, 0x04 }, { 0x7f, 0x00, 0x02 } };
        for (std::size_t row = 0; row < expected.size(); ++row)
            EXPECT_EQ(song.TableRow(3, static_cast<int>(row)), expected[row]) << "row " << row;
    }

    TEST_F(SngConversionTest, FilterSettingsTakeTheirCutoffAndAreCompacted)
    {
        struct Case
        {
            std::string m_Name;
            SngBuilder::TableRows m_Rows;
            std::vector<Bytes> m_Expected;
        };
        // A cutoff byte is split over two bytes: 0x35 puts 3 into the low digit of the first and
        // 0x50 into the second. In the first case the setting 0x90 and the cutoff 0x40 share one
        // row, 0x94 0x00 0xf1. Later rows move up by one, so the jump to 3 becomes a jump to 2 and
        // a blank row is left at the end. The modulation 0x10, 0x01 becomes the speed 0x0010 and
        // the length 0x0f, one less than in the song.
        const std::vector<Case> cases = {
            { "filter, cutoff, modulation, jump",
              { { 0x90, 0xf1 }, { 0x00, 0x40 }, { 0x10, 0x01 }, { 0xff, 0x03 } },
              { { 0x7f, 0x00, 0x00 }, { 0x94, 0x00, 0xf1 }, { 0x00, 0x10, 0x0f }, { 0x7f, 0x00, 0x02 }, { 0x00, 0x00, 0x00 } } },
            { "a filter setting without cutoff keeps the last cutoff",
              { { 0x00, 0x35 }, { 0xa0, 0x72 }, { 0xff, 0x00 } },
              { { 0x7f, 0x00, 0x00 }, { 0x03, 0x50, 0x00 }, { 0xa3, 0x50, 0x72 }, { 0x7f, 0x00, 0x03 } } },
            { "cutoffs add the filter setting in force",
              { { 0x90, 0x11 }, { 0x00, 0x20 }, { 0x00, 0x30 }, { 0xff, 0x01 } },
              { { 0x7f, 0x00, 0x00 }, { 0x92, 0x00, 0x11 }, { 0x93, 0x00, 0x11 }, { 0x7f, 0x00, 0x01 }, { 0x00, 0x00, 0x00 } } },
        };
        for (const Case& test : cases)
        {
            SngBuilder builder;
            builder.Filter(test.m_Rows);
            const Converted song = Convert(builder);
            for (std::size_t row = 0; row < test.m_Expected.size(); ++row)
                EXPECT_EQ(song.TableRow(4, static_cast<int>(row)), test.m_Expected[row]) << test.m_Name << ", row " << row;
        }
    }

    TEST_F(SngConversionTest, TheSpeedTableDecidesWhereTheTieCommandGoes)
    {
        // 62 is the largest count that fits: row 0, 62 speed rows and the tie command fill all 64
        // command rows.
        for (int speed_rows : { 0, 1, 62 })
        {
            SngBuilder builder;
            // The speed rows are all equal on purpose. Each must still get its own command row,
            // because patterns address them by number.
            builder.Speed(SngBuilder::TableRows(speed_rows, { 0x01, 0x02 }));
            const Converted song = Convert(builder);
            EXPECT_EQ(song.TableRow(1, 0), Bytes(3, 0x00)) << speed_rows;
            EXPECT_EQ(song.TableRow(1, speed_rows + 1), (Bytes{ 0x02, 0x80, 0x00 })) << speed_rows;
            EXPECT_EQ(song.CommandCount(), speed_rows + 2) << speed_rows;
            // A song without patterns uses no commands, so the list of used commands is empty.
            EXPECT_THAT(song.m_Output, HasSubstr("\n\n  GT2 commands used:       \n  QMR commands allocated:  " + std::to_string(speed_rows + 2) + "\n"));
        }
    }

    TEST_F(SngConversionTest, PatternRowsBecomeEventsWithoutTheirEndRow)
    {
        // A song file holds the sequences up to the highest one its order lists play.
        SngBuilder builder;
        // The order lists name patterns 0, 1 and 2, so that all three sequences are in the saved
        // file.
        builder.Subtune({ 0x00 }, { 0x01 }, { 0x02 }).Instrument({}).Speed({ { 0x00, 0x20 } });
        builder.Pattern({ Row(Rest), Row(Note(0x10), 1), Row(Rest), Row(KeyOff), Row(Rest), Row(KeyOn), Row(Note(0x11), 1), Row(Note(0x5c)) })
            .Pattern({})
            .Pattern({ Row(Note(0x01)), Row(Note(0x02)) });
        const Converted song = Convert(builder);

        // A rest depends on what came before: it is 0x00 at the start and after a key off, and
        // 0x7e while a note is held. The second use of instrument 1 shows as 0x80, since that
        // instrument is already set.
        EXPECT_EQ(song.Sequence(0), (std::vector<Event>{ { 0x80, 0x80, 0x00 }, { 0x01, 0x80, 0x10 }, { 0x80, 0x80, 0x7e }, { 0x80, 0x80, 0x00 },
                                                         { 0x80, 0x80, 0x00 }, { 0x80, 0x80, 0x7e }, { 0x80, 0x80, 0x11 }, { 0x80, 0x80, 0x5c } }));
        // A pattern without rows leaves its sequence empty, which the driver keeps as one blank row.
        EXPECT_EQ(song.Sequence(1), (std::vector<Event>{ { 0x80, 0x80, 0x00 } }));
        EXPECT_EQ(song.Sequence(2), (std::vector<Event>{ { 0x80, 0x80, 0x01 }, { 0x80, 0x80, 0x02 } }));
    }

    TEST_F(SngConversionTest, OutOfRangePatternValuesCountAsNothing)
    {
        SngBuilder builder = PlainSong();
        builder.Pattern({ Row(Note(0x10), 1), Row(Note(0x11), 2), Row(Note(0x12), 0x25), Row(0x10), Row(0xc5), Row(Note(0x13), 0, 0x01, 0x02),
                          Row(Note(0x14), 0, 0x13, 0x01) });
        const Converted song = Convert(builder);

        // Instruments 2 and 0x25 do not exist, note bytes 0x10 and 0xc5 are rests, speed row 2 does not exist,
        // command 0x13 does not exist (but is listed as used).
        EXPECT_EQ(song.Sequence(0), (std::vector<Event>{ { 0x01, 0x80, 0x10 }, { 0x80, 0x80, 0x11 }, { 0x80, 0x80, 0x12 }, { 0x80, 0x80, 0x7e },
                                                         { 0x80, 0x80, 0x7e }, { 0x80, 0x80, 0x13 }, { 0x80, 0x80, 0x14 } }));
        // The names are sorted as text, which puts "13xx" before "1xx" because the digit 3 sorts
        // before the letter x.
        EXPECT_THAT(song.m_Output, HasSubstr("  GT2 commands used:       13xx 1xx \n"));
        // The number of the first appended row equals the count of rows before it, so this shows
        // that nothing was appended.
        EXPECT_EQ(song.CommandCount(), FirstAppendedCommand);
    }

    TEST_F(SngConversionTest, SlidesKeepTheSpeedRowAsCommandAndStopOnRowsWithoutANewNote)
    {
        SngBuilder builder;
        builder.Subtune({ 0x00 }, { 0x00 }, { 0x00 }).Instrument({}).Speed({ { 0x00, 0x20 }, { 0x01, 0x40 } });
        // The patterns cover a slide that starts, repeats, meets a new note and ends, and then a
        // slide the other way that ends as well.
        builder.Pattern({ Row(Note(0x10), 1, 0x1, 0x01), Row(Rest, 0, 0x1, 0x01), Row(Note(0x11)), Row(Rest), Row(Rest, 0, 0x2, 0x02),
                          Row(Rest), Row(Rest) });
        const Converted song = Convert(builder);
        // Behind row 0, the two speed rows and the tie row.
        constexpr unsigned char first_appended = 4;

        const auto events = song.Sequence(0);
        ASSERT_EQ(events.size(), 7u);
        // Slides up name the speed row's own number as their command, so no row is added for them.
        EXPECT_EQ(events[0], (Event{ 0x01, 0x01, 0x10 }));
        EXPECT_EQ(song.TableRow(1, 1), (Bytes{ 0x00, 0x00, 0x20 }));
        // The same slide again needs no command.
        EXPECT_EQ(events[1], (Event{ 0x80, 0x80, 0x7e }));
        // A new note does not stop the slide.
        EXPECT_EQ(events[2], (Event{ 0x80, 0x80, 0x11 }));
        // The first row without note stops it with the slide of speed 0 in row 0.
        EXPECT_EQ(events[3], (Event{ 0x80, 0x00, 0x7e }));
        // Slides down are appended, with the speed negated.
        EXPECT_EQ(events[4], (Event{ 0x80, first_appended, 0x7e }));
        // The speed 0x0140 negated in 16 bits is 0xfec0, stored with the high byte first.
        EXPECT_EQ(song.CommandOf(events[4]), (Bytes{ 0x00, 0xfe, 0xc0 }));
        EXPECT_EQ(events[5], (Event{ 0x80, 0x00, 0x7e }));
        // The slide has already been stopped on the row before, so the stop command is not given
        // again.
        EXPECT_EQ(events[6], (Event{ 0x80, 0x80, 0x7e }));
        EXPECT_EQ(song.TableRow(1, 0), Bytes(3, 0x00));
    }

    TEST_F(SngConversionTest, PortamentoTiesTheNoteAndEndsWithTheTieCommand)
    {
        SngBuilder builder;
        builder.Subtune({ 0x00 }, { 0x00 }, { 0x00 }).Instrument({}).Instrument({}).Speed({ { 0x00, 0x20 } });
        builder.Pattern({ Row(Note(0x10), 1), Row(Note(0x14), 0, 0x3, 0x01), Row(Note(0x17), 0, 0x3, 0x01), Row(Rest), Row(Note(0x18), 2, 0x3, 0x00),
                          Row(Note(0x19), 0, 0x3, 0x00), Row(Rest, 0, 0x3, 0x00) });
        const Converted song = Convert(builder);

        // 0x90 in the instrument column ties the note to the one before. On the fifth row the new
        // instrument 2 takes that place. A portamento with speed row 0 uses the tie command
        // itself, and it is named again there although the rest before it already gave it to end
        // the first portamento.
        EXPECT_EQ(song.Sequence(0), (std::vector<Event>{ { 0x01, 0x80, 0x10 },
                                                         { 0x90, FirstAppendedCommand, 0x14 },
                                                         { 0x90, 0x80, 0x17 },
                                                         { 0x80, TieCommand, 0x7e },
                                                         { 0x02, TieCommand, 0x18 },
                                                         { 0x90, 0x80, 0x19 },
                                                         { 0x80, 0x80, 0x7e } }));
        // The appended row is the command byte 0x02 followed by the two bytes of speed row 1.
        EXPECT_EQ(song.TableRow(1, FirstAppendedCommand), (Bytes{ 0x02, 0x00, 0x20 }));
        EXPECT_EQ(song.TableRow(1, TieCommand), (Bytes{ 0x02, 0x80, 0x00 }));
    }

    TEST_F(SngConversionTest, VibratoTakesItsDepthFromTheSpeedAndStopsOnRowsWithoutANewNote)
    {
        struct Case
        {
            unsigned char m_Speed;
            unsigned char m_Depth;
        };
        SngBuilder::TableRows speeds;
        std::vector<SngRow> rows;
        // The depth falls as the speed rises, from 8 at speed 0 to 1 at 79 and above. Values such
        // as 3 and 4 lie on both sides of a step.
        const std::vector<Case> cases = { { 0, 8 }, { 1, 7 }, { 3, 6 }, { 4, 5 }, { 9, 4 }, { 17, 3 }, { 20, 2 }, { 79, 1 }, { 80, 1 }, { 255, 1 } };
        for (const Case& test : cases)
        {
            // The speed row is added first, so that the size of the list is already the row
            // number, counted from 1, that the pattern row below needs.
            speeds.push_back({ 0x02, test.m_Speed });
            rows.push_back(Row(Note(0x20), 0, 0x4, static_cast<unsigned char>(speeds.size())));
            // A new note keeps the vibrato running but leaves it out of force, so that equal rows show again.
            rows.push_back(Row(Note(0x20)));
        }
        rows.push_back(Row(Note(0x21)));
        rows.push_back(Row(Rest));
        rows.push_back(Row(Rest));

        SngBuilder builder;
        builder.Subtune({ 0x00 }, { 0x00 }, { 0x00 }).Speed(speeds).Pattern(rows);
        const Converted song = Convert(builder);

        const auto events = song.Sequence(0);
        // Ten cases with two rows each and three closing rows make 23 events.
        ASSERT_EQ(events.size(), 2 * cases.size() + 3);
        for (std::size_t index = 0; index < cases.size(); ++index)
        {
            // The middle byte is the first byte of the speed row plus one, so 0x02 gives 0x03.
            EXPECT_EQ(song.CommandOf(events[2 * index]), (Bytes{ 0x01, 0x03, cases[index].m_Depth })) << "speed " << int(cases[index].m_Speed);
            EXPECT_EQ(events[2 * index + 1], (Event{ 0x80, 0x80, 0x20 }));
        }
        // Ten speed rows put the tie command at row 11, so TieCommand does not apply here.
        const unsigned char tie = static_cast<unsigned char>(cases.size() + 1);
        const std::size_t last = 2 * cases.size();
        EXPECT_EQ(events[last], (Event{ 0x80, 0x80, 0x21 }));
        // A vibrato is ended with the tie command, whereas a slide is ended with row 0.
        EXPECT_EQ(events[last + 1], (Event{ 0x80, tie, 0x7e }));
        EXPECT_EQ(events[last + 2], (Event{ 0x80, 0x80, 0x7e }));
    }

    TEST_F(SngConversionTest, EnvelopeWaveAndFilterCommandsAreAppendedForTheirRowOnly)
    {
        SngInstrument instrument;
        instrument.m_AttackDecay = 0x12;
        instrument.m_SustainRelease = 0x34;
        SngBuilder builder;
        builder.Subtune({ 0x00 }, { 0x00 }, { 0x00 }).Instrument(instrument).Speed({ { 0x00, 0x20 } });
        // The first two rows give the same command without and with an instrument, to show where
        // the second envelope byte comes from.
        builder.Pattern({ Row(Note(0x10), 0, 0x5, 0x56), Row(Note(0x10), 1, 0x5, 0x56), Row(Rest, 0, 0x6, 0x78), Row(Rest), Row(Rest, 0, 0x8, 0x09),
                          Row(Rest, 0, 0xa, 0x0b), Row(Rest, 0, 0x8, 0x09) });
        const Converted song = Convert(builder);

        const auto events = song.Sequence(0);
        ASSERT_EQ(events.size(), 7u);
        // Before any instrument the envelope of instrument 0 (all zero) fills the other half.
        EXPECT_EQ(song.CommandOf(events[0]), (Bytes{ 0x08, 0x56, 0x00 }));
        // The instrument named on the same row already counts, so its 0x34 fills the second half.
        EXPECT_EQ(song.CommandOf(events[1]), (Bytes{ 0x08, 0x56, 0x34 }));
        // The first half is the instrument's 0x12, not the 0x56 that the command on the row before
        // has set.
        EXPECT_EQ(song.CommandOf(events[2]), (Bytes{ 0x08, 0x12, 0x78 }));
        // These commands need no stop, so the rest behind them names no command.
        EXPECT_EQ(events[3][1], 0x80);
        EXPECT_EQ(song.CommandOf(events[4]), (Bytes{ 0x0b, 0x00, 0x09 }));
        EXPECT_EQ(song.CommandOf(events[5]), (Bytes{ 0x0a, 0x00, 0x0b }));
        // Equal rows are shared, and each use is named on its row.
        EXPECT_EQ(events[6][1], events[4][1]);
        EXPECT_THAT(song.m_Output, HasSubstr("  GT2 commands used:       5xy 6xy 8xx Axx \n"));
    }

    TEST_F(SngConversionTest, OnlyTheFirstTempoCommandSetsTheTempo)
    {
        SngBuilder builder = PlainSong();
        // The first tempo command is the one taken; the others cover each range that is refused,
        // and the last repeats a range that was already warned about.
        builder.Pattern({ Row(Note(0x10), 1, 0xf, 0x08), Row(Rest, 0, 0xf, 0x06), Row(Rest, 0, 0xf, 0x01), Row(Rest, 0, 0xf, 0x83), Row(Rest, 0, 0xf, 0x0a) });
        const Converted song = Convert(builder);

        // The table holds the speed less one, so 8 is stored as 7.
        EXPECT_EQ(song.TableRow(7, 0), Bytes{ 0x07 });
        EXPECT_THAT(song.m_Output, HasSubstr("First tempo command with speed 8 set as speed 7 in the \"Tempo\" table.\n"));
        // First and last match at the same place mean that the line was printed exactly once.
        EXPECT_EQ(song.m_Output.find("First tempo"), song.m_Output.rfind("First tempo"));
        EXPECT_EQ(song.m_Errors, "WARNING: SNG command F03-F7F (Additional tempo changes) is not supported by the QMR driver.\n"
                                 "WARNING: SNG command F00-F01 (Recall funk tempo) is not supported by the QMR driver.\n"
                                 "WARNING: SNG command F83-FFF (Set tempo in solo channel only) is not supported by the QMR driver.\n");
        EXPECT_THAT(song.m_Output, HasSubstr("  GT2 commands used:       Fxx \n"));
    }

    TEST_F(SngConversionTest, WithoutTempoCommandTheTempoStaysAtSix)
    {
        const Converted song = Convert(PlainSong().Pattern({ Row(Note(0x10), 1) }));
        // The driver's own row is left alone; 0x05 stands for speed 6, by the same rule of one
        // less.
        EXPECT_EQ(song.TableRow(7, 0), Bytes{ 0x05 });
        EXPECT_THAT(song.m_Output, Not(HasSubstr("First tempo")));
    }

    TEST_F(SngConversionTest, UnsupportedCommandsWarnOnceAndStopTheRunningEffect)
    {
        SngBuilder builder;
        // The set top bit in the first byte of speed row 2 marks a speed with a divisor, and that
        // is why commands 1 to 3 on that row are refused.
        builder.Subtune({ 0x00 }, { 0x00 }, { 0x00 }).Instrument({}).Speed({ { 0x00, 0x20 }, { 0x80, 0x10 } });
        std::vector<SngRow> rows = { Row(Note(0x10), 1, 0x1, 0x02), Row(Rest, 0, 0x2, 0x02), Row(Rest, 0, 0x3, 0x02) };
        // Command 7 comes twice, to show that its warning does not.
        for (unsigned char command : { 0x7, 0x9, 0xb, 0xc, 0xd, 0xe, 0x7 })
            rows.push_back(Row(Rest, 0, command, 0x11));
        // The vibrato is stopped by the unsupported command behind it: no tie command follows.
        rows.push_back(Row(Rest, 0, 0x4, 0x01));
        rows.push_back(Row(Rest, 0, 0xb, 0x00));
        rows.push_back(Row(Rest));
        builder.Pattern(rows);
        const Converted song = Convert(builder);

        const char* names[] = { "1xx (Hi-fi slide up with divisor)", "2xx (Hi-fi slide down with divisor)", "3xx (Hi-fi portamento with divisor)",
                                "7xy (Set waveform)", "9xy (Pulse table index)", "Bxy (Filter control)", "Cxy (Filter cutoff)",
                                "Dxy (Master volume)", "Exx (Funk tempo)" };
        std::string expected;
        for (const char* name : names)
            expected += std::string("WARNING: SNG command ") + name + " is not supported by the QMR driver.\n";
        EXPECT_EQ(song.m_Errors, expected);

        const auto events = song.Sequence(0);
        ASSERT_EQ(events.size(), rows.size());
        // The last three events belong to the vibrato and its end; the refused commands before
        // them leave the command column empty.
        for (std::size_t index = 0; index + 3 < events.size(); ++index)
            EXPECT_EQ(events[index][1], 0x80) << "row " << index;
        // Speed row 1 is 0x00, 0x20: the first byte plus one is 1, and speed 32 has the depth 2.
        EXPECT_EQ(song.CommandOf(events[events.size() - 3]), (Bytes{ 0x01, 0x01, 0x02 }));
        // The refused command's row names the same command row as the vibrato before it.
        EXPECT_EQ(events[events.size() - 2][1], events[events.size() - 3][1]);
        EXPECT_EQ(events.back()[1], 0x80);
        // The report and the warnings have their own spellings, such as Cxx here and Cxy above, so
        // a change to one does not carry over to the other.
        EXPECT_THAT(song.m_Output, HasSubstr("  GT2 commands used:       1xx 2xx 3xx 4xx 7xx 9xx Bxy Cxx Dxy Exx \n"));
    }

    TEST_F(SngConversionTest, TheLastEffectCarriesIntoTheNextPattern)
    {
        SngBuilder builder;
        builder.Subtune({ 0x00, 0x01 }, { 0x00 }, { 0x00 }).Instrument({}).Speed({ { 0x00, 0x20 } });
        // The first pattern ends while its portamento still runs, and the first order list plays
        // the second pattern right behind it.
        builder.Pattern({ Row(Note(0x10), 1, 0x3, 0x01) }).Pattern({ Row(Rest), Row(Rest) });
        const Converted song = Convert(builder);

        // The second pattern starts afresh, but the portamento of the first still ends on its first row.
        EXPECT_EQ(song.Sequence(1), (std::vector<Event>{ { 0x80, TieCommand, 0x00 }, { 0x80, 0x80, 0x00 } }));
    }
}
