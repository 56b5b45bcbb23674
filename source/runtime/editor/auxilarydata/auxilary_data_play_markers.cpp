/*
 * Saves the marker positions as a count byte followed by four bytes for each marker, lowest byte
 * first. Restoring goes by the stored count, limited to the markers there is room for.
 */
#include "runtime/editor/auxilarydata/auxilary_data_play_markers.h"

#include "runtime/editor/auxilarydata/payload_reader.h"
#include "utils/assertion.h"

namespace Editor
{
    AuxilaryDataPlayMarkers::AuxilaryDataPlayMarkers()
        : AuxilaryData(Type::PlayMarkers)
    {
        Reset();
    }

    void AuxilaryDataPlayMarkers::Reset()
    {
        m_PlayMarkerEventPositions.fill(0);
    }

    std::vector<unsigned char> AuxilaryDataPlayMarkers::GenerateSaveData() const
    {
        // Eight markers make a payload of 1 + 8 * 4 = 33 bytes.
        std::vector<unsigned char> data { static_cast<unsigned char>(MaxPlayMarkers) };
        for (int position : m_PlayMarkerEventPositions)
        {
            // Shifting the unsigned value keeps negative positions well defined. Position 300 is
            // written as 0x2C, 0x01, 0x00, 0x00.
            const unsigned int value = static_cast<unsigned int>(position);
            for (int shift = 0; shift < 32; shift += 8)
                data.push_back(static_cast<unsigned char>(value >> shift));
        }
        return data;
    }

    unsigned short AuxilaryDataPlayMarkers::GetGeneratedFileVersion() const
    {
        return CurrentFileVersion;
    }

    bool AuxilaryDataPlayMarkers::RestoreFromSaveData(unsigned short, const std::vector<unsigned char>& inData)
    {
        // Markers beyond the eighth are ignored; markers the payload lacks stay 0.
        Reset();
        PayloadReader reader(inData);
        // Stays 0 for an empty payload, so no marker is read.
        unsigned char count = 0;
        reader.ReadByte(count);
        for (unsigned int i = 0; i < count && i < MaxPlayMarkers; ++i)
        {
            // With a count of 3 but bytes for two markers, those two are kept and the restore
            // still succeeds.
            if (!reader.ReadInt32(m_PlayMarkerEventPositions[i]))
                break;
        }
        return true;
    }

    int AuxilaryDataPlayMarkers::GetPlayMarkerEventPosition(unsigned int inIndex) const
    {
        QMR_ASSERT(inIndex < MaxPlayMarkers);
        return m_PlayMarkerEventPositions[inIndex];
    }
}
