/*
 * Stores the notation and the two highlight values as three consecutive bytes. Restoring starts
 * from the defaults and overwrites them in the same order, as far as the payload reaches.
 */
#include "runtime/editor/auxilarydata/auxilary_data_editing_preferences.h"

#include "runtime/editor/auxilarydata/payload_reader.h"

namespace Editor
{
    AuxilaryDataEditingPreferences::AuxilaryDataEditingPreferences()
        : AuxilaryData(Type::EditingPreferences)
    {
        // The members have no initialisers, so this call gives them their first values.
        Reset();
    }

    void AuxilaryDataEditingPreferences::Reset()
    {
        m_NotationMode = NotationMode::Sharp;
        m_EventPosHighlightOffset = 0;
        m_EventPosHighlightInterval = 4;
    }

    std::vector<unsigned char> AuxilaryDataEditingPreferences::GenerateSaveData() const
    {
        // The defaults are saved as 0, 0, 4. Restoring ignores the version and goes by position,
        // so a new field belongs at the end.
        return { static_cast<unsigned char>(m_NotationMode), m_EventPosHighlightOffset, m_EventPosHighlightInterval };
    }

    unsigned short AuxilaryDataEditingPreferences::GetGeneratedFileVersion() const
    {
        return CurrentFileVersion;
    }

    bool AuxilaryDataEditingPreferences::RestoreFromSaveData(unsigned short, const std::vector<unsigned char>& inData)
    {
        // A short payload keeps the defaults for the fields it lacks.
        Reset();
        PayloadReader reader(inData);
        unsigned char notationMode = 0;
        if (reader.ReadByte(notationMode))
            m_NotationMode = static_cast<NotationMode>(notationMode);
        // A payload holding just the byte 1 gives Flat with offset 0 and interval 4.
        reader.ReadByte(m_EventPosHighlightOffset);
        reader.ReadByte(m_EventPosHighlightInterval);
        return true;
    }
}
