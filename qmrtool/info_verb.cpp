/*
 * Describes one song file: what it contains, how long it runs before looping and how much
 * processor time its player takes. RunInfo loads and plays the song, Summarise works out the
 * derived figures once, and PrintJson or PrintText lays them out next to the tables, instruments
 * and order lists read directly from the song. Sharing one Summary keeps the figures of both
 * formats equal. The formats differ in how they treat names: the text replaces unprintable bytes,
 * while the JSON keeps them as escapes.
 */
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "qmrtool/json_writer.h"
#include "qmrtool/played_song.h"
#include "qmrtool/verb.h"
#include "qmrtool/verb_arguments.h"

namespace QMRTool
{
    namespace
    {
        // The length of a line on a PAL C64. The help text of InfoVerb names the same number.
        constexpr std::uint32_t CyclesPerRasterLine = 63;

        // What the verb reports, gathered once for both ways of printing it.
        struct Summary
        {
            std::string m_Name;
            std::string m_DriverName;
            std::string m_DriverVersion;
            std::uint32_t m_LengthFrames = 0;
            // When set, m_LengthFrames is a lower bound rather than the length, and the text puts
            // "more than" before it.
            bool m_LongerThanLimit = false;
            // The three cost figures cover the frames before the loop, not everything that was
            // traced.
            std::uint32_t m_WorstCycles = 0;
            std::uint32_t m_MedianCycles = 0;
            std::uint32_t m_WorstRasterLines = 0;
            std::vector<int> m_SequencesUsed;
        };

        // Pads a minor version so that 2 and 3 print as "2.03" and cannot be taken for 2.30. The
        // width is a minimum: 123 stays "123".
        std::string TwoDigits(unsigned int inValue)
        {
            char text[8];
            std::snprintf(text, sizeof(text), "%02u", inValue);
            return text;
        }

        // The mask limits the value to two digits, which is what lets the small buffer hold it: 10
        // gives "0A", and 256 would give "00".
        std::string HexByte(int inValue)
        {
            char text[4];
            std::snprintf(text, sizeof(text), "%02X", static_cast<unsigned int>(inValue) & 0xFF);
            return text;
        }

        // A name from the song file as the terminal may show it: bytes outside printable ASCII
        // become ".", so that no control code reaches the terminal.
        std::string Printable(std::string inText)
        {
            // Where char is signed, bytes from 0x80 up are negative and fall under the first test;
            // where it is unsigned, the second test catches them. One byte becomes one dot, so the
            // length of the name stays the same.
            std::replace_if(inText.begin(), inText.end(), [](char inCharacter) { return inCharacter < 0x20 || inCharacter > 0x7E; }, '.');
            return inText;
        }

        Summary Summarise(const PlayedSong& inPlayed)
        {
            const SongFile& song = inPlayed.Song();
            const Editor::DriverInfo::Descriptor& descriptor = song.GetDriverInfo().GetDescriptor();
            Summary summary;
            summary.m_Name = song.GetName();
            summary.m_DriverName = descriptor.m_DriverName;
            summary.m_DriverVersion = std::to_string(descriptor.m_DriverVersionMajor) + "." + TwoDigits(descriptor.m_DriverVersionMinor);
            summary.m_LengthFrames = inPlayed.Clock().GetLoopFrame();
            summary.m_LongerThanLimit = inPlayed.Clock().IsLongerThanLimit();

            // A copy, because it is cut and sorted below while the trace has to stay in frame
            // order.
            std::vector<std::uint32_t> cycles = inPlayed.Trace().m_UpdateCycles;
            // The cut has to come before the sort, while an index still means a frame. With 5000
            // traced frames and a loop at 4200, the first 4200 stay. The minimum keeps resize from
            // growing the list with zeros, which would pull the median down, and the maximum keeps
            // one entry for a loop frame of 0, since back() below needs a list that is not empty.
            cycles.resize(std::min<std::size_t>(cycles.size(), std::max<std::uint32_t>(summary.m_LengthFrames, 1)));
            std::sort(cycles.begin(), cycles.end());
            summary.m_WorstCycles = cycles.back();
            // Takes the lower of the two middle values for an even count, so the result is a cost
            // that really occurred: 4 entries give index 1, 5 entries give index 2.
            summary.m_MedianCycles = cycles[(cycles.size() - 1) / 2];
            // Rounds up, because a line that is partly used is still taken: 63 cycles are 1 line,
            // 64 are 2, and 1000 give 1062 / 63, which is 16.
            summary.m_WorstRasterLines = (summary.m_WorstCycles + CyclesPerRasterLine - 1) / CyclesPerRasterLine;
            // The sequence numbers are the keys of the song's container and keep its order.
            for (const auto& sequence : song.GetSequences())
                summary.m_SequencesUsed.push_back(sequence.first);
            return summary;
        }

        std::string PrintJson(const PlayedSong& inPlayed, const Summary& inSummary)
        {
            const SongFile& song = inPlayed.Song();
            JsonWriter json;
            json.BeginObject();
            // Names go in unfiltered, since JsonWriter escapes what JSON or a terminal could not
            // take. The version below is a string too, because a JSON number would not keep its
            // padding apart from its value.
            json.Key("name").String(inSummary.m_Name);
            json.Key("driver").BeginObject().Key("name").String(inSummary.m_DriverName).Key("version").String(inSummary.m_DriverVersion).EndObject();
            json.Key("tables").BeginArray();
            for (const SongTable& table : song.GetTables())
                json.BeginObject().Key("name").String(table.m_Name).Key("rows").Number(table.m_RowCount).Key("used_rows").Number(table.m_UsedRowCount).EndObject();
            json.EndArray();
            json.Key("instruments").BeginArray();
            // The index is written as a decimal number here, where the text form prints it in
            // hexadecimal.
            for (std::size_t index = 0; index < song.GetInstrumentNames().size(); ++index)
                json.BeginObject().Key("index").Number(static_cast<long long>(index)).Key("name").String(song.GetInstrumentNames()[index]).EndObject();
            json.EndArray();
            json.Key("sequences_used").BeginArray();
            for (const int sequence : inSummary.m_SequencesUsed)
                json.Number(sequence);
            json.EndArray();
            json.Key("order_lists").BeginArray();
            for (int track = 0; track < song.GetTrackCount(); ++track)
            {
                const SongOrderList& list = song.GetOrderList(track);
                // The chain ends on the key "loop", so exactly one value has to follow before the
                // object closes. The branches below supply it: the loop entry, or null for a list
                // that stops.
                json.BeginObject().Key("track").Number(track + 1).Key("length").Number(static_cast<long long>(list.m_Entries.size())).Key("loop");
                if (list.m_Loops)
                    json.Number(list.m_LoopEntry);
                else
                    json.Null();
                json.EndObject();
            }
            json.EndArray();
            json.Key("length").BeginObject()
                .Key("frames").Number(inSummary.m_LengthFrames)
                .Key("time").String(FormatFramesAsTime(inSummary.m_LengthFrames))
                .Key("longer_than_limit").Bool(inSummary.m_LongerThanLimit)
                .EndObject();
            json.Key("player_cost").BeginObject()
                .Key("worst_cycles").Number(inSummary.m_WorstCycles)
                .Key("median_cycles").Number(inSummary.m_MedianCycles)
                .Key("worst_raster_lines").Number(inSummary.m_WorstRasterLines)
                .EndObject();
            json.EndObject();
            return json.Text() + "\n";
        }

        std::string PrintText(const PlayedSong& inPlayed, const Summary& inSummary)
        {
            const SongFile& song = inPlayed.Song();
            std::string text;
            // Adds the line break itself, so a heading that begins with a line break gets an empty
            // line above it.
            const auto line = [&text](const std::string& inLine) { text += inLine + "\n"; };
            line("Song:        " + Printable(inSummary.m_Name));
            line("Driver:      " + Printable(inSummary.m_DriverName) + " " + inSummary.m_DriverVersion);
            line("Length:      " + std::string(inSummary.m_LongerThanLimit ? "more than " : "") + std::to_string(inSummary.m_LengthFrames)
                 + " frames (" + FormatFramesAsTime(inSummary.m_LengthFrames) + ") up to the loop");
            line("Player cost: worst " + std::to_string(inSummary.m_WorstCycles) + " cycles a frame (" + std::to_string(inSummary.m_WorstRasterLines)
                 + " raster lines), median " + std::to_string(inSummary.m_MedianCycles) + " cycles");

            line("\nTables (used rows of all rows):");
            for (const SongTable& table : song.GetTables())
            {
                char row[96];
                // The name is padded to 12 characters to line up the counts; a longer one is not
                // cut to 12 but pushes them to the right.
                std::snprintf(row, sizeof(row), "  %-12s %4d of %d", Printable(table.m_Name).c_str(), table.m_UsedRowCount, table.m_RowCount);
                line(row);
            }

            line("\nInstruments:");
            for (std::size_t index = 0; index < song.GetInstrumentNames().size(); ++index)
                line("  " + HexByte(static_cast<int>(index)) + " \"" + Printable(song.GetInstrumentNames()[index]) + "\"");

            std::string sequences = "\nSequences used (" + std::to_string(inSummary.m_SequencesUsed.size()) + "):";
            for (const int sequence : inSummary.m_SequencesUsed)
                sequences += " " + HexByte(sequence);
            line(sequences);

            line("\nOrder lists:");
            for (int track = 0; track < song.GetTrackCount(); ++track)
            {
                const SongOrderList& list = song.GetOrderList(track);
                // The track number counts from 1, while the loop entry is printed as stored, the
                // same as in the JSON.
                line("  Track " + std::to_string(track + 1) + ": " + std::to_string(list.m_Entries.size()) + (list.m_Entries.size() == 1 ? " entry, " : " entries, ")
                     + (list.m_Loops ? "loops to entry " + std::to_string(list.m_LoopEntry) : std::string("stops at its end")));
            }
            return text;
        }

        ExitStatus RunInfo(const std::vector<std::string>& inArguments, const VerbContext& inContext)
        {
            VerbArguments arguments;
            std::string problem;
            if (!arguments.Parse(inArguments, {{"--json", false}}, 1, 1, problem))
                return UsageProblem(InfoVerb, problem);
            // Help is answered before Files()[0] is touched, so it needs no song file.
            if (arguments.WantsHelp())
                return PrintHelp(InfoVerb);

            std::string error;
            // No frame count is passed, unlike in the compare verb, which asks for as many frames
            // as its module has ticks.
            const std::unique_ptr<PlayedSong> played = PlayedSong::Load(arguments.Files()[0], inContext.m_Platform, std::nullopt, error);
            if (played == nullptr)
                return Fail(error);
            const Summary summary = Summarise(*played);
            // The conditional builds just the chosen format, and nothing reaches the output until
            // that text is complete.
            std::cout << (arguments.Has("--json") ? PrintJson(*played, summary) : PrintText(*played, summary)) << std::flush;
            return ExitStatus::Success;
        }
    }

    const Verb InfoVerb = {
        "info", "what a song file holds, its length and the player's cost",
        "Usage: QMRTool info [--json] SONG.qmr\n"
        "\n"
        "Prints the song file's driver name and version, its tables with their used rows, its\n"
        "instruments with their names, the sequences its order lists play, each order list's\n"
        "length and loop entry, the song's length up to its loop in frames and minutes:seconds\n"
        "(PAL, to the nearest second), and the player's cost over that length: the worst and the\n"
        "median cycles of an update and the worst in raster lines of 63 cycles.\n"
        "\n"
        "  --json    print the same as one JSON object\n",
        RunInfo};
}
