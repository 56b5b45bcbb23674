// The two converters on a source of their format, with and without the extended conversion:
// the shipped driver, the conversion, the save and the saved song file loaded again.
#include "converter/qmr_interface.h"
#include "fuzz/fuzz_session.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/song_runs.h"

namespace
{
    void ConvertAndSave(Fuzz::SourceFormat inFormat, bool inExtended, const std::uint8_t* inData, std::size_t inSize)
    {
        // A source of another format would only load the driver, the same for every such input.
        if (!Fuzz::IsSourceOf(inFormat, inData, inSize))
            return;
        QMR::Interface song(Fuzz::Session::Get().GetPlatform());
        Fuzz::LoadShippedDriver(song);
        if (Fuzz::Convert(song, inFormat, inExtended, inData, inSize))
            Fuzz::SaveAndReload(song);
    }
}

QMR_FUZZ_TARGET(mod_conversion)
{
    ConvertAndSave(Fuzz::SourceFormat::Mod, false, inData, inSize);
}

QMR_FUZZ_TARGET(mod_conversion_x)
{
    ConvertAndSave(Fuzz::SourceFormat::Mod, true, inData, inSize);
}

QMR_FUZZ_TARGET(sng_conversion)
{
    ConvertAndSave(Fuzz::SourceFormat::Sng, false, inData, inSize);
}

QMR_FUZZ_TARGET(sng_conversion_x)
{
    ConvertAndSave(Fuzz::SourceFormat::Sng, true, inData, inSize);
}
