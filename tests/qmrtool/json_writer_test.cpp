#include <gtest/gtest.h>

#include "qmrtool/json_writer.h"
#include "support/tool_song.h"

namespace
{
    using QMRTool::JsonWriter;

    TEST(JsonWriter, CommasBetweenMembersAndElementsOnly)
    {
        JsonWriter json;
        json.BeginObject().Key("a").Number(1).Key("b").BeginArray().Number(-2).Null().Bool(true).BeginObject().EndObject().EndArray().Key("c").String("x").EndObject();
        EXPECT_EQ(json.Text(), R"({"a":1,"b":[-2,null,true,{}],"c":"x"})");
    }

    // RFC 8259: quote and backslash escaped, control characters as \u escapes; Python's json
    // module reads the text back to the same characters.
    TEST(JsonWriter, StringsFromSongFilesReadBackAsWritten)
    {
        JsonWriter json;
        json.BeginObject().Key("name").String(std::string("a\"b\\c\nd\0e", 9)).EndObject();
        EXPECT_EQ(json.Text(), R"({"name":"a\"b\\c\u000ad\u0000e"})");
        EXPECT_EQ(TestSupport::FlattenJson(json.Text()), std::string("name=a\"b\\c\nd") + '\0' + "e\n");
    }
}
