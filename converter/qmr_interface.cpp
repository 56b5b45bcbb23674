#include "converter/qmr_interface.h"

#include "utils/run_end.h"

#include <algorithm>
#include <iostream>

namespace QMR
{
    Interface::Interface(Foundation::IPlatform* inPlatform)
        : m_Platform(inPlatform)
        , m_CommandNames{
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
          }
    {
    }

    Interface::~Interface() = default;

    // Driver loading, tables, sequences and saving are being built on the memory image and driver
    // description classes; until they land these operations report failure.
    bool Interface::LoadFile(const std::string&) { return false; }
    std::string Interface::GetDriverName() const { return m_DriverDetails.m_DriverName; }
    Interface::TableData Interface::GetTableData(int) const { return {}; }
    const Editor::DriverInfo& Interface::GetDriverInfo() const { return *m_DriverInfo; }
    Interface::Table Interface::GetTable(int) const { return {}; }
    int Interface::GetLastUnusedRow(const std::shared_ptr<Editor::DataSourceTable>&) const { return 0; }
    int Interface::GetCount(int) const { return 0; }
    bool Interface::EditTableRow(int, int, std::vector<unsigned char>) { return false; }
    bool Interface::EditTableRowText(int, int, const std::string&) { return false; }
    int Interface::AppendToTable(int, const std::vector<unsigned char>&) { return -1; }
    int Interface::AppendToTable(int, const std::vector<std::vector<unsigned char>>&) { return -1; }
    void Interface::PushTableToSource(TableData) {}
    bool Interface::AppendToSequence(int, std::vector<unsigned char>) { return false; }
    bool Interface::AppendToOrderList(int, std::vector<unsigned char>) { return false; }
    bool Interface::PushAllDataToMemory(bool) { return false; }
    bool Interface::SaveFile(const std::string&) { return false; }
    void Interface::ParseDriverDetails() {}
    void Interface::InitData() {}

    bool Interface::IsTableSupported(int inKind, bool inEndRunIfMissing) const
    {
        const bool supported = inKind >= 0 && inKind < TableKindCount && m_DriverDetails.m_TableColumnCount[inKind] != 0;
        if (supported || !inEndRunIfMissing)
            return supported;

        std::cerr << "\nERROR: The specified table is not defined in this driver." << std::endl;
        Utility::EndFailedRun();
    }

    Interface::WrapFormat Interface::GetWrapFormat(int inKind) const
    {
        IsTableSupported(inKind, true);
        return m_WrapFormats[inKind];
    }

    std::string Interface::GetCommandName(unsigned char inCommandType)
    {
        return m_CommandNames[inCommandType & m_CommandTypeMask];
    }

    bool Interface::IsCommandSupported(unsigned char inCommandType, bool inWarn)
    {
        const unsigned char masked_type = inCommandType & m_CommandTypeMask;
        const bool supported = std::find(m_SupportedCommandTypes.begin(), m_SupportedCommandTypes.end(), masked_type) != m_SupportedCommandTypes.end();
        if (supported || !inWarn)
            return supported;

        if (std::find(m_WarnedCommandTypes.begin(), m_WarnedCommandTypes.end(), inCommandType) != m_WarnedCommandTypes.end())
            return false;

        std::cerr << "WARNING: This driver does not have a \"" << GetCommandName(inCommandType) << "\" command." << std::endl;
        m_WarnedCommandTypes.push_back(inCommandType);
        return false;
    }
}
