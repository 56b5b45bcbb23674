/*
 * Renders a module tick by tick with libopenmpt, discards the sound and records the position after
 * each tick. Play and PlayLooping share Render and differ in whether the measured duration ends
 * the run. From the recorded positions Render works out where rows start, and at a row start it
 * reads the pattern cells for the notes that begin there. The expected length of the current row,
 * including pattern delay, is what separates a row that is still running from one that is being
 * repeated.
 */
#include "playback/mod_timeline.h"

#include <libopenmpt/libopenmpt.hpp>

#include <array>
#include <exception>
#include <string>

namespace Playback
{
    namespace
    {
        constexpr int ChannelCount = 4;
        // libopenmpt numbers notes from 1 (C-0 of its own octaves); the MOD table's longest
        // period, 6848, is its note 13.
        constexpr int LongestPeriodNote = 13;
        constexpr int HighestNote = 120;

        // The effect letter and parameter of a cell as the module shows them ("E", "D2").
        struct Effect
        {
            std::string m_Letter;
            std::string m_Parameter;

            // Reads one hex digit of the parameter; a digit that is absent counts as 0. For the
            // letter E with parameter D2, digit 0 is the command D and digit 1 its value 2.
            int Nibble(std::size_t inIndex) const
            {
                return inIndex < m_Parameter.size() ? std::stoi(m_Parameter.substr(inIndex, 1), nullptr, 16) : 0;
            }
            bool IsExtended(char inCommand) const { return m_Letter == "E" && !m_Parameter.empty() && m_Parameter[0] == inCommand; }
        };

        Effect EffectOf(openmpt::module& inModule, int inPattern, int inRow, int inChannel)
        {
            Effect effect { inModule.format_pattern_row_channel_command(inPattern, inRow, inChannel, openmpt::module::command_effect),
                            inModule.format_pattern_row_channel_command(inPattern, inRow, inChannel, openmpt::module::command_parameter) };
            // std::stoi throws on text that does not start with a digit, so a parameter holding
            // anything but hex digits is emptied here and Nibble then returns 0.
            if (effect.m_Parameter.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
                effect.m_Parameter.clear();
            return effect;
        }

        // The rows of delay EEx adds to its row; the rightmost channel's counts.
        int DelayRows(openmpt::module& inModule, int inPattern, int inRow)
        {
            int rows = 0;
            for (int channel = 0; channel < ChannelCount; ++channel)
            {
                const Effect effect = EffectOf(inModule, inPattern, inRow, channel);
                // Later channels overwrite earlier ones, so an EE0 further right cancels an EE2 to
                // its left.
                if (effect.IsExtended('E'))
                    rows = effect.Nibble(1);
            }
            return rows;
        }
    }

    std::optional<ModTimeline> ModTimeline::Play(const std::vector<unsigned char>& inModule, std::size_t inTickLimit)
    {
        return Render(inModule, inTickLimit, true);
    }

    std::optional<ModTimeline> ModTimeline::PlayLooping(const std::vector<unsigned char>& inModule, std::size_t inTickCount)
    {
        return Render(inModule, inTickCount, false);
    }

    std::optional<ModTimeline> ModTimeline::Render(const std::vector<unsigned char>& inModule, std::size_t inTickLimit, bool inOnceThrough)
    {
        std::optional<openmpt::module> module;
        try
        {
            module.emplace(inModule);
        }
        catch (const std::exception&)
        {
            return std::nullopt;
        }
        // The module plays on round its loop; once through ends at libopenmpt's duration of the
        // song, which it measures up to the loop.
        module->set_repeat_count(-1);
        const double duration = module->get_duration_seconds();

        ModTimeline timeline;
        std::vector<std::int16_t> samples;
        std::size_t rowTicks = 0;
        double seconds = 0;
        while (timeline.m_Ticks.size() < inTickLimit)
        {
            // One tick is 2.5 / BPM seconds; the position read after it is that tick's.
            const double bpm = module->get_current_tempo();
            const std::size_t count = static_cast<std::size_t>(SampleRate * 2.5 / (bpm > 0 ? bpm : 125.0));
            const double tickSeconds = static_cast<double>(count) / SampleRate;
            // Comparing the middle of the next tick with the duration keeps small rounding
            // differences from adding or losing a last tick. With 20 ms ticks and a duration of
            // 1.92 s, the tick starting at 1.90 s is played and the one starting at 1.92 s is not.
            if (inOnceThrough && seconds + tickSeconds / 2 > duration)
                break;
            seconds += tickSeconds;
            // Interleaved stereo needs two values for each of the count sample frames.
            samples.resize(2 * count);
            if (count == 0 || module->read_interleaved_stereo(SampleRate, count, samples.data()) == 0)
                break;

            const ModTick tick { module->get_current_order(), module->get_current_pattern(), module->get_current_row(), module->get_current_speed() };
            const std::size_t index = timeline.m_Ticks.size();
            timeline.m_Ticks.push_back(tick);

            // The test for the first tick must come first: the row list is still empty then, and
            // back() may not be called on it.
            const bool moved = index == 0 || tick.m_Order != timeline.m_RowStarts.back().m_Order || tick.m_Pattern != timeline.m_RowStarts.back().m_Pattern
                               || tick.m_Row != timeline.m_RowStarts.back().m_Row;
            // An unchanged position means the same row until its expected ticks are used up. For a
            // row of 6 ticks starting at tick 0, ticks 1 to 5 are skipped, and tick 6 at the same
            // position counts as a repeat and a new start.
            if (!moved && index - timeline.m_RowStarts.back().m_Tick < rowTicks)
                continue;

            timeline.m_RowStarts.push_back({ index, tick.m_Order, tick.m_Pattern, tick.m_Row });
            // At speed 6, EE2 makes the row last 6 * (1 + 2) = 18 ticks.
            rowTicks = static_cast<std::size_t>(tick.m_Speed) * static_cast<std::size_t>(1 + DelayRows(*module, tick.m_Pattern, tick.m_Row));
            for (int channel = 0; channel < ChannelCount; ++channel)
            {
                const int note = module->get_pattern_row_channel_command(tick.m_Pattern, tick.m_Row, channel, openmpt::module::command_note);
                // This also drops empty cells, whose note value is 0.
                if (note < LongestPeriodNote || note > HighestNote)
                    continue;
                const Effect effect = EffectOf(*module, tick.m_Pattern, tick.m_Row, channel);
                // Effects 3 and 5 slide the sounding note towards the new one instead of striking
                // it again.
                if (effect.m_Letter == "3" || effect.m_Letter == "5")
                    continue;
                const int delay = effect.IsExtended('D') ? effect.Nibble(1) : 0;
                // A delay that reaches the speed falls outside the row's ticks, so the note does
                // not sound: at speed 6, ED5 starts it five ticks late and ED6 drops it.
                if (delay >= tick.m_Speed)
                    continue;
                // Entries are in order of row and channel, not strictly of tick: a delayed note on
                // channel 0 precedes an undelayed one on channel 1. A delayed tick can also lie
                // past the last recorded tick when the run ends within the row.
                timeline.m_NoteOns.push_back({ index + static_cast<std::size_t>(delay), channel, note - LongestPeriodNote });
            }
        }
        return timeline;
    }
}
