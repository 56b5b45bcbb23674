#pragma once

// The four kinds of auxiliary data of one song, loaded from and saved as one block stream.
#include "runtime/editor/auxilarydata/auxilary_data_editing_preferences.h"
#include "runtime/editor/auxilarydata/auxilary_data_hardware_preferences.h"
#include "runtime/editor/auxilarydata/auxilary_data_play_markers.h"
#include "runtime/editor/auxilarydata/auxilary_data_table_text.h"

#include <memory>

namespace Editor
{
    class AuxilaryDataCollection
    {
    public:
        AuxilaryDataCollection();

        void Reset();

        // Reads blocks from the reader's position; true when the terminator block was reached,
        // false when the stream ran out before it.
        bool Load(Utility::C64FileReader& inReader) const;
        bool Save(Utility::C64FileWriter& inWriter) const;
        // True when Save can write every kind's block; the stream may still be too long for the image.
        bool CanSave() const;
        // The number of bytes Save writes; requires CanSave().
        unsigned int GetSaveSize() const;

        AuxilaryDataTableText& GetTableText();
        const AuxilaryDataHardwarePreferences& GetHardwarePreferences() const { return *m_HardwarePreferences; }
        const AuxilaryDataPlayMarkers& GetPlayMarkers() const { return *m_PlayMarkers; }
        const AuxilaryDataEditingPreferences& GetEditingPreferences() const { return *m_EditingPreferences; }
        const AuxilaryDataTableText& GetTableText() const { return *m_TableText; }

    private:
        AuxilaryData* FindData(unsigned char inDataType) const;

        std::unique_ptr<AuxilaryDataHardwarePreferences> m_HardwarePreferences;
        std::unique_ptr<AuxilaryDataPlayMarkers> m_PlayMarkers;
        std::unique_ptr<AuxilaryDataEditingPreferences> m_EditingPreferences;
        std::unique_ptr<AuxilaryDataTableText> m_TableText;
    };
}
