/*
 * Carries one conversion from driver to saved song file, with one song interface shared by every
 * step. The driver is loaded and checked first, then source and destination are compared, and only
 * then does the dispatcher load, convert and save. A failure found here goes through Fail, which
 * does not return, so each step can rely on those before it.
 */
#include "converter/conversion_run.h"

#include "converter/driver_location.h"
#include "converter/driver_requirements.h"
#include "converter/format_hint.h"
#include "converter/misc.h"
#include "converter/qmr_interface.h"
#include "converter/source_utils.h"
#include "foundation/platform/linux/platform_linux.h"
#include "utils/file_utils.h"
#include "utils/mapped_file.h"
#include "utils/run_end.h"

#include <exception>
#include <iostream>
#include <memory>
#include <string>

namespace Converter
{
    namespace
    {
        // Being noreturn lets the catch branch of CreatePlatform end without a return value.
        [[noreturn]] void Fail(const std::string& inMessage)
        {
            std::cerr << inMessage << "\n" << std::flush;
            Utility::EndFailedRun();
        }

        // A second line that names what the source is ("a song file of this tool already"), for
        // a source refused before it is read; empty when that cannot be told.
        std::string HintLineFor(const std::string& inSource)
        {
            // A source that cannot be opened gives no hint, so the refusal is still reported
            // without one.
            Utility::MappedFile file;
            if (!file.Open(inSource))
                return {};
            const std::string hint = DescribeUnconvertedFormat(file.GetData(), file.GetSize());
            // The line break comes only with a hint, so the caller can append the result
            // unconditionally.
            return hint.empty() ? hint : "\n" + hint;
        }

        std::unique_ptr<Foundation::PlatformLinux> CreatePlatform(int inArgumentCount, char* inArguments[])
        {
            try
            {
                return std::make_unique<Foundation::PlatformLinux>(inArgumentCount, inArguments);
            }
            catch (const std::exception& exception)
            {
                Fail(std::string("ERROR: ") + exception.what() + ".");
            }
        }
    }

    void RunConversion(const Conversion& inConversion, const CommandLineSettings& inSettings, int inArgumentCount, char* inArguments[])
    {
        // Declared first and so destroyed last, because the song interface is given a bare pointer
        // to the platform.
        const std::unique_ptr<Foundation::PlatformLinux> platform = CreatePlatform(inArgumentCount, inArguments);
        QMR::Interface songInterface(platform.get());
        Misc misc(&songInterface, true);
        // The requirements are looked at only after a successful load, since they read the loaded
        // driver's details and tables.
        if (!songInterface.LoadFile(DriverLocation()) || !DriverRequirements::AreMetBy(songInterface))
        {
            // The report is empty when a driver file can be opened, which means that loading it or
            // its requirements failed; the short message then stands alone.
            const std::string notFound = DriverNotFoundReport();
            Fail(notFound.empty() ? "ERROR: Driver failed to load." : "ERROR: Driver failed to load.\n" + notFound);
        }
        if (inSettings.m_Extended)
            songInterface.AddExtraCommandTypes();

        // This must come before SaveFile, which would otherwise write over the source. A single
        // name "song.qmr" ends here, as its derived destination is "song.qmr" too.
        if (Utility::IsSameFile(inConversion.m_Destination, inConversion.m_Source))
            Fail("ERROR: The destination file \"" + inConversion.m_Destination + "\" is the source file." + HintLineFor(inConversion.m_Source));

        SourceUtils dispatcher(&songInterface, &misc);
        dispatcher.LoadFile(inConversion.m_Source);
        dispatcher.Convert(inSettings.m_LeftOutChannel, inSettings.m_Transposition, inSettings.m_Extended, inSettings.m_HasModOptions);
        dispatcher.SaveFile(inConversion.m_Destination);
    }
}
