/*
 * Collects half-open address ranges and checks them for overlap and bounds by one pass in order of
 * start address.
 */
#include "runtime/editor/driver/memory_areas.h"

#include <algorithm>

namespace Editor
{
    void MemoryAreas::Add(unsigned int inStart, unsigned long long inSize)
    {
        if (inSize != 0)
            m_Areas.push_back({ inStart, inStart + inSize });
    }

    unsigned long long MemoryAreas::GetEnd() const
    {
        unsigned long long end = 0;
        for (const Area& area : m_Areas)
            end = std::max(end, area.m_End);
        return end;
    }

    bool MemoryAreas::AreApartWithin(unsigned int inLowest, unsigned long long inLimit) const
    {
        // A sorted copy keeps this method const; after sorting, comparing each area with the end
        // of the one before is enough.
        std::vector<Area> sorted = m_Areas;
        std::sort(sorted.begin(), sorted.end(), [](const Area& inA, const Area& inB) { return inA.m_Start < inB.m_Start; });
        unsigned long long freeFrom = inLowest;
        for (const Area& area : sorted)
        {
            // Areas may touch: after $1000-$1100 the next may start at $1100, but not at $10FF.
            if (area.m_Start < freeFrom || area.m_End > inLimit)
                return false;
            freeFrom = area.m_End;
        }
        return true;
    }
}
