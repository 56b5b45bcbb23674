/*
 * Keeps texts in lists found by table ID and converts them to and from a byte payload. The payload
 * is a one-byte list count, then for each list a four-byte table ID, a two-byte text count and the
 * texts, each led by a one-byte length. GenerateSaveData and RestoreFromSaveData must agree on
 * this layout field by field. FitsBlock tests the limits that GenerateSaveData asserts, so a
 * caller can ask it before saving.
 */
#include "runtime/editor/auxilarydata/auxilary_data_table_text.h"

#include "runtime/editor/auxilarydata/payload_reader.h"
#include "utils/assertion.h"

namespace Editor
{
    namespace
    {
        void AppendLittleEndian(std::vector<unsigned char>& ioData, unsigned int inValue, int inByteCount)
        {
            // Low byte first: 0x0102 written as two bytes becomes 02 01. Bits above the byte count
            // are dropped, so callers check the range beforehand.
            for (int i = 0; i < inByteCount; ++i)
                ioData.push_back(static_cast<unsigned char>(inValue >> (8 * i)));
        }

        // The first list with the table ID, or null; serves the constant and the writable lookup.
        template<typename LISTS_TYPE>
        auto FindList(LISTS_TYPE& inLists, int inTableID) -> decltype(&inLists.front())
        {
            for (auto& list : inLists)
            {
                if (list.m_TableID == inTableID)
                    return &list;
            }
            return nullptr;
        }

        // Reads one table's texts; a payload cut short keeps the texts read completely.
        void RestoreList(PayloadReader& inReader, unsigned short inTextCount, std::vector<std::string>& outTexts)
        {
            for (unsigned int i = 0; i < inTextCount; ++i)
            {
                unsigned char length = 0;
                std::string text;
                // The length must be read before the text, and the short circuit keeps ReadText
                // from running with a length that never arrived.
                if (!inReader.ReadByte(length) || !inReader.ReadText(length, text))
                    return;
                outTexts.push_back(text);
            }
        }
    }

    AuxilaryDataTableText::AuxilaryDataTableText()
        : AuxilaryData(Type::TableText)
    {
    }

    void AuxilaryDataTableText::Reset()
    {
        m_TableTextLists.clear();
    }

    std::vector<unsigned char> AuxilaryDataTableText::GenerateSaveData() const
    {
        QMR_ASSERT(m_TableTextLists.size() <= 0xFF);
        std::vector<unsigned char> data { static_cast<unsigned char>(m_TableTextLists.size()) };
        for (const TableTextList& list : m_TableTextLists)
        {
            QMR_ASSERT(list.m_TextEntries.size() <= 0xFFFF);
            // A negative ID survives the trip: -1 is written as FF FF FF FF and ReadInt32 turns it
            // back into -1.
            AppendLittleEndian(data, static_cast<unsigned int>(list.m_TableID), 4);
            AppendLittleEndian(data, static_cast<unsigned int>(list.m_TextEntries.size()), 2);
            for (const std::string& text : list.m_TextEntries)
            {
                QMR_ASSERT(text.size() <= 0xFF);
                data.push_back(static_cast<unsigned char>(text.size()));
                data.insert(data.end(), text.begin(), text.end());
            }
        }
        return data;
    }

    unsigned short AuxilaryDataTableText::GetGeneratedFileVersion() const
    {
        return CurrentFileVersion;
    }

    bool AuxilaryDataTableText::RestoreFromSaveData(unsigned short, const std::vector<unsigned char>& inData)
    {
        PayloadReader reader(inData);
        unsigned char listCount = 0;
        // The result can be ignored because a failed read leaves the count at 0, so an empty
        // payload restores no lists and still succeeds.
        reader.ReadByte(listCount);
        for (unsigned int i = 0; i < listCount; ++i)
        {
            TableTextList list { 0, {} };
            unsigned short textCount = 0;
            if (!reader.ReadInt32(list.m_TableID) || !reader.ReadWord(textCount))
                break;
            RestoreList(reader, textCount, list.m_TextEntries);
            // Lists are added behind those already held, so Reset has to come first when only the
            // payload's lists should remain.
            m_TableTextLists.push_back(std::move(list));
        }
        return true;
    }


    bool AuxilaryDataTableText::FitsBlock() const
    {
        if (m_TableTextLists.size() > 0xFF)
            return false;
        for (const TableTextList& list : m_TableTextLists)
        {
            if (list.m_TextEntries.size() > 0xFFFF)
                return false;
            for (const std::string& text : list.m_TextEntries)
            {
                if (text.size() > 0xFF)
                    return false;
            }
        }
        return true;
    }

    std::string AuxilaryDataTableText::GetText(int inTableID, unsigned int inRow) const
    {
        const TableTextList* list = FindList(m_TableTextLists, inTableID);
        // An unknown table and a row past the end both give an empty text, which a caller cannot
        // tell from a row that holds one.
        if (list == nullptr || inRow >= list->m_TextEntries.size())
            return {};
        return list->m_TextEntries[inRow];
    }

    void AuxilaryDataTableText::SetText(int inTableID, unsigned int inRow, const std::string& inText)
    {
        TableTextList* list = FindList(m_TableTextLists, inTableID);
        if (list == nullptr)
        {
            m_TableTextLists.push_back({ inTableID, {} });
            // Taken after the push, since growing the vector may move its elements.
            list = &m_TableTextLists.back();
        }

        std::vector<std::string>& texts = list->m_TextEntries;
        if (inRow < texts.size())
        {
            texts[inRow] = inText;
            return;
        }
        // Skipped rows become empty texts: with 2 texts and row 5, the resize adds rows 2 to 4 and
        // the push lands on row 5.
        texts.resize(inRow);
        texts.push_back(inText);
    }
}
