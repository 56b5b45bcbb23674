#include "converter/driver_requirements.h"

#include "converter/qmr_interface.h"

namespace Converter
{
    namespace
    {
        constexpr unsigned short AnyRowCount = 0xffff;

        struct TableRequirement
        {
            int m_Kind;
            unsigned short m_ColumnCount;
            unsigned short m_MinRowCount;
            unsigned short m_MaxRowCount;
        };

        // Rows are written with exactly this many bytes. Instruments 1 to 31 are written by
        // number; commands 0 and 1 always exist and an event's command index must stay below
        // 0x40; the tempo is written to row 0. Other row limits are checked as the rows are added.
        // "HR" and "Init" are only copied through, so any shape of them serves.
        constexpr TableRequirement TableRequirements[] = {
            { QMR::TableKind::Instruments, 6, 32, AnyRowCount },
            { QMR::TableKind::Commands, 3, 2, 64 },
            { QMR::TableKind::Wave, 2, 0, AnyRowCount },
            { QMR::TableKind::Pulse, 3, 0, AnyRowCount },
            { QMR::TableKind::Filter, 3, 0, AnyRowCount },
            { QMR::TableKind::Arp, 1, 0, AnyRowCount },
            { QMR::TableKind::Tempo, 1, 1, AnyRowCount },
        };

        bool IsMetBy(const TableRequirement& inRequirement, const QMR::Interface& inInterface)
        {
            if (!inInterface.IsTableSupported(inRequirement.m_Kind, false))
                return true;
            const QMR::Interface::TableData table = inInterface.GetTableData(inRequirement.m_Kind);
            return table.m_ColumnCount == inRequirement.m_ColumnCount && table.m_RowCount >= inRequirement.m_MinRowCount
                && table.m_RowCount <= inRequirement.m_MaxRowCount;
        }
    }

    bool DriverRequirements::AreMetBy(const QMR::Interface& inInterface)
    {
        const QMR::Interface::DriverDetails& details = inInterface.GetDriverDetails();
        if (details.m_TrackCount < MinTrackCount || details.m_SequenceCount < MinSequenceCount)
            return false;

        for (const TableRequirement& requirement : TableRequirements)
        {
            if (!IsMetBy(requirement, inInterface))
                return false;
        }
        return true;
    }
}
