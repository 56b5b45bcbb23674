// Driver files and saved song files as the song interface loads them. A damaged driver that
// still loads and serves a conversion converts a small module and saves it; a song file that
// loads is saved again. Either saved file must load once more.
#include "converter/driver_requirements.h"
#include "converter/qmr_interface.h"
#include "fuzz/fuzz_session.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/song_runs.h"
#include "runtime/editor/driver/driver_info.h"
#include "utils/c64file.h"

namespace
{
    constexpr std::size_t DriverFileSizeLimit = 0x10000;

    // Writes the input as a file and loads it into a new song interface; false when it does not
    // load or cannot serve a conversion.
    bool LoadAsDriverFile(QMR::Interface& ioSong, const std::uint8_t* inData, std::size_t inSize)
    {
        const std::string path = Fuzz::Session::Get().ScratchPath("driver.prg");
        Fuzz::WriteFile(path, inData, inSize);
        return ioSong.LoadFile(path) && Converter::DriverRequirements::AreMetBy(ioSong);
    }
}

QMR_FUZZ_TARGET(driver_load)
{
    // The descriptor blocks alone, on every image a PRG can give.
    if (inSize > 2 && inSize <= DriverFileSizeLimit)
    {
        const auto image = Utility::C64File::CreateFromPRGData(inData, static_cast<unsigned int>(inSize));
        if (image != nullptr)
            Editor::DriverInfo().Parse(*image);
    }

    QMR::Interface song(Fuzz::Session::Get().GetPlatform());
    if (!LoadAsDriverFile(song, inData, inSize))
        return;
    const std::vector<std::uint8_t>& module = Fuzz::SmallModule();
    if (Fuzz::Convert(song, Fuzz::SourceFormat::Mod, false, module.data(), module.size()))
        Fuzz::SaveAndReload(song);
}

QMR_FUZZ_TARGET(song_load)
{
    QMR::Interface song(Fuzz::Session::Get().GetPlatform());
    if (!LoadAsDriverFile(song, inData, inSize))
        return;
    bool pushed = false;
    if (Fuzz::Session::Get().Run([&] { pushed = song.PushAllDataToMemory(false); }) && pushed)
        Fuzz::SaveAndReload(song);
}
