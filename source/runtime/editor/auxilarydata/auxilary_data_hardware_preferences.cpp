/*
 * Stores the SID model and the region as one byte each. Restoring resets both and then replaces
 * those the payload contains, in the order in which they were saved.
 */
#include "runtime/editor/auxilarydata/auxilary_data_hardware_preferences.h"

#include "runtime/editor/auxilarydata/payload_reader.h"

namespace Editor
{
    AuxilaryDataHardwarePreferences::AuxilaryDataHardwarePreferences()
        : AuxilaryData(Type::HardwarePreferences)
    {
        // Gives the members their first values, as they have no initialisers.
        Reset();
    }

    void AuxilaryDataHardwarePreferences::Reset()
    {
        m_SIDModel = SIDModel::MOS8580;
        m_Region = Region::PAL;
    }

    std::vector<unsigned char> AuxilaryDataHardwarePreferences::GenerateSaveData() const
    {
        // The defaults are saved as 1, 0; RestoreFromSaveData relies on this order.
        return { static_cast<unsigned char>(m_SIDModel), static_cast<unsigned char>(m_Region) };
    }

    unsigned short AuxilaryDataHardwarePreferences::GetGeneratedFileVersion() const
    {
        return CurrentFileVersion;
    }

    bool AuxilaryDataHardwarePreferences::RestoreFromSaveData(unsigned short, const std::vector<unsigned char>& inData)
    {
        // A short payload keeps the defaults for the fields it lacks.
        Reset();
        PayloadReader reader(inData);
        unsigned char value = 0;
        if (reader.ReadByte(value))
            m_SIDModel = static_cast<SIDModel>(value);
        // The shared variable still holds the model byte here, so the region may be taken from it
        // only after a successful read.
        if (reader.ReadByte(value))
            m_Region = static_cast<Region>(value);
        return true;
    }
}
