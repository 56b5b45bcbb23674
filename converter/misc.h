#pragma once

// A small diagnostic object that lives for one conversion run: it knows the song interface
// and whether diagnostics are wanted, and keeps two texts for them. The conversion itself
// does not depend on it.
#include <string>

namespace QMR
{
    class Interface;
}

namespace Converter
{
    class Misc
    {
    public:
        Misc(QMR::Interface* inInterface, bool inIsEnabled);

        QMR::Interface* GetInterface() const { return m_Interface; }
        bool IsEnabled() const { return m_IsEnabled; }

    private:
        QMR::Interface* m_Interface;
        bool m_IsEnabled;
        std::string m_Title;
        std::string m_Text;
    };
}
