/*
 * Holds three one-byte settings that callers read through getters and that change through Reset or
 * RestoreFromSaveData. The base class uses the overrides to write and read the block around them.
 */
#pragma once

// The song's editing preferences: note notation and the highlight of event positions.
#include "runtime/editor/auxilarydata/auxilary_data.h"

namespace Editor
{
    class AuxilaryDataEditingPreferences final : public AuxilaryData
    {
    public:
        // These numbers are what a saved song contains, so renumbering them would change the
        // meaning of existing files.
        enum class NotationMode : unsigned char
        {
            Sharp = 0,
            Flat = 1
        };

        AuxilaryDataEditingPreferences();

        void Reset() override;
        std::vector<unsigned char> GenerateSaveData() const override;
        unsigned short GetGeneratedFileVersion() const override;
        bool RestoreFromSaveData(unsigned short inDataVersion, const std::vector<unsigned char>& inData) override;

        NotationMode GetNotationMode() const { return m_NotationMode; }
        unsigned char GetEventPosHighlightOffset() const { return m_EventPosHighlightOffset; }
        unsigned char GetEventPosHighlightInterval() const { return m_EventPosHighlightInterval; }

    private:
        // Set by Reset, which the constructor calls.
        NotationMode m_NotationMode;
        unsigned char m_EventPosHighlightOffset;
        unsigned char m_EventPosHighlightInterval;
    };
}
