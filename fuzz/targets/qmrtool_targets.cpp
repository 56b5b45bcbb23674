// QMRTool on any file: loading a song file with its checks and its row clock, and playing its
// first frames on the own 6502 as the tool's verbs do.
#include "fuzz/fuzz_session.h"
#include "fuzz/fuzz_target.h"
#include "qmrtool/played_song.h"
#include "qmrtool/song_clock.h"
#include "qmrtool/song_file.h"

#include <algorithm>

namespace
{
    // Enough frames for init, the first rows and a tempo change, few enough for many runs.
    constexpr std::uint32_t PlayedFrames = 64;

    std::string WrittenSongFile(const std::uint8_t* inData, std::size_t inSize)
    {
        const std::string path = Fuzz::Session::Get().ScratchPath("tool_song.qmr");
        Fuzz::WriteFile(path, inData, inSize);
        return path;
    }
}

QMR_FUZZ_TARGET(qmrtool_song_load)
{
    Fuzz::Session& session = Fuzz::Session::Get();
    std::string error;
    const std::unique_ptr<QMRTool::SongFile> song = QMRTool::SongFile::Load(WrittenSongFile(inData, inSize), session.GetPlatform(), error);
    if (song == nullptr)
        return;

    const QMRTool::SongClock clock(*song, QMRTool::FrameLimit);
    const std::vector<std::uint32_t>& starts = clock.GetRowStarts();
    if (!std::is_sorted(starts.begin(), starts.end()))
        Fuzz::Breach("the row clock goes back in time");
    if (clock.GetLoopFrame() > QMRTool::FrameLimit)
        Fuzz::Breach("the song's length is past the frame limit");
}

QMR_FUZZ_TARGET(qmrtool_playback)
{
    Fuzz::Session& session = Fuzz::Session::Get();
    std::string error;
    const std::unique_ptr<QMRTool::PlayedSong> played = QMRTool::PlayedSong::Load(WrittenSongFile(inData, inSize), session.GetPlatform(), PlayedFrames, error);
    if (played != nullptr && played->FrameCount() != PlayedFrames)
        Fuzz::Breach("a song that played has not played every frame asked for");
}
