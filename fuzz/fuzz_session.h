#pragma once

// What the fuzz targets share: a scratch folder in memory for the files a run reads and
// writes, standard streams that swallow the tool's messages, the platform object, and runs
// that end early (an error the tool reported) unwinding back to the target instead of leaving
// the process.
#include "foundation/platform/linux/platform_linux.h"
#include "utils/run_end.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>

namespace Fuzz
{
    class Session
    {
    public:
        // Sets everything up on first use.
        static Session& Get();

        Foundation::PlatformLinux* GetPlatform() { return m_Platform.get(); }
        // A folder of this process's own, on a memory file system where there is one.
        const std::string& GetScratchDirectory() const { return m_ScratchDirectory; }
        std::string ScratchPath(const std::string& inName) const { return m_ScratchDirectory + "/" + inName; }
        // The shipped driver, as the tool loads it: the session's own copy of it.
        const std::string& GetDriverPath() const { return m_DriverPath; }

        // Runs one step of the tool; false when the step ended the run early.
        template <typename STEP>
        bool Run(STEP&& inStep)
        {
            try
            {
                inStep();
                return true;
            }
            catch (const RunEnded&)
            {
                return false;
            }
        }

    private:
        // Thrown by the run-end hook in place of leaving the process.
        struct RunEnded
        {
        };

        Session();
        ~Session();
        [[noreturn]] static void ThrowRunEnded(Utility::ExitStatus inStatus);

        std::string m_ScratchDirectory;
        std::string m_DriverPath;
        std::unique_ptr<Foundation::PlatformLinux> m_Platform;
        std::streambuf* m_OutputBuffer = nullptr;
        std::streambuf* m_ErrorBuffer = nullptr;
    };

    void WriteFile(const std::string& inPath, const std::uint8_t* inData, std::size_t inSize);

    // A rule that every run must keep was broken: report it and stop, so that the fuzzer keeps
    // the input. A replay that wants to go on sets a handler that throws instead.
    [[noreturn]] void Breach(const std::string& inWhat);
    using BreachHandler = void (*)(const std::string& inWhat);
    void SetBreachHandler(BreachHandler inHandler);
}
