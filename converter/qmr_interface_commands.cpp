#include "converter/qmr_interface.h"

#include <algorithm>
#include <iostream>

namespace QMR
{
    namespace
    {
        bool Contains(const std::vector<unsigned char>& inValues, unsigned char inValue)
        {
            return std::find(inValues.begin(), inValues.end(), inValue) != inValues.end();
        }
    }

    std::string Interface::GetCommandName(unsigned char inCommandType)
    {
        return m_CommandNames[inCommandType & m_CommandTypeMask];
    }

    bool Interface::IsCommandSupported(unsigned char inCommandType, bool inWarn)
    {
        const bool supported = Contains(m_SupportedCommandTypes, inCommandType & m_CommandTypeMask);
        if (supported || !inWarn || Contains(m_WarnedCommandTypes, inCommandType))
            return supported;

        std::cerr << "WARNING: This driver does not have a \"" << GetCommandName(inCommandType) << "\" command." << std::endl;
        m_WarnedCommandTypes.push_back(inCommandType);
        return false;
    }

    void Interface::AddExtraCommandTypes()
    {
        for (const unsigned char type : m_DriverInfo->GetExtraCommandTypes())
        {
            if (!Contains(m_SupportedCommandTypes, type))
                m_SupportedCommandTypes.push_back(type);
        }
    }
}
