/*
 * Feeds the converter broken input and checks that each run ends without a breach, be it with
 * success or with an error. Variants derives named damaged copies from one intact file by cutting
 * it, setting chosen bytes or overwriting random ones, and the builder functions add modules,
 * songs and drivers that are well formed but extreme. Sweep runs each copy against an intact
 * partner and counts how the runs ended. The tests then require both successes and failures, so a
 * sweep cannot pass merely because everything was rejected at the first check. Fixed seeds make a
 * failing variant repeatable under the same standard library.
 */
#include "runtime/editor/auxilarydata/auxilary_data_collection.h"
#include "runtime/editor/driver/driver_info.h"
#include "support/checked_run.h"
#include "support/driver_image_builder.h"
#include "support/mod_builder.h"
#include "support/sng_builder.h"
#include "support/temp_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// Damaged sources and damaged drivers run through the tool: every run must end soundly (see
// RunChecked), whichever way it ends.
namespace
{
    using TestSupport::Bytes;
    using Variant = std::pair<std::string, Bytes>;

    const std::string SourceDirectory = QMR_SOURCE_DIR;
    // Read during static initialization, before any test runs. It uses SourceDirectory, so it must
    // stay below it: objects of one source file are initialized in the order of their definitions.
    const Bytes ShippedDriver = TestSupport::ReadWholeFile(SourceDirectory + "/drivers/qmrdriver11_00.prg");

    // Collects named damaged copies of one file.
    class Variants
    {
    public:
        // The seed fixes the sequence of random draws, so adding, removing or reordering calls
        // that draw changes the variants that come after them.
        Variants(std::string inName, Bytes inOriginal, unsigned int inSeed)
            : m_Name(std::move(inName))
            , m_Original(std::move(inOriginal))
            , m_Random(inSeed)
        {
        }

        // The file cut to each length shorter than it, and to some random lengths.
        void AddCuts(std::vector<std::size_t> inLengths, int inRandomCount)
        {
            // The original must not be empty, since size() - 1 would wrap around to a huge upper
            // bound.
            for (int cut = 0; cut < inRandomCount; ++cut)
                inLengths.push_back(std::uniform_int_distribution<std::size_t>(0, m_Original.size() - 1)(m_Random));
            // Sorting comes first because std::unique only drops equal neighbours; a random length
            // that repeats a listed one then gives a single variant.
            std::sort(inLengths.begin(), inLengths.end());
            inLengths.erase(std::unique(inLengths.begin(), inLengths.end()), inLengths.end());
            for (std::size_t length : inLengths)
            {
                // Lengths at or past the full size are skipped, so a caller may list a fixed
                // length that a small file does not reach.
                if (length < m_Original.size())
                    Add("cut to " + std::to_string(length), Bytes(m_Original.begin(), m_Original.begin() + static_cast<long>(length)));
            }
        }

        // The byte at an offset set to each of the values.
        void AddValues(std::size_t inOffset, const std::vector<unsigned char>& inValues)
        {
            // An offset outside the file adds no variants instead of writing out of bounds.
            if (inOffset >= m_Original.size())
                return;
            for (unsigned char value : inValues)
            {
                // Each value starts from the intact file, so exactly one offset is touched per
                // variant. A value equal to the original byte gives an undamaged copy.
                Bytes bytes = m_Original;
                bytes[inOffset] = value;
                Add("byte " + std::to_string(inOffset) + " = " + std::to_string(value), bytes);
            }
        }

        // Copies with 1 to inMostFlips bytes in [inFirst, inEnd) replaced by random or extreme values.
        void AddFlips(int inCount, int inMostFlips, std::size_t inFirst, std::size_t inEnd)
        {
            // After this clamp inFirst must still be below inEnd, or the distribution below would
            // get a reversed range. Its bounds are inclusive, hence inEnd - 1.
            inEnd = std::min(inEnd, m_Original.size());
            std::uniform_int_distribution<std::size_t> offsets(inFirst, inEnd - 1);
            std::uniform_int_distribution<int> flips(1, inMostFlips);
            // The two negative values stand for the extremes: -2 becomes 0x00 and -1 becomes 0xff.
            // As 0 and 255 can also be drawn directly, each extreme comes up in 2 of 258 draws,
            // twice as often as any other byte.
            std::uniform_int_distribution<int> values(-2, 255);
            for (int variant = 0; variant < inCount; ++variant)
            {
                Bytes bytes = m_Original;
                const int flip_count = flips(m_Random);
                for (int flip = 0; flip < flip_count; ++flip)
                {
                    const int value = values(m_Random);
                    // The same offset can be drawn again, and the new value can match the old one,
                    // so flip_count is an upper limit on the bytes that really differ.
                    bytes[offsets(m_Random)] = static_cast<unsigned char>(value == -2 ? 0x00 : value == -1 ? 0xff : value);
                }
                Add("flips " + std::to_string(variant), bytes);
            }
        }

        void AddFlips(int inCount, int inMostFlips) { AddFlips(inCount, inMostFlips, 0, m_Original.size()); }

        // The reference lives only as long as this object, so callers that join several sets copy
        // the entries out.
        const std::vector<Variant>& Get() const { return m_Variants; }

    private:
        void Add(const std::string& inDescription, Bytes inBytes) { m_Variants.emplace_back(m_Name + ": " + inDescription, std::move(inBytes)); }

        std::string m_Name;
        Bytes m_Original;
        std::mt19937 m_Random;
        std::vector<Variant> m_Variants;
    };

    // Tally of how the runs of one sweep ended; a breach is reported separately and does not
    // influence it.
    struct SweepCounts
    {
        int m_Successes = 0;
        int m_Failures = 0;
    };

    // Runs every variant, as the source or as the driver, alternating between a fresh destination
    // and an existing one.
    SweepCounts Sweep(const std::vector<Variant>& inVariants, bool inVariantIsDriver, const Bytes& inOther, const std::string& inSourceName,
                      const std::vector<std::string>& inOptions = {})
    {
        SweepCounts counts;
        // Flips after each variant, so the first run has no destination file, the second finds
        // one, and so on. Which of the two a variant gets therefore depends on its position in the
        // list.
        bool destination_exists = false;
        for (const auto& [description, bytes] : inVariants)
        {
            // Adds the variant's name to any failure reported in this pass of the loop, which is
            // the only way to tell which damaged copy caused it.
            SCOPED_TRACE(description);
            TestSupport::CheckedRunInput input;
            // The damaged bytes take one role and the intact partner the other, so a failure can
            // be traced to a single damaged file.
            input.m_Driver = inVariantIsDriver ? bytes : inOther;
            input.m_Source = inVariantIsDriver ? inOther : bytes;
            input.m_SourceName = inSourceName;
            input.m_DestinationExists = destination_exists;
            input.m_Options = inOptions;
            destination_exists = !destination_exists;

            const TestSupport::CheckedRunResult result = TestSupport::RunChecked(input);
            // An expectation and not an assertion: the sweep goes on after a breach and reports
            // all the variants that have one.
            EXPECT_EQ(result.m_Breaches, "");
            ++(result.m_ExitStatus == 0 ? counts.m_Successes : counts.m_Failures);
        }
        return counts;
    }

    // Every effect in turn with edge parameters, on notes from the shortest to the longest
    // period, with samples up to 255 (numbers past 31 are damage).
    Bytes EffectSweepModule()
    {
        const unsigned int parameters[] = { 0x00, 0x01, 0x0f, 0x10, 0x1f, 0x20, 0xf0, 0xff };
        const unsigned int periods[] = { 0, 1, 113, 428, 856, 0xfff };
        const unsigned int samples[] = { 0, 1, 2, 31, 32, 0xff };
        TestSupport::ModBuilder builder;
        builder.SetSong({ 0, 1, 0, 1 });
        for (int pattern = 0; pattern < 2; ++pattern)
        {
            for (int row = 0; row < 64; ++row)
            {
                for (int channel = 0; channel < 4; ++channel)
                {
                    // One running number picks all the fields, at different rates so that they
                    // combine in many ways. Step 17 (pattern 0, row 16, channel 1) gives period
                    // 0xfff, sample 2, effect 1 and parameter 0x20. The combinations repeat after
                    // 48 steps, so each effect meets three of the eight parameters.
                    const int step = pattern * 64 + row + channel;
                    builder.SetCell(pattern, row, channel, periods[step % 6], samples[(step / 2) % 6], static_cast<unsigned int>(step % 16), parameters[(step / 3) % 8]);
                }
            }
        }
        return builder.Build();
    }

    // Two instruments, tables with jumps, and patterns that use every command with edge parameters.
    TestSupport::SngBuilder CommandSweepSong()
    {
        // Shared by the first instrument's tables: each pointer is 1 because the song format
        // counts table rows from 1 and uses 0 for no table.
        TestSupport::SngInstrument instrument;
        instrument.m_WavePointer = 1;
        instrument.m_PulsePointer = 1;
        instrument.m_FilterPointer = 1;
        instrument.m_VibratoDelay = 2;
        instrument.m_Name = "lead";
        TestSupport::SngBuilder builder;
        builder.Subtune({ 0x00, 0xd2, 0x01, 0xe3, 0x02 }, { 0x01, 0x02 }, { 0x02 })
            .Instrument(instrument)
            .Instrument({})
            .Wave({ { 0x41, 0x00 }, { 0x05, 0x80 }, { 0xf3, 0x00 }, { 0xe1, 0x0c }, { 0xff, 0x01 } })
            .Pulse({ { 0x88, 0x00 }, { 0x20, 0x90 }, { 0xff, 0x00 } })
            .Filter({ { 0x90, 0xf1 }, { 0x00, 0x40 }, { 0x10, 0x02 }, { 0xff, 0x00 } })
            .Speed({ { 0x00, 0x20 }, { 0x81, 0x10 }, { 0x02, 0x05 } });
        const unsigned char parameters[] = { 0x00, 0x01, 0x03, 0x04, 0x7f, 0x83, 0xff };
        for (int pattern = 0; pattern < 3; ++pattern)
        {
            std::vector<TestSupport::SngRow> rows;
            for (int row = 0; row < 32; ++row)
            {
                // Runs from 0 to 95 over the three patterns. Step 35 (pattern 1, row 3) gives note
                // byte 0x60, instrument 3, command 3 and parameter 0x04. Note and command together
                // repeat only after 112 steps, so no two rows are alike. Instrument 3 goes past
                // the two that are defined.
                const int step = pattern * 32 + row;
                const unsigned char notes[] = { 0x60, 0xbc, 0xbd, 0xbe, 0xbf, 0x70, 0x00 };
                rows.push_back({ notes[step % 7], static_cast<unsigned char>(step % 4), static_cast<unsigned char>(step % 16), parameters[(step / 2) % 7] });
            }
            builder.Pattern(rows);
        }
        // The builder is returned, not the bytes, because DamagedSongs also asks it where the
        // sections begin.
        return builder;
    }

    // The address of the first byte after a driver's descriptor block stream (its $FF end mark
    // included), as an offset into the PRG bytes; the PRG's size when the stream has no end.
    std::size_t DescriptorStreamEnd(const Bytes& inPRG)
    {
        // The blocks start after the two load-address bytes and one further word. Each has an id
        // byte, a size byte and that many bytes of content, so a block at 4 with size 10 is
        // followed by one at 16.
        std::size_t offset = 4;
        while (offset + 1 < inPRG.size() && inPRG[offset] != 0xff)
            offset += 2 + inPRG[offset + 1];
        // A size byte near the end can carry the offset past the file; the minimum brings it back
        // to the size, which callers take as a stream without an end.
        return std::min(offset + 1, inPRG.size());
    }

    // The driver with one word of its music data block replaced (offsets as in the block's content).
    Bytes WithMusicDataWord(const Bytes& inPRG, std::size_t inOffset, unsigned short inValue)
    {
        Bytes prg = inPRG;
        std::size_t block = 4;
        while (block + 1 < prg.size() && prg[block] != Editor::DriverInfo::ID_MusicData)
            block += 2 + prg[block + 1];
        // Skips the id and size bytes of the block. If the walk found no such block, this lies
        // beyond the file and the check below throws, so a changed driver layout shows up as an
        // error and not as an unmodified driver.
        const std::size_t word = block + 2 + inOffset;
        if (word + 1 >= prg.size())
            throw std::invalid_argument("the driver has no music data block");
        // Low byte first, as the 6502 stores addresses: 0x0700 is written as 0x00, 0x07.
        prg[word] = static_cast<unsigned char>(inValue & 0xff);
        prg[word + 1] = static_cast<unsigned char>(inValue >> 8);
        return prg;
    }

    // Both constants count bytes from the start of the block's content, after its id and size, and
    // each names the low byte of a two-byte address.
    constexpr std::size_t OrderListTrack1Offset = 12;
    constexpr std::size_t SequencePointersHighOffset = 8;

    // Drivers whose areas overlap: packing the music data would overwrite the description or
    // another area, so the song file would not load again.
    std::vector<Variant> OverlappingDrivers()
    {
        // The PRG's first two bytes are its load address, low byte first, so this is the address
        // of the third byte of the file. The blocks begin at file offset 4, which is address top +
        // 2, the value used for the second driver.
        const unsigned short top = static_cast<unsigned short>(ShippedDriver[0] | ShippedDriver[1] << 8);
        return {
            { "order lists at $0700, below the top", WithMusicDataWord(ShippedDriver, OrderListTrack1Offset, 0x0700) },
            { "order lists over the descriptor blocks", WithMusicDataWord(ShippedDriver, OrderListTrack1Offset, static_cast<unsigned short>(top + 2)) },
            { "sequence pointer tables sharing bytes", WithMusicDataWord(ShippedDriver, SequencePointersHighOffset, static_cast<unsigned short>(top + 0x40)) },
        };
    }

    constexpr unsigned short AuxilaryStreamAddress = 0xB000;

    // The full test driver carrying an auxiliary data stream with texts for three tables.
    Bytes DriverWithAuxilaryData()
    {
        const TestSupport::TestDriverLayout layout = TestSupport::MakeTestDriverLayout(127);
        TestSupport::DriverImageBuilder builder = TestSupport::BuildTestDriver(layout);
        Editor::AuxilaryDataCollection collection;
        collection.GetTableText().SetText(0, 2, "lead");
        collection.GetTableText().SetText(1, 0, "vibrato");
        collection.GetTableText().SetText(40, 5, "unused");
        // Has to come before BuildPRG, which turns the builder's contents into the bytes returned.
        TestSupport::PlaceAuxilaryData(builder, layout, collection, AuxilaryStreamAddress);
        return builder.BuildPRG();
    }

    TEST(HostileInputSweep, DamagedModulesEndSoundly)
    {
        std::vector<Variant> variants;
        // The first element spells out its type so that the list's element type can be deduced;
        // the second relies on it. Each module has its own seed.
        for (const auto& [name, module, seed] : { std::tuple<std::string, Bytes, unsigned int> { "demo.mod", TestSupport::ReadWholeFile(SourceDirectory + "/examples/demo.mod"), 11 },
                                                  { "effect sweep", EffectSweepModule(), 12 } })
        {
            // The header takes 1084 bytes. With less than one byte after it, the offsets and cuts
            // below would no longer hit the places they are meant for.
            ASSERT_GT(module.size(), 1084u) << name;
            Variants damaged(name, module, seed);
            // The lengths sit on both sides of the header's boundaries: 950 ends just before the
            // song length and 951 just after it, 1083 leaves three bytes of the tag, 1084 the
            // header alone. A pattern is 64 rows of 4 channels of 4 bytes, 1024 in all, so the
            // next two end one byte short of the first pattern and exactly after it.
            damaged.AddCuts({ 0, 1, 2, 20, 950, 951, 1079, 1080, 1083, 1084, 1085, 1084 + 1023, 1084 + 1024, module.size() - 1 }, 4);
            damaged.AddValues(950, { 0x00, 0x01, 0x7f, 0x80, 0x81, 0xff });  // song length
            damaged.AddValues(952, { 0x01, 0x7f, 0x80, 0xff });             // first order entry
            damaged.AddValues(1080, { 0x00 });                              // the tag
            // Limited to the song length, the order table and the tag, which a flip over the whole
            // file would seldom hit.
            damaged.AddFlips(4, 4, 950, 1084);
            damaged.AddFlips(8, 32);
            variants.insert(variants.end(), damaged.Get().begin(), damaged.Get().end());
        }

        const SweepCounts counts = Sweep(variants, false, ShippedDriver, "song.mod");
        EXPECT_GT(counts.m_Successes, 0);
        EXPECT_GT(counts.m_Failures, 0);
    }

    // Modules whose jumps and loops never settle, followed by the extended conversion: each ends
    // soundly in bounded time, converted up to the row playback returns to, or with the error of
    // a song too complex.
    std::vector<Variant> EndlessModules()
    {
        using TestSupport::ModBuilder;
        std::vector<Variant> variants;
        ModBuilder jumpToItself;
        jumpToItself.SetSong({ 0, 1 });
        // Pattern 0 sits at position 0 and jumps to 0, pattern 1 at position 1 and jumps to 1.
        // Playback from the start never leaves the first row of position 0.
        for (int row = 0; row < 64; ++row)
            jumpToItself.SetEffect(0, row, row % 4, 0xb, 0x00).SetEffect(1, row, 3, 0xb, 0x01);
        variants.emplace_back("B to its own position on every row", jumpToItself.Build());

        // Loops of every channel that end inside each other's bodies, on every pattern.
        ModBuilder nestedLoops;
        nestedLoops.SetSong({ 0, 1, 0, 1, 1, 0 });
        for (int pattern = 0; pattern < 2; ++pattern)
        {
            for (int channel = 0; channel < 4; ++channel)
            {
                // E60 marks a channel's loop start and E6F sends it back 15 times. Channel 0 loops
                // over rows 1 to 9 and channel 1 over rows 2 to 12, so each pass of channel 1 runs
                // through the end of channel 0's loop again, and the repeats multiply across the
                // channels.
                nestedLoops.SetEffect(pattern, 1 + channel, channel, 0xe, 0x60);
                nestedLoops.SetEffect(pattern, 9 + 3 * channel, channel, 0xe, 0x6f);
                nestedLoops.SetEffect(pattern, 30 + channel, channel, 0xe, 0x6e);
            }
            // Channel 0's loop start is still row 1 here, so row 42 sends playback back over all
            // the loops above. Row 41 also holds its row for 15 further repeats.
            nestedLoops.SetEffect(pattern, 40, 1, 0xe, 0x60).SetEffect(pattern, 41, 1, 0xe, 0xef).SetEffect(pattern, 42, 0, 0xe, 0x6f);
        }
        variants.emplace_back("nested endless loops", nestedLoops.Build());

        ModBuilder breaks;
        breaks.SetSong({ 0, 1, 2 });
        // The parameter of D is read as two decimal digits, high digit times ten plus low digit:
        // 0x99 means row 99, 0x64 row 64 and 0x6f row 75, all beyond the last row.
        for (int pattern = 0; pattern < 3; ++pattern)
            breaks.SetEffect(pattern, 5 + pattern, pattern, 0xd, 0x99).SetEffect(pattern, 6 + pattern, 3, 0xd, 0x64).SetEffect(pattern, 7 + pattern, 1, 0xd, 0x6f);
        variants.emplace_back("D into rows past 63", breaks.Build());

        // A row that loops onto itself 16 times on every position: more runs than an order list holds.
        ModBuilder manyRuns;
        // Without an E60 the loop starts at row 0, the row of the command itself. 32 positions of
        // 16 passes each make 512 visits to that row.
        manyRuns.SetSong(std::vector<int>(32, 0)).SetEffect(0, 0, 0, 0xe, 0x6f);
        variants.emplace_back("more runs than an order list holds", manyRuns.Build());
        return variants;
    }

    TEST(HostileInputSweep, EndlessModulesUnderTheExtendedConversionEndSoundly)
    {
        std::vector<Variant> variants = EndlessModules();
        Variants damaged("effect sweep", EffectSweepModule(), 13);
        damaged.AddValues(950, { 0x00, 0x01, 0x7f, 0x80, 0xff });
        damaged.AddFlips(8, 32);
        variants.insert(variants.end(), damaged.Get().begin(), damaged.Get().end());

        // The option /x selects the extended conversion; the sweep is otherwise the same as for
        // the damaged modules.
        const SweepCounts counts = Sweep(variants, false, ShippedDriver, "song.mod", { "/x" });
        EXPECT_GT(counts.m_Successes, 0);
        EXPECT_GT(counts.m_Failures, 0);
    }

    std::vector<Variant> DamagedSongs()
    {
        const TestSupport::SngBuilder song = CommandSweepSong();
        const Bytes built = song.Build();
        std::vector<std::size_t> section_cuts;
        Variants built_damaged("command sweep", built, 21);
        for (std::size_t offset : song.SectionOffsets())
        {
            // The three cuts end one byte short of the previous section, exactly at the boundary,
            // and after the count but before its data.
            section_cuts.insert(section_cuts.end(), { offset - 1, offset, offset + 1 });
            // The counts that open the sections.
            built_damaged.AddValues(offset, { 0x00, 0x02, 0x3f, 0x40, 0x7f, 0x80, 0xff });
        }
        // Called once with the cuts of all the sections, so duplicates among them are dropped and
        // the random lengths are drawn a single time.
        built_damaged.AddCuts(section_cuts, 4);
        built_damaged.AddFlips(12, 8);

        Variants demo_damaged("demo.sng", TestSupport::ReadWholeFile(SourceDirectory + "/examples/demo.sng"), 22);
        // The file opens with a four-byte tag: 3 cuts into it and 4 leaves nothing else.
        demo_damaged.AddCuts({ 0, 3, 4, 100 }, 8);
        demo_damaged.AddFlips(16, 16);

        std::vector<Variant> variants = built_damaged.Get();
        variants.insert(variants.end(), demo_damaged.Get().begin(), demo_damaged.Get().end());
        return variants;
    }

    TEST(HostileInputSweep, DamagedSongsEndSoundly)
    {
        const SweepCounts counts = Sweep(DamagedSongs(), false, ShippedDriver, "song.sng");
        EXPECT_GT(counts.m_Successes, 0);
        EXPECT_GT(counts.m_Failures, 0);
    }

    // The extended conversion spreads wave table delays over more rows and builds tempo
    // programs: tables that overflow that way, and pointers and jumps past every table.
    TEST(HostileInputSweep, DamagedSongsUnderTheExtendedConversionEndSoundly)
    {
        std::vector<Variant> variants = DamagedSongs();
        TestSupport::SngInstrument far;
        // 0xff is row 255, the last row of a full table and past the end of the 120-row one.
        far.m_WavePointer = 0xff;
        const TestSupport::SngBuilder::TableRows longest_delays(255, { 0x0f, 0x0c });
        TestSupport::SngBuilder::TableRows jumps_past_the_end(120, { 0x01, 0x00 });
        // Every third row becomes a jump (0xff) to a target from 0xf0 to 0xff. Index 3 jumps to
        // 0xf3, row 243, though the table has only 120 rows.
        for (std::size_t row = 0; row < jumps_past_the_end.size(); row += 3)
            jumps_past_the_end[row] = { 0xff, static_cast<unsigned char>(0xf0 + row % 16) };
        TestSupport::SngBuilder::TableRows speeds;
        std::vector<TestSupport::SngRow> funk_rows;
        for (int row = 1; row <= 40; ++row)
        {
            speeds.push_back({ static_cast<unsigned char>(row), static_cast<unsigned char>(0x80 + row) });
            // Every fifth row uses command F with 0 or 1, the others command E with their own row
            // number as the speed table pointer. That makes 32 E commands, each pointing at a
            // different pair of speeds.
            funk_rows.push_back({ 0x70, 1, static_cast<unsigned char>(row % 5 == 0 ? 0xf : 0xe), static_cast<unsigned char>(row % 5 == 0 ? row % 2 : row) });
        }
        for (const auto& [name, wave] : { std::pair<std::string, TestSupport::SngBuilder::TableRows> { "delays past the table", longest_delays },
                                          { "jumps past the table", jumps_past_the_end } })
        {
            TestSupport::SngBuilder song;
            song.Subtune({ 0x00 }, { 0x00 }, { 0x00 }).Instrument(far).Wave(wave).Speed(speeds);
            // Command 8 moves the wave pointer, first to 0xff and then to 0x30, which lies inside
            // both tables. In the jump table, row 48 is followed by a jump to 0xf0, so the end is
            // passed from there too.
            song.Pattern({ { 0x70, 1, 0x8, 0xff }, { 0x71, 0, 0x8, 0x30 }, { 0x72, 0, 0xe, 0x00 }, { 0x73, 0, 0xf, 0x00 } });
            variants.emplace_back(name, song.Build());
        }
        TestSupport::SngBuilder funk;
        funk.Subtune({ 0x00 }, { 0x00 }, { 0x00 }).Instrument(far).Speed(speeds).Pattern(funk_rows);
        variants.emplace_back("more tempo programs than the table holds", funk.Build());

        const SweepCounts counts = Sweep(variants, false, ShippedDriver, "song.sng", { "/x" });
        EXPECT_GT(counts.m_Successes, 0);
        EXPECT_GT(counts.m_Failures, 0);
    }

    TEST(HostileInputSweep, DamagedDriversEndSoundly)
    {
        const std::size_t stream_end = DescriptorStreamEnd(ShippedDriver);
        // DescriptorStreamEnd returns the file size when it finds no end mark; the cuts and flips
        // below need a real end inside the file.
        ASSERT_LT(stream_end, ShippedDriver.size());

        Variants damaged("driver", ShippedDriver, 31);
        damaged.AddCuts({ 0, 2, 3, 4, 6, stream_end - 1, stream_end, ShippedDriver.size() / 2, ShippedDriver.size() - 1 }, 2);
        // Starts at 2 to keep the load address intact, so the damage is met in the blocks
        // themselves; the next call may hit any byte.
        damaged.AddFlips(24, 4, 2, stream_end);
        damaged.AddFlips(6, 16);
        // The auxiliary data stream begins at its address minus the top address, plus the two load-address bytes.
        const Bytes with_texts = DriverWithAuxilaryData();
        // The test driver's top address is 0x1000, so the stream begins at file offset 0xA002.
        // This must follow any change to the layout or to the stream's address.
        const std::size_t stream_start = AuxilaryStreamAddress - 0x1000 + 2;
        Variants damaged_texts("driver with texts", with_texts, 32);
        damaged_texts.AddCuts({ stream_start + 1, stream_start + 5, stream_start + 40, with_texts.size() - 6 }, 2);
        damaged_texts.AddFlips(12, 6, stream_start, with_texts.size());
        std::vector<Variant> variants = damaged.Get();
        variants.insert(variants.end(), damaged_texts.Get().begin(), damaged_texts.Get().end());
        const std::vector<Variant> overlapping = OverlappingDrivers();
        variants.insert(variants.end(), overlapping.begin(), overlapping.end());

        TestSupport::ModBuilder module;
        module.SetNote(0, 0, 0, 13, 1, 0x0, 0x37).SetNote(0, 1, 1, 20, 2, 0x4, 0x48).SetEffect(0, 2, 2, 0xf, 0x03);
        // The same drivers run once with a module and once with a song, so both kinds of source
        // meet each damaged driver.
        const SweepCounts with_module = Sweep(variants, true, module.Build(), "song.mod");
        const SweepCounts with_song = Sweep(variants, true, CommandSweepSong().Build(), "song.sng");
        // The counts are added up because it is enough for either kind of source to reach each
        // outcome.
        EXPECT_GT(with_module.m_Successes + with_song.m_Successes, 0);
        EXPECT_GT(with_module.m_Failures + with_song.m_Failures, 0);
    }

    TEST(HostileInputSweep, DriversWithOverlappingAreasAreRefused)
    {
        TestSupport::ModBuilder module;
        module.SetNote(0, 0, 0, 13, 1, 0x0, 0x37);
        for (const auto& [description, driver] : OverlappingDrivers())
        {
            SCOPED_TRACE(description);
            TestSupport::CheckedRunInput input;
            input.m_Driver = driver;
            input.m_Source = module.Build();
            input.m_SourceName = "song.mod";
            const TestSupport::CheckedRunResult result = TestSupport::RunChecked(input);
            EXPECT_EQ(result.m_Breaches, "");
            EXPECT_EQ(result.m_ExitStatus, 1);
            // The sweep accepts either ending, but here the refusal has to happen while the driver
            // loads, with exactly this message and exit status 1.
            EXPECT_EQ(result.m_Errors, "ERROR: Driver failed to load.\n");
        }
    }
}
