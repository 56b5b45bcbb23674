#pragma once

// A MOD module as libopenmpt plays it, stepped one tick at a time: where each tick stands,
// where each row starts and which notes start on which tick. One tick is one frame of the
// converted song, whatever the module's BPM.
#include <cstddef>
#include <optional>
#include <vector>

namespace Playback
{
    struct ModTick
    {
        int m_Order = 0;
        int m_Pattern = 0;
        int m_Row = 0;
        int m_Speed = 0;
    };

    struct ModRowStart
    {
        std::size_t m_Tick = 0;
        int m_Order = 0;
        int m_Pattern = 0;
        int m_Row = 0;
    };

    struct ModNoteOn
    {
        std::size_t m_Tick = 0;
        int m_Channel = 0;      // 0 to 3
        int m_Note = 0;         // half steps above the longest period of the MOD table (6848, C-0)
    };

    class ModTimeline
    {
    public:
        // libopenmpt's own sample rate for the rendering; at 125 BPM a tick is exactly 960 samples.
        static constexpr int SampleRate = 48000;

        // Plays the module once through, up to where libopenmpt finds that it starts over, or up
        // to the tick limit; nothing when libopenmpt cannot read the module.
        static std::optional<ModTimeline> Play(const std::vector<unsigned char>& inModule, std::size_t inTickLimit);
        // Plays exactly inTickCount ticks, going round the module's loop as often as it takes.
        static std::optional<ModTimeline> PlayLooping(const std::vector<unsigned char>& inModule, std::size_t inTickCount);

        const std::vector<ModTick>& GetTicks() const { return m_Ticks; }
        // A row starts where the position changes, and again when a row is repeated by a loop;
        // a pattern delay lengthens its row without a new start.
        const std::vector<ModRowStart>& GetRowStarts() const { return m_RowStarts; }
        // Notes that sound anew: a note without tone portamento, at the tick of its row start
        // or, with a note delay EDx, x ticks later.
        const std::vector<ModNoteOn>& GetNoteOns() const { return m_NoteOns; }

    private:
        static std::optional<ModTimeline> Render(const std::vector<unsigned char>& inModule, std::size_t inTickLimit, bool inOnceThrough);

        std::vector<ModTick> m_Ticks;
        std::vector<ModRowStart> m_RowStarts;
        std::vector<ModNoteOn> m_NoteOns;
    };
}
