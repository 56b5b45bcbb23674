// How closely converted GoatTracker 2 songs keep the source's timing: GoatTracker 2's example
// songs that convert, converted by the tool with and without /x and played frame by frame on the
// own 6502 core, against a model of GoatTracker 2's timing as its documentation (readme.txt)
// describes it. The model is no GoatTracker 2 player: it walks the first subtune's order lists
// (repeat byte: (value & 15) + 1 plays, as the converter reads it; transpositions; the restart
// position), plays each pattern's rows, and times every row by its channel's tempo: 6 at the
// start, Fxx with xx below $80 for every channel and from $80 for its own, Exy alternating the
// speed table row's two tempos from the left one, F00/F01 recalling them; a tempo command
// times the row that carries it. A note-on is a row with a note and no 3xx, on the row's first
// frame. Notes of legato instruments (gate timer bit $40) open no gate: they are counted apart,
// agreeing when the voice's pitch is the one the first row of the instrument's wave program
// gives the note (relative or absolute), on its frame or one frame before or after.
//
// Our side: a note-on is a frame on which a voice's gate bit opens, its pitch the note nearest
// to its frequency. A source note-on agrees when the song has one on the same voice at the same
// pitch on its frame, one frame before or after, once the best constant offset of -3 to 3 frames
// is applied to the whole song. Silent frames: frames inside a source note (from its note-on to
// the next note-on or key-off, less the two hard restart frames before the next note) on which
// the voice's waveform bits are all 0.
//
// Prints one line per song and the totals; the counters hold the totals.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "playback/core_player.h"
#include "playback/song_image.h"
#include "support/program_run.h"
#include "support/sng_sections.h"
#include "support/temp_directory.h"

namespace
{
    namespace fs = std::filesystem;

    constexpr std::size_t FrameCount = 3 * 60 * 50;
    constexpr int ChannelCount = 3;
    constexpr int DefaultTempo = 6;
    const char* const Examples = "/usr/share/doc/goattracker/examples";

    struct NoteOn
    {
        int m_Channel;
        std::size_t m_Frame;
        int m_Note;
    };

    // A source note from its note-on to the frame where the next note-on or key-off of its
    // channel comes.
    struct HeldNote
    {
        int m_Channel;
        std::size_t m_First;
        std::size_t m_End;
    };

    struct Timeline
    {
        std::vector<NoteOn> m_NoteOns;
        std::vector<HeldNote> m_Held;
        std::vector<NoteOn> m_LegatoNoteOns;
        bool m_Valid = false;
    };

    struct ChannelState
    {
        const Converter::SngBytes* m_List = nullptr;
        int m_Position = 0;
        int m_Transpose = 0;
        int m_PlaysLeft = 0;
        int m_Pattern = -1;
        int m_Row = 0;
        std::size_t m_FramesLeft = 0;
        int m_Tempo = DefaultTempo;
        bool m_Funk = false;
        int m_FunkPhase = 0;
        unsigned char m_Instrument = 0;
        bool m_Ended = false;
        std::size_t m_HeldFrom = 0;
        bool m_Holding = false;
    };

    // Moves the channel to its next row: on through the order list when the pattern has ended.
    const unsigned char* NextRow(ChannelState& ioChannel, const std::vector<Converter::SngPattern>& inPatterns)
    {
        if (ioChannel.m_Pattern >= 0 && ioChannel.m_Row < inPatterns[ioChannel.m_Pattern].ConvertedRowCount())
            return inPatterns[ioChannel.m_Pattern].Row(ioChannel.m_Row++);
        const Converter::SngBytes& list = *ioChannel.m_List;
        // A list that plays no rows at all in a whole pass ends the channel.
        for (int steps = 0; steps < 2 * 256; ++steps)
        {
            if (ioChannel.m_PlaysLeft > 0)
            {
                --ioChannel.m_PlaysLeft;
                const Converter::SngPattern& pattern = inPatterns[ioChannel.m_Pattern];
                if (pattern.ConvertedRowCount() == 0)
                    continue;
                ioChannel.m_Row = 1;
                return pattern.Row(0);
            }
            if (ioChannel.m_Position >= list.m_Size - 1)
            {
                // The end mark; the restart byte follows it.
                ioChannel.m_Position = list.m_Data[list.m_Size];
                if (ioChannel.m_Position >= list.m_Size - 1)
                    break;
                continue;
            }
            const unsigned char value = list[ioChannel.m_Position++];
            int plays = 1;
            unsigned char entry = value;
            if (value >= 0xe0)
            {
                ioChannel.m_Transpose = value - 0xf0;
                continue;
            }
            if (value >= 0xd0)
            {
                plays = (value & 0x0f) + 1;
                if (ioChannel.m_Position >= list.m_Size - 1)
                    continue;
                entry = list[ioChannel.m_Position++];
            }
            if (entry >= inPatterns.size())
                break;
            ioChannel.m_Pattern = entry;
            ioChannel.m_PlaysLeft = plays;
        }
        ioChannel.m_Ended = true;
        return nullptr;
    }

    // The pitch of a note on the first frame of its instrument's wave program.
    int FirstWavePitch(const TestSupport::SngSections& inSong, unsigned char inInstrument, int inNote)
    {
        const Converter::SngTable& wave = inSong.m_Tables[0];
        const unsigned char row = inSong.m_Instruments.Record(inInstrument)[2];
        if (row == 0 || row > wave.m_RowCount)
            return inNote;
        const unsigned char note = wave.Right(row);
        if (note < 0x60)
            return inNote + note;
        if (note < 0x80)
            return inNote + note - 0x80;
        return note == 0x80 ? inNote : note - 0x80;
    }

    Timeline ModelTimeline(const std::vector<unsigned char>& inSong)
    {
        Timeline timeline;
        TestSupport::SngSections sections;
        if (!sections.Read(inSong) || sections.m_OrderLists.size() < ChannelCount)
            return timeline;
        const std::vector<Converter::SngBytes>& lists = sections.m_OrderLists;
        const Converter::SngInstruments& instruments = sections.m_Instruments;
        const std::vector<Converter::SngPattern>& patterns = sections.m_Patterns;
        const Converter::SngTable& speeds = sections.m_Tables[3];

        std::array<ChannelState, ChannelCount> channels;
        for (int channel = 0; channel < ChannelCount; ++channel)
            channels[channel].m_List = &lists[channel];
        int funkLeft = DefaultTempo;
        int funkRight = DefaultTempo;

        for (std::size_t frame = 0; frame < FrameCount; ++frame)
        {
            std::array<const unsigned char*, ChannelCount> rows {};
            for (int channel = 0; channel < ChannelCount; ++channel)
            {
                ChannelState& state = channels[channel];
                if (state.m_Ended || state.m_FramesLeft > 0)
                    continue;
                rows[channel] = NextRow(state, patterns);
                const unsigned char* row = rows[channel];
                if (row == nullptr)
                    continue;
                if (row[1] != 0 && row[1] <= instruments.m_Count)
                    state.m_Instrument = row[1];
                const bool note = row[0] >= 0x60 && row[0] <= 0xbc;
                if ((note && row[2] != 0x3) || row[0] == 0xbe)
                {
                    if (state.m_Holding)
                        timeline.m_Held.push_back({ channel, state.m_HeldFrom, frame });
                    state.m_Holding = false;
                }
                if (note && row[2] != 0x3)
                {
                    const bool legato = state.m_Instrument != 0 && (instruments.Record(state.m_Instrument)[7] & 0x40) != 0;
                    const int pitch = row[0] - 0x60 + state.m_Transpose;
                    if (legato)
                        timeline.m_LegatoNoteOns.push_back({ channel, frame, FirstWavePitch(sections, state.m_Instrument, pitch) });
                    else
                        timeline.m_NoteOns.push_back({ channel, frame, pitch });
                    state.m_Holding = true;
                    state.m_HeldFrom = frame;
                }
            }
            // The tempo commands of the rows that start now, then the lengths of those rows.
            for (int channel = 0; channel < ChannelCount; ++channel)
            {
                const unsigned char* row = rows[channel];
                if (row == nullptr)
                    continue;
                const unsigned char command = row[2];
                const unsigned char parameter = row[3];
                if (command == 0xf && parameter >= 0x02 && parameter < 0x80)
                {
                    for (ChannelState& state : channels)
                        state.m_Tempo = parameter, state.m_Funk = false;
                }
                else if (command == 0xf && parameter >= 0x82)
                    channels[channel].m_Tempo = parameter - 0x80, channels[channel].m_Funk = false;
                else if ((command == 0xe && parameter >= 1 && parameter <= speeds.m_RowCount) || (command == 0xf && parameter <= 0x01))
                {
                    if (command == 0xe)
                    {
                        funkLeft = speeds.Left(parameter);
                        funkRight = speeds.Right(parameter);
                    }
                    for (ChannelState& state : channels)
                        state.m_Funk = true, state.m_FunkPhase = 0;
                }
            }
            for (int channel = 0; channel < ChannelCount; ++channel)
            {
                ChannelState& state = channels[channel];
                if (rows[channel] != nullptr)
                {
                    const int tempo = state.m_Funk ? (state.m_FunkPhase == 0 ? funkLeft : funkRight) : state.m_Tempo;
                    state.m_FunkPhase ^= 1;
                    state.m_FramesLeft = static_cast<std::size_t>(std::max(tempo, 1));
                }
                if (state.m_FramesLeft > 0)
                    --state.m_FramesLeft;
            }
        }
        for (int channel = 0; channel < ChannelCount; ++channel)
        {
            if (channels[channel].m_Holding)
                timeline.m_Held.push_back({ channel, channels[channel].m_HeldFrom, FrameCount });
        }
        timeline.m_Valid = true;
        return timeline;
    }

    int NearestNote(std::uint16_t inFrequency)
    {
        if (inFrequency == 0)
            return -1;
        const double hertz = inFrequency * 985248.0 / 16777216.0;
        return static_cast<int>(std::lround(12.0 * std::log2(hertz / 16.351597831287414)));
    }

    struct Agreement
    {
        std::size_t m_NoteOns = 0;
        std::size_t m_Agreeing = 0;
        std::size_t m_HeldFrames = 0;
        std::size_t m_SilentFrames = 0;
        std::size_t m_LegatoAgreeing = 0;
        int m_Offset = 0;
        std::array<std::size_t, ChannelCount> m_ChannelNoteOns {};
        std::array<std::size_t, ChannelCount> m_ChannelAgreeing {};
    };

    Agreement Measure(const Timeline& inTimeline, const std::vector<Playback::SidRegisters>& inFrames)
    {
        Agreement best;
        for (int offset = -3; offset <= 3; ++offset)
        {
            std::vector<std::array<bool, ChannelCount>> opens(inFrames.size());
            for (std::size_t frame = 1; frame < inFrames.size(); ++frame)
            {
                for (int voice = 0; voice < ChannelCount; ++voice)
                    opens[frame][voice] = (inFrames[frame].Control(voice) & 1) != 0 && (inFrames[frame - 1].Control(voice) & 1) == 0;
            }
            for (int voice = 0; voice < ChannelCount; ++voice)
                opens[0][voice] = (inFrames[0].Control(voice) & 1) != 0;

            Agreement agreement;
            agreement.m_Offset = offset;
            for (const NoteOn& noteOn : inTimeline.m_NoteOns)
            {
                const long long shifted = static_cast<long long>(noteOn.m_Frame) + offset;
                if (shifted < 0 || shifted >= static_cast<long long>(inFrames.size()))
                    continue;
                ++agreement.m_NoteOns;
                ++agreement.m_ChannelNoteOns[noteOn.m_Channel];
                const std::size_t first = shifted > 0 ? static_cast<std::size_t>(shifted - 1) : 0;
                const std::size_t last = std::min(static_cast<std::size_t>(shifted + 1), inFrames.size() - 1);
                for (std::size_t frame = first; frame <= last; ++frame)
                {
                    bool& open = opens[frame][noteOn.m_Channel];
                    if (open && NearestNote(inFrames[frame].Frequency(noteOn.m_Channel)) == std::min(noteOn.m_Note, 95))
                    {
                        open = false;
                        ++agreement.m_Agreeing;
                        ++agreement.m_ChannelAgreeing[noteOn.m_Channel];
                        break;
                    }
                }
            }
            if (agreement.m_Agreeing > best.m_Agreeing || offset == -3)
                best = agreement;
        }
        for (const NoteOn& noteOn : inTimeline.m_LegatoNoteOns)
        {
            const long long shifted = static_cast<long long>(noteOn.m_Frame) + best.m_Offset;
            for (long long frame = std::max(shifted - 1, 0LL); frame <= shifted + 1 && frame < static_cast<long long>(inFrames.size()); ++frame)
            {
                if (NearestNote(inFrames[frame].Frequency(noteOn.m_Channel)) == std::min(noteOn.m_Note, 95))
                {
                    ++best.m_LegatoAgreeing;
                    break;
                }
            }
        }
        for (const HeldNote& held : inTimeline.m_Held)
        {
            const long long from = static_cast<long long>(held.m_First) + best.m_Offset;
            const long long to = static_cast<long long>(held.m_End) + best.m_Offset - 2;
            for (long long frame = std::max(from, 0LL); frame < to && frame < static_cast<long long>(inFrames.size()); ++frame)
            {
                ++best.m_HeldFrames;
                // The test bit of a note's first frame silences it on purpose.
                const unsigned char control = inFrames[frame].Control(held.m_Channel);
                best.m_SilentFrames += (control & 0xf8) == 0;
            }
        }
        return best;
    }

    // The song the tool writes for the source, played on the own core; empty when it converts
    // to nothing.
    std::vector<Playback::SidRegisters> ConvertAndPlay(const fs::path& inSource, bool inExtended)
    {
        TestSupport::TempDirectory work;
        fs::create_directories(work.PathOf("drivers"));
        fs::copy_file(std::string(QMR_SOURCE_DIR) + "/drivers/qmrdriver11_00.prg", work.PathOf("drivers/qmrdriver11_00.prg"));
        std::vector<std::string> arguments;
        if (inExtended)
            arguments.push_back("/x");
        arguments.insert(arguments.end(), { inSource.string(), work.PathOf("song.qmr") });
        TestSupport::RunProgram(QMR_CONVERTER_PATH, arguments, work.GetPath());
        const auto song = Playback::SongImage::FromPrgFile(work.PathOf("song.qmr"));
        if (!song)
            return {};
        const auto entryPoints = Playback::ReadDriverEntryPoints(*song);
        if (!entryPoints)
            return {};
        return Playback::PlayInCore(*song, *entryPoints, FrameCount).m_Frames;
    }

    double Percent(std::size_t inPart, std::size_t inWhole) { return inWhole == 0 ? 100.0 : 100.0 * inPart / inWhole; }

    void GoatTrackerNoteAgreement(benchmark::State& inState)
    {
        if (!fs::is_directory(Examples))
        {
            inState.SkipWithError("the goattracker package is not installed");
            return;
        }
        std::vector<fs::path> songs;
        for (const auto& entry : fs::directory_iterator(Examples))
        {
            if (entry.path().extension() == ".sng")
                songs.push_back(entry.path());
        }
        std::sort(songs.begin(), songs.end());

        for (auto _ : inState)
        {
            Agreement total[2];
            std::printf("%-20s %9s %8s %8s %20s %7s %8s %8s\n", "song", "note-ons", "plain %", "/x %", "/x % per channel", "offset", "legato", "silent");
            for (const fs::path& path : songs)
            {
                const std::vector<unsigned char> bytes = TestSupport::ReadWholeFile(path.string());
                const Timeline timeline = ModelTimeline(bytes);
                const std::vector<Playback::SidRegisters> plain = ConvertAndPlay(path, false);
                const std::vector<Playback::SidRegisters> extended = ConvertAndPlay(path, true);
                if (!timeline.m_Valid || plain.empty() || extended.empty())
                    continue;
                const Agreement results[2] = { Measure(timeline, plain), Measure(timeline, extended) };
                for (int kind = 0; kind < 2; ++kind)
                {
                    total[kind].m_NoteOns += results[kind].m_NoteOns;
                    total[kind].m_Agreeing += results[kind].m_Agreeing;
                    total[kind].m_HeldFrames += results[kind].m_HeldFrames;
                    total[kind].m_SilentFrames += results[kind].m_SilentFrames;
                }
                const Agreement& extendedResult = results[1];
                char legato[32];
                std::snprintf(legato, sizeof(legato), "%zu/%zu", extendedResult.m_LegatoAgreeing, timeline.m_LegatoNoteOns.size());
                char channels[64];
                std::snprintf(channels, sizeof(channels), "%.0f/%.0f/%.0f", Percent(extendedResult.m_ChannelAgreeing[0], extendedResult.m_ChannelNoteOns[0]),
                              Percent(extendedResult.m_ChannelAgreeing[1], extendedResult.m_ChannelNoteOns[1]),
                              Percent(extendedResult.m_ChannelAgreeing[2], extendedResult.m_ChannelNoteOns[2]));
                std::printf("%-20s %9zu %8.1f %8.1f %20s %7d %8s %4zu/%zu\n", path.filename().string().c_str(), extendedResult.m_NoteOns,
                            Percent(results[0].m_Agreeing, results[0].m_NoteOns), Percent(extendedResult.m_Agreeing, extendedResult.m_NoteOns), channels,
                            extendedResult.m_Offset, legato, extendedResult.m_SilentFrames, extendedResult.m_HeldFrames);
            }
            std::printf("%-20s %9zu %8.1f %8.1f %20s %7s %8s %4zu/%zu\n", "total", total[1].m_NoteOns, Percent(total[0].m_Agreeing, total[0].m_NoteOns),
                        Percent(total[1].m_Agreeing, total[1].m_NoteOns), "", "", "", total[1].m_SilentFrames, total[1].m_HeldFrames);
            inState.counters["plain_percent"] = Percent(total[0].m_Agreeing, total[0].m_NoteOns);
            inState.counters["extended_percent"] = Percent(total[1].m_Agreeing, total[1].m_NoteOns);
            inState.counters["plain_silent_frames"] = static_cast<double>(total[0].m_SilentFrames);
            inState.counters["extended_silent_frames"] = static_cast<double>(total[1].m_SilentFrames);
        }
    }
}

BENCHMARK(GoatTrackerNoteAgreement)->Iterations(1)->Unit(benchmark::kMillisecond);
