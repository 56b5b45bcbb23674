/*
 * Checks the order in which the driver file is looked for: the working directory, the executable's
 * directory, then the shared data directory beside it. The fixture builds such a layout in a
 * temporary directory and moves into its work folder, since the first candidate is a relative
 * name. Tests place drivers in some of these spots and compare the exact name returned, doubled
 * slash included.
 */
#include <gtest/gtest.h>

#include "converter/driver_location.h"
#include "support/temp_directory.h"

#include <filesystem>
#include <string>
#include <vector>

namespace
{
    namespace fs = std::filesystem;

    // An installed layout below a temporary directory: <root>/bin holds the executable and
    // <root>/work is the working directory the tool is started in.
    class DriverLocationTest : public testing::Test
    {
    protected:
        // Made creates each directory before its path is used, so work exists by the time the
        // change into it is made.
        DriverLocationTest()
            : m_Bin(Made(m_Root.PathOf("bin")))
            , m_InWork(Made(m_Root.PathOf("work")))
        {
        }

        static std::string Made(const std::string& inDirectory)
        {
            fs::create_directories(inDirectory);
            return inDirectory;
        }

        const std::string& Bin() const { return m_Bin; }
        // The directory is relative to m_Root, not to the working directory: "work" puts the
        // driver where the relative candidate finds it.
        void PlaceDriver(const std::string& inDirectory) const { m_Root.WriteFile(inDirectory + "/drivers/qmrdriver11_00.prg", "driver"); }

        // Must stay the first member: members are initialised in order of declaration, and both
        // that follow take their paths from it.
        TestSupport::TempDirectory m_Root;
        std::string m_Bin;
        TestSupport::CurrentDirectoryChange m_InWork;
    };

    TEST_F(DriverLocationTest, CandidatesInOrderOfPrecedence)
    {
        EXPECT_EQ(Converter::DriverCandidates("/opt/q/bin"),
            (std::vector<std::string> { "drivers//qmrdriver11_00.prg", "/opt/q/bin/drivers//qmrdriver11_00.prg", "/opt/q/bin/../share/qmrconverter/drivers//qmrdriver11_00.prg" }));
        // Without an executable directory just the relative candidate is left, rather than names
        // that start at the file system's root.
        EXPECT_EQ(Converter::DriverCandidates(""), std::vector<std::string> { "drivers//qmrdriver11_00.prg" });
    }

    TEST_F(DriverLocationTest, WorkingDirectoryComesFirst)
    {
        PlaceDriver("work");
        PlaceDriver("bin");
        PlaceDriver("share/qmrconverter");
        EXPECT_EQ(Converter::DriverLocation(Bin()), "drivers//qmrdriver11_00.prg");
    }

    TEST_F(DriverLocationTest, BesideTheExecutableComesSecond)
    {
        PlaceDriver("bin");
        PlaceDriver("share/qmrconverter");
        EXPECT_EQ(Converter::DriverLocation(Bin()), Bin() + "/drivers//qmrdriver11_00.prg");
    }

    TEST_F(DriverLocationTest, InstalledDataDirectoryComesLast)
    {
        PlaceDriver("share/qmrconverter");
        // The ".." step leads from <root>/bin to <root>/share, where the driver was placed, and is
        // kept as it is in the result.
        EXPECT_EQ(Converter::DriverLocation(Bin()), Bin() + "/../share/qmrconverter/drivers//qmrdriver11_00.prg");
    }

    TEST_F(DriverLocationTest, NoDriverAnywhereGivesTheWorkingDirectoryName)
    {
        // With nothing found the first candidate is still returned, so a result does not prove
        // that the file exists.
        EXPECT_EQ(Converter::DriverLocation(Bin()), "drivers//qmrdriver11_00.prg");
        EXPECT_EQ(Converter::DriverLocation(""), "drivers//qmrdriver11_00.prg");
    }

    TEST_F(DriverLocationTest, DirectoryInPlaceOfTheDriverIsPassedOver)
    {
        // A directory takes the driver's name in the first place searched, so a test for mere
        // existence would stop there instead of going on to bin.
        fs::create_directories(m_Root.PathOf("work/drivers/qmrdriver11_00.prg"));
        PlaceDriver("bin");
        EXPECT_EQ(Converter::DriverLocation(Bin()), Bin() + "/drivers//qmrdriver11_00.prg");
    }

    // Told to the user as absolute, normalised names: the working directory's candidate is
    // made absolute, the doubled slash and the ".." step are resolved.
    TEST_F(DriverLocationTest, SearchedPlacesAreAbsoluteAndNormal)
    {
        // No driver is placed here and /opt/q need not exist: the list names the places whether or
        // not they hold a file.
        EXPECT_EQ(Converter::SearchedDriverPlaces("/opt/q/bin"),
            (std::vector<std::string> { m_Root.PathOf("work/drivers/qmrdriver11_00.prg"), "/opt/q/bin/drivers/qmrdriver11_00.prg", "/opt/q/share/qmrconverter/drivers/qmrdriver11_00.prg" }));
    }
}
