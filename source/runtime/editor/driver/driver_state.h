#pragma once

// The playback state of the driver as the host sees it; a conversion never plays, so it stays stopped.
namespace Editor
{
    class DriverState
    {
    public:
        enum class PlayState : unsigned char
        {
            Playing = 0,
            PlayingInput = 1,
            Stopped = 2
        };

        // A note the host asks the driver to sound on a track.
        struct PlayNote
        {
            int m_Track = -1;
            unsigned char m_Note = 0;
            bool m_IsPending = false;
            unsigned char m_Instrument = 0;
        };

        DriverState() = default;

        PlayState GetPlayState() const { return m_PlayState; }
        // Set by whoever starts and stops playback; a conversion leaves the state alone.
        void SetPlayState(PlayState inPlayState) { m_PlayState = inPlayState; }

    private:
        PlayState m_PlayState = PlayState::Stopped;
        PlayNote m_PlayNote;
    };
}
