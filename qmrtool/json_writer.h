#pragma once

// Builds one JSON text value by value, with the commas and the string escapes in their places.
#include <string>
#include <vector>

namespace QMRTool
{
    class JsonWriter
    {
    public:
        JsonWriter& BeginObject();
        JsonWriter& EndObject();
        JsonWriter& BeginArray();
        JsonWriter& EndArray();
        // The name of the next member of the open object.
        JsonWriter& Key(const std::string& inName);
        JsonWriter& String(const std::string& inValue);
        JsonWriter& Number(long long inValue);
        JsonWriter& Bool(bool inValue);
        JsonWriter& Null();

        const std::string& Text() const { return m_Text; }

    private:
        void BeforeValue();
        void AppendQuoted(const std::string& inValue);

        std::string m_Text;
        std::vector<bool> m_HasMembers;  // per open object or array
        bool m_AfterKey = false;
    };
}
