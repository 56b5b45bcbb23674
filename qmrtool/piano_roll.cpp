/*
 * Draws a song's register frames as a piano roll. The constructor scans the pitches of the song
 * and of the source notes once and fixes the scale and the range of rows; Draw then paints in
 * layers, from the grid through the source notes and the song's voices to the missed notes. Both
 * vectors are held by reference, so they have to outlive the object and stay unchanged until Draw
 * is done, or the layout no longer fits them.
 */
#include "qmrtool/piano_roll.h"

#include <algorithm>
#include <cmath>

#include "playback/note_agreement.h"
#include "qmrtool/played_song.h"

namespace QMRTool
{
    namespace
    {
        constexpr std::uint8_t Gate = 0x01;
        constexpr std::uint8_t TestBit = 0x08;
        // The upper four bits of the control register select the waveforms; with none set the
        // voice puts out nothing.
        constexpr std::uint8_t Waveforms = 0xF0;
        // Wide enough to read, narrow enough that a long song stays a picture of sensible size.
        constexpr std::uint32_t PreferredRollWidth = 2000;
        constexpr int MostPixelsPerFrame = 4;
        constexpr int SemitonesPerOctave = 12;
        constexpr int RowsPerBeat = 4;
        // Has to stay a multiple of RowsPerBeat, because DrawGrid looks for bars among the beat
        // rows.
        constexpr int RowsPerBar = 16;
        constexpr int DefaultLowestNote = 48;  // C-4 to C-6 when nothing sounds
        constexpr int DefaultHighestNote = 72;
    }

    std::optional<double> SoundingPitch(const Playback::SidRegisters& inRegisters, int inVoice)
    {
        const std::uint8_t control = inRegisters.Control(inVoice);
        const std::uint16_t frequency = inRegisters.Frequency(inVoice);
        // A frequency of 0 is turned away as well, since it has no pitch on a logarithmic scale.
        if ((control & Gate) == 0 || (control & Waveforms) == 0 || (control & TestBit) != 0 || frequency == 0)
            return std::nullopt;
        return Playback::PitchOfFrequency(frequency);
    }

    // Rows count downwards, so the highest note lands on Top. Fractions survive until the
    // rounding: with a highest note of 60, a pitch of 59.5 lies 2 pixels below Top.
    int RollLayout::PitchY(double inPitch) const
    {
        return Top + static_cast<int>(std::lround((m_HighestNote - inPitch) * PixelsPerSemitone));
    }

    PianoRoll::PianoRoll(const std::vector<Playback::SidRegisters>& inFrames, const std::vector<SourceNote>& inSourceNotes)
        : m_Frames(inFrames), m_SourceNotes(inSourceNotes)
    {
        m_Layout.m_FrameCount = static_cast<std::uint32_t>(inFrames.size());
        // Whole-number division, then a clamp: 600 frames get 3 pixels each, 100 frames would get
        // 20 and are held to 4, and 5000 frames would get 0 and are raised to 1, which makes the
        // picture wider than preferred. The inner maximum avoids dividing by zero for a song
        // without frames.
        m_Layout.m_PixelsPerFrame = static_cast<int>(std::clamp<std::uint32_t>(PreferredRollWidth / std::max<std::uint32_t>(m_Layout.m_FrameCount, 1), 1, MostPixelsPerFrame));

        std::optional<double> lowest;
        std::optional<double> highest;
        const auto include = [&lowest, &highest](double inPitch) {
            // value_or lets the first pitch stand in for the missing limit, so it sets both ends
            // of the range.
            lowest = std::min(lowest.value_or(inPitch), inPitch);
            highest = std::max(highest.value_or(inPitch), inPitch);
        };
        for (const Playback::SidRegisters& frame : inFrames)
        {
            for (int voice = 0; voice < 3; ++voice)
            {
                if (const std::optional<double> pitch = SoundingPitch(frame, voice))
                    include(*pitch);
            }
        }
        for (const SourceNote& note : inSourceNotes)
            include(note.m_Pitch);
        // Rounding outwards and adding a semitone leaves a margin at both ends: pitches from 47.6
        // to 60.2 give rows 46 to 62.
        m_Layout.m_LowestNote = lowest ? static_cast<int>(std::floor(*lowest)) - 1 : DefaultLowestNote;
        m_Layout.m_HighestNote = highest ? static_cast<int>(std::ceil(*highest)) + 1 : DefaultHighestNote;
    }

    void PianoRoll::DrawGrid(RgbImage& ioImage, const std::vector<std::uint32_t>& inRowStarts) const
    {
        const int rollTop = RollLayout::Top;
        const int rollHeight = ioImage.GetHeight() - RollLayout::Top - RollLayout::Bottom;
        const int rollWidth = static_cast<int>(m_Layout.m_FrameCount) * m_Layout.m_PixelsPerFrame;
        // Stops at the first row that starts past the end, which relies on the row starts being in
        // ascending order.
        for (std::size_t row = 0; row < inRowStarts.size() && inRowStarts[row] < m_Layout.m_FrameCount; ++row)
        {
            if (row % RowsPerBeat == 0)
                ioImage.FillRectangle(m_Layout.FrameX(inRowStarts[row]), rollTop, 1, rollHeight, row % RowsPerBar == 0 ? RollColour::Bar : RollColour::Beat);
        }
        for (int note = m_Layout.m_LowestNote; note <= m_Layout.m_HighestNote; ++note)
        {
            // Pitches count from C-0, so multiples of 12 are the Cs.
            if (note % SemitonesPerOctave != 0)
                continue;
            // The lowest pixel of the note's strip. DrawNote leaves that pixel free, so the line
            // stays visible under a C that is exactly in tune.
            const int y = m_Layout.PitchY(note) + RollLayout::PixelsPerSemitone - 1;
            ioImage.FillRectangle(RollLayout::Left, y, rollWidth, 1, RollColour::Octave);
            ioImage.DrawText(4, y - 4, NoteName(note), 1, RollColour::Text);
        }
    }

    void PianoRoll::DrawLegend(RgbImage& ioImage, int inX) const
    {
        int x = inX;
        const auto entry = [&ioImage, &x](const std::string& inText, Rgb inColour) {
            ioImage.FillRectangle(x, 28, 10, 7, inColour);
            ioImage.DrawText(x + 14, 28, inText, 1, RollColour::Text);
            x += 14 + RgbImage::TextWidth(inText, 1) + 12;
        };
        for (int voice = 0; voice < 3; ++voice)
            entry("VOICE " + std::to_string(voice + 1), RollColour::Voices[voice]);
        // Without source notes their colours do not occur in the picture. With them, the first
        // voice's pale shade stands for all three.
        if (m_SourceNotes.empty())
            return;
        entry("SOURCE", RollColour::SourceVoices[0]);
        entry("MISSED", RollColour::Missed);
    }

    void PianoRoll::DrawNote(RgbImage& ioImage, std::uint32_t inStartFrame, std::uint32_t inEndFrame, double inPitch, Rgb inColour) const
    {
        const std::uint32_t end = std::min(inEndFrame, m_Layout.m_FrameCount);
        // Skips empty notes and those starting past the end, and keeps the unsigned subtraction
        // below from wrapping.
        if (inStartFrame >= end)
            return;
        ioImage.FillRectangle(m_Layout.FrameX(inStartFrame), m_Layout.PitchY(inPitch), static_cast<int>(end - inStartFrame) * m_Layout.m_PixelsPerFrame,
                              RollLayout::PixelsPerSemitone - 1, inColour);
    }

    RgbImage PianoRoll::Draw(const RollTexts& inTexts, const std::vector<std::uint32_t>& inRowStarts) const
    {
        RgbImage image(m_Layout.Width(), m_Layout.Height(), RollColour::Background);
        image.DrawText(RollLayout::Left, 8, inTexts.m_Title, 2, RollColour::Text);
        image.DrawText(RollLayout::Left, 28, inTexts.m_Subtitle, 1, RollColour::Text);
        DrawLegend(image, RollLayout::Left + RgbImage::TextWidth(inTexts.m_Subtitle, 1) + 16);
        DrawGrid(image, inRowStarts);

        // Source notes go down first, so the song's own notes cover them where both agree.
        for (const SourceNote& note : m_SourceNotes)
            DrawNote(image, note.m_StartFrame, note.m_EndFrame, note.m_Pitch, RollColour::SourceVoices[note.m_Voice % 3]);
        for (std::uint32_t frame = 0; frame < m_Layout.m_FrameCount; ++frame)
        {
            for (int voice = 0; voice < 3; ++voice)
            {
                // Drawing one frame at a time makes slides and vibrato show as steps. Where voices
                // share a pitch, the higher-numbered one is painted last and stays visible.
                if (const std::optional<double> pitch = SoundingPitch(m_Frames[frame], voice))
                    DrawNote(image, frame, frame + 1, *pitch, RollColour::Voices[voice]);
            }
        }
        // A second pass over the source notes, after the voices, so that the song's notes cannot
        // hide a miss.
        for (const SourceNote& note : m_SourceNotes)
        {
            if (note.m_IsMissed)
                DrawNote(image, note.m_StartFrame, note.m_EndFrame, note.m_Pitch, RollColour::Missed);
        }
        return image;
    }
}
