#pragma once

// The piano-roll picture of a played song: time across, pitch up, one colour per voice, each
// note drawn frame by frame while its gate is on, beat and bar lines from the row clock, and
// a header with the song's name and length. Notes of a source may be drawn under the song's
// in paler shades, with the ones the song misses in red.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "playback/sid_registers.h"
#include "qmrtool/rgb_image.h"

namespace QMRTool
{
    namespace RollColour
    {
        constexpr Rgb Background{255, 255, 255};
        constexpr Rgb Voices[3] = {{32, 96, 208}, {24, 150, 60}, {224, 128, 16}};
        constexpr Rgb SourceVoices[3] = {{176, 200, 240}, {170, 222, 182}, {246, 210, 168}};
        constexpr Rgb Missed{224, 24, 24};
        constexpr Rgb Octave{224, 224, 224};
        constexpr Rgb Beat{238, 238, 238};
        constexpr Rgb Bar{176, 176, 176};
        constexpr Rgb Text{32, 32, 32};
    }

    // The pitch a voice sounds in a frame, in semitones above C-0 (16.35 Hz) on a PAL C64;
    // nothing while its gate is off, it has no waveform or its test bit holds it silent.
    std::optional<double> SoundingPitch(const Playback::SidRegisters& inRegisters, int inVoice);

    struct SourceNote
    {
        std::uint32_t m_StartFrame = 0;
        std::uint32_t m_EndFrame = 0;  // the first frame after the note
        int m_Voice = 0;               // the song's voice that plays the note's channel
        double m_Pitch = 0;            // semitones above C-0, as SoundingPitch
        bool m_IsMissed = false;
    };

    struct RollTexts
    {
        std::string m_Title;
        std::string m_Subtitle;
    };

    // Where frames and pitches land in the picture.
    struct RollLayout
    {
        static constexpr int Left = 36;
        static constexpr int Top = 48;
        static constexpr int Bottom = 8;
        static constexpr int PixelsPerSemitone = 4;

        std::uint32_t m_FrameCount = 0;
        int m_PixelsPerFrame = 1;
        int m_LowestNote = 0;   // whole semitones, the lowest and highest rows drawn
        int m_HighestNote = 0;

        int Width() const { return Left + static_cast<int>(m_FrameCount) * m_PixelsPerFrame + 8; }
        int Height() const { return Top + (m_HighestNote - m_LowestNote + 1) * PixelsPerSemitone + Bottom; }
        int FrameX(std::uint32_t inFrame) const { return Left + static_cast<int>(inFrame) * m_PixelsPerFrame; }
        // The top pixel row of a note of this pitch.
        int PitchY(double inPitch) const;
    };

    class PianoRoll
    {
    public:
        PianoRoll(const std::vector<Playback::SidRegisters>& inFrames, const std::vector<SourceNote>& inSourceNotes);

        const RollLayout& GetLayout() const { return m_Layout; }
        RgbImage Draw(const RollTexts& inTexts, const std::vector<std::uint32_t>& inRowStarts) const;

    private:
        void DrawGrid(RgbImage& ioImage, const std::vector<std::uint32_t>& inRowStarts) const;
        void DrawLegend(RgbImage& ioImage, int inX) const;
        void DrawNote(RgbImage& ioImage, std::uint32_t inStartFrame, std::uint32_t inEndFrame, double inPitch, Rgb inColour) const;

        const std::vector<Playback::SidRegisters>& m_Frames;
        const std::vector<SourceNote>& m_SourceNotes;
        RollLayout m_Layout;
    };
}
