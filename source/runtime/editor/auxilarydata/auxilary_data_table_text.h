#pragma once

// Descriptive texts for the rows of driver tables, one list of texts per table ID.
#include "runtime/editor/auxilarydata/auxilary_data.h"

#include <string>
#include <vector>

namespace Editor
{
    class AuxilaryDataTableText final : public AuxilaryData
    {
    public:
        struct TableTextList
        {
            int m_TableID;
            std::vector<std::string> m_TextEntries;
        };

        AuxilaryDataTableText();

        void Reset() override;
        std::vector<unsigned char> GenerateSaveData() const override;
        unsigned short GetGeneratedFileVersion() const override;
        bool RestoreFromSaveData(unsigned short inDataVersion, const std::vector<unsigned char>& inData) override;

        std::string GetText(int inTableID, unsigned int inRow) const;
        void SetText(int inTableID, unsigned int inRow, const std::string& inText);

        // True when the texts can be written as a block: at most 255 lists, each of at most
        // 65,535 texts of at most 255 bytes. A driver may bring 255 lists, and a conversion that
        // sets texts for one more table then exceeds the one-byte list count.
        bool FitsBlock() const;

    private:
        std::vector<TableTextList> m_TableTextLists;
    };
}
