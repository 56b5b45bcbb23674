/*
 * Gives the fuzz targets one shared environment for the process and turns an early run end into
 * something they can catch. The first Get builds the scratch folder, the driver copy and the
 * platform, then silences the C++ streams and installs the run-end hook. From then on a run end
 * throws, and Session::Run turns that into false. Breach reports through stdio instead, which the
 * silenced streams do not affect.
 */
#include "fuzz/fuzz_session.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <unistd.h>

namespace Fuzz
{
    namespace
    {
        BreachHandler BreachHandlerInForce = nullptr;

        // Takes every character and keeps none.
        class NullBuffer : public std::streambuf
        {
        protected:
            // Returning the end-of-file value would mark the stream as failed, so not_eof swaps it
            // for another one.
            int overflow(int inCharacter) override { return traits_type::not_eof(inCharacter); }
            std::streamsize xsputn(const char*, std::streamsize inCount) override { return inCount; }
        };

        // A copy of the shipped driver in the scratch folder, taken as the session starts: a run
        // that lasts while the source tree changes keeps loading the driver it started with.
        std::string CopyOfShippedDriver(const std::string& inScratchDirectory)
        {
            const std::string path = inScratchDirectory + "/qmrdriver11_00.prg";
            std::error_code error;
            if (!std::filesystem::copy_file(QMR_FUZZ_DRIVER_PATH, path, std::filesystem::copy_options::overwrite_existing, error))
                Breach("the shipped driver " + std::string(QMR_FUZZ_DRIVER_PATH) + " could not be copied");
            return path;
        }

        std::string MakeScratchDirectory()
        {
            const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
            // mkdtemp replaces the six X characters in place, so the string holds the real folder
            // name afterwards.
            std::string pattern = std::string(base) + "/qmrfuzz.XXXXXX";
            if (mkdtemp(pattern.data()) == nullptr)
                Breach("no scratch folder could be made under " + std::string(base));
            return pattern;
        }
    }

    Session& Session::Get()
    {
        static Session session;
        return session;
    }

    // Members are initialised in the order of their declaration: the folder must stay declared
    // before the driver path, which is made from it.
    Session::Session()
        : m_ScratchDirectory(MakeScratchDirectory())
        , m_DriverPath(CopyOfShippedDriver(m_ScratchDirectory))
        , m_Platform(std::make_unique<Foundation::PlatformLinux>(std::string()))
    {
        // Being static, it is fully built before the session is and therefore destroyed after it,
        // once the old buffers are back.
        static NullBuffer null_buffer;
        m_OutputBuffer = std::cout.rdbuf(&null_buffer);
        m_ErrorBuffer = std::cerr.rdbuf(&null_buffer);
        Utility::SetRunEndHook(ThrowRunEnded);
    }

    Session::~Session()
    {
        // The streams are flushed once more as the process ends, after the null buffer is gone.
        std::cout.rdbuf(m_OutputBuffer);
        std::cerr.rdbuf(m_ErrorBuffer);
        Utility::SetRunEndHook(nullptr);
        // The overload with an error code does not throw, which would terminate the process from a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_ScratchDirectory, ignored);
    }

    void Session::ThrowRunEnded(Utility::ExitStatus)
    {
        throw RunEnded {};
    }

    void WriteFile(const std::string& inPath, const std::uint8_t* inData, std::size_t inSize)
    {
        std::ofstream file(inPath, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(inData), static_cast<std::streamsize>(inSize));
        if (!file)
            Breach("could not write the scratch file " + inPath);
    }

    void SetBreachHandler(BreachHandler inHandler)
    {
        BreachHandlerInForce = inHandler;
    }

    void Breach(const std::string& inWhat)
    {
        // A handler leaves by throwing; if it returns, the abort below still happens.
        if (BreachHandlerInForce != nullptr)
            BreachHandlerInForce(inWhat);
        std::fprintf(stderr, "fuzz target breach: %s\n", inWhat.c_str());
        std::fflush(stderr);
        std::abort();
    }
}
