#pragma once

// Checks that a driver which parsed as valid also has what the conversions rely on: enough
// tracks and sequences, and tables as wide and as long as the converters write them.
namespace QMR
{
    class Interface;
}

namespace Converter
{
    class DriverRequirements
    {
    public:
        // Tracks the converters fill and sequences a converted song may use (indices 0 to 126).
        static constexpr int MinTrackCount = 3;
        static constexpr int MinSequenceCount = 127;

        // True when the driver loaded into the song interface can serve a conversion. A table the
        // driver lacks is left to the conversion, which reports it once it needs that table.
        static bool AreMetBy(const QMR::Interface& inInterface);
    };
}
