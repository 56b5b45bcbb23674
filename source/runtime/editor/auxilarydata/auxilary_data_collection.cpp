/*
 * Owns one object per kind of data and moves them through a stream of blocks closed by an
 * Undefined terminator. Load picks the object by the type byte, so blocks may come in any order,
 * whereas Save writes a fixed one. Ask CanSave before Save or GetSaveSize.
 */
#include "runtime/editor/auxilarydata/auxilary_data_collection.h"

#include "utils/assertion.h"
#include "utils/c64file.h"

namespace Editor
{
    AuxilaryDataCollection::AuxilaryDataCollection()
        : m_HardwarePreferences(std::make_unique<AuxilaryDataHardwarePreferences>())
        , m_PlayMarkers(std::make_unique<AuxilaryDataPlayMarkers>())
        , m_EditingPreferences(std::make_unique<AuxilaryDataEditingPreferences>())
        , m_TableText(std::make_unique<AuxilaryDataTableText>())
    {
    }

    void AuxilaryDataCollection::Reset()
    {
        m_EditingPreferences->Reset();
        m_HardwarePreferences->Reset();
        m_PlayMarkers->Reset();
        m_TableText->Reset();
    }

    AuxilaryData* AuxilaryDataCollection::FindData(unsigned char inDataType) const
    {
        // None of these has the type Undefined, so the terminator gives null just like an unknown
        // type.
        AuxilaryData* const kinds[] = { m_PlayMarkers.get(), m_HardwarePreferences.get(), m_EditingPreferences.get(), m_TableText.get() };
        for (AuxilaryData* data : kinds)
        {
            if (static_cast<unsigned char>(data->GetType()) == inDataType)
                return data;
        }
        return nullptr;
    }

    // Kinds without a block in the stream keep their values; call Reset first when old ones must
    // not survive.
    bool AuxilaryDataCollection::Load(Utility::C64FileReader& inReader) const
    {
        while (inReader.IsAtReadableAddress())
        {
            const AuxilaryData::FileHeader header = AuxilaryData::FileHeader::Read(inReader);
            // A header cut short is rejected before its values are used.
            if (inReader.HasPassedEnd())
                return false;

            // The terminator ends the stream whatever its version; a block of a kind that is not
            // known here has its payload skipped.
            AuxilaryData* data = FindData(header.GetDataType());
            // An unknown payload must still be consumed, or the next header would be read from its
            // middle. The result of Read is not consulted, so a refused block does not by itself
            // end the load.
            if (data == nullptr)
                inReader.ReadBytes(header.GetDataSize());
            else
                data->Read(header, inReader);

            if (header.GetDataType() == static_cast<unsigned char>(AuxilaryData::Type::Undefined))
                return true;
        }
        return false;
    }

    bool AuxilaryDataCollection::Save(Utility::C64FileWriter& inWriter) const
    {
        m_PlayMarkers->Write(inWriter);
        m_HardwarePreferences->Write(inWriter);
        m_EditingPreferences->Write(inWriter);
        m_TableText->Write(inWriter);
        // Writes five zero bytes: type 0, version 0 and size 0.
        AuxilaryData(AuxilaryData::Type::Undefined).Write(inWriter);
        return true;
    }

    bool AuxilaryDataCollection::CanSave() const
    {
        // The other kinds have small fixed payloads of 33, 3 and 2 bytes, so table text alone
        // decides.
        return m_TableText->FitsBlock();
    }

    // The terminator and the three fixed kinds take 5 + 38 + 8 + 7 = 58 bytes; table text adds 5
    // and its payload.
    unsigned int AuxilaryDataCollection::GetSaveSize() const
    {
        QMR_ASSERT(CanSave());
        const AuxilaryData* const kinds[] = { m_PlayMarkers.get(), m_HardwarePreferences.get(), m_EditingPreferences.get(), m_TableText.get() };
        // Every block is its five header bytes and its payload; the terminator has no payload.
        unsigned int size = AuxilaryData::HeaderSize;
        for (const AuxilaryData* data : kinds)
            size += AuxilaryData::HeaderSize + static_cast<unsigned int>(data->GenerateSaveData().size());
        return size;
    }

    AuxilaryDataTableText& AuxilaryDataCollection::GetTableText()
    {
        return *m_TableText;
    }
}
