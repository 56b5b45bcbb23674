/*
 * Declares a fixed-size set of integer event positions that is saved to and restored from a byte
 * payload through the auxiliary data interface. Readers fetch positions by index, and the class
 * offers no public setter for a single one.
 */
#pragma once

// The song's play markers: event positions from which playback can be started.
#include "runtime/editor/auxilarydata/auxilary_data.h"

#include <array>

namespace Editor
{
    class AuxilaryDataPlayMarkers final : public AuxilaryData
    {
    public:
        static constexpr unsigned int MaxPlayMarkers = 8;

        AuxilaryDataPlayMarkers();

        void Reset() override;
        std::vector<unsigned char> GenerateSaveData() const override;
        unsigned short GetGeneratedFileVersion() const override;
        bool RestoreFromSaveData(unsigned short inDataVersion, const std::vector<unsigned char>& inData) override;

        int GetPlayMarkerEventPosition(unsigned int inIndex) const;

    private:
        std::array<int, MaxPlayMarkers> m_PlayMarkerEventPositions;
    };
}
