/*
 * Checks which command types a loaded driver supports, how they are named and when a missing one
 * is reported on standard error. Each test first loads a test driver with a chosen major version
 * and extra types, then asks the interface about single types or all 256. The interface remembers
 * which types it has warned about, so the order of the checks within a test matters; GoogleTest
 * makes a new fixture for each test, which starts that memory afresh.
 */
#include "support/song_interface_setup.h"

#include <gtest/gtest.h>

namespace
{
    using TestSupport::SongInterfaceSetup;

    class InterfaceCommands : public testing::Test
    {
    protected:
        // Returns void because ASSERT_TRUE needs it; a failed load ends this helper but not the
        // test that called it.
        void Load(unsigned char inMajorVersion, const std::vector<unsigned char>& inExtraTypes = {})
        {
            TestSupport::TestDriverLayout layout = TestSupport::MakeTestDriverLayout();
            layout.m_Descriptor.m_DriverVersionMajor = inMajorVersion;
            layout.m_ExtraCommandTypes = inExtraTypes;
            ASSERT_TRUE(m_Setup.Load(layout));
        }

        // The result of the check and what it wrote to standard error.
        std::pair<bool, std::string> Check(unsigned char inType, bool inWarn)
        {
            // The capture has to start before the call and end after it, so that the text belongs
            // to this one check.
            testing::internal::CaptureStderr();
            const bool supported = m_Setup.Interface().IsCommandSupported(inType, inWarn);
            return { supported, testing::internal::GetCapturedStderr() };
        }

        SongInterfaceSetup m_Setup;
    };

    std::string Warning(const std::string& inName)
    {
        return "WARNING: This driver does not have a \"" + inName + "\" command.\n";
    }

    TEST_F(InterfaceCommands, NamesTheCommandTypes)
    {
        // Names do not depend on support: 4 and 254 are named although version 11 lacks them, and
        // unknown types such as 5 give an empty name.
        const std::pair<unsigned char, const char*> names[] = {
            { 0, "Slide" }, { 1, "Vibrato" }, { 2, "Portamento" }, { 3, "Arpeggio/Chord" }, { 4, "Fret" },
            { 8, "ADSR (Note)" }, { 9, "ADSR (Persistant)" }, { 10, "Filter Index" }, { 11, "Wave Index" },
            { 15, "Demo Flag" }, { 253, "Pulse Index" }, { 254, "Tempo" }, { 255, "Main Volume" },
            { 5, "" }, { 0x80, "" },
        };
        Load(11);
        for (const auto& [type, name] : names)
            EXPECT_EQ(m_Setup.Interface().GetCommandName(type), name) << static_cast<int>(type);
    }

    TEST_F(InterfaceCommands, KnownDriverVersionSupportsItsNineTypes)
    {
        Load(11);
        for (int type = 0; type < 256; ++type)
        {
            // Types 0 to 3, 8 to 11 and 15 make 4 + 4 + 1 = 9. The empty string also proves that a
            // check without inWarn stays silent.
            const bool expected = type <= 3 || (type >= 8 && type <= 11) || type == 15;
            EXPECT_EQ(Check(static_cast<unsigned char>(type), false), std::make_pair(expected, std::string())) << type;
        }
        EXPECT_EQ(Check(15, true), std::make_pair(true, std::string()));
    }

    TEST_F(InterfaceCommands, WarnsOncePerMissingType)
    {
        Load(11);
        // A silent check must not use up the warning: the next call still prints it, and the one
        // after that does not.
        EXPECT_EQ(Check(4, false), std::make_pair(false, std::string()));
        EXPECT_EQ(Check(4, true), std::make_pair(false, Warning("Fret")));
        EXPECT_EQ(Check(4, true), std::make_pair(false, std::string()));
        EXPECT_EQ(Check(254, true), std::make_pair(false, Warning("Tempo")));
        // A type without a name is still reported, with empty quotes, and also just once.
        EXPECT_EQ(Check(5, true), std::make_pair(false, Warning("")));
        EXPECT_EQ(Check(5, true), std::make_pair(false, std::string()));
        EXPECT_EQ(m_Setup.Interface().GetCommandName(5), "");
    }

    TEST_F(InterfaceCommands, AnotherMajorVersionSupportsNoTypeAndWarnsForEachOnce)
    {
        Load(10);
        testing::internal::CaptureStderr();
        for (unsigned char type : { 0, 1, 15, 0, 1, 15 })
            EXPECT_FALSE(m_Setup.Interface().IsCommandSupported(type, true));
        // One capture spans all six calls, so the repeats add nothing and the warnings stand in
        // the order of the first requests.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), Warning("Slide") + Warning("Vibrato") + Warning("Demo Flag"));
    }

    // The extended conversion adds the types the driver lists as extra; a driver that lists none,
    // or a conversion that does not ask, keeps the nine of its version.
    TEST_F(InterfaceCommands, ExtraCommandTypesJoinOnlyWhenAdded)
    {
        Load(11, { 254, 4 });
        EXPECT_EQ(Check(254, true), std::make_pair(false, Warning("Tempo")));

        m_Setup.Interface().AddExtraCommandTypes();
        // The second call must change nothing: adding the same types again is harmless.
        m_Setup.Interface().AddExtraCommandTypes();
        for (int type = 0; type < 256; ++type)
        {
            // Types 4 and 254 join the nine, and 254 is now supported even though it was refused
            // with a warning before.
            const bool expected = type <= 4 || (type >= 8 && type <= 11) || type == 15 || type == 254;
            EXPECT_EQ(Check(static_cast<unsigned char>(type), false).first, expected) << type;
        }
    }

    TEST_F(InterfaceCommands, DriverWithoutExtraTypesGainsNone)
    {
        Load(11);
        m_Setup.Interface().AddExtraCommandTypes();
        for (int type = 0; type < 256; ++type)
        {
            const bool expected = type <= 3 || (type >= 8 && type <= 11) || type == 15;
            EXPECT_EQ(Check(static_cast<unsigned char>(type), false).first, expected) << type;
        }
    }
}
