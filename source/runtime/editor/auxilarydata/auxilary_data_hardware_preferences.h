/*
 * Holds two settings that callers read through getters and that change through Reset or
 * RestoreFromSaveData, while the base class handles the block around them.
 */
#pragma once

// The song's hardware preferences: which SID model and which video region it is made for.
#include "runtime/editor/auxilarydata/auxilary_data.h"

namespace Editor
{
    class AuxilaryDataHardwarePreferences final : public AuxilaryData
    {
    public:
        // Saved as a byte, so existing numbers must keep their meaning.
        enum class SIDModel : unsigned char
        {
            MOS6581 = 0,
            MOS8580 = 1
        };

        // Also saved by number; PAL is the default that Reset chooses.
        enum class Region : unsigned char
        {
            PAL = 0,
            NTSC = 1
        };

        AuxilaryDataHardwarePreferences();

        void Reset() override;
        std::vector<unsigned char> GenerateSaveData() const override;
        unsigned short GetGeneratedFileVersion() const override;
        bool RestoreFromSaveData(unsigned short inDataVersion, const std::vector<unsigned char>& inData) override;

        SIDModel GetSIDModel() const { return m_SIDModel; }
        Region GetRegion() const { return m_Region; }

    private:
        SIDModel m_SIDModel;
        Region m_Region;
    };
}
