/*
 * Keeps the given interface pointer and flag; both texts start empty.
 */
#include "converter/misc.h"

namespace Converter
{
    Misc::Misc(QMR::Interface* inInterface, bool inIsEnabled)
        : m_Interface(inInterface)
        , m_IsEnabled(inIsEnabled)
    {
    }
}
