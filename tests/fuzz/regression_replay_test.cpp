/*
 * Turns each kept file into one parameterised test that feeds its bytes to the target its folder
 * is named after. The file list is gathered when GoogleTest registers the tests, and a throwing
 * breach handler makes a broken rule visible as an exception. A separate test gathers the list
 * again and checks the folder names against the known targets.
 */
#include "fuzz/fuzz_session.h"
#include "fuzz/fuzz_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

// Every input kept under fuzz/regressions/<target>/ once made its fuzz target crash, hang, leak
// or break one of the target's rules (a saved song file that does not load again, say). Each
// runs through its target again and must now pass; under the sanitizers, so must its memory use.
namespace
{
    namespace fs = std::filesystem;

    const fs::path RegressionFolder = fs::path(QMR_SOURCE_DIR) / "fuzz" / "regressions";

    struct KeptInput
    {
        std::string m_Target;
        fs::path m_Path;
    };

    // GoogleTest finds this by argument-dependent lookup and shows the path instead of the
    // struct's raw bytes.
    void PrintTo(const KeptInput& inInput, std::ostream* outStream)
    {
        *outStream << inInput.m_Path;
    }

    std::vector<KeptInput> KeptInputs()
    {
        std::vector<KeptInput> inputs;
        // Iterating a folder that does not exist would throw, so it counts as holding no inputs.
        if (!fs::is_directory(RegressionFolder))
            return inputs;
        for (const fs::directory_entry& folder : fs::directory_iterator(RegressionFolder))
        {
            if (!folder.is_directory())
                continue;
            for (const fs::directory_entry& file : fs::directory_iterator(folder.path()))
                inputs.push_back({ folder.path().filename().string(), file.path() });
        }
        // Directory iteration has no fixed order; sorting keeps the test order repeatable.
        std::sort(inputs.begin(), inputs.end(), [](const KeptInput& inA, const KeptInput& inB) { return inA.m_Path < inB.m_Path; });
        return inputs;
    }

    [[noreturn]] void ThrowBreach(const std::string& inWhat)
    {
        throw std::runtime_error(inWhat);
    }

    class FuzzRegression : public testing::TestWithParam<KeptInput>
    {
    };

    TEST_P(FuzzRegression, PassesItsTarget)
    {
        const KeptInput& input = GetParam();
        const Fuzz::TargetFunction target = Fuzz::FindTarget(input.m_Target);
        ASSERT_NE(target, nullptr) << "no fuzz target " << input.m_Target;
        std::ifstream file(input.m_Path, std::ios::binary);
        // The extra parentheses stop this from being parsed as a function declaration. Stream
        // buffer iterators keep whitespace bytes.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

        // The handler outlives this test unless it is reset. EXPECT_NO_THROW carries on after an
        // exception, so the reset below still runs.
        Fuzz::SetBreachHandler(ThrowBreach);
        EXPECT_NO_THROW(target(bytes.data(), bytes.size()));
        Fuzz::SetBreachHandler(nullptr);
    }

    // GoogleTest accepts only letters, digits and underscores here, and names must be unique:
    // "song" with "crash-1.bin" becomes "song_crash_1_bin", so "crash_1.bin" in the same folder
    // would clash.
    std::string TestName(const testing::TestParamInfo<KeptInput>& inInfo)
    {
        std::string name = inInfo.param.m_Target + "_" + inInfo.param.m_Path.filename().string();
        std::replace_if(name.begin(), name.end(), [](char inCharacter) { return !std::isalnum(static_cast<unsigned char>(inCharacter)); }, '_');
        return name;
    }

    INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegression, testing::ValuesIn(KeptInputs()), TestName);

    TEST(FuzzRegressions, EveryFolderNamesATarget)
    {
        const std::vector<std::string> names = Fuzz::GetTargetNames();
        // With no kept inputs the loop checks nothing, so an empty target list would otherwise
        // pass unnoticed.
        ASSERT_FALSE(names.empty());
        for (const KeptInput& input : KeptInputs())
            EXPECT_NE(std::find(names.begin(), names.end(), input.m_Target), names.end()) << input.m_Path;
    }
}
