#pragma once

// The areas of C64 memory that a driver description claims, checked for lying inside memory,
// at or above a lowest address and apart from one another.
#include <vector>

namespace Editor
{
    class MemoryAreas
    {
    public:
        // An area of no bytes claims nothing and is not kept.
        void Add(unsigned int inStart, unsigned long long inSize);

        // The address just past the highest area; 0 when there is none.
        unsigned long long GetEnd() const;

        // Every area starts at or above inLowest, ends at or below inLimit and shares no byte
        // with another.
        bool AreApartWithin(unsigned int inLowest, unsigned long long inLimit) const;

    private:
        struct Area
        {
            unsigned long long m_Start;
            unsigned long long m_End;
        };

        std::vector<Area> m_Areas;
    };
}
