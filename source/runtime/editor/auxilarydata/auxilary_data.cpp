/*
 * Frames one block: a header with type, version and payload size, then the payload. Write takes
 * the contents from the virtual GenerateSaveData and GetGeneratedFileVersion, and Read hands the
 * payload to the virtual RestoreFromSaveData, so a derived kind overrides these and leaves the
 * framing alone. The base versions describe an empty block of version 0.
 */
#include "runtime/editor/auxilarydata/auxilary_data.h"

#include "utils/assertion.h"
#include "utils/c64file.h"

namespace Editor
{
    AuxilaryData::FileHeader::FileHeader(unsigned char inDataType, unsigned short inDataVersion, unsigned short inDataSize)
        : m_DataType(inDataType)
        , m_DataVersion(inDataVersion)
        , m_DataSize(inDataSize)
    {
    }

    AuxilaryData::FileHeader AuxilaryData::FileHeader::Read(Utility::C64FileReader& inReader)
    {
        // Separate statements fix the order of the reads, which function arguments would leave
        // unspecified; it must match Write.
        const unsigned char dataType = inReader.ReadByte();
        const unsigned short dataVersion = inReader.ReadWord();
        const unsigned short dataSize = inReader.ReadWord();
        return FileHeader(dataType, dataVersion, dataSize);
    }

    void AuxilaryData::FileHeader::Write(Utility::C64FileWriter& inWriter) const
    {
        inWriter.WriteByte(m_DataType);
        inWriter.WriteWord(m_DataVersion);
        inWriter.WriteWord(m_DataSize);
    }

    AuxilaryData::AuxilaryData(Type inType)
        : m_Type(inType)
    {
    }

    void AuxilaryData::Reset()
    {
        QMR_ASSERT(m_Type != Type::Undefined);
    }

    std::vector<unsigned char> AuxilaryData::GenerateSaveData() const
    {
        return {};
    }

    unsigned short AuxilaryData::GetGeneratedFileVersion() const
    {
        return 0;
    }

    bool AuxilaryData::RestoreFromSaveData(unsigned short inDataVersion, const std::vector<unsigned char>&)
    {
        QMR_ASSERT(inDataVersion == 0);
        return true;
    }

    bool AuxilaryData::Read(const FileHeader& inHeader, Utility::C64FileReader& inReader)
    {
        // Returns before touching the payload, so the reader still stands at its first byte.
        if (inHeader.GetDataType() != static_cast<unsigned char>(m_Type))
            return false;

        const std::vector<unsigned char> payload = inReader.ReadBytes(inHeader.GetDataSize());
        if (inReader.HasPassedEnd())
            return false;
        return RestoreFromSaveData(inHeader.GetDataVersion(), payload);
    }

    void AuxilaryData::Write(Utility::C64FileWriter& inWriter) const
    {
        const std::vector<unsigned char> payload = GenerateSaveData();
        // The size field has 16 bits: a payload of 0x10000 bytes would be recorded as size 0.
        QMR_ASSERT(payload.size() <= 0xFFFF);
        FileHeader(static_cast<unsigned char>(m_Type), GetGeneratedFileVersion(), static_cast<unsigned short>(payload.size())).Write(inWriter);
        inWriter.WriteBytes(payload);
    }
}
