/*
 * Answers whether the loaded driver knows a command type and what that type is called. The
 * supported list is set on loading and widened by AddExtraCommandTypes, while the names come from
 * a fixed table. That table also covers types outside the basic supported list, so a refused
 * command can still be named in the warning.
 */
#include "converter/qmr_interface.h"

#include <algorithm>
#include <iostream>
#include <iterator>

namespace QMR
{
    namespace
    {
        bool Contains(const std::vector<unsigned char>& inValues, unsigned char inValue)
        {
            return std::find(inValues.begin(), inValues.end(), inValue) != inValues.end();
        }

        struct CommandName
        {
            unsigned char m_Type;
            const char* m_Name;
        };

        // The names of the command types, by type byte.
        constexpr CommandName CommandNames[] = {
            { 0, "Slide" },
            { 1, "Vibrato" },
            { 2, "Portamento" },
            { 3, "Arpeggio/Chord" },
            { 4, "Fret" },
            { 8, "ADSR (Note)" },
            { 9, "ADSR (Persistant)" },
            { 10, "Filter Index" },
            { 11, "Wave Index" },
            { 15, "Demo Flag" },
            { 253, "Pulse Index" },
            { 254, "Tempo" },
            { 255, "Main Volume" },
        };
    }

    std::string Interface::GetCommandName(unsigned char inCommandType)
    {
        const unsigned char type = inCommandType & m_CommandTypeMask;
        const auto name = std::find_if(std::begin(CommandNames), std::end(CommandNames), [type](const CommandName& inName) { return inName.m_Type == type; });
        // A type without an entry, such as 5, gives an empty string.
        return name != std::end(CommandNames) ? name->m_Name : "";
    }

    bool Interface::IsCommandSupported(unsigned char inCommandType, bool inWarn)
    {
        const bool supported = Contains(m_SupportedCommandTypes, inCommandType & m_CommandTypeMask);
        // If type 4 is unsupported and asked for twice with inWarn, the first call prints the
        // warning and both return false. A call without inWarn records nothing, so a later one can
        // still warn.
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
            // Types already listed are skipped, so calling this twice adds nothing the second
            // time.
            if (!Contains(m_SupportedCommandTypes, type))
                m_SupportedCommandTypes.push_back(type);
        }
    }
}
